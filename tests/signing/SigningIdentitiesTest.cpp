/*
 * Checks how signing identities are looked up: the command line of the query, and the parse that
 * turns the listing it prints into names. The tests call the functions of SigningIdentities on
 * literal text, so no tool runs. The parse is tried on a realistic listing, on empty or useless
 * text and on pseudo-random bytes.
 */
#include "SigningFixture.h"

#include "signing/SigningIdentities.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TEST(SigningIdentities, ArgumentsOfTheQuery)
{
    EXPECT_EQ(SigningIdentities::SecurityProgram(), QStringLiteral("security"));
    EXPECT_EQ(SigningIdentities::FindIdentityArguments(),
              (QStringList{QStringLiteral("find-identity"), QStringLiteral("-p"), QStringLiteral("macappstore"),
                           QStringLiteral("-v")}));
}

TEST(SigningIdentities, NamesBetweenTheFirstTwoQuotesOfMatchingLinesEachOnce)
{
    // The listing mixes matches with near misses. In entry 4 the backslash is no escape to the
    // parse: the name ends at the second quote character and keeps the backslash. Entry 3 has
    // neither word looked for, entry 5 an empty name, entries 6 and 7 no pair of quotes, and the
    // last line the word in small letters, so none of these gives a name.
    const QString output = QStringLiteral(
        "Policy: Mac App Store\n"
        "  Matching identities\n"
        "  1) 0123456789ABCDEF0123456789ABCDEF01234567 \"3rd Party Mac Developer Application: Jane Doe (AB12CD34EF)\"\n"
        "  2) 89ABCDEF0123456789ABCDEF0123456789ABCDEF \"3rd Party Mac Developer Installer: Jane Doe (AB12CD34EF)\"\r\n"
        "  3) 1111111111111111111111111111111111111111 \"Apple Distribution: Jane Doe (AB12CD34EF)\"\n"
        "  4) 2222222222222222222222222222222222222222 \"Developer ID Application: Ünïcode \\\"Co\\\" (X)\" extra "
        "\"b\"\n"
        "  5) 3333333333333333333333333333333333333333 \"\" Application\n"
        "  6) Application without quotes\n"
        "  7) Application with \"one quote only\n"
        "     application in small letters \"lower\"\n"
        "     7 identities found\n"
        "\n"
        "  Valid identities only\n"
        "  1) 0123456789ABCDEF0123456789ABCDEF01234567 \"3rd Party Mac Developer Application: Jane Doe (AB12CD34EF)\"\n"
        "  2) 89ABCDEF0123456789ABCDEF0123456789ABCDEF \"3rd Party Mac Developer Installer: Jane Doe (AB12CD34EF)\"\n"
        "     2 valid identities found\n");
    // Each identity once, although the listing names it in both of its sections.
    const QString app = QStringLiteral("3rd Party Mac Developer Application: Jane Doe (AB12CD34EF)");
    const QStringList applications = {app, QStringLiteral("Developer ID Application: Ünïcode \\")};
    // Type 0 picks the Installer lines; the other values tried, -1 included, pick the Application
    // lines.
    const struct
    {
        int type;
        QStringList expected;
    } cases[] = {
        {0, {QStringLiteral("3rd Party Mac Developer Installer: Jane Doe (AB12CD34EF)")}},
        {1, applications},
        {2, applications},
        {-1, applications},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SigningIdentities::ParseIdentities(output, c.type), c.expected) << c.type;
}

TEST(SigningIdentities, EmptyOrGarbageOutputGivesNoIdentity)
{
    EXPECT_TRUE(SigningIdentities::ParseIdentities(QString(), 1).isEmpty());
    EXPECT_TRUE(SigningIdentities::ParseIdentities(QStringLiteral("security: command not found\n"), 1).isEmpty());
    EXPECT_TRUE(SigningIdentities::ParseIdentities(QStringLiteral("\n\n\"\"\n\"Application\n"), 1).isEmpty());
    // Random bytes, decoded as the tool's output would be, never crash the parse.
    QRandomGenerator random(7);
    // Odd rounds end in the word looked for and a quote, so that lines which match are parsed too,
    // and round % 3 passes types 0, 1 and 2 in turn. The seed is fixed, so a failing round fails
    // again on the next run.
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(random.bounded(1, 300), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        if (round % 2)
            bytes += "Application \"";
        const QStringList names = SigningIdentities::ParseIdentities(QString::fromUtf8(bytes), round % 3);
        for (const QString& n : names)
            EXPECT_FALSE(n.isEmpty() || n.contains(QChar(34)) || n.contains(QChar(10)));
    }
}

} // namespace
