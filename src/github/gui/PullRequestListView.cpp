/*
 * Shows the repository's pull requests as a filterable list, swapping in a placeholder when there
 * are none and an error page when loading fails. The model holds the filter, rows, error and
 * selected number; user input is written to it, and its signals drive the refresh of the widgets.
 * Loading starts on first show, on a filter change and on a retry. A flag marks selection changes
 * made by the view itself, so that they aren't written back to the model as the user's.
 */
#include "github/gui/PullRequestListView.h"

#include "github/GitHubAccountModel.h"
#include "github/gui/PullRequestRow.h"
#include "github/gui/SegmentedPicker.h"
#include "help/gui/HelpButton.h"
#include "model/AppState.h"
#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/Workspace.h"
#include "widgets/Divider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The model must not be null, since it is read before the constructor ends; the app state may be,
// and then no sign-in button is offered.
PullRequestListView::PullRequestListView(AppState* appState, std::shared_ptr<RepositoryModel> model,
                                         QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_model(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    QStringList titles;
    // A filter's place in this sequence is its picker index: the activated handler and
    // updateHeader both convert through it, so titles must keep the same order.
    for (PullRequestFilter filter : allPullRequestFilters())
        titles << title(filter);
    m_filter = new SegmentedPicker(tr("Filter"), titles, header);
    headerLayout->addWidget(m_filter, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    m_progress = new BusyIndicator(header);
    headerLayout->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_create = new QToolButton(header);
    m_create->setIcon(symbolIcon(QStringLiteral("plus")));
    m_create->setAutoRaise(true);
    m_create->setAccessibleName(tr("Create Pull Request"));
    m_create->setToolTip(tr("Create a pull request from the current branch"));
    headerLayout->addWidget(m_create, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    layout->addWidget(dividerLine(this));

    m_content = new QStackedWidget(this);
    m_list = new QListView(m_content);
    m_listModel = new PullRequestListModel(m_list);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new PullRequestRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps the list from scrolling by itself when showSelection makes a row current.
    m_list->setAutoScroll(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_unavailable = new EmptyStateView(QStringLiteral("arrow.triangle.pull"), tr("Pull Requests Unavailable"),
                                       QString(), m_content);
    m_placeholder =
        new EmptyStateView(QStringLiteral("arrow.triangle.pull"), QString(), QString(), m_content);
    m_content->addWidget(m_list);
    m_content->addWidget(m_placeholder);
    m_content->addWidget(m_unavailable);
    layout->addWidget(m_content, 1);

    // Only sets the filter; the reload follows from the model's change signal, so a filter set
    // elsewhere reloads too. An index out of range counts as Open.
    connect(m_filter, &SegmentedPicker::activated, this, [this](int index) {
        const PullRequestFilter filter = allPullRequestFilters().value(index, PullRequestFilter::Open);
        m_model->setPullRequestFilter(filter);
    });
    connect(m_create, &QToolButton::clicked, this,
            [this] { m_model->setActiveSheet(RepositorySheet::createPullRequest()); });
    // Must come after setModel, which gives the list a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PullRequestListView::selectionChangedByUser);
    connect(m_list, &QListView::customContextMenuRequested, this, &PullRequestListView::showRowMenu);

    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::pullRequestFilterChanged, this, [this] {
        updateHeader();
        updateContent();
        startLoad();
    });
    connect(m, &RepositoryModel::isLoadingPullRequestsChanged, this, [this] {
        updateHeader();
        updateContent();
    });
    connect(m, &RepositoryModel::localBranchesChanged, this, &PullRequestListView::updateHeader);
    connect(m, &RepositoryModel::pullRequestErrorChanged, this, &PullRequestListView::updateContent);
    connect(m, &RepositoryModel::pullRequestsChanged, this, [this] {
        updateList();
        updateContent();
    });
    connect(m, &RepositoryModel::selectedPullRequestNumberChanged, this, &PullRequestListView::showSelection);
    if (m_appState)
        connect(m_appState->gitHubAccount(), &GitHubAccountModel::statusChanged, this,
                &PullRequestListView::updateUnavailableActions);

    // The signals report only later changes, so the state the model already has is drawn once
    // here.
    updateHeader();
    updateList();
    updateUnavailableActions();
    updateContent();
}

PullRequestListView::~PullRequestListView() = default;

QWidget* PullRequestListView::currentContent() const {
    return m_content->currentWidget();
}

void PullRequestListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_hasBeenShown)
        return;
    // Show events come again whenever the view is hidden and reshown; only the first one loads.
    m_hasBeenShown = true;
    startLoad();
}

void PullRequestListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Titles wrap to the width, so rows change height with it.
    m_list->doItemsLayout();
}

void PullRequestListView::startLoad() {
    startModelTask(m_model, [](RepositoryModel& model) { return model.loadPullRequests(); });
}

