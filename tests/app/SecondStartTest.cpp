#include "app/IdeRequestServer.h"
#include "app/RunningProgram.h"
#include "common/HangCeiling.h"
#include "platform/JobTestSupport.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using JobTestSupport::RunUntil;

namespace {

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server.SetOpenHandler([this](const QString& path) { opened.append(path); });
    }

    // The hand-over blocks, as at start-up; the running program's loop goes on meanwhile.
    bool HandOver(const QStringList& documents, const QString& path, int timeoutMs = HangCeilingMs)
    {
        QFuture<bool> handing = QtConcurrent::run([=] { return RunningProgram::HandOver(documents, path, timeoutMs); });
        EXPECT_TRUE(RunUntil([&] { return handing.isFinished(); }));
        return handing.result();
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kstart-XXXXXX")};
    QString socketPath = dir.path() + QStringLiteral("/private/ide-requests");
    QStringList opened;
    IdeRequestServer server{IdeRequestServer::Handler()};
};

} // namespace

TEST_F(SecondStartTest, DocumentsGoToTheRunningProgramInOrder)
{
    ASSERT_TRUE(server.Listen(socketPath).ok());
    const QStringList documents{QStringLiteral("/work/A.app"), QStringLiteral("/work/B \u00e9.ksdoc")};
    EXPECT_TRUE(HandOver(documents, socketPath));
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, documents);

    // Started without a document, the running program is still the one that answers.
    opened.clear();
    EXPECT_TRUE(HandOver({}, socketPath));
    ASSERT_TRUE(RunUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened, QStringList{QString()});
    // The IDE's requests are not held back by hand-overs.
    EXPECT_EQ(server.WaitingCount(), 0);
}

TEST_F(SecondStartTest, WithoutAnAnsweringProgramThisStartGoesOn)
{
    // No socket, then one that takes no documents, then one that never answers.
    EXPECT_FALSE(HandOver({QStringLiteral("/work/A.app")}, socketPath));
    IdeRequestServer refusing{IdeRequestServer::Handler()};
    ASSERT_TRUE(refusing.Listen(socketPath).ok());
    EXPECT_FALSE(HandOver({QStringLiteral("/work/A.app")}, socketPath));
    refusing.Close();

    QTemporaryDir hung(QDir::tempPath() + QStringLiteral("/kstart-XXXXXX"));
    const QString hungPath = hung.path() + QStringLiteral("/ide-requests");
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(hungPath));
    EXPECT_FALSE(HandOver({QStringLiteral("/work/A.app")}, hungPath, 300));
    EXPECT_TRUE(opened.isEmpty());
}

// The program itself: started again with a bundle while one runs, it hands the bundle over and
// ends at once.
TEST_F(SecondStartTest, ASecondKestrelOpensItsBundleInTheRunningOne)
{
    ASSERT_TRUE(server.Listen(IdeRequestServer::SocketPath()).ok());
    const QString bundle = dir.path() + QStringLiteral("/Foo.app");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    QProcess second;
    second.setWorkingDirectory(dir.path());
    second.start(QStringLiteral(KESTREL_BUNDLE_DIR "/Contents/MacOS/Kestrel"), {QStringLiteral("Foo.app")});
    ASSERT_TRUE(second.waitForStarted(HangCeilingMs));
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }))
        << "the second program went on by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{bundle});
}
