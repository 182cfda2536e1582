// The program itself, ended by a signal (a logout, a service manager) while it signs: it stops the
// way File > Quit does, and leaves no tool of its jobs behind.
#include "app/IdeSocket.h"
#include "app/IdeWire.h"
#include "common/HangCeiling.h"
#include "common/TestEnvironment.h"
#include "platform/JobTestSupport.h"
#include "support/PlistIO.h"
#include "support/PlistValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using JobTestSupport::RunUntil;

namespace {

// A copy of the program's bundle whose codesign is a stand-in that notes its process id and that of
// the process it signs in, which runs for longer than any test waits; a security stand-in on the search path lists one
// identity. The program runs in a home and runtime folder of the test's own.
class QuitSignalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString built = QStringLiteral(KESTREL_BUNDLE_DIR "/Contents");
        const QString contents = dir.path() + QStringLiteral("/Kestrel.app/Contents");
        ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/MacOS")));
        ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/Helpers")));
        // The program finds its bundle from its own file: a link would lead back to the build's.
        const QByteArray program = QFile::encodeName(contents + QStringLiteral("/MacOS/Kestrel"));
        if (::link(KESTREL_BUNDLE_DIR "/Contents/MacOS/Kestrel", program.constData()) != 0) {
            ASSERT_TRUE(QFile::copy(built + QStringLiteral("/MacOS/Kestrel"), QFile::decodeName(program)));
        }
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("/Info.plist"), contents + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(QFile::link(built + QStringLiteral("/Resources"), contents + QStringLiteral("/Resources")));
        // It signs in a process of its own, as a tool that starts others does: killing only the tool
        // would leave that one running. Both numbers go on one line, in one write.
        ASSERT_TRUE(TestEnvironment::WriteScript(contents + QStringLiteral("/Helpers/codesign"),
                                                 "sleep " + QByteArray::number(SleepPastCeilingSeconds) +
                                                     " &\necho \"$$ $!\" >> '" + QFile::encodeName(PidsFile()) +
                                                     "'\nwait\n"));
        ASSERT_TRUE(
            TestEnvironment::WriteScript(dir.path() + QStringLiteral("/tools/security"),
                                         "echo '  1) 0A1B2C \"Developer ID Application: Kestrel Test (AB12)\"'\n"
                                         "echo '     1 valid identities found'\n"));

        // An application with three libraries: three signings at once.
        bundle = dir.path() + QStringLiteral("/Signed.app");
        PlistValue info = PlistValue::dictionary({});
        info.insert(QStringLiteral("CFBundleIdentifier"), PlistValue::string(QStringLiteral("com.example.signed")));
        info.insert(QStringLiteral("CFBundleExecutable"), PlistValue::string(QStringLiteral("Signed")));
        ASSERT_TRUE(
            TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/Info.plist"), PlistIO::WriteXml(info)));
        ASSERT_TRUE(TestEnvironment::WriteFile(bundle + QStringLiteral("/Contents/MacOS/Signed"), "binary"));
        for (const char* library : {"libA.dylib", "libB.dylib", "libC.dylib"})
            ASSERT_TRUE(TestEnvironment::WriteFile(
                bundle + QStringLiteral("/Contents/Frameworks/") + QLatin1String(library), "library"));

        const QString home = dir.path() + QStringLiteral("/home");
        // The identity a project without one signs with.
        QSettings preferences(home + QStringLiteral("/.config/" KESTREL_BUNDLE_IDENTIFIER ".conf"),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("DefaultDevAppCert"),
                             QStringLiteral("Developer ID Application: Kestrel Test (AB12)"));
        preferences.sync();
        ASSERT_EQ(preferences.status(), QSettings::NoError);
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/run")));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path() + QStringLiteral("/run")).constData(), 0700), 0);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral("/tools:") + env.value(QStringLiteral("PATH")));
        socket = dir.path() + QStringLiteral("/run/" KESTREL_BUNDLE_IDENTIFIER ".%1/ide-requests").arg(::geteuid());
    }

    QString PidsFile() const { return dir.path() + QStringLiteral("/codesign-pids"); }
    QList<pid_t> Tools() const
    {
        QList<pid_t> pids;
        for (const QByteArray& line : TestEnvironment::ReadFile(PidsFile()).split('\n'))
            for (const QByteArray& pid : line.split(' '))
                if (!pid.trimmed().isEmpty())
                    pids.append(pid_t(pid.trimmed().toInt()));
        return pids;
    }

