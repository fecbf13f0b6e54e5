#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace AwaitDetail {
// QCoro::waitFor never leaves its loop when the task throws; this one rethrows instead.
struct Outcome {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    void finish() {
        done = true;
        loop.quit();
    }
};
template<typename T> QCoro::Task<> runInto(QCoro::Task<T> task, Outcome* outcome, std::optional<T>* result) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}
inline QCoro::Task<> runInto(QCoro::Task<> task, Outcome* outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finish();
}
} // namespace AwaitDetail

// Runs a coroutine to its end on a nested event loop and rethrows what it threw (tests only).
template<typename T> T await(QCoro::Task<T>&& task) {
    AwaitDetail::Outcome outcome;
    std::optional<T> result;
    AwaitDetail::runInto(std::move(task), &outcome, &result);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*result);
}
inline void await(QCoro::Task<>&& task) {
    AwaitDetail::Outcome outcome;
    AwaitDetail::runInto(std::move(task), &outcome);
    if (!outcome.done)
        outcome.loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

// Spins the event loop until the predicate holds or the deadline passes; returns the predicate.
inline bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Spins the event loop for a while (to let stray events arrive), bounded.
inline void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}
