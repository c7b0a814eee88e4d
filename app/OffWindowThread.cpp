#include "app/OffWindowThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

namespace offthread {

namespace {

std::mutex queueLock;
std::deque<std::function<void()>> queue;  // guarded by queueLock
QObject* relay = nullptr;                 // guarded by queueLock; lives on the application's thread

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

class Relay : public QObject {
public:
    using QObject::QObject;
    ~Relay() override {
        const std::lock_guard<std::mutex> hold(queueLock);
        relay = nullptr;
        queue.clear();
    }

    bool event(QEvent* e) override {
        if (e->type() != kWake) return QObject::event(e);
        std::deque<std::function<void()>> ready;
        {
            const std::lock_guard<std::mutex> hold(queueLock);
            ready.swap(queue);
        }
        for (std::function<void()>& continuation : ready) continuation();
        return true;
    }
};

}  // namespace

void EnsureRelay() {
    const std::lock_guard<std::mutex> hold(queueLock);
    if (!relay) relay = new Relay(QCoreApplication::instance());
}

void Post(std::function<void()> continuation) {
    const std::lock_guard<std::mutex> hold(queueLock);
    if (!relay) return;
    const bool wake = queue.empty();
    queue.push_back(std::move(continuation));
    // One wake for a queue that was empty: the relay empties the whole queue each time.
    if (wake) QCoreApplication::postEvent(relay, new QEvent(kWake));
}

}  // namespace offthread
