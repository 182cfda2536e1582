#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Work a window does outside a job, such as reading what it shows while a project opens: it runs on
// a pool thread and its result comes back on the guard's thread, on a later turn of the event loop.
// When the guard has gone meanwhile (its window closed), the result is dropped. Nothing waits for
// it: the event loop goes on. The work must not touch any object of the GUI, and gets what it needs
// by value.
namespace OffThread {

template <typename Work, typename Deliver> void Run(QObject* guard, Work work, Deliver deliver)
{
    using Value = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Value>(guard);
    QObject::connect(watcher, &QFutureWatcherBase::finished, guard, [watcher, deliver = std::move(deliver)]() mutable {
        watcher->deleteLater();
        deliver(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace OffThread
