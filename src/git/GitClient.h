#pragma once

#include "git/GitTypes.h"
#include "git/ProcessRunner.h"
#include "git/RefFilesState.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancellationToken;

// Runs /usr/bin/git for one repository folder with the fixed prefix and environment.
// A plain value: copies are independent. Each call runs the child on blockingPool() and
// resumes the caller on its own thread.
class GitClient {
public:
    GitClient() = default;
    explicit GitClient(QString directory)
        : m_directory(std::move(directory)) {}
    // Cancelling `lifetime` ends every run of this client and its copies (they throw GitError
    // with cancelledRunMessage()); once it is cancelled, runs start nothing.
    GitClient(QString directory, std::shared_ptr<CancellationToken> lifetime)
        : m_directory(std::move(directory))
        , m_lifetime(std::move(lifetime)) {}

    const QString& directory() const { return m_directory; }

    static const QString& executable();               // "/usr/bin/git"
    static const Environment& environmentOverrides(); // GIT_OPTIONAL_LOCKS etc.
    // Repository-local variables (GIT_DIR, GIT_WORK_TREE, ...) removed from every git child.
    static const QStringList& removedVariables();
    // The fixed prefix followed by the arguments.
    QStringList fullArguments(const QStringList& arguments) const;

    QCoro::Task<QByteArray> runData(QStringList arguments, std::optional<QByteArray> input = std::nullopt,
                                    QSet<int> acceptableExitCodes = {0}) const;
    // As run(), but decoded with LosslessText: for output whose paths go back to git or to the
    // file system, so a name that is not UTF-8 still names the same file.
    QCoro::Task<QString> runPaths(QStringList arguments, std::optional<QByteArray> input = std::nullopt,
                                  QSet<int> acceptableExitCodes = {0}) const;
    QCoro::Task<QString> run(QStringList arguments, std::optional<QByteArray> input = std::nullopt,
                             QSet<int> acceptableExitCodes = {0}) const;

    // At most `outputLimit` bytes of standard output; a child with more is ended at the bound.
    QCoro::Task<BoundedOutput> runDataBounded(QStringList arguments, qsizetype outputLimit,
                                              QSet<int> acceptableExitCodes = {0}) const;

    struct History {
        QList<Commit> commits;
        QList<GraphRow> graph;
        QList<HistoryItem> items;
        bool isTruncated = false;
        int maxLaneCount = 1;
    };
    // The first rows of a history still being read, on the reading thread.
    using HistoryPreview = std::function<void(History)>;
    // Runs the given log command, parses, cuts to the limit and lays out the graph, off the main thread.
    // Records are parsed and laid out while git still writes; once the first screen of rows is
    // ready, `preview` (when given) receives them, on the reading thread, ahead of the result.
    // Cancelling the token ends the git child and drops what was read; the load then throws
    // GitError(cancelledRunMessage()). With `after` given, git starts once it has finished.
    QCoro::Task<History> loadHistory(QStringList arguments, int limit,
                                     std::shared_ptr<CancellationToken> cancellation = {},
                                     HistoryPreview preview = {}, QFuture<void> after = {}) const;

    // The git folders as `git rev-parse` names them (RefFilesState::revParseArguments) and their
    // ref files as they are now. Blocking: never call it on the main thread. Empty folders and an
    // invalid state when git fails.
    struct RefFilesNote {
        QString gitFolders;
        RefFilesState refFiles;
    };
    RefFilesNote noteRefFiles(const std::shared_ptr<CancellationToken>& cancellation = nullptr) const;

    struct FileTree {
        QList<TreeNode> nodes;
        QSet<QString> paths; // the files, submodules not among them
        // Each file's object id: its contents are read by it, never by a revision and a path.
        QHash<QString, QString> blobs;
        // Each submodule's path and the commit the tree records for it; it has no contents here.
        QHash<QString, QString> submodules;
    };
    // The files of a revision's tree as an outline.
    QCoro::Task<FileTree> fileTree(QString revision) const;

private:
    QString m_directory;
    std::shared_ptr<CancellationToken> m_lifetime;
};
