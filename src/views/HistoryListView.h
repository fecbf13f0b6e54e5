#pragma once

#include "model/ModelTypes.h"

#include <QListView>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class CommitContextMenu;
class CommitRowDelegate;
class EmptyStateView;
class HistoryListModel;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidgetAction;
class RepositoryModel;

// The list of the history view: Up and Down move the selection among the commits (and are
// always taken), Page Up, Page Down, Home and End scroll; it never scrolls by itself when the
// selection changes, and a click selects without scrolling.
class HistoryList : public QListView {
    Q_OBJECT
public:
    // Empty space below the last row.
    static constexpr int bottomPadding = 8;

    explicit HistoryList(QWidget* parent = nullptr);

signals:
    void moveSelectionRequested(int offset);
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateGeometries() override;
};

// The middle column for History and refs: a scope header, then the commits with their month
// headers and graph, or a placeholder. Its search field goes into the window's toolbar through
// searchAction(); the history comes from the repository model, which loads it.
class HistoryListView : public QWidget {
    Q_OBJECT
public:
    HistoryListView(std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);
    ~HistoryListView() override;

    // The toolbar item holding the search field; it goes away with the view.
    QWidgetAction* searchAction() const { return m_searchAction; }
    QLineEdit* searchField() const { return m_searchField; }
    HistoryList* list() const { return m_list; }
    HistoryListModel* listModel() const { return m_listModel; }
    CommitRowDelegate* delegate() const { return m_delegate; }
    QLabel* scopeTitle() const { return m_scopeTitle; }
    QWidget* progressIndicator() const { return m_progress; }
    // The placeholder shown instead of the list, or null while the list shows.
    EmptyStateView* placeholder() const;

    // The header's title for the sidebar selection.
    static QString scopeTitleText(const std::optional<SidebarSelection>& selection);

    void selectCommit(const QString& hash);
    void moveSelection(int offset);
    // The context menu of a row (null for a month header or a row that is gone).
    CommitContextMenu* contextMenuForRow(int row);

private:
    void takeHistory();
    void takeHistoryPreview();
    void updateScope();
    void updateContentState();
    void updateGraphWidth();
    void updateSelection();
    void markSelectedRow();
    void showContextMenu(const QPoint& position);

    std::shared_ptr<RepositoryModel> m_model;
    HistoryListModel* m_listModel;
    CommitRowDelegate* m_delegate;
    HistoryList* m_list;
    QLabel* m_scopeTitle;
    QWidget* m_progress;
    QStackedWidget* m_stack;
    EmptyStateView* m_noHistory;
    EmptyStateView* m_noCommits;
    QLineEdit* m_searchField;
    QWidgetAction* m_searchAction;
};
