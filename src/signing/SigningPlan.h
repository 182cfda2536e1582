#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

// The order a signing run keeps. A container (an application, a framework version: a folder item)
// is signed only after every item inside it has ended, since its seal covers what it holds; items
// that do not contain one another may be signed at once. An item repeated in the list waits for
// its earlier turn. The reports of the items go to the log in the order of the list, whatever order
// the items end in.
//
// Items are numbered by their place in the list. Plain state, no Qt object: the job drives it.
class SigningPlan final
{
public:
    // items in list order; folders[i] tells whether item i is a folder (only a folder holds others).
    SigningPlan(const QStringList& items, const std::vector<bool>& folders);

    qsizetype Count() const { return qsizetype(mWaitsFor.size()); }
    // The items that may start now (not started, nothing they wait for still open), in list order.
    const std::set<qsizetype>& Ready() const { return mReady; }
    // The items item waits for: those directly inside it, and its earlier turn when repeated.
    const std::vector<qsizetype>& WaitsFor(qsizetype item) const { return mWaitsFor.at(size_t(item)); }

    void Start(qsizetype item);
    // The item has ended (signed, restored or given up); report is its text for the log (may be
    // empty). Items waiting only for it become ready.
    void End(qsizetype item, const QString& report);
    bool HasStarted(qsizetype item) const { return mStarted.at(size_t(item)); }
    bool HasEnded(qsizetype item) const { return mEnded.at(size_t(item)); }
    bool AllEnded() const { return mEndedCount == Count(); }
    qsizetype StartedCount() const { return mStartedCount; }

    // The reports not yet taken of the ended items that follow the last taken one without a gap,
    // in list order, empty ones left out.
    QStringList TakeReports();
    // Every report not yet taken, in list order, the gaps of items that never ended skipped: for
    // the end of a run that stopped early.
    QStringList TakeAllReports();

private:
    std::vector<std::vector<qsizetype>> mWaitsFor; // what each item waits for
    std::vector<std::vector<qsizetype>> mUnblocks; // the items waiting for each item
    std::vector<int> mWaitingFor;                  // how many of them are still open
    std::vector<bool> mStarted;
    std::vector<bool> mEnded;
    std::vector<QString> mReports;
    std::set<qsizetype> mReady;
    qsizetype mStartedCount = 0;
    qsizetype mEndedCount = 0;
    qsizetype mReported = 0; // reports taken up to here
};