void PullRequestListView::updateHeader() {
    m_filter->setCurrentIndex(int(allPullRequestFilters().indexOf(m_model->pullRequestFilter())));
    m_progress->setVisible(m_model->isLoadingPullRequests());
    m_create->setEnabled(m_model->currentBranch().has_value() && m_model->gitHub().has_value());
}

void PullRequestListView::updateUnavailableActions() {
    // Runs again at each account status change, so the old buttons go first or they would pile up.
    m_unavailable->clearActions();
    if (m_appState) {
        const GitHubAccountModel* account = m_appState->gitHubAccount();
        // Any status other than signed in offers the button, but only if the account has a CLI.
        if (account->cli() && account->status().kind() != GitHubAccountModel::Status::Kind::SignedIn) {
            QPushButton* signIn =
                m_unavailable->addAction(tr("Sign In to GitHub…"), EmptyStateView::ActionStyle::Prominent);
            connect(signIn, &QPushButton::clicked, this,
                    [this] { m_appState->setIsShowingGitHubSignIn(true); });
        }
    }
    QPushButton* retry = m_unavailable->addAction(tr("Try Again"), EmptyStateView::ActionStyle::Link);
    connect(retry, &QPushButton::clicked, this, &PullRequestListView::startLoad);
    m_unavailable->addActionWidget(new HelpButton(HelpTopic::Troubleshooting, m_appState));
}

void PullRequestListView::updateContent() {
    // The error wins even when rows from an earlier load remain. With no rows, a running load
    // shows the empty list, and the placeholder appears only once loading is over, so it doesn't
    // flash up first.
    if (const auto& error = m_model->pullRequestError()) {
        m_unavailable->setDescription(*error);
        m_content->setCurrentWidget(m_unavailable);
    } else if (!m_model->pullRequests().isEmpty() || m_model->isLoadingPullRequests()) {
        m_content->setCurrentWidget(m_list);
    } else {
        m_placeholder->setTitle(QStringLiteral("No ") + title(m_model->pullRequestFilter()) +
                                QStringLiteral(" Pull Requests"));
        m_content->setCurrentWidget(m_placeholder);
    }
}

void PullRequestListView::updateList() {
    // Replacing the rows can disturb the list's selection; unguarded, that could clear the model's
    // selected number. The flag is a plain bool that showSelection also resets, so showSelection
    // is called after this block, not inside it.
    m_isSyncingSelection = true;
    m_listModel->setPullRequests(m_model->pullRequests());
    m_isSyncingSelection = false;
    showSelection();
}

void PullRequestListView::showSelection() {
    const auto number = m_model->selectedPullRequestNumber();
    // A number missing from the rows is treated like no selection, but the model keeps it: if 42
    // is selected and a filter hides it, the highlight goes, and returns when a later list
    // contains 42.
    const int row = number ? m_listModel->rowOf(*number) : -1;
    m_isSyncingSelection = true;
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_listModel->index(row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_isSyncingSelection = false;
}

// Runs for programmatic changes too, which the flag filters out. If the model answers with its own
// change signal, showSelection runs under the flag and the round trip ends there.
void PullRequestListView::selectionChangedByUser() {
    if (m_isSyncingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        m_model->setSelectedPullRequestNumber(std::nullopt);
    else
        m_model->setSelectedPullRequestNumber(m_listModel->pullRequest(selected.first().row()).number);
}

// Returns null when the number is no longer listed; otherwise the menu belongs to the given
// parent.
QMenu* PullRequestListView::makeRowMenu(qint64 number, QWidget* parent) const {
    const int row = m_listModel->rowOf(number);
    if (row < 0)
        return nullptr;
    const PullRequest pullRequest = m_listModel->pullRequest(row);
    auto* menu = new QMenu(parent);
    // The actions capture the model, number and URL by value, so they still work if the list is
    // refreshed while the menu is open.
    std::shared_ptr<RepositoryModel> model = m_model;
    menu->addAction(tr("Check Out Branch"), menu, [model, number] {
        startModelTask(model, [number](RepositoryModel& m) { return m.checkoutPullRequest(number); });
    });
    const QUrl url = pullRequest.url;
    menu->addAction(tr("Open on GitHub"), menu, [url] { Workspace::openUrl(url); });
    // Copies the percent-encoded form, so a space becomes %20 and the link pastes as one piece.
    menu->addAction(tr("Copy Link"), menu, [url] { Clipboard::copyText(url.toString(QUrl::FullyEncoded)); });
    return menu;
}

void PullRequestListView::showRowMenu(const QPoint& position) {
    // Only a row under the pointer has a menu; empty space below the rows has none.
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    QMenu* menu = makeRowMenu(m_listModel->pullRequest(index.row()).number, this);
    if (!menu)
        return;
    // popup returns at once, so the menu must outlive this function; without this attribute, each
    // closed menu would linger until the view is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position is in viewport coordinates, as indexAt expects, so it is mapped from the
    // viewport and not from the list.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}
