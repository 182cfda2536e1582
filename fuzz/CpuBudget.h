#pragma once

// A cap on the processor time one input may take, finer than libFuzzer's -timeout (whole seconds
// of wall-clock time): an input whose work takes longer aborts, so the run fails and keeps it as a
// crash. Processor time of the calling thread (the fuzz build's decoders keep their work on it), not
// wall-clock time, so that a machine busy with other work does not fail the run; it still counts
// the kernel's time, such as filling the pages of an allocation far larger than the input.
#include <cstdio>
#include <cstdlib>
#include <ctime>

class CpuBudget final
{
public:
    explicit CpuBudget(double milliseconds) : mBudget(milliseconds), mStart(now()) {}
    CpuBudget(const CpuBudget&) = delete;
    CpuBudget& operator=(const CpuBudget&) = delete;
    ~CpuBudget()
    {
        const double spent = now() - mStart;
        if (spent > mBudget) {
            std::fprintf(stderr, "==%s: one input took %.0f ms of processor time, over its budget of %.0f ms\n",
                         "CpuBudget", spent, mBudget);
            std::abort();
        }
    }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    double mBudget;
    double mStart;
};
