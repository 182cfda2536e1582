#pragma once

#include "platform/Job.h"

#include <memory>
#include <vector>

class Taskloom_ActivityList;
class Taskloom_ActivityListItem;

// A job that reports on a row of an activity list. The job binds itself to a new row as its
// first step (SetActivityList), then sets the row's title, status, progress and cancel button,
// and ends the row exactly once with Finish or Cancel, which also unbind it. Any reporting
// member on a job without a row binds it to a new row in the oldest live list first.
//
// The bindings live in one table, ThreadRefs, in the order they were made; a job bound twice
// reports to its first row until that one is ended. When a job's run ends with rows still
// bound (it was stopped, or failed unexpectedly), those rows end as cancelled, so no row stays
// "running" after its job.
class Taskloom_ThreadExtension : public Job
{
    Q_OBJECT

public:
    struct Binding
    {
        Taskloom_ThreadExtension* Thread = nullptr;
        std::shared_ptr<Taskloom_ActivityListItem> Row;
    };

    explicit Taskloom_ThreadExtension(QObject* parent = nullptr);
    ~Taskloom_ThreadExtension() override;

    // Binds the job to a new row of list (null: of the oldest live list). Throws Failure when
    // there is no list; the table is then unchanged.
    void SetActivityList(Taskloom_ActivityList* list);
    // The job's row; binds a new one first when it has none.
    std::shared_ptr<Taskloom_ActivityListItem> Taskloom();

    void SetLabel(const QString& label);
    QString Label();
    void SetProgressText(const QString& text);
    // Below 0 an indeterminate bar, else the fraction done.
    void SetProgress(double progress);
    void SetCancelable(bool cancelable);
    // The user has pressed the row's cancel button.
    bool Canceled();
    // A pauseable row's pause button suspends this job at its next step.
    void SetPauseable(bool pauseable);
    // Ends the row as finished and unbinds: an empty message shows "Finished" and keeps no
    // file, otherwise the row shows the message and keeps the file (a full path) to reveal.
    void Finish(const QString& message = {}, const QString& file = {});
    // Ends the row as cancelled ("Cancelled") and unbinds.
    void Cancel();
    // Unbinds without ending the row.
    void Remove();

    // Attached to a pauseable row's Pause and Resume events.
    static void DoPause(Taskloom_ActivityListItem* row);
    static void DoResume(Taskloom_ActivityListItem* row);

    static const std::vector<Binding>& ThreadRefs();

private:
    void EndOpenRows();
};
