// The distribution job's working-folder copy on a 200 MB bundle of 5,000 files with framework
// links: the copy as the job makes it (off the event loop) against `cp -a` of the same tree, and the
// longest stall of the event loop while the job copies (a 1 ms timer measures the gaps). Prints the
// median and worst of each and the ratio of the medians (goals: within 1.5; stall under 50 ms).
#include "BenchFigures.h"
#include "packaging/WorkingFolder.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kFiles = 5000;
constexpr int kFileBytes = 40 * 1024; // 5,000 files of 40 KiB: 200 MB

QString makeBundle(const QString& folder)
{
    const QString bundle = folder + QStringLiteral("/Big.app");
    QByteArray bytes(kFileBytes, '\0');
    for (int i = 0; i < kFiles; ++i) {
        const int framework = i % 50;
        const QString dir =
            bundle +
            QStringLiteral("/Contents/Frameworks/F%1.framework/Versions/A/Resources/%2").arg(framework).arg(i % 7);
        QDir().mkpath(dir);
        bytes[0] = char(i);
        bytes[kFileBytes - 1] = char(i >> 8);
        QFile f(dir + QStringLiteral("/file%1.dat").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    for (int framework = 0; framework < 50; ++framework) {
        const QString root = bundle + QStringLiteral("/Contents/Frameworks/F%1.framework").arg(framework);
        QFile::link(QStringLiteral("A"), root + QStringLiteral("/Versions/Current"));
        QFile::link(QStringLiteral("Versions/Current/Resources"), root + QStringLiteral("/Resources"));
    }
    return bundle;
}

// Runs the job's copy as the job does, on the event loop, timing it and the longest loop stall.
class CopyJob final : public Job
{
public:
    CopyJob(QString project, QString bundle) : mProject(std::move(project)), mBundle(std::move(bundle)) {}
    bool Ok = false;

protected:
    QCoro::Task<bool> Run() override
    {
        const QString project = mProject;
        const QString bundle = mBundle;
        const auto populate = [project, bundle] { return WorkingFolder::Populate(project, {}, bundle); };
        const Status done = co_await RunOffThread(populate);
        Ok = done.ok();
        co_return Ok;
    }

private:
    QString mProject;
    QString mBundle;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString bundle = makeBundle(work.path());
    const QString project = work.path() + QStringLiteral("/p.ksdoc");
    QDir().mkpath(project);

    std::vector<double> jobMs, cpMs, stallMs;
    for (int round = 0; round < kRounds; ++round) {
        WorkingFolder::Remove(project);
        CopyJob job(project, bundle);
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        ticker.start(1);
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        job.Start();
        while (!job.HasEnded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        jobMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        ticker.stop();
        stallMs.push_back(longest);
        if (!job.Ok) {
            std::printf("the copy failed\n");
            return 1;
        }

        const QString copy = work.path() + QStringLiteral("/cp-copy");
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        timer.restart();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), bundle, copy});
        cpMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures j = Summarise(jobMs), c = Summarise(cpMs), s = Summarise(stallMs);
    std::printf("working-folder copy of %d files (%d MB): median %.1f ms, worst %.1f ms\n", kFiles,
                kFiles * kFileBytes / (1024 * 1024), j.median, j.worst);
    std::printf("cp -a of the same tree:                  median %.1f ms, worst %.1f ms\n", c.median, c.worst);
    std::printf("ratio of the medians: %.2f (goal: at most 1.5)\n", j.median / c.median);
    std::printf("longest event-loop stall during the copy: median %.1f ms, worst %.1f ms (goal: under 50 ms)\n",
                s.median, s.worst);
    return 0;
}
