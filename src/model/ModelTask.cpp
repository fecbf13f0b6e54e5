#include "model/ModelTask.h"

#include "model/RepositoryModel.h"

namespace {
// Parameters by value: the frame owns everything the task needs after its first suspension.
QCoro::Task<> runModelCall(std::shared_ptr<RepositoryModel> model, ModelCall call) {
    co_await call(*model);
}
} // namespace

void startModelTask(std::shared_ptr<RepositoryModel> model, ModelCall call) {
    if (!model)
        return;
    runModelCall(std::move(model), std::move(call));
}
