#pragma once

#include "git/GitClient.h"
#include "git/RefFilesState.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>

class CancellationToken;
class PreviewRelay;

// A history load started before anyone asks for it (at launch, for the repository about to be
// reopened), so git runs while the program builds its window. It notes the repository's ref
// files before git reads them, so whoever adopts it can tell whether the repository it finds is
// the one the load read. Its starter owns it and hands it on by moving it; a load that nobody
// adopted ends when its last owner lets it go.
class HistoryLoadAhead {
public:
    HistoryLoadAhead() = default; // none
    // Runs `git log` with these arguments and limit in `directory`, on blockingPool().
    static HistoryLoadAhead start(const QString& directory, const QStringList& arguments, int limit);

    HistoryLoadAhead(HistoryLoadAhead&&) noexcept = default;
    HistoryLoadAhead& operator=(HistoryLoadAhead&& other) noexcept;
    HistoryLoadAhead(const HistoryLoadAhead&) = delete;
    HistoryLoadAhead& operator=(const HistoryLoadAhead&) = delete;
    ~HistoryLoadAhead();

    bool isStarted() const { return m_cancellation != nullptr; }
    // Whether this is the load that `client` would run with these arguments and limit.
    bool isLoadOf(const GitClient& client, const QStringList& arguments, int limit) const;

    const QFuture<GitClient::History>& result() const { return m_result; }
    // Ends its git child; the result then throws GitError(cancelledRunMessage()).
    const std::shared_ptr<CancellationToken>& cancellation() const { return m_cancellation; }
    // The ref files as the load started, ready before git reads the refs; invalid when the
    // folder was no repository then.
    const QFuture<RefFilesState>& refFiles() const { return m_refFiles; }
    // Hands its first rows to `preview`, at once when they came already.
    void showPreview(GitClient::HistoryPreview preview) const;

private:
    void end();

    QStringList m_fullArguments;
    int m_limit = 0;
    std::shared_ptr<CancellationToken> m_cancellation;
    std::shared_ptr<PreviewRelay> m_relay;
    QFuture<GitClient::History> m_result;
    QFuture<RefFilesState> m_refFiles;
};
