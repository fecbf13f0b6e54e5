#include "model/RepositoryModel.h"

// Branch and tag operations. Placeholder bodies until the operations are written.

QCoro::Task<> RepositoryModel::checkout(SidebarRef) { co_return; }
QCoro::Task<> RepositoryModel::createBranch(QString, std::optional<QString>, bool) { co_return; }
QCoro::Task<> RepositoryModel::deleteBranch(SidebarRef, bool) { co_return; }
QCoro::Task<> RepositoryModel::deleteRemoteBranch(SidebarRef) { co_return; }
QCoro::Task<> RepositoryModel::merge(QString) { co_return; }
QCoro::Task<> RepositoryModel::rebase(QString) { co_return; }
QCoro::Task<> RepositoryModel::createTag(QString, QString, QString) { co_return; }
QCoro::Task<> RepositoryModel::deleteTag(QString) { co_return; }
QCoro::Task<> RepositoryModel::pushTag(QString) { co_return; }
