/*
 * Checks the text of an error report from its parts up to the finished mail link. The details name
 * application, system, error and stack, separated by carriage returns; the mail body puts the
 * user's description before them, and the link carries that body percent-encoded. The recipient is
 * read from a preference with a built-in default. Expected texts are written out in full where the
 * inputs are fixed, and composed from the same helpers where they depend on the running machine.
 */
#include "app/ErrorReport.h"
#include "platform/ProgramBundle.h"
#include "support/Failure.h"
#include "support/GeneralMethods.h"
#include "support/Preferences.h"

#include <QSettings>
#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(ErrorReport, DetailsHaveFourParts)
{
    struct Case
    {
        const char* what;
        QString system;
        QStringList stack;
        QString expected;
    };
    // Name and version are joined without a space, giving "Kestrel1.0.0". An unknown system or an
    // empty stack keeps its heading with nothing after it, so the layout is the same in each case.
    const QStringList stack{QStringLiteral("frame one"), QStringLiteral("frame two")};
    const Case cases[] = {
        {"system known", QStringLiteral("Debian GNU/Linux 12 (bookworm)"), stack,
         QStringLiteral("Application: Kestrel1.0.0\rSystem: Debian GNU/Linux 12 (bookworm)\r"
                        "Error: Failure in MainWindow.SaveDoc\rStack: \rframe one\rframe two")},
        {"system unknown", QString(), stack,
         QStringLiteral("Application: Kestrel1.0.0\rSystem: \r"
                        "Error: Failure in MainWindow.SaveDoc\rStack: \rframe one\rframe two")},
        {"empty stack",
         QStringLiteral("Linux 6.1"),
         {},
         QStringLiteral("Application: Kestrel1.0.0\rSystem: Linux 6.1\r"
                        "Error: Failure in MainWindow.SaveDoc\rStack: \r")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorReport::DetailsText(QStringLiteral("Kestrel"), QStringLiteral("1.0.0"), c.system,
                                           QStringLiteral("Failure"), QStringLiteral("MainWindow.SaveDoc"), c.stack),
                  c.expected)
            << c.what;
}

TEST(ErrorReport, SystemVersionNamesTheSystemOrNothing)
{
    EXPECT_EQ(ErrorReport::SystemVersionText(QStringLiteral("Debian GNU/Linux 12 (bookworm)")),
              QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    // The word "unknown" counts as no name at all and gives the same empty text as an empty input.
    EXPECT_EQ(ErrorReport::SystemVersionText(QStringLiteral("unknown")), QString());
    EXPECT_EQ(ErrorReport::SystemVersionText(QString()), QString());
    // The running system is always known on Linux (the kernel's name at least).
    EXPECT_FALSE(ErrorReport::SystemVersionText().isEmpty());
}

TEST(ErrorReport, DetailsOfACaughtFailure)
{
    const Failure failure(QStringLiteral("broken"));
    const QString details = ErrorReport::DetailsText(failure, QStringLiteral("IconEdit.Canvas1.DropObject"));
    // Version, system and stack differ between builds and machines, so the expected text is
    // composed at run time. The word "Failure" after "Error: " is the type of the exception; its
    // message "broken" is not in this head.
    const QString head = QStringLiteral("Application: ") + GeneralMethods::AppDisplayName() +
                         ProgramBundle::ShortVersion() + QStringLiteral("\rSystem: ") +
                         ErrorReport::SystemVersionText() +
                         QStringLiteral("\rError: Failure in IconEdit.Canvas1.DropObject\rStack: \r");
    EXPECT_EQ(details, head + failure.stack().join(QChar(13)));
    EXPECT_FALSE(failure.stack().isEmpty());

    // An exception from outside the program's own hierarchy is reported too, under its qualified
    // type name.
    const std::out_of_range other("index");
    EXPECT_TRUE(ErrorReport::DetailsText(other, QStringLiteral("App.Open"))
                    .contains(QStringLiteral("\rError: std::out_of_range in App.Open\r")));
}

TEST(ErrorReport, MailBodyKeepsTheDescriptionFirst)
{
    // An empty description still leaves the two carriage returns before the heading, and the
    // details keep their trailing one.
    EXPECT_EQ(ErrorReport::MailBody(QString(), QStringLiteral("Application: Kestrel1.0.0\r")),
              QStringLiteral("\r\rTechnical details:\rApplication: Kestrel1.0.0\r"));
    // Text areas give line feeds; the mail carries the program's carriage returns throughout.
    EXPECT_EQ(ErrorReport::MailBody(QStringLiteral("Clicked Save\nthen Quit"), QStringLiteral("a\nb\r\nc")),
              QStringLiteral("Clicked Save\rthen Quit\r\rTechnical details:\ra\rb\rc"));
}

TEST(ErrorReport, MailUrlEncodesSubjectAndBody)
{
    // These characters have a meaning inside a link: a bare "&" or "#" would end the body early,
    // and a "+" may be read as a space. The accented letter shows that text is encoded as UTF-8,
    // here C3 A9.
    const QString description = QStringLiteral("S\u00e9lected & saved = 100% #1?");
    const QString details = QStringLiteral("Stack: \rframe+1");
    const QUrl url = ErrorReport::MailUrl(QStringLiteral("support@kestrel.invalid"), QStringLiteral("Kestrel"),
                                          description, details);
    EXPECT_EQ(url.toEncoded(), QByteArray("mailto:support@kestrel.invalid?subject=Kestrel%20error%20report&body="
                                          "S%C3%A9lected%20%26%20saved%20%3D%20100%25%20%231%3F%0D%0DTechnical"
                                          "%20details%3A%0DStack%3A%20%0Dframe%2B1"));
    // Decoding must give back the very text that MailBody builds. Full decoding is asked for
    // because the default leaves some escapes in place.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Kestrel error report"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              ErrorReport::MailBody(description, details));

    // A configured address cannot smuggle fields of its own into the message.
    const QUrl odd = ErrorReport::MailUrl(QStringLiteral("help@example.org?cc=someone@else.example&body=x"),
                                          QStringLiteral("Kestrel"), QString(), QString());
    const QUrlQuery oddQuery(odd);
    EXPECT_FALSE(oddQuery.hasQueryItem(QStringLiteral("cc")));
    // Exactly one body shows that the "body=x" in the address did not become a second field beside
    // the real one.
    EXPECT_EQ(oddQuery.allQueryItemValues(QStringLiteral("body")).size(), 1);
}

TEST(ErrorReport, AddressComesFromTheSetting)
{
    auto domain = Preferences::OpenDomain();
    // Removed first so that a value left in the settings cannot hide the default, and again at the
    // end so that later tests start without one.
    domain->remove(QStringLiteral("ErrorReportAddress"));
    EXPECT_EQ(ErrorReport::ReportAddress(), ErrorReport::DefaultReportAddress());
    EXPECT_TRUE(ErrorReport::DefaultReportAddress().contains(QLatin1Char('@')));

    // Blanks around the stored address are dropped.
    domain->setValue(QStringLiteral("ErrorReportAddress"), QStringLiteral(" help@example.org "));
    EXPECT_EQ(ErrorReport::ReportAddress(), QStringLiteral("help@example.org"));
    // A stored but empty value counts as not set, so the default applies again.
    domain->setValue(QStringLiteral("ErrorReportAddress"), QString());
    EXPECT_EQ(ErrorReport::ReportAddress(), ErrorReport::DefaultReportAddress());
    domain->remove(QStringLiteral("ErrorReportAddress"));
}
