#pragma once

#include "model/RepositoryModel.h"

#include <functional>
#include <optional>

// The work step handed to RepositoryModel::performOperation.
//
// Build it as a named value before the co_await: GCC 12 destroys a lambda temporary that is
// converted to std::function inside a co_await expression twice, which corrupts the Qt
// values it captured.
using OperationWork = std::function<QCoro::Task<>()>;

// Work that runs one git command (with optional UTF-8 standard input).
inline OperationWork gitWork(RepositoryModel* model, QStringList arguments,
                             std::optional<QString> input = std::nullopt) {
    return [model, arguments = std::move(arguments), input = std::move(input)]() -> QCoro::Task<> {
        co_await model->runGit(arguments, input);
    };
}
