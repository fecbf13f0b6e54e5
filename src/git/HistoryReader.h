#pragma once

#include "git/CommitGraph.h"
#include "git/GitClient.h"
#include "git/GitParser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QStringList>
#include <memory>

class CancellationToken;

// Git's output of a history log read as it arrives: every whole record is parsed and laid out at
// once, so the history is ready as soon as git ends, and its first rows earlier.
class HistoryReader {
public:
    // `preview`, when given, receives the first screen of rows once they are laid out.
    HistoryReader(int limit, const GitClient::HistoryPreview& preview)
        : m_limit(limit)
        , m_preview(preview) {}

    void read(QByteArrayView bytes);
    // The history read so far, cut to the limit.
    GitClient::History take();

private:
    // A first screen of rows, and some more for a tall window.
    static constexpr qsizetype previewRows = 80;

    static void finish(GitClient::History& history);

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

// Runs git with these arguments (the client's full ones) on the calling thread and reads its
// output with a HistoryReader; with `after` given, git starts once it has finished. A cancelled
// run stops between steps and frees what it read there, then throws GitError(cancelledRunMessage()).
GitClient::History runHistoryLog(const QStringList& fullArguments, int limit,
                                 const std::shared_ptr<CancellationToken>& cancellation,
                                 const GitClient::HistoryPreview& preview, QFuture<void> after);