    std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(dir.path());
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(HangCeilingMs));
        return process;
    }

    // Starts the program and then, once it listens, a signing sent as the IDE sends it; returns
    // once the signing's codesign runs.
    void StartSigning(std::unique_ptr<QProcess>* program, std::unique_ptr<QProcess>* sender)
    {
        *program = Start(dir.path() + QStringLiteral("/Kestrel.app/Contents/MacOS/Kestrel"), {});
        ASSERT_TRUE(RunUntil([&] { return QFileInfo::exists(socket) || (*program)->state() == QProcess::NotRunning; }));
        ASSERT_EQ((*program)->state(), QProcess::Running) << (*program)->readAllStandardError().toStdString();
        *sender = Start(QStringLiteral(KESTREL_BUILD_DIR "/kestrel-send"), {QStringLiteral("ks02"), bundle});
        ASSERT_TRUE(RunUntil([&] { return !Tools().isEmpty() || (*sender)->state() == QProcess::NotRunning; }));
        ASSERT_FALSE(Tools().isEmpty()) << "no signing started: " << (*sender)->readAllStandardError().toStdString();
    }
    // Every codesign that ran has ended by itself; those still running are killed.
    bool ToolsEnded() const
    {
        const QList<pid_t> tools = Tools();
        // One only waiting to be reaped has ended: an orphan's parent may never reap it here.
        const auto running = [](pid_t pid) { return TestEnvironment::ProcessRunning(pid); };
        const bool ended = RunUntil([&] { return std::none_of(tools.begin(), tools.end(), running); });
        for (const pid_t pid : tools)
            if (running(pid))
                ::kill(pid, SIGKILL);
        return ended;
    }

    // Connects to the program and sends a request as the IDE's sender does, without waiting for the
    // answer; the connection stays open for Answer.
    IdeSocket::Connection SendRequest(const char* eventId, const QString& path) const
    {
        const IdeWire::Outcome<std::string> frame = IdeWire::EncodeRequest({eventId, path.toStdString()});
        EXPECT_TRUE(frame) << frame.Error;
        IdeSocket::Connection connection;
        std::string why;
        const auto deadline = IdeSocket::Clock::now() + std::chrono::milliseconds(HangCeilingMs);
        EXPECT_EQ(IdeSocket::Connect(QFile::encodeName(socket).toStdString(), deadline, &connection, &why),
                  IdeSocket::Reached::Connected)
            << why;
        if (frame && connection.IsOpen()) {
            EXPECT_EQ(::write(connection.Fd(), frame.Value->data(), frame.Value->size()), ssize_t(frame.Value->size()));
        }
        return connection;
    }
    // The program has read all that was sent on the connection: it takes a request in one go, so
    // the request has reached the window it names by the time the program looks at anything else.
    static bool ReadByTheProgram(const IdeSocket::Connection& connection)
    {
        int unread = -1;
        return ::ioctl(connection.Fd(), SIOCOUTQ, &unread) == 0 && unread == 0;
    }
    // The program's answer on the connection, once it has closed it; none when it closed without.
    static std::optional<IdeWire::Answer> Answer(const IdeSocket::Connection& connection)
    {
        std::string received;
        char chunk[512];
        for (;;) {
            pollfd readable = {connection.Fd(), POLLIN, 0};
            if (::poll(&readable, 1, HangCeilingMs) != 1)
                return std::nullopt;
            const ssize_t got = ::read(connection.Fd(), chunk, sizeof chunk);
            if (got <= 0)
                break;
            received.append(chunk, size_t(got));
        }
        std::string payload;
        if (IdeWire::TakeFrame(received, &payload) != IdeWire::FrameState::Complete)
            return std::nullopt;
        IdeWire::Outcome<IdeWire::Answer> answer = IdeWire::DecodeAnswer(payload);
        if (!answer)
            return std::nullopt;
        return *answer.Value;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kquit-XXXXXX")};
    QProcessEnvironment env;
    QString bundle;
    QString socket;
};

} // namespace

TEST_F(QuitSignalTest, ASignalDuringASigningEndsItsToolsAndAnswersTheSender)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        QFile::remove(PidsFile());
        std::unique_ptr<QProcess> program;
        std::unique_ptr<QProcess> sender;
        ASSERT_NO_FATAL_FAILURE(StartSigning(&program, &sender));

        ASSERT_EQ(::kill(pid_t(program->processId()), signal), 0);
        ASSERT_TRUE(RunUntil([&] { return sender->state() == QProcess::NotRunning; }));
        EXPECT_EQ(sender->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sender->exitCode(), 2) << sender->readAllStandardError().toStdString();
        ASSERT_TRUE(RunUntil([&] { return program->state() == QProcess::NotRunning; }));
        ASSERT_TRUE(ToolsEnded()) << "a codesign went on after the program had gone";
        EXPECT_FALSE(QFileInfo::exists(socket)) << "the socket was left behind";
    }
}

// A request that waits for its turn behind a running job when the signal comes has not run, and
// never will: its sender is told it was stopped, before the program ends, and by the signal.
TEST_F(QuitSignalTest, ARequestWaitingBehindAJobIsAnsweredStopped)
{
    std::unique_ptr<QProcess> program;
    std::unique_ptr<QProcess> signing;
    ASSERT_NO_FATAL_FAILURE(StartSigning(&program, &signing));

    const IdeSocket::Connection waiting = SendRequest("ks01", bundle);
    ASSERT_TRUE(RunUntil([&] { return ReadByTheProgram(waiting); }));
    ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);

    const std::optional<IdeWire::Answer> answer = Answer(waiting);
    ASSERT_TRUE(answer) << "the program went away without answering";
    EXPECT_EQ(answer->Status, IdeStatus::Failed) << answer->Message;
    ASSERT_TRUE(RunUntil([&] { return signing->state() == QProcess::NotRunning; }));
    EXPECT_EQ(signing->exitCode(), 2) << signing->readAllStandardError().toStdString();
    ASSERT_TRUE(RunUntil([&] { return program->state() == QProcess::NotRunning; }));
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(program->exitCode(), SIGTERM) << "not ended by the signal";
    EXPECT_TRUE(ToolsEnded());
}
