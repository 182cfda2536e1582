#pragma once

#include "platform/ToolRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;

// One tool's process, started with posix_spawn: the GUI process is never copied (a fork of it
// costs milliseconds of CPU per tool), and the tool leads a process group of its own, so killing
// the group also ends whatever the tool started. Standard input is empty, standard output and
// standard error arrive through one pipe, and no other descriptor of the program is inherited.
class ChildProcess final : public QObject
{
    Q_OBJECT

public:
    enum class State { NotStarted, Running, Finished, FailedToStart };

    explicit ChildProcess(QObject* parent = nullptr);
    // A tool still running is killed with its group and reaped.
    ~ChildProcess() override;

    // Starts the tool once. On failure the state is FailedToStart and ErrorText() says why; no
    // signal is emitted then.
    void Start(const ToolRequest& request);

    State CurrentState() const { return mState; }
    bool IsRunning() const { return mState == State::Running; }
    qint64 ProcessId() const { return mPid; }

    // Sends SIGKILL to the tool's process group; finished() follows.
    void KillGroup();

    // The output that has arrived since the last call.
    QByteArray ReadAll();

    // After finished(): the exit status, or whether a signal ended the tool (and which).
    int ExitCode() const { return mExitCode; }
    bool Crashed() const { return mSignal != 0; }
    int Signal() const { return mSignal; }
    QString ErrorText() const { return mErrorText; }

Q_SIGNALS:
    void readyRead();
    // The tool has ended and been reaped; all output it wrote is readable.
    void finished();

private:
    void ReadPipe();
    void ReadPipeUpTo(qsizetype limit);
    void CheckExit();
    void Reaped(int status);
    void CloseOutput();

    State mState = State::NotStarted;
    qint64 mPid = -1;
    int mOutputFd = -1;
    int mPidFd = -1;
    std::unique_ptr<QSocketNotifier> mOutputNotifier;
    std::unique_ptr<QSocketNotifier> mExitNotifier;
    std::unique_ptr<QTimer> mExitPoll; // only where the kernel has no process descriptors
    QByteArray mBuffer;
    int mExitCode = -1;
    int mSignal = 0;
    QString mErrorText;
};
