/*
 * Shows a repository's commit history as a searchable list and keeps it in step with the shared
 * RepositoryModel. History travels from that model into a HistoryListModel snapshot, and a
 * CommitRowDelegate paints the rows from there. Selection goes the other way round: clicks and
 * arrow keys write a hash into the RepositoryModel, and its change signal then updates the
 * delegate and the list's own selection. The list widget itself turns keys and focus changes into
 * signals and holds no history state. A stack switches between the list and two placeholders
 * according to error, commits and loading state.
 */
#include "views/HistoryListView.h"

#include "model/RepositoryModel.h"
#include "platform/gui/BusyIndicator.h"
#include "platform/gui/EmptyStateView.h"
#include "views/CommitContextMenu.h"
#include "views/CommitRowDelegate.h"
#include "views/HistoryListModel.h"
#include "widgets/Divider.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

// HistoryList ----------------------------------------------------------------------------------

HistoryList::HistoryList(QWidget* parent)
    : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(false);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setUniformItemSizes(false); // two row heights; the delegate answers them without measuring
    setLayoutMode(QListView::SinglePass);
    setViewportMargins(0, 0, 0, 0);
    // With this policy a right-click arrives as customContextMenuRequested, which the surrounding
    // view turns into a commit menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Up and Down leave the list untouched and ask the owner for a new selection, since the selected
// commit lives in the repository model. The page, Home and End keys scroll without changing the
// selection. Handled keys are accepted so that they do not travel on to the parent widget.
void HistoryList::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Down:
        emit moveSelectionRequested(+1);
        break;
    case Qt::Key_Up:
        emit moveSelectionRequested(-1);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        // Not the item view's own key handling: it would move its current index and scroll.
        event->ignore();
        return;
    }
    event->accept();
}

// The base class handles the event first; the signal then lets the owner repaint the selection in
// its focused or unfocused look.
void HistoryList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    emit focusChanged(true);
}

void HistoryList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    emit focusChanged(false);
}

// The base class computes its own scroll range, so the padded maximum has to be set after it or it
// would be overwritten. The qMax keeps the range at 0 when rows and padding together fit the
// viewport. An empty list keeps the base range, so padding alone never makes it scrollable.
void HistoryList::updateGeometries() {
    QListView::updateGeometries();
    // Scrolling is per pixel, so a longer range leaves the padding below the last row.
    if (model() && model()->rowCount() > 0)
        verticalScrollBar()->setMaximum(
            qMax(0, contentsSize().height() + bottomPadding - viewport()->height()));
}

// HistoryListView ------------------------------------------------------------------------------

HistoryListView::HistoryListView(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_listModel(new HistoryListModel(this))
    , m_delegate(new CommitRowDelegate(m_listModel, this)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    m_scopeTitle = new QLabel(header);
    // Ref names are shown literally; with automatic format detection a name that looks like markup
    // would be rendered as rich text.
    m_scopeTitle->setTextFormat(Qt::PlainText);
    m_scopeTitle->setForegroundRole(QPalette::PlaceholderText);
    // The label's width hint is ignored, so a long ref name cannot force the whole view wider.
    m_scopeTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(m_scopeTitle, 1);
    m_progress = new BusyIndicator(header);
    headerLayout->addWidget(m_progress);
    layout->addWidget(header);

    layout->addWidget(dividerLine(this));

    m_stack = new QStackedWidget(this);
    m_list = new HistoryList(m_stack);
    // The view does not take ownership of the delegate; it stays a child of this widget, as does
    // the list model.
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_listModel);
    m_stack->addWidget(m_list);
    m_noHistory = new EmptyStateView(QStringLiteral("clock"), tr("No History"), QString(), m_stack);
    m_stack->addWidget(m_noHistory);
    m_noCommits = new EmptyStateView(QStringLiteral("clock"), tr("No Commits"), QString(), m_stack);
    m_stack->addWidget(m_noCommits);
    layout->addWidget(m_stack, 1);

    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(tr("Search Commits"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(180);
    m_searchField->setMaximumWidth(260);
    m_searchAction = new QWidgetAction(this);
    m_searchAction->setDefaultWidget(m_searchField); // the action owns the field

    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The old query must be read before setSearchText replaces it. Comparing trimmed texts
        // means that typing a space after "fix" keeps the scroll position, while going on to "fix
        // a" jumps to the top.
        const QString before = HistoryListModel::trimmedQuery(m_listModel->searchText());
        m_listModel->setSearchText(text);
        if (HistoryListModel::trimmedQuery(text) != before)
            m_list->scrollToTop();
    });
    connect(m_list, &HistoryList::moveSelectionRequested, this, &HistoryListView::moveSelection);
    connect(m_list, &HistoryList::focusChanged, this, [this](bool focused) {
        m_delegate->setFocused(focused);
        m_list->viewport()->update();
    });
    // A click on a month header selects nothing and leaves the current selection as it is.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const HistoryItem* item = m_listModel->item(index.row()); item && !item->isMonth())
            selectCommit(item->hash);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &HistoryListView::showContextMenu);
    // Rows come and go with reloads and searches; the selected one is marked again each time.
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this, &HistoryListView::markSelectedRow);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &HistoryListView::markSelectedRow);

    RepositoryModel* m = m_model.get();
    // The model assigns commits, graph and items before it announces the items.
    connect(m, &RepositoryModel::historyItemsChanged, this, &HistoryListView::takeHistory);
    connect(m, &RepositoryModel::historyPreviewChanged, this, &HistoryListView::takeHistoryPreview);
    connect(m, &RepositoryModel::maxLaneCountChanged, this, &HistoryListView::updateGraphWidth);
    connect(m, &RepositoryModel::selectedCommitHashChanged, this, &HistoryListView::updateSelection);
    connect(m, &RepositoryModel::sidebarSelectionChanged, this, &HistoryListView::updateScope);
    // Loading state drives two things: the busy indicator beside the title, and the choice between
    // the list and the "No Commits" page.
    connect(m, &RepositoryModel::isLoadingHistoryChanged, this, &HistoryListView::updateScope);
    connect(m, &RepositoryModel::isLoadingHistoryChanged, this, &HistoryListView::updateContentState);
    connect(m, &RepositoryModel::historyErrorChanged, this, &HistoryListView::updateContentState);

    // The model may already hold a history and a selection whose signals went out before this view
    // existed, so the current state is pulled once here. Width and selected hash come before the
    // rows, so the delegate has both when the rows arrive.
    updateGraphWidth();
    updateSelection();
    m_listModel->setHistory(m_model->commits(), m_model->graph(), m_model->historyItems());
    updateScope();
    updateContentState();
}

