/*
 * Fills the repository window and keeps it in step with one shared RepositoryModel. A changed
 * sidebar selection starts a load, swaps the middle column if its kind differs, and updates the
 * detail column and the toolbar. The model's sheet, confirmation, error and notice values open
 * dialogs when set and dismiss them when cleared; closing a dialog clears its value again, so the
 * model stays the record of what is open. The toolbar and both column layouts must exist before
 * the first update, because the update methods add to them.
 */
#include "app/RepositoryView.h"

#include "app/Sheets.h"
#include "app/SidebarView.h"
#include "github/GitHubAccountModel.h"
#include "github/gui/PullRequestDetailView.h"
#include "github/gui/PullRequestListView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/DialogPresentation.h"
#include "platform/gui/EmptyStateView.h"
#include "views/CommitDetailView.h"
#include "views/HistoryListView.h"
#include "views/StashActions.h"
#include "views/StashDetailView.h"
#include "views/StashListView.h"
#include "views/WorkingCopyDiffView.h"
#include "views/WorkingCopyListView.h"
#include "widgets/Alerts.h"
#include "widgets/Divider.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
// The path is cleaned first because fileName() is empty for a path that ends in a slash:
// "/work/app/" becomes "/work/app" and then "app".
QString folderName(const QString& path) {
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

} // namespace

// updateContentColumn(), updateDetail() and sectionSummary() switch on this one result, so the
// list, the detail and the summary text agree about what is selected.
RepositoryView::ColumnKind RepositoryView::columnKind(const std::optional<SidebarSelection>& selection) {
    // History for a ref, for History and for no selection.
    switch (selection ? selection->kind : SidebarSelection::Kind::History) {
    case SidebarSelection::Kind::WorkingCopy:
        return ColumnKind::WorkingCopy;
    case SidebarSelection::Kind::Stashes:
        return ColumnKind::Stashes;
    case SidebarSelection::Kind::PullRequests:
        return ColumnKind::PullRequests;
    case SidebarSelection::Kind::Ref:
    case SidebarSelection::Kind::History:
        break;
    }
    return ColumnKind::History;
}

