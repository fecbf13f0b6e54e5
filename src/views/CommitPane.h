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

// What the detail column shows of one commit: a header with the short hash and the
// Changeset/Tree picker, then the commit's metadata, message and changed files with their diffs,
// or its file tree. It loads the commit itself; a subclass says how its metadata reads and which
// files it lists. Another commit gets another pane, so nothing here is ever reset for a new hash.
class CommitPane : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Changeset, Tree };

    ~CommitPane() override;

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

protected:
    // Changed files and the commit their diffs are read in.
    struct Listing {
        Commit commit;
        QList<FileChange> changes;
    };

    CommitPane(std::shared_ptr<RepositoryModel> model, QString hash,
               std::function<void(const QString&)> onSelectCommit, QWidget* parent);

    const std::shared_ptr<RepositoryModel>& model() const { return m_model; }
    // The subclass starts the load once it is whole, since the load asks it for its parts.
    QCoro::Task<> load();
    // The metadata of the loaded commit, to sit at the top of the changeset.
    virtual CommitMetadataView* makeMetadata(const Commit& commit, QWidget* parent) = 0;
    // The commit's changed files in the order shown, its own listing first; the pane may be gone
    // when it returns.
    virtual QCoro::Task<QList<Listing>> listChanges(Commit commit) = 0;

private:
    void showCommit(const Commit& commit);
    void showChanges(const QList<Listing>& listings);
    // The commit whose listing holds the change.
    Commit diffedIn(const FileChange& change) const;
    // The refs change with pushes, fetches and new branches while the pane stays: each reload of
    // the history brings the commit's current refs.
    QCoro::Task<> followRefs();
    void updateContent();
    void updateSummary();

    std::shared_ptr<RepositoryModel> m_model;
    QString m_hash;
    std::function<void(const QString&)> m_onSelectCommit;

    Tab m_tab = Tab::Changeset;
    std::optional<Commit> m_commit;
    QList<Listing> m_listings;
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