HistoryListView::~HistoryListView() {
    // The list loses its focus while the children are torn down, after this view's members are
    // gone: its signals must no longer reach them.
    disconnect(m_list, nullptr, this, nullptr);
}

// Both a missing selection and a selection that is not a ref give the title for everything. A ref
// name that cannot be parsed is shown in full.
QString HistoryListView::scopeTitleText(const std::optional<SidebarSelection>& selection) {
    if (selection && selection->isRef()) {
        const auto ref = GitRef::fromFullName(selection->refName);
        return ref ? ref->name : selection->refName;
    }
    return tr("All Branches, Remotes, Tags");
}

// Null while the list is the current page, because the cast then fails.
EmptyStateView* HistoryListView::placeholder() const {
    return qobject_cast<EmptyStateView*>(m_stack->currentWidget());
}

void HistoryListView::takeHistory() {
    // Rows replaced by a refresh must not move the list: lay them out now and keep the offset.
    QScrollBar* bar = m_list->verticalScrollBar();
    // This is a pixel offset, not a row: at 540 the list stays at 540 even when new commits come
    // in above, so the rows seen there may differ.
    const int position = bar->value();
    if (m_listModel->setHistory(m_model->commits(), m_model->graph(), m_model->historyItems())) {
        // Without an immediate layout the scroll bar would still have its old range, and setValue
        // would clamp the position to that. If the new history is shorter, the position ends at
        // the new maximum.
        m_list->doItemsLayout();
        bar->setValue(position);
    }
    updateGraphWidth();
    updateContentState();
}

void HistoryListView::takeHistoryPreview() {
    // The first rows of a history loading into an empty list; the whole history then keeps
    // them and adds the rest below. Rows taken back (a load for another scope replaced theirs)
    // leave the list empty until that load delivers.
    if (!m_model->commits().isEmpty())
        return;
    if (const auto& preview = m_model->historyPreview())
        m_listModel->setHistory(preview->commits, preview->graph, preview->items);
    else
        m_listModel->setHistory({}, {}, {});
    updateGraphWidth();
    updateContentState();
}

void HistoryListView::updateScope() {
    m_scopeTitle->setText(scopeTitleText(m_model->sidebarSelection()));
    m_progress->setVisible(m_model->isLoadingHistory());
}

// An error wins even when commits are loaded. An empty list stays up during loading, so "No
// Commits" does not flash before the first rows. The test looks at the repository's commits, not
// the displayed rows, so a search without matches keeps the list page.
void HistoryListView::updateContentState() {
    if (const auto error = m_model->historyError()) {
        m_noHistory->setDescription(*error);
        m_stack->setCurrentWidget(m_noHistory);
    } else if (!m_model->commits().isEmpty() || m_model->isLoadingHistory()) {
        m_stack->setCurrentWidget(m_list);
    } else {
        m_stack->setCurrentWidget(m_noCommits);
    }
}

