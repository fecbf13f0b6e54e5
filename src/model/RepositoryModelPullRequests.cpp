#include "model/RepositoryModel.h"

// Pull-request operations and the pull-request sheet's helpers.
// Placeholder bodies until the operations are written.

QCoro::Task<PullRequestDetail> RepositoryModel::loadPullRequestDetail(qint64) {
    throw GitError(QStringLiteral("not available"));
    co_return PullRequestDetail{};
}
QCoro::Task<> RepositoryModel::checkoutPullRequest(qint64) { co_return; }
QCoro::Task<> RepositoryModel::mergePullRequest(qint64, PullRequestMergeMethod, bool) { co_return; }
QCoro::Task<> RepositoryModel::closePullRequest(qint64) { co_return; }
QCoro::Task<bool> RepositoryModel::commentOnPullRequest(qint64, QString) { co_return false; }
QCoro::Task<> RepositoryModel::createPullRequest(QString, QString, QString, bool) { co_return; }
QCoro::Task<QString> RepositoryModel::defaultBaseBranch() { co_return QStringLiteral("main"); }
QStringList RepositoryModel::remoteBranchNames() const { return {}; }
QCoro::Task<QString> RepositoryModel::lastCommitSubject() { co_return QString(); }
