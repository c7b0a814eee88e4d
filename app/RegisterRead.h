#pragma once

#include "core/CalibrationRecord.h"
#include "core/Register.h"

#include "app/OffWindowThread.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <utility>

// Reads the lab's register for a window without blocking the window's thread: the register may
// be a PostgreSQL server across the network, or a SQLite file another workstation holds locked.
//
// Threads: ReadRegister starts a thread of its own that opens the register there
// (core::OpenLabRegister) and runs `read` on it; what `read` returns is handed to `done` on the
// application's thread (app/OffWindowThread.h), and only while `receiver` still exists. A register that cannot be
// opened reaches `done` as a result without a value and with the database's reason. Nothing is
// ever retried; a caller that wants only its newest answer numbers its reads itself. The reading
// thread is detached: a window that closes never waits for a database that does not answer.
//
// A SQLite register that does not exist yet, with no audit trail to fill it from, holds nothing:
// `read` is then not run and `done` gets an empty T, and no file or folder is made for a read.
//
// RegisterReadsInFlight counts the reads not yet handed back (for tests that wait for them).
std::atomic<int>& RegisterReadsInFlight();
bool NothingRecordedYet();

template <class T>
void ReadRegister(QObject* receiver, std::function<core::RegisterResult<T>(core::Register&)> read,
                  std::function<void(core::RegisterResult<T>)> done) {
    ++RegisterReadsInFlight();
    RunOffWindowThread(
        [read = std::move(read)]() mutable {
            core::RegisterResult<T> result;
            if (NothingRecordedYet()) {
                result.value = T{};
            } else if (core::RegisterResult<std::unique_ptr<core::Register>> opened = core::OpenLabRegister()) {
                result = read(**opened.value);
            } else {
                result.error = opened.error;
            }
            return result;
        },
        [guard = QPointer<QObject>(receiver), done = std::move(done)](core::RegisterResult<T> result) mutable {
            --RegisterReadsInFlight();
            if (guard) done(std::move(result));
        });
}
