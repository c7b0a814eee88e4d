#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

// Work that may wait on a file or a database, done off the window's thread: `work()` runs on a
// thread of its own, and `then(result)` runs afterwards on the application's thread. `then`
// always runs (unless the program ends first): a continuation that speaks to a window holds a
// QPointer to it and checks it. A work that never ends (a share that stopped answering) keeps
// only its own thread, which is left to end by itself; nothing waits for it. `work` must touch
// nothing that belongs to a window. Called on the application's thread, with a
// QCoreApplication in place.
//
// The continuations cross to the application's thread in a queue under a std::mutex of ours, and
// the event that wakes the application's thread carries nothing: ThreadSanitizer sees our lock,
// not Qt's, which is not instrumented.
namespace offthread {
// Makes the object that runs the continuations on the application's thread, once.
void EnsureRelay();
// Queues `continuation` (from any thread) and wakes the application's thread; dropped when the
// application has gone.
void Post(std::function<void()> continuation);
}  // namespace offthread

template <class Work, class Then>
void RunOffWindowThread(Work work, Then then) {
    using Result = std::decay_t<decltype(work())>;
    offthread::EnsureRelay();
    // std::function wants a copyable callable: the continuation is kept behind a shared pointer.
    auto continuation = std::make_shared<Then>(std::move(then));
    std::thread([work = std::move(work), continuation]() mutable {
        auto result = std::make_shared<Result>(work());
        offthread::Post([continuation, result] { (*continuation)(std::move(*result)); });
    }).detach();
}
