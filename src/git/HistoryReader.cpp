#include "git/HistoryReader.h"

#include "git/GitError.h"
#include "platform/CancellationToken.h"

#include <algorithm>

void HistoryReader::read(QByteArrayView bytes) {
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

GitClient::History HistoryReader::take() {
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

void HistoryReader::finish(GitClient::History& history) {
    history.items = CommitGraph::buildHistoryItems(history.commits, history.graph);
    history.maxLaneCount = 1;
    for (const GraphRow& row : history.graph)
        history.maxLaneCount = std::max(history.maxLaneCount, row.laneCount);
}

GitClient::History runHistoryLog(const QStringList& fullArguments, int limit,
                                 const std::shared_ptr<CancellationToken>& cancellation,
                                 const GitClient::HistoryPreview& preview, QFuture<void> after) {
    if (after.isValid())
        after.waitForFinished();
    HistoryReader reader(limit, preview);
    const OutputConsumer consume = [&reader](QByteArrayView bytes) { reader.read(bytes); };
    runProcessStreaming(GitClient::executable(), fullArguments, std::nullopt, std::nullopt,
                        GitClient::environmentOverrides(), {0}, GitClient::removedVariables(),
                        cancellation.get(), consume);
    if (cancellation && cancellation->isCancelled())
        throw GitError(cancelledRunMessage());
    return reader.take();
}
