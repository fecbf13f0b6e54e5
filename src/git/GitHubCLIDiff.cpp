#include "git/ExitCodes.h"
#include "git/GitHubCLI.h"
#include "git/GitParser.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

QCoro::Task<QHash<QString, QList<DiffLine>>>
GitHubCLI::pullRequestDiff(qint64 number, std::shared_ptr<CancellationToken> cancellation) const {
    // Arguments and exit codes built outside the co_await: GCC 12 rejects braced lists there,
    // including the default argument of the exit codes.
    QStringList arguments{QStringLiteral("pr"), QStringLiteral("diff"), QString::number(number),
                          QStringLiteral("--color=never")};
    const QString output =
        co_await run(std::move(arguments), std::nullopt, ExitCodes::onlyZero, cancellation);
    // A pull request's diff can be large; parse it off the caller's thread.
    // A named future: GCC 12 destroys a lambda temporary inside co_await twice.
    auto parsing = QtConcurrent::run([output] { return GitParser::parseDiffByFile(output); });
    co_return co_await parsing;
}