// Builds the widgets, then connects the model's signals, then draws the current state. The
// connections use this view as context, so they end with it even though the model may live longer.
RepositoryView::RepositoryView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_model(std::move(model))
    , m_sheet(new DialogPresentation(this))
    , m_confirmation(new DialogPresentation(this))
    , m_operationError(new DialogPresentation(this))
    , m_fileWatchingNotice(new DialogPresentation(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // This comes before updateContentColumn(), since a history list adds its search action to the
    // toolbar.
    buildToolbar();
    layout->addWidget(m_toolbar);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    // No column can be dragged shut; the sidebar stops at 180 and the middle column at 360.
    m_splitter->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(appState, m_model, m_splitter);
    m_sidebar->setMinimumWidth(180);
    m_sidebar->setMaximumWidth(320);
    auto* content = new QWidget(m_splitter);
    content->setMinimumWidth(360);
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* detail = new QWidget(m_splitter);
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(content);
    m_splitter->addWidget(detail);
    // The indexes follow the addWidget() order: sidebar, middle column, detail. Only the detail
    // has a stretch factor, so it takes the extra width when the window grows.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    // Starting widths for a total of 1280. QSplitter treats them as relative weights when the real
    // width differs.
    m_splitter->setSizes({220, 520, 540});
    layout->addWidget(m_splitter, 1);

    RepositoryModel* m = m_model.get();
    // Selection reload: only on a change, never for the initial selection.
    connect(m, &RepositoryModel::sidebarSelectionChanged, this,
            [this] { runOperation([](RepositoryModel& model) { return model.loadContentForSelection(); }); });

    // Slots on one signal run in the order they were connected. After the load is started, a new
    // selection therefore updates the middle column, then the detail, then the toolbar.
    for (auto signal : {&RepositoryModel::sidebarSelectionChanged})
        connect(m, signal, this, &RepositoryView::updateContentColumn);
    // The two list signals belong here beside the selection signals: a selected stash can vanish
    // or be renumbered, and a selected file can change, while the selection itself stays the same.
    for (auto signal :
         {&RepositoryModel::sidebarSelectionChanged, &RepositoryModel::selectedCommitHashChanged,
          &RepositoryModel::selectedStashHashChanged, &RepositoryModel::stashesChanged,
          &RepositoryModel::selectedPullRequestNumberChanged,
          &RepositoryModel::selectedWorkingCopyItemIDChanged, &RepositoryModel::workingCopyChanged})
        connect(m, signal, this, &RepositoryView::updateDetail);
    // Covers what subtitle() reads: the activity, the current branch with its tracking text, the
    // count for each kind of column and the truncation mark.
    for (auto signal : {&RepositoryModel::activityChanged, &RepositoryModel::remotesChanged,
                        &RepositoryModel::localBranchesChanged, &RepositoryModel::workingCopyChanged,
                        &RepositoryModel::sidebarSelectionChanged, &RepositoryModel::commitsChanged,
                        &RepositoryModel::isHistoryTruncatedChanged, &RepositoryModel::stashesChanged,
                        &RepositoryModel::pullRequestsChanged})
        connect(m, signal, this, &RepositoryView::updateToolbar);
    // The buttons exist only while a stash is shown. m_stashActions is a QPointer, so it reads as
    // null once their header is deleted.
    connect(m, &RepositoryModel::activityChanged, this, [this] {
        if (m_stashActions)
            m_stashActions->setEnabled(!m_model->activity());
    });
    connect(m, &RepositoryModel::activeSheetChanged, this, &RepositoryView::presentSheet);
    connect(m, &RepositoryModel::pendingConfirmationChanged, this, &RepositoryView::presentConfirmation);
    connect(m, &RepositoryModel::operationErrorChanged, this, &RepositoryView::presentOperationError);
    connect(m, &RepositoryModel::fileWatchingNoticeChanged, this, &RepositoryView::presentFileWatchingNotice);

    // The signals report later changes only, so the state the model already holds is drawn here
    // once, including a sheet or question set before this view existed.
    updateContentColumn();
    updateDetail();
    updateToolbar();
    presentSheet();
    presentConfirmation();
    presentOperationError();
    presentFileWatchingNotice();
}

RepositoryView::~RepositoryView() = default;

QDialog* RepositoryView::sheet() const {
    return m_sheet->current();
}
QDialog* RepositoryView::confirmationDialog() const {
    return m_confirmation->current();
}
QDialog* RepositoryView::operationErrorAlert() const {
    return m_operationError->current();
}
QDialog* RepositoryView::fileWatchingNoticeAlert() const {
    return m_fileWatchingNotice->current();
}

void RepositoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTitle();
}

void RepositoryView::updateTitle() {
    // window() is the topmost ancestor, which a hidden view may share with whatever is on screen,
    // so a hidden view leaves the title alone. showEvent() sets it when the view appears.
    if (isVisible())
        window()->setWindowTitle(folderName(m_model->url()));
}

void RepositoryView::runOperation(ModelCall operation) {
    startModelTask(m_model, std::move(operation));
}

// Middle column --------------------------------------------------------------------------------

void RepositoryView::updateContentColumn() {
    const ColumnKind kind = columnKind(m_model->sidebarSelection());
    // Moving between refs and History keeps the same history list.
    if (m_contentView && m_contentKind == kind)
        return;
    QWidget* parent = m_contentLayout->parentWidget();
    QWidget* view = nullptr;
    switch (kind) {
    case ColumnKind::WorkingCopy:
        view = new WorkingCopyListView(m_model, m_appState, parent);
        break;
    case ColumnKind::Stashes:
        view = new StashListView(m_model, parent);
        break;
    case ColumnKind::PullRequests:
        view = new PullRequestListView(m_appState, m_model, parent);
        break;
    case ColumnKind::History: {
        auto* history = new HistoryListView(m_model, parent);
        // Its search field sits at the toolbar's trailing end while the list is shown.
        m_toolbar->addAction(history->searchAction());
        view = history;
        break;
    }
    }
    // The selection change may come from code still running inside the old view, so its deletion
    // waits for the event loop.
    if (m_contentView)
        m_contentView->deleteLater();
    m_contentLayout->addWidget(view);
    m_contentView = view;
    m_contentKind = kind;
}

