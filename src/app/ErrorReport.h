#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>

// The texts of the error report: the technical details and the mail that carries them to the
// support address. Lines end in a carriage return, as every line the program builds.
namespace ErrorReport {

// The running system's name and version ("Debian GNU/Linux 12 (bookworm)"); empty when unknown.
QString SystemVersionText();
// The same from the system's own product name, which Qt gives as "unknown" when it cannot tell.
QString SystemVersionText(const QString& prettyProductName);

// The four parts of the details: application, system, kind of failure with its location, stack.
QString DetailsText(const QString& appName, const QString& shortVersion, const QString& systemVersion,
                    const QString& kindName, const QString& location, const QStringList& stack);
// The details of a caught failure in the running program.
QString DetailsText(const std::exception& e, const QString& location);

// The support address: the setting "ErrorReportAddress", else the program's own.
QString ReportAddress();
QString DefaultReportAddress();

// The mail body: the user's description, a blank line, "Technical details:" and the details. Line
// ends of the texts are made carriage returns.
QString MailBody(const QString& description, const QString& details);
// "Mailto:<address>?subject=<app> error report&body=<body>", subject and body percent-encoded.
QUrl MailUrl(const QString& address, const QString& appName, const QString& description, const QString& details);

} // namespace ErrorReport
