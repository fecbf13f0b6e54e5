#pragma once

#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class AppState;
class GitHubAccountFooter;
class QTreeView;
class RefContextMenu;
class RepositoryModel;
class SidebarModel;

// Paints the sidebar rows: section headers, count badges, tracking texts and the current mark.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The repository window's first column: Workspace, Branches, Remotes (grouped by remote, each
// group collapsed at first) and Tags, with the GitHub account footer below. Its selection is the
// model's sidebar selection, both ways; the ref rows carry the ref context menu.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);
    ~SidebarView() override;

    QTreeView* treeView() const { return m_tree; }
    SidebarModel* sidebarModel() const { return m_sidebarModel; }
    GitHubAccountFooter* footer() const { return m_footer; }
    // The context menu for the row at that index, or none for a row without one. The caller owns it.
    RefContextMenu* makeContextMenu(const QModelIndex& index);

private:
    void showModelSelection();
    void takeViewSelection();
    void restoreExpansion();
    void showContextMenu(const QPoint& position);

    std::shared_ptr<RepositoryModel> m_model;
    SidebarModel* m_sidebarModel;
    QTreeView* m_tree;
    GitHubAccountFooter* m_footer;
    QSet<QString> m_expandedGroups; // by group name; the only state the sidebar keeps
    int m_scrollPosition = 0;
    bool m_isSyncing = false;
};
