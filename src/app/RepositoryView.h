#pragma once

#include "git/GitTypes.h"
#include "model/ModelTask.h"
#include "model/ModelTypes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AppState;
class DialogPresentation;
class RepositoryModel;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The main window's content while a repository is open: the toolbar, the sidebar, the middle
// column for the sidebar selection and the detail column, plus the model's sheet, confirmation
// and operation error as dialogs. Built once per RepositoryModel; holds no repository data itself.
class RepositoryView : public QWidget {
    Q_OBJECT
public:
    RepositoryView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent = nullptr);
    ~RepositoryView() override;

    const std::shared_ptr<RepositoryModel>& model() const { return m_model; }

    // The window subtitle and its first part.
    QString subtitle() const;
    QString sectionSummary() const;

    // The tooltips of the Pull and Push controls for a branch.
    static QString pullHelp(const SidebarRef& branch);
    static QString pushHelp(const SidebarRef& branch);

    // Stores the force-push question for the branch (none: no branch).
    void confirmForcePush(const std::optional<SidebarRef>& branch);
    // The Refresh action: the four loads, then the pull requests when they are selected.
    static QCoro::Task<> refresh(std::shared_ptr<RepositoryModel> model);
    // Starts a task that holds the model and awaits the call; returns at once.
    void runOperation(ModelCall operation);

    // The parts of the window, for whoever needs to look at them.
    QSplitter* splitter() const { return m_splitter; }
    QWidget* contentColumn() const { return m_contentView; }
    QWidget* detail() const { return m_detailView; }
    QToolBar* toolbar() const { return m_toolbar; }
    QDialog* sheet() const;
    QDialog* confirmationDialog() const;
    QDialog* operationErrorAlert() const;
    QDialog* fileWatchingNoticeAlert() const;

    struct ToolbarControls {
        QAction* openRepository = nullptr;
        QAction* showInFinder = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QAction* fetch = nullptr;
        QToolButton* pull = nullptr;
        QToolButton* push = nullptr;
        QMenu* pullMenu = nullptr;
        QMenu* pushMenu = nullptr;
        QAction* pushTags = nullptr;
        QAction* forcePush = nullptr;
        QAction* stash = nullptr;
        QAction* newBranch = nullptr;
        QAction* createPullRequest = nullptr;
        QAction* refresh = nullptr;
        QAction* progress = nullptr; // the busy indicator that stands in for Refresh
    };
    const ToolbarControls& toolbarControls() const { return m_controls; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class ColumnKind { History, WorkingCopy, Stashes, PullRequests };

    static ColumnKind columnKind(const std::optional<SidebarSelection>& selection);
    void buildToolbar();
    void updateToolbar();
    void updateTitle();
    void updateContentColumn();
    void updateDetail();
    void setDetail(QWidget* view, const QString& key);
    QWidget* stashDetail(const Stash& stash);
    QWidget* makeEmptyState(const QString& title, const QString& symbol);
    void presentSheet();
    void presentConfirmation();
    void presentOperationError();
    void presentFileWatchingNotice();
    void runConfirmation(PendingConfirmation confirmation);
    static QCoro::Task<> performPendingAction(PendingConfirmation confirmation);

    AppState* m_appState;
    std::shared_ptr<RepositoryModel> m_model;
    QToolBar* m_toolbar = nullptr;
    ToolbarControls m_controls;
    QSplitter* m_splitter = nullptr;
    QWidget* m_sidebar = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_detailView;
    std::optional<ColumnKind> m_contentKind;
    QString m_detailKey;
    QPointer<QWidget> m_stashActions;
    QPointer<QLabel> m_stashName;
    DialogPresentation* m_sheet;
    QString m_sheetId;
    DialogPresentation* m_confirmation;
    DialogPresentation* m_operationError;
    DialogPresentation* m_fileWatchingNotice;
};
