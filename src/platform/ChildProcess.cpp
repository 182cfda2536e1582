#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Where the kernel offers no process descriptor, the exit is looked for this often.
constexpr int kExitPollMs = 5;
// What one turn of the event loop reads of a tool's output, and what is read once it has ended
// (more than a pipe holds).
constexpr qsizetype kReadPerTurn = 256 * 1024;
constexpr qsizetype kReadAtExit = 4 * 1024 * 1024;

// An argument or environment vector for posix_spawn; the bytes live as long as the vector.
class CStrings
{
public:
    void Add(QByteArray bytes) { mBytes.push_back(std::move(bytes)); }
    char** Pointers()
    {
        mPointers.clear();
        for (QByteArray& b : mBytes)
            mPointers.push_back(b.data());
        mPointers.push_back(nullptr);
        return mPointers.data();
    }

private:
    std::vector<QByteArray> mBytes;
    std::vector<char*> mPointers;
};

QString ResolvedProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The notifiers are dropped from inside their own signals, so they go through deleteLater.
template <typename T> void Dispose(std::unique_ptr<T>& object)
{
    if (!object)
        return;
    if constexpr (std::is_same_v<T, QSocketNotifier>)
        object->setEnabled(false);
    else
        object->stop();
    object.release()->deleteLater();
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1;
}

} // namespace

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {}

ChildProcess::~ChildProcess()
{
    if (mState == State::Running) {
        ::kill(static_cast<pid_t>(-mPid), SIGKILL);
        // A killed process ends at once unless it waits in the kernel; then it is left to the
        // system rather than holding the program.
        if (mPidFd >= 0) {
            pollfd p{mPidFd, POLLIN, 0};
            ::poll(&p, 1, 1000);
            int status = 0;
            ::waitpid(static_cast<pid_t>(mPid), &status, WNOHANG);
        } else {
            int status = 0;
            ::waitpid(static_cast<pid_t>(mPid), &status, 0);
        }
    }
    mOutputNotifier.reset();
    mExitNotifier.reset();
    CloseFd(mOutputFd);
    CloseFd(mPidFd);
}

void ChildProcess::Start(const ToolRequest& request)
{
    if (mState != State::NotStarted)
        return;
    const QString program = ResolvedProgram(request.Program);
    if (program.isEmpty()) {
        mState = State::FailedToStart;
        mErrorText = QString::fromLocal8Bit(std::strerror(ENOENT));
        return;
    }

    CStrings argv;
    const QByteArray path = QFile::encodeName(program);
    argv.Add(path);
    for (const QString& a : request.Arguments)
        argv.Add(a.toLocal8Bit());

    CStrings envp;
    char** environment = environ;
    if (!request.Environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = request.Environment.cbegin(); it != request.Environment.cend(); ++it)
            env.insert(it.key(), it.value());
        for (const QString& entry : env.toStringList())
            envp.Add(entry.toLocal8Bit());
        environment = envp.Pointers();
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        mState = State::FailedToStart;
        mErrorText = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(request.WorkingDirectory);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.Pointers(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        mState = State::FailedToStart;
        mErrorText = QString::fromLocal8Bit(std::strerror(rc));
        return;
    }

    mPid = pid;
    mState = State::Running;
    mOutputFd = pipeFds[0];
    mOutputNotifier = std::make_unique<QSocketNotifier>(mOutputFd, QSocketNotifier::Read);
    connect(mOutputNotifier.get(), &QSocketNotifier::activated, this, &ChildProcess::ReadPipe);
    mPidFd = OpenPidFd(pid);
    if (mPidFd >= 0) {
        mExitNotifier = std::make_unique<QSocketNotifier>(mPidFd, QSocketNotifier::Read);
        connect(mExitNotifier.get(), &QSocketNotifier::activated, this, &ChildProcess::CheckExit);
    } else {
        mExitPoll = std::make_unique<QTimer>();
        connect(mExitPoll.get(), &QTimer::timeout, this, &ChildProcess::CheckExit);
        mExitPoll->start(kExitPollMs);
    }
}

void ChildProcess::KillGroup()
{
    // Only while the tool is unreaped: after that its number may belong to another process.
    if (mState == State::Running)
        ::kill(static_cast<pid_t>(-mPid), SIGKILL);
}

QByteArray ChildProcess::ReadAll()
{
    return std::exchange(mBuffer, {});
}

void ChildProcess::ReadPipe()
{
    // A tool that writes as fast as it can would keep this loop reading forever: take a bounded
    // share per turn of the event loop; the notifier fires again for the rest.
    ReadPipeUpTo(kReadPerTurn);
}

void ChildProcess::ReadPipeUpTo(qsizetype limit)
{
    if (mOutputFd < 0)
        return;
    bool got = false;
    char chunk[65536];
    for (qsizetype read = 0; read < limit;) {
        const ssize_t n = ::read(mOutputFd, chunk, sizeof chunk);
        if (n > 0) {
            mBuffer.append(chunk, n);
            read += n;
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            CloseOutput(); // every writer has gone (or the pipe broke)
        break;
    }
    if (got)
        Q_EMIT readyRead();
}

void ChildProcess::CheckExit()
{
    if (mState != State::Running)
        return;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(mPid), &status, WNOHANG);
    if (r == static_cast<pid_t>(mPid)) {
        Reaped(status);
    } else if (r < 0 && errno != EINTR) {
        // Reaped by someone else: the status is lost.
        mErrorText = QString::fromLocal8Bit(std::strerror(errno));
        Reaped(-1);
    }
}

void ChildProcess::Reaped(int status)
{
    Dispose(mExitNotifier);
    Dispose(mExitPoll);
    CloseFd(mPidFd);
    if (status == -1) {
        mExitCode = -1;
        mSignal = SIGKILL;
    } else if (WIFSIGNALED(status)) {
        mSignal = WTERMSIG(status);
    } else {
        mExitCode = WEXITSTATUS(status);
    }
    // What the tool wrote before it ended is in the pipe; a process it left behind may keep the
    // pipe open and go on writing, so only about what the pipe can hold is read.
    ReadPipeUpTo(kReadAtExit);
    CloseOutput();
    mState = State::Finished;
    Q_EMIT finished();
}

void ChildProcess::CloseOutput()
{
    Dispose(mOutputNotifier);
    CloseFd(mOutputFd);
}
