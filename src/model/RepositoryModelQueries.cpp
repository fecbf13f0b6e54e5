#include "model/RepositoryModel.h"

// Commit and file detail queries. Placeholder bodies until the queries are written.

QCoro::Task<Commit> RepositoryModel::loadCommit(QString) {
    throw GitError(QStringLiteral("not available"));
    co_return Commit{};
}
QCoro::Task<QList<FileChange>> RepositoryModel::loadChanges(Commit) {
    throw GitError(QStringLiteral("not available"));
    co_return QList<FileChange>{};
}
QCoro::Task<QList<DiffLine>> RepositoryModel::diff(FileChange, Commit) {
    throw GitError(QStringLiteral("not available"));
    co_return QList<DiffLine>{};
}
QCoro::Task<QList<DiffLine>> RepositoryModel::diff(WorkingCopyItem) {
    throw GitError(QStringLiteral("not available"));
    co_return QList<DiffLine>{};
}
QCoro::Task<QString> RepositoryModel::fileContents(QString, QString) {
    throw GitError(QStringLiteral("not available"));
    co_return QString();
}
QStringList RepositoryModel::parentRevisionArguments(const Commit& commit) {
    if (commit.parents.isEmpty())
        return {QStringLiteral("--root"), commit.hash};
    return {commit.parents.first(), commit.hash};
}
