#include "git/CommitGraph.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitParser.h"
#include "platform/CancellationToken.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <mutex>
#include <qcoro/qcorofuture.h>

namespace {
void throwIfCancelled(const CancellationToken* cancellation) {
    if (cancellation && cancellation->isCancelled())
        throw GitError(cancelledRunMessage());
}

// Git's output read as it arrives: every whole record is parsed and laid out at once, so the
// history is ready as soon as git ends, and its first rows earlier.
class HistoryReader {
public:
    HistoryReader(int limit, const GitClient::HistoryPreview& preview)
        : m_limit(limit)
        , m_preview(preview) {}

    void read(QByteArrayView bytes) {
        m_pending.append(bytes.data(), bytes.size());
        // A record is a fixed number of NUL-terminated fields, and NUL never occurs inside one,
        // so counting terminators from the start finds where each record ends.
        const char* const data = m_pending.constData();
        const qsizetype size = m_pending.size();
        qsizetype wholeEnd = 0;
        for (qsizetype i = m_scanned; i < size; ++i) {
            if (data[i] == '\0' && ++m_fields == GitParser::historyRecordFieldCount) {
                m_fields = 0;
                wholeEnd = i + 1;
            }
        }
        m_scanned = size;
        if (wholeEnd == 0)
            return;
        // Only whole records are decoded, so no character is cut in two.
        const QString text = QString::fromUtf8(QByteArrayView(data, wholeEnd));
        m_pending.remove(0, wholeEnd);
        m_scanned -= wholeEnd;
        QList<Commit> parsed = GitParser::parseLog(text, m_names);
        m_commits.reserve(m_commits.size() + parsed.size());
        for (Commit& commit : parsed) {
            m_commits.append(std::move(commit));
            // The log asks for one commit more than the limit; that one is no row.
            if (m_commits.size() <= m_limit)
                m_layout.append(m_commits.last());
        }
        if (m_preview && !m_previewSent && m_layout.rows().size() >= previewRows) {
            m_previewSent = true;
            GitClient::History first;
            first.commits = m_commits.mid(0, m_layout.rows().size());
            first.graph = m_layout.rows();
            finish(first);
            m_preview(std::move(first));
        }
    }

    GitClient::History take() {
        GitClient::History history;
        // A longer list than the limit means the log was cut.
        if (m_commits.size() > m_limit) {
            m_commits.resize(m_limit);
            history.isTruncated = true;
        }
        history.commits = std::move(m_commits);
        history.graph = m_layout.takeRows();
        finish(history);
        return history;
    }

private:
    // A first screen of rows, and some more for a tall window.
    static constexpr qsizetype previewRows = 80;

    static void finish(GitClient::History& history) {
        history.items = CommitGraph::buildHistoryItems(history.commits, history.graph);
        history.maxLaneCount = 1;
        for (const GraphRow& row : history.graph)
            history.maxLaneCount = std::max(history.maxLaneCount, row.laneCount);
    }

    const qsizetype m_limit;
    const GitClient::HistoryPreview& m_preview;
    bool m_previewSent = false;
    QByteArray m_pending;
    qsizetype m_scanned = 0;
    int m_fields = 0;
    GitParser::NameTable m_names; // shared by every piece
    // Declared before the layout, which views the hashes of these commits.
    QList<Commit> m_commits;
    CommitGraph::LayoutBuilder m_layout;
};

// The child and everything after it on one pool thread, so a cancelled load stops between steps
// and what it read is freed right there.
GitClient::History runAndBuildHistory(const QStringList& fullArguments, int limit,
                                      const std::shared_ptr<CancellationToken>& cancellation,
                                      const GitClient::HistoryPreview& preview, QFuture<void> after) {
    if (after.isValid())
        after.waitForFinished();
    HistoryReader reader(limit, preview);
    const OutputConsumer consume = [&reader](QByteArrayView bytes) { reader.read(bytes); };
    runProcessStreaming(GitClient::executable(), fullArguments, std::nullopt, std::nullopt,
                        GitClient::environmentOverrides(), {0}, GitClient::removedVariables(),
                        cancellation.get(), consume);
    throwIfCancelled(cancellation.get());
    return reader.take();
}

// Where the first rows of a load started ahead wait until a load adopts it.
struct PreviewRelay {
    std::mutex mutex;
    std::optional<GitClient::History> waiting;
    GitClient::HistoryPreview target;

