#include "model/RepositoryModel.h"

// History operations: cherry-pick, revert, reset, checkout of a commit, continue and abort.
// Placeholder bodies until the operations are written.

QCoro::Task<> RepositoryModel::cherryPick(Commit) { co_return; }
QCoro::Task<> RepositoryModel::revert(Commit) { co_return; }
QCoro::Task<> RepositoryModel::reset(QString, ResetMode) { co_return; }
QCoro::Task<> RepositoryModel::checkoutCommit(QString) { co_return; }
QCoro::Task<> RepositoryModel::continueOperation() { co_return; }
QCoro::Task<> RepositoryModel::abortOperation() { co_return; }
