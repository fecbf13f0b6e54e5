#include "git/ExitCodes.h"
#include "git/GitParser.h"
#include "model/RepositoryModel.h"
#include "platform/CancellationToken.h"
#include "platform/FreedMemory.h"

#include <QPromise>
#include <QtConcurrent>
#include <utility>

using namespace Qt::StringLiterals;

// Held by the history load whose turn it is to run git; its future finishes when it is dropped,
// however the load ends.
struct RepositoryModel::HistoryTurn {
    HistoryTurn() { promise.start(); }
    ~HistoryTurn() {
        promise.finish();
        // What the load read and the history it replaced are freed by now: give the pages back,
        // so quick sweeps through many refs leave no lasting growth.
        [[maybe_unused]] const QFuture<void> trimmed = QtConcurrent::run(blockingPool(), releaseFreedMemory);
    }
    HistoryTurn(const HistoryTurn&) = delete;
    HistoryTurn& operator=(const HistoryTurn&) = delete;

    QPromise<void> promise;
};

QStringList RepositoryModel::historyArguments(const std::optional<SidebarSelection>& selection, int limit,
                                              bool withHead) {
    QStringList args{u"log"_s, u"--date-order"_s, u"--decorate=full"_s};
    args << GitParser::historyFormatArguments() << u"-n"_s << QString::number(limit + 1);
    if (selection && selection->isRef()) {
        args << u"--end-of-options"_s << selection->refName;
    } else {
        args << u"--branches"_s << u"--remotes"_s << u"--tags"_s;
        if (withHead)
            args << u"HEAD"_s;
    }
    args << u"--"_s;
    return args;
}

void RepositoryModel::offerHistoryLoadAhead(HistoryLoadAhead load) {
    // Ended with the model's children, wherever it is by then.
    if (load.isStarted())
        m_lifetime->addDependent(load.cancellation());
    m_historyLoadAhead = std::move(load);
}

QCoro::Task<> RepositoryModel::loadHistory() {
    auto self = shared_from_this();
    HistoryLoadRun run = beginHistoryLoad();
    const std::unique_ptr<HistoryTurn> turn = co_await takeHistoryTurn(run);
    if (!turn)
        co_return;
    if (run.ahead.isStarted()) {
        const bool readsTheRepositoryAsItIs = co_await launchLoadReadsTheRepositoryAsItIs(run.ahead);
        if (!isNewestHistoryLoad(run))
            co_return;
        if (!readsTheRepositoryAsItIs)
            run.ahead = {};
    }
    HistoryRead read = co_await readHistory(run);
    if (!isNewestHistoryLoad(run))
        co_return;
    if (!read.history && !run.isRefScope()) {
        read = co_await readHistoryOfUnbornHead(run, std::move(read));
        if (!isNewestHistoryLoad(run))
            co_return;
    }
    showHistory(run, std::move(read));
}

RepositoryModel::HistoryLoadRun RepositoryModel::beginHistoryLoad() {
    HistoryLoadRun run;
    run.generation = ++m_historyGeneration;
    run.selection = m_sidebarSelection;
    run.scopeKey = run.isRefScope() ? run.selection->refName : allRefsScopeKey;
    // What ends this load's git is decided here and nowhere else. Its own token replaces the
    // newest load's, so a load that this one replaces ends its git child now and frees what it
    // read: quick steps through many refs never pile up git processes or their output.
    run.cancellation = replaceCancellation(m_historyCancellation);
    // The launch may have started this very load already; claimed by the first load only, it
    // then ends with this load as well as with its own token.
    HistoryLoadAhead ahead = std::exchange(m_historyLoadAhead, {});
    if (ahead.isLoadOf(m_git, historyArguments(run.selection, m_historyLimit, true), m_historyLimit)) {
        run.cancellation->addDependent(ahead.cancellation());
        run.ahead = std::move(ahead);
    }
    // The first rows of a replaced load for another scope would stand under this scope's title
    // until this load delivers.
    if (m_historyPreview && m_historyPreviewScopeKey != run.scopeKey) {
        m_historyPreview.reset();
        emit historyPreviewChanged();
    }
    setIsLoadingHistory(true);
    return run;
}

bool RepositoryModel::isNewestHistoryLoad(const HistoryLoadRun& run) const {
    return run.generation == m_historyGeneration;
}

