// The cost of starting a tool from a job. Runs the same short command (/bin/true) many times:
// in a bare loop of posix_spawn and waitpid, through a job's RunTool (ChildProcess: posix_spawn,
// own process group, output pipe, exit notice on the event loop), and through a QProcess whose
// child sets its process group (which makes Qt copy the whole process with fork). Prints the
// median and worst time per start, this process's own CPU time per start, and the job's overhead
// per start over the bare loop (goal: under 2 ms). The job starts its tools on the tool threads:
// its GUI thread's own CPU time per start is printed too (it only hears each tool's end).
#include "platform/Job.h"
#include "platform/ToolRequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kStarts = 300;
const char* const kCommand = "/bin/true";

using Clock = std::chrono::steady_clock;

double threadCpuMicros()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double cpuMicros()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

struct Figures
{
    double median = 0;
    double worst = 0;
    double cpuPerStart = 0;
    double threadCpuPerStart = 0;
};

Figures summarise(std::vector<double> times, double cpu)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back(), cpu / static_cast<double>(times.size())};
}

void print(const char* name, const Figures& f)
{
    std::printf("%-34s median %7.0f us  worst %7.0f us  own CPU %6.0f us per start\n", name, f.median, f.worst,
                f.cpuPerStart);
}

Figures bareLoop()
{
    std::vector<double> times;
    char* argv[] = {const_cast<char*>(kCommand), nullptr};
    const double cpu = cpuMicros();
    for (int i = 0; i < kStarts; ++i) {
        const auto start = Clock::now();
        pid_t pid = -1;
        if (::posix_spawn(&pid, kCommand, nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return summarise(times, cpuMicros() - cpu);
}

// A job that runs the command kStarts times and times each run.
class StartingJob final : public Job
{
public:
    std::vector<double> Times;
    int Failures = 0;

protected:
    QCoro::Task<bool> Run() override
    {
        ToolRequest request;
        request.Program = QString::fromLatin1(kCommand);
        for (int i = 0; i < kStarts; ++i) {
            const auto start = Clock::now();
            const ToolResult result = co_await RunTool(request);
            Times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (!result.Succeeded())
                ++Failures;
        }
        co_return true;
    }
};

Figures throughJob()
{
    StartingJob job;
    QEventLoop loop;
    QObject::connect(&job, &Job::ended, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    const double cpu = cpuMicros();
    const double threadCpu = threadCpuMicros();
    job.Start();
    if (!job.HasEnded())
        loop.exec();
    const double used = cpuMicros() - cpu;
    const double threadUsed = threadCpuMicros() - threadCpu;
    if (job.Failures)
        std::printf("(%d of the job's starts failed)\n", job.Failures);
    Figures f = summarise(job.Times, used);
    f.threadCpuPerStart = threadUsed / static_cast<double>(job.Times.size());
    return f;
}

Figures forkingQProcess()
{
    std::vector<double> times;
    const double cpu = cpuMicros();
    for (int i = 0; i < kStarts; ++i) {
        const auto start = Clock::now();
        QProcess process;
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(QString::fromLatin1(kCommand), {});
        process.waitForFinished(10000);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return summarise(times, cpuMicros() - cpu);
}

// Makes this process as large as the program is while it works, so a fork has as much to copy.
std::vector<char> ballast()
{
    std::vector<char> bytes(200 * 1024 * 1024);
    for (std::size_t i = 0; i < bytes.size(); i += 4096)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<char> memory = ballast();
    std::printf("%d starts of %s each, with %zu MiB of touched memory in this process\n", kStarts, kCommand,
                memory.size() >> 20);
    throughJob(); // warm-up
    const Figures bare = bareLoop();
    const Figures job = throughJob();
    const Figures forked = forkingQProcess();
    print("bare posix_spawn + waitpid loop", bare);
    print("job RunTool (posix_spawn)", job);
    print("QProcess with a child modifier", forked);
    std::printf("job overhead per start: median %.0f us, own CPU %.0f us (goal: under 2000 us), of it on the GUI "
                "thread %.0f us\n",
                job.median - bare.median, job.cpuPerStart, job.threadCpuPerStart);
    return 0;
}
