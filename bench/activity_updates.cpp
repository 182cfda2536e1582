// A job reports 100,000 status and progress changes as fast as it can, yielding to the event
// loop every `yieldEvery` changes. Prints how many display passes the activity list ran (one per
// 20 ms is the design), the longest time the event loop went without turning, and the total time.
#include "ActivityBenchSupport.h"

#include "activity/Taskloom_ActivityList.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "activity/widgets/Taskloom_ActivityListView.h"

#include <QApplication>

#include <cstdio>

namespace {
constexpr int kChanges = 100000;

class ReportingBenchJob final : public Taskloom_ThreadExtension
{
public:
    ReportingBenchJob(Taskloom_ActivityList* list, int yieldEvery) : mList(list), mYieldEvery(yieldEvery) {}

protected:
    QCoro::Task<bool> Run() override
    {
        SetActivityList(mList);
        SetCancelable(true);
        SetLabel(QStringLiteral("CodeSign App"));
        SetProgress(-1);
        for (int i = 1; i <= kChanges; ++i) {
            SetProgressText(QStringLiteral("Signing item %1 of %2").arg(i).arg(kChanges));
            SetProgress(double(i) / kChanges);
            if (i % mYieldEvery == 0)
                co_await Yield();
        }
        Finish();
        co_return true;
    }

private:
    Taskloom_ActivityList* mList;
    int mYieldEvery;
};

void Measure(ActivityContainer& pane, int yieldEvery)
{
    Taskloom_ActivityList* list = pane.Taskloom_ActivityList1();
    const int passesBefore = list->DisplayPassCount();
    const int repaintsBefore = pane.ActivityListView()->RepaintRequestCount();
    ActivityBench::StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    ReportingBenchJob job(list, yieldEvery);
    ActivityBench::RunUntilEnded(job);
    const qint64 elapsed = clock.elapsed();
    const int passes = list->DisplayPassCount() - passesBefore;
    std::printf("yield every %6d changes: %d changes in %lld ms, %d display passes (elapsed/20 ms = %lld), "
                "%d canvas repaints, longest stall %lld ms\n",
                yieldEvery, kChanges, static_cast<long long>(elapsed), passes, static_cast<long long>(elapsed / 20),
                pane.ActivityListView()->RepaintRequestCount() - repaintsBefore,
                static_cast<long long>(probe.LongestMs()));
}
} // namespace

int main(int argc, char** argv)
{
    ActivityBench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ActivityContainer pane;
    ActivityBench::Prepare(pane);
    for (int yieldEvery : {1, 100, 1000})
        Measure(pane, yieldEvery);
    return 0;
}
