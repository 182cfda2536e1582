#pragma once

#include <QObject>
#include <QStringDecoder>

class ToolRunner;
struct ToolRequest;

// One background run of a tool whose output is wanted piece by piece as it arrives (the SysLog
// Monitor's syslog watch): started, watched and killed on a tool thread like every other tool
// (ToolRunner), standard output and error together, decoded as UTF-8 across pieces (a character
// split between two pieces arrives whole; invalid bytes become U+FFFD). At most one tool is heard:
// Start and Stop drop the running one, whose group is killed and reaped on its thread without the
// caller waiting for it, and so does the destructor.
class SyslogWatch final : public QObject
{
    Q_OBJECT

public:
    explicit SyslogWatch(QObject* parent = nullptr);
    ~SyslogWatch() override;

    void Start(const ToolRequest& request);
    // Has the running tool (and whatever it started) killed; returns at once.
    void Stop();
    // A watch was started and its tool has not ended (it may still be starting).
    bool IsRunning() const;
    // The tool's process once it has started; 0 before and after.
    qint64 ProcessId() const;

Q_SIGNALS:
    void textArrived(const QString& text);
    // The tool could not be started; reason is the system's ("not found" when it is missing).
    void failedToStart(const QString& reason);

private:
    void ReadOutput(const QByteArray& piece);
    void Ended();

    ToolRunner* mRunner = nullptr;
    QStringDecoder mDecoder;
};
