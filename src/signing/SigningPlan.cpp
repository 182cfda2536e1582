/*
 * Turns the flat item list into a dependency graph and hands out the items whose dependencies have
 * ended. The constructor links an item to its nearest listed folder and to its earlier turn. Start
 * takes an item out of the ready set; End lowers the counters of the items that wait for it and
 * makes those at zero ready. A cursor over the list lets the reports out in order.
 */
#include "signing/SigningPlan.h"

#include <QDir>
#include <QHash>

SigningPlan::SigningPlan(const QStringList& items, const std::vector<bool>& folders)
{
    const size_t count = size_t(items.size());
    mWaitsFor.resize(count);
    mUnblocks.resize(count);
    mWaitingFor.resize(count, 0);
    mStarted.resize(count, false);
    mEnded.resize(count, false);
    mReports.resize(count);

    // A framework version is listed with a final "/"; the same folder without it is the same item.
    QStringList keys;
    keys.reserve(items.size());
    QHash<QString, qsizetype> firstFolder;
    for (qsizetype i = 0; i < items.size(); ++i) {
        keys.append(QDir::cleanPath(items.at(i)));
        // Items beyond the end of folders count as files. The first listing stands for a repeated
        // folder; later turns wait for it, so they follow its contents too.
        if (size_t(i) < folders.size() && folders[size_t(i)] && !firstFolder.contains(keys.last()))
            firstFolder.insert(keys.last(), i);
    }
    const auto waits = [this](qsizetype waiting, qsizetype forItem) {
        mWaitsFor[size_t(waiting)].push_back(forItem);
        mUnblocks[size_t(forItem)].push_back(waiting);
        ++mWaitingFor[size_t(waiting)];
    };
    QHash<QString, qsizetype> lastTurn;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& key = keys.at(i);
        // The nearest listed folder above the item holds it; the folders above that one wait for
        // it through the ones between.
        QString above = key;
        // Stops before the root: "/A.app/Contents/x" tries "/A.app/Contents", then "/A.app", whose
        // only slash is at 0.
        for (qsizetype slash = above.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = above.lastIndexOf(QLatin1Char('/'))) {
            above.truncate(slash);
            const auto container = firstFolder.constFind(above);
            if (container != firstFolder.cend()) {
                waits(*container, i);
                break;
            }
        }
        const auto earlier = lastTurn.constFind(key);
        if (earlier != lastTurn.cend())
            waits(i, *earlier);
        lastTurn.insert(key, i);
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        if (mWaitingFor[size_t(i)] == 0)
            mReady.insert(i);
}

void SigningPlan::Start(qsizetype item)
{
    if (mStarted.at(size_t(item)))
        return;
    mStarted[size_t(item)] = true;
    ++mStartedCount;
    mReady.erase(item);
}

// Works for an item that never started, such as a restored one, which StartedCount then leaves
// out. A second call returns early, so no counter is lowered twice.
void SigningPlan::End(qsizetype item, const QString& report)
{
    if (mEnded.at(size_t(item)))
        return;
    mEnded[size_t(item)] = true;
    ++mEndedCount;
    mReady.erase(item);
    mReports[size_t(item)] = report;
    for (const qsizetype waiting : mUnblocks[size_t(item)])
        if (--mWaitingFor[size_t(waiting)] == 0 && !mStarted[size_t(waiting)] && !mEnded[size_t(waiting)])
            mReady.insert(waiting);
}

QStringList SigningPlan::TakeReports()
{
    QStringList reports;
    // With items 0 and 2 ended, this gives report 0 and stops at 1; once 1 ends, the next call
    // gives 1 and 2.
    for (; mReported < Count() && mEnded[size_t(mReported)]; ++mReported)
        if (!mReports[size_t(mReported)].isEmpty())
            reports.append(std::exchange(mReports[size_t(mReported)], QString()));
    return reports;
}

QStringList SigningPlan::TakeAllReports()
{
    QStringList reports;
    // The cursor ends at Count(), so a later call of either method returns nothing.
    for (; mReported < Count(); ++mReported)
        if (mEnded[size_t(mReported)] && !mReports[size_t(mReported)].isEmpty())
            reports.append(std::exchange(mReports[size_t(mReported)], QString()));
    return reports;
}