// Detail column --------------------------------------------------------------------------------

QWidget* RepositoryView::makeEmptyState(const QString& title, const QString& symbol) {
    return new EmptyStateView(symbol, title, QString(), m_detailLayout->parentWidget());
}

// Puts a view in the detail column and records a key for what it shows. updateDetail() compares
// keys first, so a repeated signal does not rebuild the view. Each kind of column has its own
// keys, such as "stash-" or "commit-" plus a hash, so a change of kind replaces the detail.
void RepositoryView::setDetail(QWidget* view, const QString& key) {
    // The old view can be the caller: picking a parent in CommitDetailView sets the model's commit
    // hash, which leads through updateDetail() to here. Deleting it at once would destroy an
    // object whose callback is still on the stack.
    if (m_detailView)
        m_detailView->deleteLater();
    m_detailLayout->addWidget(view);
    m_detailView = view;
    m_detailKey = key;
}

// m_detailKey starts empty and no key used below is empty, so the first call builds a view
// whatever is selected.
void RepositoryView::updateDetail() {
    QWidget* parent = m_detailLayout->parentWidget();
    const auto selection = m_model->sidebarSelection();
    switch (columnKind(selection)) {
    case ColumnKind::WorkingCopy: {
        const auto item = m_model->selectedWorkingCopyItem();
        if (!item) {
            if (m_detailKey != QLatin1String("no-file"))
                setDetail(makeEmptyState(tr("No File Selected"), QStringLiteral("doc.text")),
                          QStringLiteral("no-file"));
            return;
        }
        // The diff pane stays in place and is handed the newly selected item.
        if (m_detailKey == QLatin1String("file")) {
            // One key serves every file, so moving from file to file lands here. The item is
            // handed over even if the same file is still selected, because workingCopyChanged may
            // mean that its state is new.
            if (auto* diff = qobject_cast<WorkingCopyDiffView*>(m_detailView.data()))
                diff->setItem(*item);
            return;
        }
        setDetail(new WorkingCopyDiffView(m_model, *item, parent), QStringLiteral("file"));
        return;
    }
    case ColumnKind::Stashes: {
        const auto hash = m_model->selectedStashHash();
        // The selection is only a hash, so the stash is looked up in the current list. A hash that
        // is no longer listed, as after a drop, leaves this empty and leads to the "no-stash"
        // state.
        std::optional<Stash> stash;
        if (hash) {
            for (const Stash& candidate : m_model->stashes())
                if (candidate.hash == *hash) {
                    stash = candidate;
                    break;
                }
        }
        const QString key = stash ? QStringLiteral("stash-") + stash->hash : QStringLiteral("no-stash");
        if (key == m_detailKey) {
            // The same stash may have moved in the list (stash@{0} became stash@{1}).
            if (stash && m_stashName)
                m_stashName->setText(stash->name);
            return;
        }
        setDetail(stash ? stashDetail(*stash)
                        : makeEmptyState(tr("No Stash Selected"), QStringLiteral("tray")),
                  key);
        return;
    }
    case ColumnKind::PullRequests: {
        const auto number = m_model->selectedPullRequestNumber();
        // Pull request 42 gives "pr-42". Selecting it again, or a signal about something else,
        // finds the same key and leaves the view in place.
        const QString key = number ? QStringLiteral("pr-%1").arg(*number) : QStringLiteral("no-pr");
        if (key == m_detailKey)
            return;
        setDetail(number
                      ? static_cast<QWidget*>(new PullRequestDetailView(m_model, *number, parent))
                      : makeEmptyState(tr("No Pull Request Selected"), QStringLiteral("arrow.triangle.pull")),
                  key);
        return;
    }
    case ColumnKind::History: {
        const auto hash = m_model->selectedCommitHash();
        const QString key = hash ? QStringLiteral("commit-") + *hash : QStringLiteral("no-commit");
        if (key == m_detailKey)
            return;
        if (!hash) {
            setDetail(makeEmptyState(tr("No Commit Selected"), QStringLiteral("clock")), key);
            return;
        }
        // The callback holds the model weakly and does not use this view. If it is called after
        // the model has gone, it does nothing.
        std::weak_ptr<RepositoryModel> weak = m_model;
        auto onSelectCommit = [weak](const QString& parentHash) {
            if (auto model = weak.lock())
                model->setSelectedCommitHash(parentHash);
        };
        setDetail(new CommitDetailView(m_model, *hash, onSelectCommit, parent), key);
        return;
    }
    }
}