void HistoryListView::updateGraphWidth() {
    int lanes = m_model->maxLaneCount();
    // The preview's lanes count just as long as its rows can be showing, that is, until real
    // commits exist.
    if (const auto& preview = m_model->historyPreview(); preview && m_model->commits().isEmpty())
        lanes = std::max(lanes, preview->maxLaneCount);
    // Different lane counts can give the same width: 16 and 20 lanes both give 234, and the
    // repaint is skipped.
    const qreal width = CommitRowDelegate::graphWidth(lanes);
    if (width == m_delegate->graphWidth())
        return;
    m_delegate->setGraphWidth(width);
    m_list->viewport()->update();
}

// Updates both carriers of the selection: the hash the delegate paints from and the list's
// selection model. The repaint is requested explicitly because setting the delegate's hash
// triggers none.
void HistoryListView::updateSelection() {
    m_delegate->setSelectedHash(m_model->selectedCommitHash());
    markSelectedRow();
    m_list->viewport()->update();
}

void HistoryListView::markSelectedRow() {
    // The delegate draws the selection from the model's hash; the list's own selection carries it
    // only so that assistive technology reads the selected row as selected. The user never
    // selects through the list itself (its selection mode is none), and nothing scrolls here.
    QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection)
        return;
    const auto hash = m_model->selectedCommitHash();
    // The row is -1 without a selection and also when a search hides the selected commit. In that
    // case the repository model keeps its hash, and the row is marked again once it reappears.
    const int row = hash ? m_listModel->rowOfHash(*hash) : -1;
    if (row < 0) {
        if (selection->hasSelection())
            selection->clearSelection();
        return;
    }
    const QModelIndex index = m_listModel->index(row);
    // Selecting again is skipped when this row is already the whole selection, which spares
    // needless selection signals.
    if (selection->selectedIndexes() != QModelIndexList{index})
        selection->select(index, QItemSelectionModel::ClearAndSelect);
}

// Taking the focus as well lets the arrow keys continue from the clicked commit, for instance
// after typing in the search field.
void HistoryListView::selectCommit(const QString& hash) {
    m_model->setSelectedCommitHash(hash);
    m_list->setFocus(Qt::MouseFocusReason);
}

// Moves among the displayed commits, stepping over month headers. With headers at rows 0 and 3 and
// commits at 1, 2 and 4, moving +1 from row 2 goes from position 1 to position 2, which is row 4.
// At either end the selection stays where it is.
void HistoryListView::moveSelection(int offset) {
    QList<int> rows;
    const QList<HistoryItem>& items = m_listModel->displayedItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!items[i].isMonth())
            rows.append(int(i));
    if (rows.isEmpty())
        return;
    const auto selected = m_model->selectedCommitHash();
    // Position 0 also serves when nothing is selected or the selected commit is filtered out, so
    // either arrow key then picks the first displayed commit.
    qsizetype target = 0;
    if (selected) {
        for (qsizetype j = 0; j < rows.size(); ++j)
            if (items[rows[j]].hash == *selected) {
                target = qBound<qsizetype>(0, j + offset, rows.size() - 1);
                break;
            }
    }
    const int row = rows[target];
    m_model->setSelectedCommitHash(items[row].hash);
    // The scrolling has to happen here because marking the selected row never scrolls. A row
    // already in full view does not move.
    m_list->scrollTo(m_listModel->index(row), QAbstractItemView::EnsureVisible);
}

// Null for a month header or a row out of range. The menu is a child of this view, and the caller
// decides when to show it and when it goes away.
CommitContextMenu* HistoryListView::contextMenuForRow(int row) {
    const Commit* commit = m_listModel->commit(row);
    if (!commit)
        return nullptr;
    return new CommitContextMenu(m_model, *commit, this);
}

void HistoryListView::showContextMenu(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    CommitContextMenu* menu = contextMenuForRow(index.row());
    if (!menu)
        return;
    // Otherwise each right-click would leave another menu alive until this view is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The row stays marked while its menu is open: a right-click does not select it.
    m_delegate->setMenuTargetHash(menu->commit().hash);
    m_list->viewport()->update();
    // popup returns at once, so the outline is removed by this signal rather than after the call.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_delegate->setMenuTargetHash(std::nullopt);
        m_list->viewport()->update();
    });
    // The position is in viewport coordinates, the same ones indexAt used above, so it is mapped
    // from the viewport and not from the list.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}
