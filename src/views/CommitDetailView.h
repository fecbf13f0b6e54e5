#pragma once

#include "git/GitTypes.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ChangedFilesModel;
class ChangedFilesView;
class CommitMessageView;
class CommitMetadataView;
class DiffFetcher;
class EmptyStateView;
class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RepositoryModel;
class TreeBrowserView;

// The detail column for one commit: a header with the short hash and the Changeset/Tree picker,
// then the commit's metadata, message and changed files with their diffs, or its file tree.
// It loads the commit and its changed files itself when it is made; another commit gets another
// view, so nothing here is ever reset for a new hash.
class CommitDetailView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Changeset, Tree };
    // A stash's commit lists its untracked files too and names its extra parents by what they hold.
    enum class Subject { Commit, Stash };

    CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                     std::function<void(const QString&)> onSelectCommit = {}, QWidget* parent = nullptr);
    // A stash's detail; none of its parent hashes selects anything.
    CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash, Subject subject,
                     QWidget* parent = nullptr);
    ~CommitDetailView() override;

    // The commit this pane shows; another commit gets another pane.
    const QString& hash() const { return m_hash; }
    // Called with a parent's hash when the user picks one; empty when picking selects nothing.
    const std::function<void(const QString&)>& onSelectCommit() const { return m_onSelectCommit; }

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const std::optional<Commit>& commit() const { return m_commit; }
    const QList<FileChange>& changes() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // "Showing 3 changed files with 13 additions and 1 deletion".
    static QString summaryText(const QList<FileChange>& changes);
    bool allExpanded() const;
    // Collapses all when all are expanded, else expands all.
    void toggleAll();

    // The parts, for the window's tests.
    QLabel* hashLabel() const { return m_hashLabel; }
    QAbstractButton* tabButton(Tab tab) const;
    QWidget* currentContent() const;
    EmptyStateView* errorView() const { return m_errorView; }
    QWidget* loadingView() const { return m_loadingView; }
    ChangedFilesView* changesetView() const { return m_changeset; }
    ChangedFilesModel* filesModel() const { return m_files; }
    DiffFetcher* diffFetcher() const { return m_fetcher; }
    CommitMetadataView* metadataView() const { return m_metadata; }
    CommitMessageView* messageView() const { return m_message; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* expandAllButton() const { return m_expandAll; }
    TreeBrowserView* treeBrowser() const;

private:
    CommitDetailView(std::shared_ptr<RepositoryModel> model, QString hash,
                     std::function<void(const QString&)> onSelectCommit, Subject subject, QWidget* parent);
    QCoro::Task<> load();
    void showCommit(const Commit& commit);
    // The refs change with pushes, fetches and new branches while the view stays: each reload of
    // the history brings the commit's current refs.
    QCoro::Task<> followRefs();
    void updateContent();
    void updateSummary();

    std::shared_ptr<RepositoryModel> m_model;
    QString m_hash;
    std::function<void(const QString&)> m_onSelectCommit;
    Subject m_subject;
    // A stash's untracked files: the commit holding them and its rows, diffed against nothing.
    std::optional<Commit> m_untracked;
    QList<FileChange> m_untrackedChanges;

    Tab m_tab = Tab::Changeset;
    std::optional<Commit> m_commit;
    std::optional<QString> m_errorMessage;
    int m_refsGeneration = 0;

    QLabel* m_hashLabel;
    QAbstractButton* m_changesetButton;
    QAbstractButton* m_treeButton;
    QStackedWidget* m_stack;
    EmptyStateView* m_errorView;
    QWidget* m_loadingView;
    ChangedFilesModel* m_files;
    ChangedFilesView* m_changeset;
    DiffFetcher* m_fetcher = nullptr;
    QWidget* m_preamble;
    QVBoxLayout* m_preambleLayout;
    CommitMetadataView* m_metadata = nullptr;
    CommitMessageView* m_message;
    QLabel* m_summary;
    QPushButton* m_expandAll;
    QPointer<TreeBrowserView> m_tree;
};
