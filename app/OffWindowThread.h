#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>
#include <utility>

// Work that may wait on a file or a database, done off the window's thread: `work()` runs on a
// thread of its own, and `then(result)` runs afterwards on the application's thread, through the
// application's event queue, which outlives every window. `then` always runs (unless the program
// ends first): a continuation that speaks to a window holds a QPointer to it and checks it. A work
// that never ends (a share that stopped answering) keeps only its own thread, which is left to end
// by itself; nothing waits for it. `work` must touch nothing that belongs to a window.
template <class Work, class Then>
void RunOffWindowThread(Work work, Then then) {
    std::thread([work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); },
            Qt::QueuedConnection);
    }).detach();
}
