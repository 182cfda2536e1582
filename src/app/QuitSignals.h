#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, a closed terminal) as a Qt signal on the
// thread that made this object. The handler only writes the signal's number to a pipe; the event
// loop reads it and emits received, so whatever the program does about it runs as ordinary event
// handling. One object at a time; the default actions come back when it goes.
//
// A signal that comes once the event loop no longer reads (the program is already ending) is not
// lost: Caught() still names it, and the program ends by it once it has cleaned up.
class QuitSignals final : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The first of the signals caught since the last QuitSignals was made, read or not; 0 when none.
    static int Caught();

Q_SIGNALS:
    void received(int signal);

private:
    void Read();

    int mRead = -1;
    QSocketNotifier* mNotifier = nullptr;
};
