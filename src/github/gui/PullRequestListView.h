#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AppState;
class BusyIndicator;
class EmptyStateView;
class PullRequestListModel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;
class RepositoryModel;
class SegmentedPicker;
struct PullRequest;

// The middle column for Pull Requests: the state filter, a progress sign and the create button
// above the list of the repository's pull requests, a placeholder when there are none, or the
// load's failure with ways out. Everything shown is the model's; every action is a model call.
class PullRequestListView : public QWidget {
    Q_OBJECT
public:
    PullRequestListView(AppState* appState, std::shared_ptr<RepositoryModel> model,
                        QWidget* parent = nullptr);
    ~PullRequestListView() override;

    SegmentedPicker* filterPicker() const { return m_filter; }
    BusyIndicator* progress() const { return m_progress; }
    QToolButton* createButton() const { return m_create; }
    QListView* list() const { return m_list; }
    PullRequestListModel* listModel() const { return m_listModel; }
    EmptyStateView* unavailableState() const { return m_unavailable; }
    EmptyStateView* placeholder() const { return m_placeholder; }
    // The widget the content shows now: the list, the placeholder or the unavailable state.
    QWidget* currentContent() const;
    // The row menu for the pull request with that number (none when it is not listed); the
    // caller owns it.
    QMenu* makeRowMenu(qint64 number, QWidget* parent = nullptr) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();
    void updateHeader();
    void updateContent();
    void updateUnavailableActions();
    void updateList();
    void showSelection();
    void selectionChangedByUser();
    void showRowMenu(const QPoint& position);

    AppState* m_appState;
    std::shared_ptr<RepositoryModel> m_model;
    SegmentedPicker* m_filter;
    BusyIndicator* m_progress;
    QToolButton* m_create;
    QStackedWidget* m_content;
    QListView* m_list;
    PullRequestListModel* m_listModel;
    EmptyStateView* m_unavailable;
    EmptyStateView* m_placeholder;
    bool m_hasBeenShown = false;
    bool m_isSyncingSelection = false;
};