QCoro::Task<std::unique_ptr<RepositoryModel::HistoryTurn>>
RepositoryModel::takeHistoryTurn(const HistoryLoadRun& run) {
    while (m_historyLoadEnded.isValid() && !m_historyLoadEnded.isFinished()) {
        const QFuture<void> ended = m_historyLoadEnded;
        co_await ended;
        if (!isNewestHistoryLoad(run))
            co_return std::unique_ptr<HistoryTurn>();
    }
    auto turn = std::make_unique<HistoryTurn>();
    m_historyLoadEnded = turn->promise.future();
    co_return turn;
}

QCoro::Task<bool> RepositoryModel::launchLoadReadsTheRepositoryAsItIs(const HistoryLoadAhead& ahead) {
    const QFuture<void> aheadNoted(ahead.refFiles());
    co_await aheadNoted;
    co_await untilRefFilesNoted();
    co_return m_watchNote.isValid() && m_watchNote.resultCount() > 0 && ahead.refFiles().resultCount() > 0 &&
        ahead.refFiles().result().isUnchangedFrom(m_watchNote.result().refFiles);
}

GitClient::HistoryPreview RepositoryModel::historyPreviewReceiver(const HistoryLoadRun& run) {
    return [weak = weak_from_this(), generation = run.generation,
            scopeKey = run.scopeKey](GitClient::History first) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, generation, scopeKey, first = std::move(first)]() mutable {
                const auto model = weak.lock();
                if (!model || generation != model->m_historyGeneration || !model->m_isLoadingHistory ||
                    !model->m_commits.isEmpty())
                    return;
                // With nothing selected the whole history will select its first commit, which
                // is the first of these rows: select it now, so its detail loads meanwhile.
                const std::optional<QString> firstHash =
                    first.commits.isEmpty() ? std::nullopt : std::optional(first.commits.first().hash);
                model->m_historyPreview = std::move(first);
                model->m_historyPreviewScopeKey = scopeKey;
                emit model->historyPreviewChanged();
                // Unless a newer load began while the rows were shown.
                if (generation == model->m_historyGeneration && !model->m_selectedCommitHash)
                    model->setSelectedCommitHash(firstHash);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<RepositoryModel::HistoryRead> RepositoryModel::readHistory(HistoryLoadRun& run) {
    // Into empty lists, the first rows show as soon as they are read; a reload over a shown
    // history waits for the whole, so the list never shrinks meanwhile.
    const GitClient::HistoryPreview preview =
        m_commits.isEmpty() ? historyPreviewReceiver(run) : GitClient::HistoryPreview();
    HistoryRead read;
    try {
        if (run.ahead.isStarted()) {
            run.ahead.showPreview(preview);
            const QFuture<GitClient::History> result = run.ahead.result();
            read.history = co_await result;
        } else {
            const QStringList logArguments = historyArguments(run.selection, m_historyLimit, true);
            // Git reads the refs only once the watch's setup has noted them.
            const QFuture<void> noted(m_watchNote);
            read.history =
                co_await m_git.loadHistory(logArguments, m_historyLimit, run.cancellation, preview, noted);
        }
    } catch (const std::exception& e) {
        read.error = errorText(e);
    }
    co_return read;
}

QCoro::Task<RepositoryModel::HistoryRead> RepositoryModel::readHistoryOfUnbornHead(const HistoryLoadRun& run,
                                                                                   HistoryRead failed) {
    bool headIsUnborn = false;
    try {
        const QStringList gitArguments{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD"_s};
        const QString head = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::zeroOrOne);
        headIsUnborn = head.trimmed().isEmpty();
    } catch (...) {
    }
    if (!headIsUnborn)
        co_return failed;
    HistoryRead read;
    try {
        const QStringList logArguments = historyArguments(run.selection, m_historyLimit, false);
        read.history = co_await m_git.loadHistory(logArguments, m_historyLimit, run.cancellation);
    } catch (const std::exception& e) {
        read.error = errorText(e);
    }
    co_return read;
}

void RepositoryModel::showHistory(const HistoryLoadRun& run, HistoryRead read) {
    // The whole history replaces the first rows; the views take it from the lists.
    m_historyPreview.reset();
    if (read.history) {
        assignHistory(std::move(read.history->commits), std::move(read.history->graph),
                      std::move(read.history->items));
        setIsHistoryTruncated(read.history->isTruncated);
        setMaxLaneCount(read.history->maxLaneCount);
        setHistoryError(std::nullopt);
    } else {
        assignHistory({}, {}, {});
        setHistoryError(read.error);
    }
    setLoadedScopeKey(run.scopeKey);

    if (!m_selectedCommitHash || !listedCommit(*m_selectedCommitHash))
        setSelectedCommitHash(m_commits.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(m_commits.first().hash));

    setIsLoadingHistory(false);
}
