#include "model/RepositoryModel.h"

// Working-copy and commit operations. Placeholder bodies until the operations are written.

QCoro::Task<> RepositoryModel::stage(QList<WorkingCopyItem>) { co_return; }
QCoro::Task<> RepositoryModel::unstage(QList<WorkingCopyItem>) { co_return; }
QCoro::Task<> RepositoryModel::stageAll() { co_return; }
QCoro::Task<> RepositoryModel::unstageAll() { co_return; }
QCoro::Task<> RepositoryModel::discard(QList<WorkingCopyItem>) { co_return; }
QStringList RepositoryModel::uniquePaths(const QList<WorkingCopyItem>&) { return {}; }
bool RepositoryModel::canCommit() const { return false; }
QCoro::Task<> RepositoryModel::commit(bool) { co_return; }
QCoro::Task<> RepositoryModel::loadAmendMessage() { co_return; }
