#include "git/ExitCodes.h"
#include "git/GitClient.h"
#include "git/GitParser.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

QCoro::Task<GitClient::FileTree> GitClient::fileTree(QString revision) const {
    // Paths decoded losslessly: the file's contents are later asked for by the same bytes.
    // Arguments and exit codes built outside the co_await: GCC 12 rejects braced lists there,
    // including the default argument of the exit codes.
    QStringList arguments{QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("-z"), revision,
                          QStringLiteral("--")};
    const QString output = co_await runPaths(std::move(arguments), std::nullopt, ExitCodes::onlyZero);
    // A large tree takes a while to sort; keep that off the caller's thread too.
    // A named future: GCC 12 destroys a lambda temporary inside co_await twice.
    auto building = QtConcurrent::run([output] {
        FileTree tree;
        // "<mode> <type> <object>\t<path>"; the path may hold tabs of its own.
        QStringList paths;
        for (const QString& entry : output.split(QChar(u'\0'), Qt::SkipEmptyParts)) {
            const qsizetype tab = entry.indexOf(u'\t');
            if (tab < 0)
                continue;
            const QString path = entry.mid(tab + 1);
            const QString object = entry.left(tab).section(u' ', 2, 2);
            paths << path;
            // A submodule is a gitlink: its entry names a commit, not a blob to read.
            if (entry.left(tab).section(u' ', 1, 1) == u"commit")
                tree.submodules.insert(path, object);
            else
                tree.blobs.insert(path, object);
        }
        tree.nodes = GitParser::buildFileTree(paths);
        for (const QString& path : std::as_const(paths))
            if (!tree.submodules.contains(path))
                tree.paths.insert(path);
        return tree;
    });
    co_return co_await building;
}
