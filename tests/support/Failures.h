#pragma once

#include "git/GitError.h"
#include "support/Await.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

// The message of the GitError the call throws, or "<no error>" when it throws none.
inline QString thrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const GitError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// The message of the GitError the call throws; a call that throws none fails the test.
inline QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const GitError& error) {
        return error.message();
    }
    ADD_FAILURE() << "expected a GitError";
    return {};
}

template<typename T> QString failureOf(QCoro::Task<T>&& task) {
    return failureOf([&] { await(std::move(task)); });
}