    void deliver(GitClient::History first) {
        GitClient::HistoryPreview to;
        {
            const std::lock_guard lock(mutex);
            if (!target) {
                waiting = std::move(first);
                return;
            }
            to = target;
        }
        to(std::move(first));
    }
    void connect(GitClient::HistoryPreview preview) {
        std::optional<GitClient::History> first;
        {
            const std::lock_guard lock(mutex);
            target = preview;
            first = std::exchange(waiting, std::nullopt);
        }
        if (first && preview)
            preview(std::move(*first));
    }
};

struct LoadAhead {
    QStringList fullArguments;
    int limit = 0;
    GitClient::StartedHistory started;
};

std::mutex aheadMutex;
std::optional<LoadAhead>& loadAhead() {
    static std::optional<LoadAhead> load;
    return load;
}

} // namespace

GitClient::RefFilesNote
GitClient::noteRefFiles(const std::shared_ptr<CancellationToken>& cancellation) const {
    RefFilesNote note;
    try {
        const std::shared_ptr<CancellationToken> run = linkedCancellation(m_lifetime, cancellation);
        const QByteArray output =
            runProcess(executable(), fullArguments(RefFilesState::revParseArguments()), std::nullopt,
                       std::nullopt, environmentOverrides(), {0}, removedVariables(), run.get());
        note.gitFolders = QString::fromUtf8(output);
    } catch (...) {
        return note;
    }
    note.refFiles = RefFilesState::read(m_directory, note.gitFolders);
    return note;
}

void GitClient::startHistoryAhead(const QString& directory, const QStringList& arguments, int limit) {
    dropHistoryStartedAhead();
    const GitClient client(directory);
    LoadAhead load;
    load.fullArguments = client.fullArguments(arguments);
    load.limit = std::max(limit, 0);
    load.started.cancellation = std::make_shared<CancellationToken>();
    const auto relay = std::make_shared<PreviewRelay>();
    load.started.showPreview = [relay](HistoryPreview preview) { relay->connect(std::move(preview)); };
    const HistoryPreview toRelay = [relay](History first) { relay->deliver(std::move(first)); };
    const auto refFiles = std::make_shared<QPromise<RefFilesState>>();
    refFiles->start();
    load.started.refFiles = refFiles->future();
    load.started.result =
        QtConcurrent::run(blockingPool(), [client, fullArguments = load.fullArguments, limit = load.limit,
                                           cancellation = load.started.cancellation, toRelay, refFiles] {
            // Noted before git log reads the refs, so that whoever adopts the load can tell
            // whether the repository it finds is the one the load read.
            // Found without git where it can be, which is quicker than starting one.
            RefFilesState found = RefFilesState::readWorkTree(client.directory());
            refFiles->addResult(found.isValid() ? found : client.noteRefFiles(cancellation).refFiles);
            refFiles->finish();
            return runAndBuildHistory(fullArguments, limit, cancellation, toRelay, QFuture<void>());
        });
    const std::lock_guard lock(aheadMutex);
    loadAhead() = std::move(load);
}

std::optional<GitClient::StartedHistory> GitClient::takeHistoryStartedAhead(const QStringList& arguments,
                                                                            int limit) const {
    const std::lock_guard lock(aheadMutex);
    std::optional<LoadAhead>& load = loadAhead();
    if (!load || load->limit != std::max(limit, 0) || load->fullArguments != fullArguments(arguments))
        return std::nullopt;
    return std::exchange(load, std::nullopt)->started;
}

void GitClient::dropHistoryStartedAhead() {
    std::optional<LoadAhead> dropped;
    {
        const std::lock_guard lock(aheadMutex);
        dropped = std::exchange(loadAhead(), std::nullopt);
    }
    if (dropped)
        dropped->started.cancellation->cancel();
}

QCoro::Task<GitClient::History> GitClient::loadHistory(QStringList arguments, int limit,
                                                       std::shared_ptr<CancellationToken> cancellation,
                                                       HistoryPreview preview, QFuture<void> after) const {
    // Held by the frame: the caller's client need not outlive the load.
    const GitClient client = *this;
    limit = std::max(limit, 0);
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto future = QtConcurrent::run(blockingPool(), runAndBuildHistory, client.fullArguments(arguments),
                                    limit, linkedCancellation(client.m_lifetime, cancellation),
                                    std::move(preview), std::move(after));
    co_return co_await future;
}
