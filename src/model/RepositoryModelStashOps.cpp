#include "model/RepositoryModel.h"

// Stash operations. Placeholder bodies until the operations are written.

QCoro::Task<> RepositoryModel::createStash(QString, bool) { co_return; }
QCoro::Task<> RepositoryModel::applyStash(Stash, bool) { co_return; }
QCoro::Task<> RepositoryModel::dropStash(Stash) { co_return; }