// Builds a header with the stash's name and buttons above its content. It also points m_stashName
// and m_stashActions at the new header, which is how updateDetail() renames it and the
// activityChanged slot enables it without a rebuild.
QWidget* RepositoryView::stashDetail(const Stash& stash) {
    auto* container = new QWidget(m_detailLayout->parentWidget());
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(container);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    auto* name = new QLabel(header);
    // The format is set before the text so that QLabel does not guess at rich text from the
    // content.
    name->setTextFormat(Qt::PlainText);
    name->setText(stash.name);
    m_stashName = name;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size; the view's size keeps the name in line with the
    // text around it.
    mono.setPointSizeF(font().pointSizeF());
    name->setFont(mono);
    name->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(name);
    row->addStretch(1);
    auto* actions = new StashActions(m_model, stash, header);
    // The activityChanged slot sees only later changes, so a header built while an activity runs
    // has to start disabled.
    actions->setEnabled(!m_model->activity());
    m_stashActions = actions;
    row->addWidget(actions);
    layout->addWidget(header);

    layout->addWidget(dividerLine(container));

    layout->addWidget(new StashDetailView(m_model, stash.hash, container), 1);
    return container;
}

// Subtitle -------------------------------------------------------------------------------------

QString RepositoryView::sectionSummary() const {
    const auto selection = m_model->sidebarSelection();
    switch (columnKind(selection)) {
    case ColumnKind::WorkingCopy:
        return tr("Working Copy (%1 Changes)").arg(QString::number(m_model->workingCopy().size()));
    case ColumnKind::Stashes:
        return tr("Stashes (%1)").arg(QString::number(m_model->stashes().size()));
    case ColumnKind::PullRequests:
        return tr("Pull Requests (%1)").arg(QString::number(m_model->pullRequests().size()));
    case ColumnKind::History:
        break;
    }
    // Commits are counted with the locale's digit grouping, plus a "+" when the history was cut
    // short: 12500 loaded commits of a truncated history read "History (12,500+ Commits)" in an
    // English locale.
    const QString count = QLocale().toString(qlonglong(m_model->commits().size()));
    return tr("History (%1%2 Commits)")
        .arg(count, m_model->isHistoryTruncated() ? QStringLiteral("+") : QString());
}

QString RepositoryView::subtitle() const {
    // A running activity replaces the whole text; the counts and tracking come back when it ends.
    if (const auto activity = m_model->activity())
        return *activity;
    QString text = sectionSummary();
    if (const auto branch = m_model->currentBranch()) {
        const QString tracking = branch->trackingText();
        if (!tracking.isEmpty())
            text += QStringLiteral(" · ") + branch->ref.name + QLatin1Char(' ') + tracking;
    }
    return text;
}

// Presentations --------------------------------------------------------------------------------

