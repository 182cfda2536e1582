#pragma once

#include <QObject>
#include <QStringDecoder>

class ChildProcess;
struct ToolRequest;

// One background run of a tool whose output is wanted piece by piece as it arrives (the SysLog
// Monitor's syslog watch): started through ProcessStarter, standard output and error together,
// decoded as UTF-8 across pieces (a character split between two pieces arrives whole; invalid
// bytes become U+FFFD). At most one process runs: Start and Stop end the running one and wait for
// it, and so does the destructor.
class SyslogWatch final : public QObject
{
    Q_OBJECT

public:
    explicit SyslogWatch(QObject* parent = nullptr);
    ~SyslogWatch() override;

    void Start(const ToolRequest& request);
    // Kills the running tool (and whatever it started) and waits until it is gone.
    void Stop();
    bool IsRunning() const;
    qint64 ProcessId() const;

Q_SIGNALS:
    void textArrived(const QString& text);
    // The tool could not be started; reason is the system's ("not found" when it is missing).
    void failedToStart(const QString& reason);

private:
    void ReadOutput();

    ChildProcess* mProcess = nullptr;
    QStringDecoder mDecoder;
    QString mProgram;
};
