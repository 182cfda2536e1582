#pragma once

// Shared by the activity benchmarks: a probe that measures how long the event loop went without
// turning, the process's memory, and running the loop until a job has ended.
#include "activity/widgets/ActivityContainer.h"
#include "platform/Job.h"
#include "platform/JobDelay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace ActivityBench {

// Fires every millisecond; the longest gap between two firings is the longest stall.
class StallProbe
{
public:
    StallProbe()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            mLongest = std::max(mLongest, mClock.restart());
            ++mTicks;
        });
        mTimer.setTimerType(Qt::PreciseTimer);
        mClock.start();
        mTimer.start(1);
    }
    qint64 LongestMs() const { return mLongest; }
    qint64 Ticks() const { return mTicks; }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLongest = 0;
    qint64 mTicks = 0;
};

// Resident memory of this process in KiB ("VmRSS"), or the peak ("VmHWM").
inline long MemoryKiB(const char* field = "VmRSS")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline void RunUntilEnded(Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &Job::ended, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    job.Start();
    if (!job.HasEnded())
        loop.exec();
}

inline void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds, or a minute has gone by (a hang, not a figure).
template <typename Predicate> bool RunUntil(Predicate done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60 * 1000)
            return false;
        RunFor(5);
    }
    return true;
}

// Before the application object: no display is needed.
inline void UseOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A shown Activity pane at a usual size, its first layout done, the jobs' fixed pauses off.
inline void Prepare(ActivityContainer& pane)
{
    JobDelay::SetScale(0);
    pane.resize(600, 500);
    pane.show();
    RunFor(50);
}

} // namespace ActivityBench
