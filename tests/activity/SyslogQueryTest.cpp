/*
 * Pins down how a log query for one watched program is put together: the exact argument list
 * handed to the syslog program, and the rule that derives the watched name from two paths. Both
 * are checked as plain values, so nothing is started.
 */
#include "activity/SyslogQuery.h"

#include <gtest/gtest.h>

TEST(SyslogQueryTest, ArgumentsCarryTheNameUnchangedThreeTimes)
{
    const QString name = QStringLiteral("It's a \"$(rm -rf ~)\" *App*;");
    // Each "-o" opens an alternative, and the terms between two of them must all match. The
    // facility term therefore narrows only the RefProc group, not those for Message and Sender.
    // Order matters, as the lists are compared element by element.
    const QStringList expected = {QStringLiteral("-w"),
                                  QStringLiteral("-F"),
                                  QStringLiteral("std"),
                                  QStringLiteral("-k"),
                                  QStringLiteral("Facility"),
                                  QStringLiteral("com.apple.console"),
                                  QStringLiteral("-k"),
                                  QStringLiteral("RefProc"),
                                  QStringLiteral("Req"),
                                  name,
                                  QStringLiteral("-o"),
                                  QStringLiteral("-k"),
                                  QStringLiteral("Message"),
                                  QStringLiteral("Req"),
                                  name,
                                  QStringLiteral("-o"),
                                  QStringLiteral("-k"),
                                  QStringLiteral("Sender"),
                                  QStringLiteral("Req"),
                                  name};
    EXPECT_EQ(SyslogQuery::Arguments(name), expected);
    EXPECT_EQ(SyslogQuery::Program(), QStringLiteral("syslog"));
}

TEST(SyslogQueryTest, WatchedNameComesFromTheBundleElseThePackage)
{
    // A bundle path wins and loses only its last suffix, so "My.Tool.app" gives "My.Tool". A
    // package name is cut further, to what follows its last remaining dot: "com.example." leaves
    // nothing.
    const struct
    {
        const char* bundle;
        const char* package;
        const char* name;
    } cases[] = {
        {"/apps/Sample.app", "/docs/com.example.Other.ksdoc", "Sample"},
        {"/apps/My.Tool.app", "", "My.Tool"},
        {"/apps/No Extension", "", "No Extension"},
        {"", "/docs/com.example.Sample.ksdoc", "Sample"},
        {"", "/docs/Sample.ksdoc", "Sample"},
        {"", "/docs/com.example..ksdoc", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyslogQuery::WatchedName(QString::fromUtf8(c.bundle), QString::fromUtf8(c.package)),
                  QString::fromUtf8(c.name))
            << c.bundle << " | " << c.package;
}
