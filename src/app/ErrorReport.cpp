/*
 * Builds the text of an error report and the mail link that carries it. DetailsText has two forms:
 * one gathers the facts of a caught exception from the running program and hands them to the
 * other, which lays them out as lines. MailUrl gets its body from MailBody, which joins the user's
 * description and the details, and percent-encodes each part. ReportAddress supplies an address
 * from a setting, with a built-in fallback.
 */
#include "app/ErrorReport.h"

#include "platform/ProgramBundle.h"
#include "support/Failure.h"
#include "support/GeneralMethods.h"
#include "support/Preferences.h"

#include <QSettings>
#include <QSysInfo>

namespace {

const QChar CR(13);

// Text areas give their line ends as LF; the report's lines end in CR like the rest.
QString withCarriageReturns(QString text)
{
    // Pairs go first: replacing LF alone would turn one CR LF into two line ends and add a blank
    // line.
    text.replace(QStringLiteral("\r\n"), QString(CR));
    text.replace(QLatin1Char('\n'), CR);
    return text;
}

} // namespace

namespace ErrorReport {

QString SystemVersionText()
{
    return SystemVersionText(QSysInfo::prettyProductName());
}

QString SystemVersionText(const QString& prettyProductName)
{
    const QString name = prettyProductName.trimmed();
    return name.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0 ? QString() : name;
}

QString DetailsText(const QString& appName, const QString& shortVersion, const QString& systemVersion,
                    const QString& kindName, const QString& location, const QStringList& stack)
{
    QString text;
    GeneralMethods::AppendLine(text, QStringLiteral("Application: ") + appName + shortVersion);
    GeneralMethods::AppendLine(text, QStringLiteral("System: ") + systemVersion);
    GeneralMethods::AppendLine(text, QStringLiteral("Error: ") + kindName + QStringLiteral(" in ") + location);
    GeneralMethods::AppendLine(text, QStringLiteral("Stack: "));
    // No line end follows the last stack entry.
    text += stack.join(CR);
    return text;
}

QString DetailsText(const std::exception& e, const QString& location)
{
    return DetailsText(GeneralMethods::AppDisplayName(), ProgramBundle::ShortVersion(), SystemVersionText(),
                       FailureKindName(e), location, FailureStack(e));
}

QString DefaultReportAddress()
{
    return QStringLiteral("support@kestrel.invalid");
}

QString ReportAddress()
{
    const QVariant value = Preferences::OpenDomain()->value(QStringLiteral("ErrorReportAddress"));
    // The type is checked because toString would also turn a number into text; such a value, like
    // a blank string, leads to the default address.
    const QString address = value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    return address.isEmpty() ? DefaultReportAddress() : address;
}

QString MailBody(const QString& description, const QString& details)
{
    QString body = withCarriageReturns(description);
    // One CR ends the description, the other makes the blank line; a description that already ends
    // in a line end gets one blank line more.
    body += CR;
    body += CR;
    GeneralMethods::AppendLine(body, QStringLiteral("Technical details:"));
    body += withCarriageReturns(details);
    return body;
}

QUrl MailUrl(const QString& address, const QString& appName, const QString& description, const QString& details)
{
    // The address is encoded too (keeping what an address list needs), so that a "?" or "&" in a
    // configured address cannot add fields of its own to the message.
    const QByteArray url = "Mailto:" + QUrl::toPercentEncoding(address.trimmed(), "@+,") +
                           "?subject=" + QUrl::toPercentEncoding(appName + QStringLiteral(" error report")) +
                           "&body=" + QUrl::toPercentEncoding(MailBody(description, details));
    // Strict mode does not repair its input; a malformed link gives an invalid QUrl.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

} // namespace ErrorReport
