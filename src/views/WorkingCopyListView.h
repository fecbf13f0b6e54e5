#pragma once

#include "git/GitTypes.h"
#include "views/WorkingCopyListModel.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>

class AppState;
class CommitComposer;
class EmptyStateView;
class OperationBanner;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class RepositoryModel;

// The working-copy column: the current branch, the banner of an operation in progress, the
// changed files in "Staged Changes" and "Changes" with their checkboxes, and the commit composer.
// Every change goes through the repository model; the list follows its reloads.
class WorkingCopyListView : public QWidget {
    Q_OBJECT
public:
    WorkingCopyListView(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);
    // With the application state, the banner carries its help button.
    WorkingCopyListView(std::shared_ptr<RepositoryModel> model, AppState* appState,
                        QWidget* parent = nullptr);

    // The model's items whose ids are in the set, in the model's order.
    QList<WorkingCopyItem> selectedItems(const QSet<QString>& ids) const;
    // The context menu for a set of row ids; it has no entries for an empty set.
    QMenu* contextMenuItems(const QSet<QString>& ids, QWidget* parent = nullptr);
    // The double-click: stages what is not staged, or unstages when everything is.
    void primaryAction(const QSet<QString>& ids);
    // Asks before discarding the not-staged items.
    void confirmDiscard(const QList<WorkingCopyItem>& items);
    // Why Discard is disabled for a conflict: its tooltip.
    static QString discardConflictReason();
    // Shows the files in the file manager.
    void showInFinder(const QList<WorkingCopyItem>& items);
    // The absolute paths Show in Finder reveals, in the items' order.
    static QStringList finderPaths(const QString& root, const QList<WorkingCopyItem>& items);
    // The row ids a context menu or double-click at that row applies to: the row, or the
    // selection when the row is part of it. Empty for a section row or no row.
    QSet<QString> idsForRow(int row) const;

    QLabel* branchLabel() const { return m_branchLabel; }
    OperationBanner* banner() const { return m_banner; }
    QListView* listView() const { return m_list; }
    WorkingCopyListModel* listModel() const { return m_listModel; }
    EmptyStateView* emptyState() const { return m_empty; }
    CommitComposer* composer() const { return m_composer; }
    // The header button of a section ("Unstage All", "Stage All"), or null while it is absent.
    QPushButton* sectionButton(WorkingCopyListModel::Section section) const;

private:
    void updateBranch();
    void updateBanner();
    void updateItems();
    void updateSectionHeaders();
    void showModelSelection();
    void showContextMenu(const QPoint& position);
    void rowDoubleClicked(const QModelIndex& index);
    QWidget* makeSectionHeader(WorkingCopyListModel::Section section);

    std::shared_ptr<RepositoryModel> m_model;
    QLabel* m_branchIcon;
    QLabel* m_branchLabel;
    OperationBanner* m_banner;
    QFrame* m_bannerDivider;
    QStackedWidget* m_files;
    EmptyStateView* m_empty;
    QListView* m_list;
    WorkingCopyListModel* m_listModel;
    CommitComposer* m_composer;
    QPointer<QPushButton> m_sectionButtons[2];
    bool m_isShowingModelSelection = false;
};