void RepositoryView::presentSheet() {
    const auto sheet = m_model->activeSheet();
    // Clearing the request in the handler below can lead back here after the dialog has already
    // closed.
    if (!sheet) {
        m_sheet->dismiss();
        m_sheetId.clear();
        return;
    }
    // The same request again keeps the sheet that is up; another one replaces it.
    if (m_sheet->isShowing() && m_sheetId == sheet->id())
        return;
    m_sheetId = sheet->id();
    QDialog* dialog = makeRepositorySheet(*sheet, m_model, this);
    // A request left standing in the model would describe a sheet that is gone, so both the id and
    // the request are cleared on any way of closing.
    m_sheet->present(dialog, [this](QDialog*, int) {
        m_sheetId.clear();
        m_model->setActiveSheet(std::nullopt);
    });
}

void RepositoryView::presentConfirmation() {
    const auto confirmation = m_model->pendingConfirmation();
    if (!confirmation) {
        m_confirmation->dismiss();
        return;
    }
    // A question has no id to compare, unlike a sheet, so each call with a question builds a new
    // box.
    QMessageBox* box = makeAlert(this, confirmation->title, confirmation->message);
    box->setIcon(QMessageBox::Question);
    QPushButton* action =
        box->addButton(confirmation->actionTitle,
                       confirmation->isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    // For a destructive action Return falls on Cancel, so a hasty key press does not run it.
    // Escape means Cancel in both cases.
    box->setDefaultButton(confirmation->isDestructive ? cancel : action);
    // The question is copied into the handler because the model's value is cleared before the
    // action runs. In that order, a follow-up question raised by the action is not wiped out.
    m_confirmation->present(box, [this, action, question = *confirmation](QDialog* closed, int) {
        const bool confirmed = static_cast<QMessageBox*>(closed)->clickedButton() == action;
        m_model->setPendingConfirmation(std::nullopt);
        if (confirmed)
            runConfirmation(question);
    });
}

void RepositoryView::runConfirmation(PendingConfirmation confirmation) {
    // The returned task is not kept: a QCoro coroutine runs on to its end after its Task object is
    // gone.
    performPendingAction(std::move(confirmation));
}

// Static, so it cannot reach the view, which may be deleted while the action is still being
// awaited.
QCoro::Task<> RepositoryView::performPendingAction(PendingConfirmation confirmation) {
    // The task owns its copy of the action, so clearing the model's question does not end it.
    if (confirmation.action)
        co_await confirmation.action();
}

void RepositoryView::presentFileWatchingNotice() {
    const auto notice = m_model->fileWatchingNotice();
    if (!notice) {
        m_fileWatchingNotice->dismiss();
        return;
    }
    QMessageBox* box = makeAlert(this, tr("Some Folders Aren’t Watched"), *notice);
    box->setIcon(QMessageBox::Information);
    box->setDefaultButton(alertOKButton(box));
    m_fileWatchingNotice->present(box,
                                  [this](QDialog*, int) { m_model->setFileWatchingNotice(std::nullopt); });
}

void RepositoryView::presentOperationError() {
    const auto error = m_model->operationError();
    if (!error) {
        m_operationError->dismiss();
        return;
    }
    QMessageBox* box = makeAlert(this, tr("Operation Failed"), *error);
    QPushButton* signIn = nullptr;
    // The extra button needs both an error text that reads as an authentication failure and a
    // cli() on the account. Otherwise signIn stays null and the alert has just its OK button.
    if (GitHubAccountModel::isAuthenticationFailure(*error) && m_appState->gitHubAccount()->cli())
        signIn = box->addButton(tr("Sign In to GitHub…"), QMessageBox::AcceptRole);
    QPushButton* ok = alertOKButton(box);
    box->setDefaultButton(ok);
    m_operationError->present(box, [this, signIn](QDialog* closed, int) {
        // clickedButton() can be null when the box closes without a button, which would equal a
        // null signIn; the first test rules that out.
        const bool wantsSignIn = signIn && static_cast<QMessageBox*>(closed)->clickedButton() == signIn;
        m_model->setOperationError(std::nullopt);
        if (wantsSignIn)
            m_appState->setIsShowingGitHubSignIn(true);
    });
}
