// The log the stand-in tools of the job tests note their calls in: what those tests read of it is
// every call, whole, however many ran at once.
#include "common/CallLog.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include <sys/file.h>

namespace {

// A line for each call: many at once, with records long enough to be written in pieces if the
// stand-in did not write each at once.
TEST(CallLogTest, CallsMadeAtOnceLeaveOneWholeRecordEach)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    const QString tool = dir.filePath(QStringLiteral("tool"));
    const QString gate = dir.filePath(QStringLiteral("gate"));
    // Each call waits at the gate the test holds shut, so that all of them write at once.
    ASSERT_TRUE(TestEnvironment::WriteScript(tool, "flock -s '" + QFile::encodeName(gate) + "' true\n" +
                                                       CallLog::Append(log, {"\"$0\"", "fixed"})));
    QFile gateFile(gate);
    ASSERT_TRUE(gateFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(gateFile.handle(), LOCK_EX), 0);
    const int count = 32;
    const auto filler = [](int i) { return QString(3000, QChar(u'a' + i % 26)); };
    std::vector<std::unique_ptr<QProcess>> calls;
    for (int i = 0; i < count; ++i) {
        calls.push_back(std::make_unique<QProcess>());
        calls.back()->start(tool, {QString::number(i), filler(i), QStringLiteral("two words")});
    }
    for (const auto& call : calls)
        ASSERT_TRUE(call->waitForStarted(HangCeilingMs));
    ::flock(gateFile.handle(), LOCK_UN);
    for (const auto& call : calls) {
        ASSERT_TRUE(call->waitForFinished(HangCeilingMs));
        ASSERT_EQ(call->exitCode(), 0);
    }

    const QList<QStringList> records = CallLog::Records(log);
    ASSERT_EQ(records.size(), count);
    std::set<int> seen;
    for (const QStringList& record : records) {
        ASSERT_EQ(record.size(), 5) << record.join(QLatin1Char('|')).left(200).toStdString();
        EXPECT_EQ(record.at(0), tool);
        EXPECT_EQ(record.at(1), QStringLiteral("fixed"));
        const int i = record.at(2).toInt();
        EXPECT_EQ(record.at(3), filler(i));
        EXPECT_EQ(record.at(4), QStringLiteral("two words"));
        seen.insert(i);
    }
    EXPECT_EQ(seen.size(), size_t(count));
}

// A tool still writing has left part of a line: that is no record yet, and once every tool has
// ended it is a fault, not something to skip.
TEST(CallLogTest, ALineWithoutItsEndIsNoRecord)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("calls.log"));
    ASSERT_TRUE(TestEnvironment::WriteFile(log, "codesign\x1f-f\ncodesign\x1f-"));

    const CallLog::Contents now = CallLog::Read(log);
    EXPECT_EQ(now.Records, (QList<QStringList>{{QStringLiteral("codesign"), QStringLiteral("-f")}}));
    EXPECT_EQ(now.Partial, QStringLiteral("codesign\x1f-"));
    EXPECT_NONFATAL_FAILURE(CallLog::Records(log), "without its line end");
    EXPECT_TRUE(CallLog::Read(dir.filePath(QStringLiteral("none"))).Records.isEmpty());
}

} // namespace
