#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <functional>

// Runs a coroutine to its end on a nested event loop (tests only).
template<typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void await(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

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
