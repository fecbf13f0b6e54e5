#pragma once

#include "git/GitTypes.h"
#include "github/PullRequest.h"
#include "github/gui/TimelineEntry.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancellationToken;
class ChangedFilesModel;
class ChangedFilesView;
class EmptyStateView;
class PullRequestCommitModel;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RepositoryModel;
class SegmentedPicker;

// One pull request in full, in three tabs: the conversation with the actions and a comment box,
// the changed files with their diffs, and the commits. It loads the pull request when first
// shown, and its diff the first time the Files tab is chosen. Everything it shows from GitHub is
// plain text or inline Markdown.
class PullRequestDetailView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Conversation, Files, Commits };

    // One comment or kept review of the conversation.
    struct TimelineItem {
        int id = 0; // position as built (comments, then kept reviews), before sorting
        QString author;
        QDateTime date;
        QString body;
        std::optional<TimelineBadge> badge;
        bool operator==(const TimelineItem&) const = default;
    };

    PullRequestDetailView(std::shared_ptr<RepositoryModel> model, qint64 number, QWidget* parent = nullptr);
    ~PullRequestDetailView() override;

    // The pull request this pane shows; another number gets another pane.
    qint64 number() const { return m_number; }

    // Comments and reviews (pending ones and empty "commented" ones left out) by date, earliest
    // first; equal dates keep comments before reviews and the order received.
    static QList<TimelineItem> timelineItems(const PullRequestDetail& detail);
    // "wants to merge N commit(s) into"
    static QString mergeSummary(const PullRequestDetail& detail);

    // State.
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<PullRequestDetail>& detail() const { return m_detail; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QHash<QString, QList<DiffLine>>>& diffs() const { return m_diffs; }
    const std::optional<QString>& diffError() const { return m_diffError; }
    const QSet<QString>& expandedFiles() const { return m_expandedFiles; }
    QString commentText() const;

    // Loads the pull request in full; a failure's message goes to errorMessage.
    QCoro::Task<> loadDetail();
    // Fetches the whole diff once, when the Files tab is shown and nothing is loaded yet.
    QCoro::Task<> loadDiffs();
    void confirmMerge(PullRequestMergeMethod method);
    void confirmClose();
    void toggleFile(const QString& path);
    void toggleAllFiles();
    // Posts the comment box's text; on success empties it and reloads the pull request.
    void postComment();

    // Parts, for the window and its tests.
    SegmentedPicker* tabPicker() const { return m_tabPicker; }
    QWidget* currentContent() const;
    EmptyStateView* errorState() const { return m_errorState; }
    QWidget* loadingState() const { return m_loadingState; }
    QScrollArea* conversation() const { return m_conversation; }
    ChangedFilesView* filesView() const { return m_filesView; }
    ChangedFilesModel* filesModel() const { return m_filesModel; }
    QListView* commitsList() const { return m_commitsList; }
    PullRequestCommitModel* commitsModel() const { return m_commitsModel; }
    QWidget* conversationBody() const { return m_conversationBody; }
    QWidget* actionBar() const { return m_actionBar; }
    QPushButton* mergeButton() const { return m_mergeButton; } // null unless open
    QPushButton* closeButton() const { return m_closeButton; } // null unless open
    QPlainTextEdit* commentEdit() const { return m_commentEdit; }
    QPushButton* commentButton() const { return m_commentButton; }
    QPushButton* expandAllButton() const { return m_expandAll; }
    QLabel* filesSummary() const { return m_filesSummary; }
    QLabel* diffErrorLabel() const { return m_diffErrorLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateContent();
    void rebuildConversation();
    QWidget* makeActionBar(const PullRequestDetail& detail, QWidget* parent);
    void updateActionBar();
    void updateCommentButton();
    void fitCommentEdit();
    void updateFiles();
    void applyDiffs();
    void updateFilesHeader();
    QCoro::Task<> runPostComment();

    std::shared_ptr<RepositoryModel> m_model;
    const qint64 m_number;
    bool m_hasBeenShown = false;

    Tab m_tab = Tab::Conversation;
    std::optional<PullRequestDetail> m_detail;
    std::optional<QString> m_errorMessage;
    std::optional<QHash<QString, QList<DiffLine>>> m_diffs;
    std::optional<QString> m_diffError;
    QSet<QString> m_expandedFiles;
    // Of the newest detail and diff loads: cancelled when replaced or when the view goes away.
    std::shared_ptr<CancellationToken> m_detailCancellation;
    std::shared_ptr<CancellationToken> m_diffCancellation;

    SegmentedPicker* m_tabPicker;
    QStackedWidget* m_content;
    EmptyStateView* m_errorState;
    QWidget* m_loadingState;
    QScrollArea* m_conversation;
    QVBoxLayout* m_conversationLayout;
    QWidget* m_conversationBody = nullptr;
    QPointer<QWidget> m_actionBar;
    QPointer<QPushButton> m_mergeButton;
    QPointer<QPushButton> m_closeButton;
    QPlainTextEdit* m_commentEdit;
    QPushButton* m_commentButton;
    ChangedFilesView* m_filesView;
    ChangedFilesModel* m_filesModel;
    QPushButton* m_expandAll;
    QLabel* m_filesSummary;
    QLabel* m_diffErrorLabel;
    QListView* m_commitsList;
    PullRequestCommitModel* m_commitsModel;
};
