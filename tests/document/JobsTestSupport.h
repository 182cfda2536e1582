#pragma once

// Jobs for project-window tests: a maker that records every job the window starts, with what
// the job found on the window at its start, and holds each job until the test lets it go.
#include "activity/Taskloom_ActivityListItem.h"
#include "activity/Taskloom_ThreadExtension.h"
#include "activity/widgets/ActivityContainer.h"
#include "common/Installed.h"
#include "document/widgets/JobFactory.h"
#include "document/widgets/MainWindow.h"
#include "editors/widgets/EntitlementsEdit.h"
#include "platform/JobTestSupport.h"
#include "platform/Keyboard.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace JobsTestSupport {

using ReportingJob = JobTestSupport::TestJob<Taskloom_ThreadExtension>;

inline QString KindName(JobFactory::Kind kind, bool appStore = false)
{
    switch (kind) {
    case JobFactory::Kind::BundleUpdate:
        return QStringLiteral("update");
    case JobFactory::Kind::Signing:
        return QStringLiteral("sign");
    case JobFactory::Kind::Packaging:
        return appStore ? QStringLiteral("package-appstore") : QStringLiteral("package");
    }
    return {};
}

class RecordingJobs final
{
public:
    struct Record
    {
        QString Name;
        bool Debug = false;      // the window's debugEnabled when the job started
        PlistValue Entitlements; // the entitlements snapshot when the job started
        bool Release = false;    // the job may end
        bool Succeeds = true;
        bool Ended = false;
        std::shared_ptr<Taskloom_ActivityListItem> Row;
    };

    // Jobs end at once unless held.
    explicit RecordingJobs(bool held = false) : mHeld(held)
    {
        mPrevious = JobFactory::SetMakerForTesting(
            [this](JobFactory::Kind kind, MainWindow* window, bool appStore) { return Make(kind, window, appStore); });
    }
    ~RecordingJobs() { JobFactory::SetMakerForTesting(std::move(mPrevious)); }
    RecordingJobs(const RecordingJobs&) = delete;
    RecordingJobs& operator=(const RecordingJobs&) = delete;

    // Jobs in the order they started, and "start <name>" / "end <name>" in the order it happened.
    std::deque<Record> Records;
    QStringList Events;
    // Jobs of these names fail (their row ends cancelled and the run returns false).
    QStringList Failing;

    QStringList Started() const
    {
        QStringList names;
        for (const Record& record : Records)
            names.append(record.Name);
        return names;
    }
    void ReleaseAll()
    {
        mHeld = false;
        for (Record& record : Records)
            record.Release = true;
    }

private:
    std::unique_ptr<Taskloom_ThreadExtension> Make(JobFactory::Kind kind, MainWindow* window, bool appStore)
    {
        Record* record = &Records.emplace_back();
        record->Name = KindName(kind, appStore);
        record->Debug = window->debugEnabled;
        if (window->EntitlementsPane())
            record->Entitlements = window->EntitlementsPane()->Dict;
        record->Release = !mHeld;
        record->Succeeds = !Failing.contains(record->Name);
        const QPointer<MainWindow> target(window);
        const bool signs = kind == JobFactory::Kind::Signing;
        return std::make_unique<ReportingJob>([this, record, target, signs](ReportingJob& job) -> QCoro::Task<bool> {
            job.SetActivityList(target->ActivityPane()->Taskloom_ActivityList1());
            job.SetLabel(record->Name);
            record->Row = job.Taskloom();
            Events.append(QStringLiteral("start ") + record->Name);
            struct Ending
            {
                RecordingJobs* Jobs;
                Record* Rec;
                QPointer<MainWindow> Window;
                bool Signs;
                ~Ending()
                {
                    Rec->Ended = true;
                    Jobs->Events.append(QStringLiteral("end ") + Rec->Name);
                    if (Signs && Window)
                        Window->debugEnabled = false;
                }
            } ending{this, record, target, signs};
            while (!record->Release)
                co_await job.Yield();
            if (!record->Succeeds) {
                job.Cancel();
                co_return false;
            }
            job.Finish();
            co_return true;
        });
    }

    JobFactory::Maker mPrevious;
    bool mHeld;
};

// A keyboard whose Ctrl (the Command key) is held or not, as told.
class HeldKeyboard final : public Keyboard
{
public:
    explicit HeldKeyboard(bool held) : mHeld(held) {}
    bool CommandKey() override { return mHeld; }

private:
    bool mHeld;
};

// Holds Ctrl for its lifetime.
class CommandKeyHeld final
{
public:
    explicit CommandKeyHeld(bool held = true) : mKeyboard(held) {}

private:
    Installed<HeldKeyboard> mKeyboard;
};

} // namespace JobsTestSupport
