/*
 * Routes a job's reports to its row through one table of job and row pairs, shared by all jobs.
 * Reporting calls go through Taskloom(), which finds the job's first pair or binds a new row.
 * Pause and resume travel the other way: the row's signals reach static handlers, which search the
 * table for the job to suspend or resume. Finish and Cancel end the row before unbinding it, and
 * EndOpenRows does the same for rows left over when the job ends or is destroyed.
 */
#include "activity/Taskloom_ThreadExtension.h"

#include "activity/Taskloom_ActivityListItem.h"

#include <algorithm>

namespace {
std::vector<Taskloom_ThreadExtension::Binding>& Table()
{
    // Lives to the program's end: rows may still be bound while the program quits.
    static auto* table = new std::vector<Taskloom_ThreadExtension::Binding>;
    return *table;
}

// Searches in binding order, so the oldest binding wins. The iterator is end() when the job has
// none, and goes stale once a binding is added or erased.
std::vector<Taskloom_ThreadExtension::Binding>::iterator FirstBindingOf(const Taskloom_ThreadExtension* thread)
{
    auto& table = Table();
    return std::find_if(table.begin(), table.end(),
                        [thread](const Taskloom_ThreadExtension::Binding& b) { return b.Thread == thread; });
}
} // namespace

Taskloom_ThreadExtension::Taskloom_ThreadExtension(QObject* parent) : Job(parent)
{
    connect(this, &Job::ended, this, &Taskloom_ThreadExtension::EndOpenRows);
}

Taskloom_ThreadExtension::~Taskloom_ThreadExtension()
{
    EndOpenRows();
}

const std::vector<Taskloom_ThreadExtension::Binding>& Taskloom_ThreadExtension::ThreadRefs()
{
    return Table();
}

void Taskloom_ThreadExtension::SetActivityList(Taskloom_ActivityList* list)
{
    Binding binding;
    binding.Thread = this;
    // Created before the table is touched, so a throw here leaves no half-filled binding behind.
    binding.Row = Taskloom_ActivityListItem::Create(list);
    Table().push_back(std::move(binding));
}

std::shared_ptr<Taskloom_ActivityListItem> Taskloom_ThreadExtension::Taskloom()
{
    auto found = FirstBindingOf(this);
    if (found != Table().end())
        return found->Row;
    SetActivityList(nullptr);
    // A second lookup, because the push may have moved the table's storage. The job had no binding
    // before, so the first match is the new row.
    return FirstBindingOf(this)->Row;
}

void Taskloom_ThreadExtension::SetLabel(const QString& label)
{
    Taskloom()->SetLabel(label);
}

QString Taskloom_ThreadExtension::Label()
{
    return Taskloom()->Label();
}

void Taskloom_ThreadExtension::SetProgressText(const QString& text)
{
    Taskloom()->SetProgressLabel(text);
}

void Taskloom_ThreadExtension::SetProgress(double progress)
{
    Taskloom()->SetProgress(progress);
}

void Taskloom_ThreadExtension::SetCancelable(bool cancelable)
{
    Taskloom()->SetCancelable(cancelable);
}

bool Taskloom_ThreadExtension::Canceled()
{
    return Taskloom()->Canceled();
}

void Taskloom_ThreadExtension::SetPauseable(bool pauseable)
{
    const std::shared_ptr<Taskloom_ActivityListItem> row = Taskloom();
    // The row's flag also records whether the handlers are connected. Without this return, a
    // second call with true would connect them twice and one press would run DoPause twice.
    if (row->Pauseable() == pauseable)
        return;
    row->SetPauseable(pauseable);
    if (pauseable) {
        connect(row.get(), &Taskloom_ActivityListItem::Resume, &Taskloom_ThreadExtension::DoResume);
        connect(row.get(), &Taskloom_ActivityListItem::Pause, &Taskloom_ThreadExtension::DoPause);
    } else {
        // A null receiver drops every connection to the signal. The handlers are static functions
        // tied to no receiver object, so the job's destruction would not disconnect them.
        disconnect(row.get(), &Taskloom_ActivityListItem::Pause, nullptr, nullptr);
        disconnect(row.get(), &Taskloom_ActivityListItem::Resume, nullptr, nullptr);
    }
}

void Taskloom_ThreadExtension::Finish(const QString& message, const QString& file)
{
    const std::shared_ptr<Taskloom_ActivityListItem> row = Taskloom();
    if (message.isEmpty())
        row->DoFinish();
    else
        row->DoFinish(message, file);
    Remove();
}

void Taskloom_ThreadExtension::Cancel()
{
    Taskloom()->DoCancel();
    Remove();
}

void Taskloom_ThreadExtension::Remove()
{
    // Must come before SetPauseable, which goes through Taskloom() and would bind a fresh row to a
    // job that has none.
    if (FirstBindingOf(this) == Table().end())
        return;
    SetPauseable(false);
    // Looked up again: the table may have changed meanwhile.
    auto found = FirstBindingOf(this);
    if (found != Table().end())
        Table().erase(found);
}

void Taskloom_ThreadExtension::DoPause(Taskloom_ActivityListItem* row)
{
    // Copied: suspending a job may let others bind or unbind.
    const std::vector<Binding> bindings = Table();
    for (const Binding& binding : bindings) {
        if (binding.Row.get() != row)
            continue;
        row->SetProgressLabel(QStringLiteral("Paused"));
        binding.Thread->Suspend();
    }
}

void Taskloom_ThreadExtension::DoResume(Taskloom_ActivityListItem* row)
{
    // Copied for the same reason as in DoPause. The row is matched by address; a row no longer
    // bound resumes nothing.
    const std::vector<Binding> bindings = Table();
    for (const Binding& binding : bindings) {
        if (binding.Row.get() == row)
            binding.Thread->Resume();
    }
}

void Taskloom_ThreadExtension::EndOpenRows()
{
    // Each pass unbinds the first remaining row, so a job bound twice needs two passes. A row that
    // has already ended is only unbound. The destructor's call finds nothing left if the ended
    // signal has done the work.
    for (auto found = FirstBindingOf(this); found != Table().end(); found = FirstBindingOf(this)) {
        const std::shared_ptr<Taskloom_ActivityListItem> row = found->Row;
        if (row->Running || row->Paused())
            row->DoCancel();
        Remove();
    }
}
