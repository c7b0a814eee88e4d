#include "app/OffWindowThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

namespace offthread {

namespace {

// Never destroyed: a thread left hanging on a share may come back while the program ends, after
// the static objects are gone, and must still find the lock (and the relay gone).
struct Shared {
    std::mutex lock;
    std::deque<std::function<void()>> queue;  // guarded by lock
    QObject* relay = nullptr;                 // guarded by lock; lives on the application's thread
};
Shared& State() {
    static Shared* const shared = new Shared;
    return *shared;
}

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

class Relay : public QObject {
public:
    using QObject::QObject;
    ~Relay() override {
        Shared& state = State();
        const std::lock_guard<std::mutex> hold(state.lock);
        state.relay = nullptr;
        state.queue.clear();
    }

    bool event(QEvent* e) override {
        if (e->type() != kWake) return QObject::event(e);
        std::deque<std::function<void()>> ready;
        {
            Shared& state = State();
            const std::lock_guard<std::mutex> hold(state.lock);
            ready.swap(state.queue);
        }
        for (std::function<void()>& continuation : ready) continuation();
        return true;
    }
};

}  // namespace

void EnsureRelay() {
    Shared& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (!state.relay) state.relay = new Relay(QCoreApplication::instance());
}

void Post(std::function<void()> continuation) {
    Shared& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (!state.relay) return;
    const bool wake = state.queue.empty();
    state.queue.push_back(std::move(continuation));
    // One wake for a queue that was empty: the relay empties the whole queue each time.
    if (wake) QCoreApplication::postEvent(state.relay, new QEvent(kWake));
}

}  // namespace offthread
