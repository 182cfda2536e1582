#include "platform/ToolThreads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

class ToolThread final : public QThread
{
public:
    ToolThread() : mHome(new QObject)
    {
        setObjectName(QStringLiteral("Kestrel tools"));
        mHome->moveToThread(this);
    }

    QObject* Home() const { return mHome; }
    std::atomic<int> Tools{0};

protected:
    void run() override
    {
        exec();
        // What is left are the tools still running: each is killed with its group and reaped as
        // it goes, here, on the thread its process objects live on.
        delete mHome;
    }

private:
    QObject* mHome;
};

struct Threads
{
    QMutex Mutex;
    std::vector<std::unique_ptr<ToolThread>> List;
};

Threads& threads()
{
    static Threads all;
    return all;
}

// Runs as the application object goes; a later one would make the threads again.
void EndThreads()
{
    std::vector<std::unique_ptr<ToolThread>> ending;
    {
        const QMutexLocker lock(&threads().Mutex);
        ending.swap(threads().List);
    }
    for (const auto& thread : ending)
        thread->quit();
    for (const auto& thread : ending)
        thread->wait();
}

int ThreadCount()
{
    // Enough that a slow spawn on one does not hold every tool; few, since each mostly sleeps.
    return std::clamp(QThread::idealThreadCount() / 2, 2, 4);
}

} // namespace

namespace ToolThreads {

Slot Pick()
{
    Threads& all = threads();
    const QMutexLocker lock(&all.Mutex);
    if (all.List.empty()) {
        if (!QCoreApplication::instance())
            return -1;
        for (int i = 0; i < ThreadCount(); ++i) {
            all.List.push_back(std::make_unique<ToolThread>());
            all.List.back()->start();
        }
        qAddPostRoutine(EndThreads);
    }
    Slot fewest = 0;
    for (Slot i = 1; i < Slot(all.List.size()); ++i)
        if (all.List[size_t(i)]->Tools.load() < all.List[size_t(fewest)]->Tools.load())
            fewest = i;
    ++all.List[size_t(fewest)]->Tools;
    return fewest;
}

bool Post(Slot slot, std::function<void(QObject* home)> work)
{
    Threads& all = threads();
    const QMutexLocker lock(&all.Mutex);
    if (slot < 0 || slot >= Slot(all.List.size()))
        return false;
    QObject* home = all.List[size_t(slot)]->Home();
    return QMetaObject::invokeMethod(
        home, [home, work = std::move(work)] { work(home); }, Qt::QueuedConnection);
}

void Done(Slot slot)
{
    Threads& all = threads();
    const QMutexLocker lock(&all.Mutex);
    if (slot >= 0 && slot < Slot(all.List.size()))
        --all.List[size_t(slot)]->Tools;
}

} // namespace ToolThreads
