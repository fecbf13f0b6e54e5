#pragma once

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class RepositoryModel;

using ModelCall = std::function<QCoro::Task<>(RepositoryModel& model)>;

// Starts a model call that nobody awaits. The task holds the model until the call ends, so a
// repository replaced meanwhile is freed only afterwards. Does nothing without a model.
void startModelTask(std::shared_ptr<RepositoryModel> model, ModelCall call);
