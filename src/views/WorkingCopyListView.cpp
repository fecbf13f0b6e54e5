/*
 * Shows the working copy as a checkable file list under a branch header and an operation banner,
 * with the commit composer below. The repository model is the source of truth: its signals run the
 * update methods, which copy its state into the widgets. Clicks, menu actions and header buttons
 * start tasks on that model, and the list changes when the model reports a new working copy.
 * Selection travels both ways, so m_isShowingModelSelection marks the changes made by the view
 * itself and keeps them from being written back. After a reload the rows come first, then the
 * section headers, then the selection, since the last two look up row numbers.
 */
#include "views/WorkingCopyListView.h"

#include "model/ModelTask.h"
#include "model/RepositoryModel.h"
#include "platform/PlatformText.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/SymbolIcons.h"
#include "platform/gui/Workspace.h"
#include "views/CommitComposer.h"
#include "views/OperationBanner.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Divider.h"
#include "widgets/Fonts.h"
#include "widgets/ListSelection.h"
#include "widgets/StatusBadge.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Rows of one height, so a list of thousands lays out at once. Section rows are drawn by their
// header widget; file rows by the standard item drawing (checkbox, status tile, path elided in
// the middle).
class WorkingCopyRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height depends on the font and the badge, not on the row's content, so section and file
    // rows come out alike. With a font 20 pixels high and a badge side of 16, a row is 20 + 10 =
    // 30 pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(option.fontMetrics.height(), int(StatusBadge::side)) + 10);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The model also returns a title for a section row; without this return it would be
        // painted underneath the header widget.
        if (index.data(WorkingCopyListModel::IsSectionRole).toBool())
            return;
        QStyledItemDelegate::paint(painter, option, index);
    }

    // Asks the style where it would draw the tick box. The option is taken by value because
    // initStyleOption fills in the row's data, including the check state that makes the style
    // reserve room for the box. Without a widget there is no style to ask, and the empty rectangle
    // contains no point.
    QRect checkRect(QStyleOptionViewItem option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        return style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget)
                     : QRect();
    }
};

// A checkbox acts on the file it was pressed on. A double-click on it counts as the one click
// already made: the view would replay its second press on whatever row the first click's reload
// has moved under the pointer, and that row is not the one the user meant.
class FileListView : public QListView {
public:
    using QListView::QListView;

    // The position is in viewport coordinates, as mouse events deliver it. Section rows lack the
    // user-checkable flag, so a point on one is never on a checkbox.
    bool isOnCheckbox(const QPoint& position) const {
        const QModelIndex index = indexAt(position);
        auto* delegate = dynamic_cast<WorkingCopyRowDelegate*>(itemDelegateForIndex(index));
        if (!index.isValid() || !delegate || !(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // initViewItemOption sets what is common to the view, such as font and icon size, but not
        // the row's place. The style lays the box out inside this rectangle, so it must be set
        // before checkRect is called.
        option.rect = visualRect(index);
        return delegate->checkRect(option, index).contains(position);
    }

protected:
    // The keys step over section rows, which cannot be selected, to the next file.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex current = currentIndex();
        QModelIndex next = QListView::moveCursor(action, modifiers);
        if (!next.isValid() || (next.flags() & Qt::ItemIsSelectable))
            return next;
        // Carry on in the direction of travel. With sections at rows 0 and 4 and files at 1 to 3
        // and 5, Down from 3 lands on 4 and goes on to 5, and Up from 5 lands on 4 and goes on to
        // 3. One step is enough because the model puts a section row only ahead of at least one
        // file.
        const int step = next.row() < current.row() ? -1 : 1;
        const QModelIndex beyond = next.siblingAtRow(next.row() + step);
        if (beyond.isValid())
            return beyond;
        // Past the end of the list, turn back: Home from row 3 lands on section row 0, nothing
        // lies beyond it, and the result is row 1.
        const QModelIndex before = next.siblingAtRow(next.row() - step);
        return before.isValid() ? before : current;
    }

    // A move up onto a section's first file (Home, for one) brings the section's header into view
    // with it, and so the header's button.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        const QModelIndex current = currentIndex();
        // Only a move upwards, or the first move when there was no current row, goes on to look
        // for a header.
        if (!current.isValid() || current == before || (before.isValid() && current.row() > before.row()))
            return;
        const QModelIndex above = current.siblingAtRow(current.row() - 1);
        if (above.isValid() && !(above.flags() & Qt::ItemIsSelectable)) {
            // The order matters: the header is scrolled to first and the current row last, so in a
            // viewport too short for both the current row is the one that stays visible.
            scrollTo(above);
            scrollTo(current);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Tested before the base class handles the press, while the rows are still where the user
        // saw them.
        m_pressWasOnCheckbox = isOnCheckbox(event->position().toPoint());
        m_isSwallowingRelease = false;
        QListView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Qt sends press, release, double-click, release. The first press is remembered because
        // its reload may already have put another row, or none, under the pointer. Skipping the
        // base class also means doubleClicked is not emitted, so rowDoubleClicked does not run as
        // well.
        if (m_pressWasOnCheckbox || isOnCheckbox(event->position().toPoint())) {
            m_isSwallowingRelease = true;
            event->accept();
            return;
        }
        QListView::mouseDoubleClickEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The item delegate toggles a checkbox on release, so the release that ends the
        // double-click has to be dropped too, or it would tick a second time.
        if (m_isSwallowingRelease) {
            m_isSwallowingRelease = false;
            event->accept();
            return;
        }
        QListView::mouseReleaseEvent(event);
    }

private:
    // Where the latest ordinary press landed. It is kept after the release because the
    // double-click that may follow reads it.
    bool m_pressWasOnCheckbox = false;
    // Set by a double-click on a checkbox and cleared by the release that follows, or by the next
    // press if that release does not arrive.
    bool m_isSwallowingRelease = false;
};

// Parameters by value: the confirmation's action may be gone before the discard ends.
QCoro::Task<> discardItems(std::weak_ptr<RepositoryModel> weakModel, QList<WorkingCopyItem> items) {
    // The locked pointer lives in the coroutine's frame, so the model stays alive until the
    // discard has finished. If the model is already gone the task ends without doing anything.
    if (auto model = weakModel.lock())
        co_await model->discard(std::move(items));
}

} // namespace

WorkingCopyListView::WorkingCopyListView(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : WorkingCopyListView(std::move(model), nullptr, parent) {}

// The children are given m_model, because the parameter has been moved from by then. m_files must
// be initialised before m_empty and m_list, which take it as their parent.
WorkingCopyListView::WorkingCopyListView(std::shared_ptr<RepositoryModel> model, AppState* appState,
                                         QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_branchIcon(new QLabel(this))
    , m_branchLabel(new QLabel(this))
    , m_banner(new OperationBanner(m_model, appState, this))
    , m_bannerDivider(dividerLine(this))
    , m_files(new QStackedWidget(this))
    , m_empty(new EmptyStateView(u"checkmark.circle"_s, tr("No Local Changes"),
                                 tr("The working copy is clean."), m_files))
    , m_list(new FileListView(m_files))
    , m_listModel(new WorkingCopyListModel(this))
    , m_composer(new CommitComposer(m_model, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* branchHeader = new QWidget(this);
    branchHeader->setFixedHeight(36);
    auto* branchRow = new QHBoxLayout(branchHeader);
    branchRow->setContentsMargins(12, 0, 12, 0);
    const int iconSide = fontMetrics().height();
    m_branchIcon->setPixmap(symbolIcon(u"arrow.triangle.branch"_s).pixmap(iconSide, iconSide));
    m_branchIcon->setEnabled(false); // the secondary style of the header
    // Plain text keeps a branch name that happens to contain markup characters from being rendered
    // as rich text.
    m_branchLabel->setTextFormat(Qt::PlainText);
    m_branchLabel->setForegroundRole(QPalette::PlaceholderText);
    branchRow->addWidget(m_branchIcon);
    branchRow->addWidget(m_branchLabel);
    branchRow->addStretch(1);
    column->addWidget(branchHeader);
    column->addWidget(dividerLine(this));

    column->addWidget(m_banner);
    column->addWidget(m_bannerDivider);

    // The model must be set before selectionModel() is connected below, because setModel installs
    // a new selection model and a connection to the earlier one would be lost.
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new WorkingCopyRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one row and uses that size for the rest, which relies on the delegate
    // giving every row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setIconSize(QSize(int(StatusBadge::side), int(StatusBadge::side)));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->addWidget(m_empty);
    m_files->addWidget(m_list);
    column->addWidget(m_files, 1);

    column->addWidget(dividerLine(this));
    column->addWidget(m_composer);
    m_composer->setShortcutScope(this);

    // The handler takes no share in owning the repository model; it looks the model up at the
    // moment a box is clicked.
    std::weak_ptr<RepositoryModel> weak = m_model;
    m_listModel->setStagingHandler([weak](const WorkingCopyItem& item, bool staged) {
        // The item is a reference to a local of setData, so it is copied into a list that the task
        // captures by value.
        const QList<WorkingCopyItem> items{item};
        startModelTask(weak.lock(), [items, staged](RepositoryModel& model) {
            return staged ? model.stage(items) : model.unstage(items);
        });
    });

    connect(m_list, &QListView::customContextMenuRequested, this, &WorkingCopyListView::showContextMenu);
    connect(m_list, &QListView::doubleClicked, this, &WorkingCopyListView::rowDoubleClicked);
    // Writes the user's choice to the model. Changes made while the view shows the model's own
    // selection, or while rows are being replaced, are ignored.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_isShowingModelSelection)
            return;
        const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return; // a row that went away: the model picks the next selection itself
        if (const auto item = m_listModel->item(selected.first().row()))
            m_model->setSelectedWorkingCopyItemID(item->id());
    });

    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::localBranchesChanged, this, &WorkingCopyListView::updateBranch);
    connect(m, &RepositoryModel::unbornBranchNameChanged, this, &WorkingCopyListView::updateBranch);
    connect(m, &RepositoryModel::operationChanged, this, &WorkingCopyListView::updateBranch);
    connect(m, &RepositoryModel::operationStateChanged, this, &WorkingCopyListView::updateBanner);
    connect(m, &RepositoryModel::workingCopyChanged, this, &WorkingCopyListView::updateItems);
    connect(m, &RepositoryModel::selectedWorkingCopyItemIDChanged, this,
            &WorkingCopyListView::showModelSelection);
    connect(m, &RepositoryModel::activityChanged, this, &WorkingCopyListView::updateSectionHeaders);

    // The signals report later changes only, so the present state is loaded once here.
    updateBranch();
    updateBanner();
    updateItems();
}

// The enum value is the index: Staged is 0 and Changes is 1. The result can be null, which
// updateSectionHeaders tests before using it.
QPushButton* WorkingCopyListView::sectionButton(WorkingCopyListModel::Section section) const {
    return m_sectionButtons[static_cast<int>(section)].data();
}

// The first match wins: a running rebase, then the current branch, then a branch without commits,
// and "Detached HEAD" when none of them applies.
void WorkingCopyListView::updateBranch() {
    // A rebase detaches HEAD while it runs: the branch it rebases is the one its own state names,
    // as git status says.
    if (const auto rebased = m_model->operation().rebasedBranch()) {
        m_branchLabel->setText(tr("Rebasing %1").arg(*rebased));
        return;
    }
    const auto branch = m_model->currentBranch();
    // A new repository's HEAD names a branch that has no commit yet: it is that branch, as
    // git status says, not a detached HEAD.
    const auto unborn = m_model->unbornBranchName();
    m_branchLabel->setText(branch ? branch->ref.name : unborn ? *unborn : tr("Detached HEAD"));
}

void WorkingCopyListView::updateBanner() {
    const bool inProgress = m_model->operationState() != RepositoryOperationState::None;
    m_banner->setVisible(inProgress);
    m_bannerDivider->setVisible(inProgress);
}

void WorkingCopyListView::updateItems() {
    const QList<WorkingCopyItem>& items = m_model->workingCopy();
    // When the selected row goes away the list moves the highlight to a neighbour on its own;
    // that is not the user's choice, so it is not written to the model, whose rule picks next.
    m_isShowingModelSelection = true;
    // Removing the selected row makes the selection model emit during this call, which is why the
    // flag is raised around it.
    m_listModel->setItems(items);
    m_isShowingModelSelection = false;
    // The cast gives both sides of the conditional one common pointer type.
    m_files->setCurrentWidget(items.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    updateSectionHeaders();
    showModelSelection();
}

// The header has no parent here; setIndexWidget takes ownership and places it over its section
// row.
QWidget* WorkingCopyListView::makeSectionHeader(WorkingCopyListModel::Section section) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(6, 0, 6, 0);
    auto* title = new QLabel(WorkingCopyListModel::sectionTitle(section), header);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    const bool staged = section == WorkingCopyListModel::Section::Staged;
    auto* button = new QPushButton(staged ? tr("Unstage All") : tr("Stage All"), header);
    // Dimmed, not link-coloured, while an operation runs and it is disabled.
    setLinkStyle(button);
    button->setFont(captionFont(button->font()));
    row->addWidget(button, 0, Qt::AlignVCenter);
    connect(button, &QPushButton::clicked, this, [this, staged] {
        startModelTask(m_model, [staged](RepositoryModel& model) {
            return staged ? model.unstageAll() : model.stageAll();
        });
    });
    // Remembered so that the button can be enabled and disabled later; a header made anew for the
    // same section replaces the entry.
    m_sectionButtons[static_cast<int>(section)] = button;
    return header;
}

// Runs after each reload and whenever the model's activity changes.
void WorkingCopyListView::updateSectionHeaders() {
    for (const auto section :
         {WorkingCopyListModel::Section::Staged, WorkingCopyListModel::Section::Changes}) {
        const int row = m_listModel->rowOfSection(section);
        if (row < 0)
            continue;
        const QModelIndex index = m_listModel->index(row);
        // A header goes away with its row, on a model reset or when its section empties, and has
        // to be made again when the section returns. Otherwise the existing header is kept, as
        // index widgets follow their row when it moves.
        if (!m_list->indexWidget(index) || !sectionButton(section))
            m_list->setIndexWidget(index, makeSectionHeader(section));
        // Disabled while the model has an activity, so a second bulk change cannot be started from
        // here meanwhile.
        sectionButton(section)->setEnabled(!m_model->activity());
    }
}

void WorkingCopyListView::showModelSelection() {
    const auto id = m_model->selectedWorkingCopyItemID();
    // No selected id, or an id that has no row in the list, gives -1 and so an invalid index.
    const int row = id ? m_listModel->rowOfItem(*id) : -1;
    // Without the flag, selecting the row would come back through selectionChanged and be written
    // to the model again.
    m_isShowingModelSelection = true;
    showSelectedRow(m_list->selectionModel(), row < 0 ? QModelIndex() : m_listModel->index(row));
    m_isShowingModelSelection = false;
}

// Turns ids into the model's current items, in the model's order. Ids that no longer exist drop
// out, so the result may be shorter than the set.
QList<WorkingCopyItem> WorkingCopyListView::selectedItems(const QSet<QString>& ids) const {
    QList<WorkingCopyItem> items;
    if (ids.isEmpty())
        return items;
    for (const WorkingCopyItem& item : m_model->workingCopy())
        if (ids.contains(item.id()))
            items.append(item);
    return items;
}

// Chooses what an action on a row applies to: the whole selection if the row is part of it,
// otherwise that row alone. A section row or -1 gives an empty set. While the list is in
// single-selection mode, both cases yield one id.
QSet<QString> WorkingCopyListView::idsForRow(int row) const {
    const auto item = m_listModel->item(row);
    if (!item)
        return {};
    QSet<QString> ids{item->id()};
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    const bool inSelection = std::any_of(selected.cbegin(), selected.cend(),
                                         [row](const QModelIndex& index) { return index.row() == row; });
    if (inSelection)
        for (const QModelIndex& index : selected)
            if (const auto chosen = m_listModel->item(index.row()))
                ids.insert(chosen->id());
    return ids;
}

// Each action gets its own share of the files: with two unstaged and one staged, Stage takes the
// two and Unstage the one. The lists are captured by value, so an action applies to the files the
// menu was built for even if a reload happens while it is open. When no id matches, the menu has
// no actions, and showContextMenu relies on that.
QMenu* WorkingCopyListView::contextMenuItems(const QSet<QString>& ids, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QList<WorkingCopyItem> items = selectedItems(ids);
    QList<WorkingCopyItem> notStaged, staged;
    for (const WorkingCopyItem& item : items)
        (item.area == WorkingCopyItem::Area::Staged ? staged : notStaged).append(item);

    std::weak_ptr<RepositoryModel> weak = m_model;
    if (!notStaged.isEmpty())
        connect(menu->addAction(tr("Stage")), &QAction::triggered, this, [weak, notStaged] {
            startModelTask(weak.lock(),
                           [notStaged](RepositoryModel& model) { return model.stage(notStaged); });
        });
    if (!staged.isEmpty())
        connect(menu->addAction(tr("Unstage")), &QAction::triggered, this, [weak, staged] {
            startModelTask(weak.lock(), [staged](RepositoryModel& model) { return model.unstage(staged); });
        });
    if (!notStaged.isEmpty()) {
        menu->addSeparator();
        QAction* discard = menu->addAction(tr("Discard Changes…"));
        discard->setProperty("destructive", true);
        // git restore refuses an unmerged path; a conflict ends by staging or by aborting.
        const bool conflicted =
            std::any_of(notStaged.cbegin(), notStaged.cend(),
                        [](const WorkingCopyItem& item) { return item.status == ChangeStatus::Unmerged; });
        // A single conflicted file disables the discard for the whole set.
        if (conflicted) {
            discard->setEnabled(false);
            discard->setToolTip(discardConflictReason());
            // Menus do not show their actions' tool tips by default, so the reason would stay
            // hidden without this.
            menu->setToolTipsVisible(true);
        }
        connect(discard, &QAction::triggered, this, [this, notStaged] { confirmDiscard(notStaged); });
    }
    if (!items.isEmpty()) {
        menu->addSeparator();
        connect(menu->addAction(PlatformText::text(u"Show in Finder"_s)), &QAction::triggered, this,
                [this, items] { showInFinder(items); });
    }
    return menu;
}

void WorkingCopyListView::showContextMenu(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    const QSet<QString> ids = idsForRow(index.isValid() ? index.row() : -1);
    QMenu* menu = contextMenuItems(ids, this);
    // popup() returns at once, so the menu must outlive this method and free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An empty menu is not shown and so would never close; it is deleted by hand. This is the case
    // for a click on a section row or below the last file.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void WorkingCopyListView::rowDoubleClicked(const QModelIndex& index) {
    if (m_listModel->isSection(index.row()))
        return;
    primaryAction(idsForRow(index.row()));
}

// Staging takes precedence: if anything in the set is not staged, just those files are staged and
// the staged ones are left alone. Unstaging happens only when there is nothing to stage.
void WorkingCopyListView::primaryAction(const QSet<QString>& ids) {
    const QList<WorkingCopyItem> items = selectedItems(ids);
    QList<WorkingCopyItem> notStaged;
    for (const WorkingCopyItem& item : items)
        if (item.area != WorkingCopyItem::Area::Staged)
            notStaged.append(item);
    if (!notStaged.isEmpty())
        startModelTask(m_model, [notStaged](RepositoryModel& model) { return model.stage(notStaged); });
    else
        startModelTask(m_model, [items](RepositoryModel& model) { return model.unstage(items); });
}

QString WorkingCopyListView::discardConflictReason() {
    return tr("A conflicted file is resolved by staging it or by aborting the operation.");
}

// Discards nothing itself: it leaves a question with the model, and the files are discarded when
// the stored action is run.
void WorkingCopyListView::confirmDiscard(const QList<WorkingCopyItem>& items) {
    const QString title = items.size() == 1
                              ? tr("Discard changes to “%1”?").arg(items.first().path)
                              : tr("Discard changes to %1 files?").arg(QString::number(items.size()));
    // The model stores the confirmation together with its action, so a shared pointer captured
    // there would make the model keep itself alive.
    std::weak_ptr<RepositoryModel> weak = m_model;
    m_model->setPendingConfirmation(PendingConfirmation(
        title,
        tr("Your local modifications will be lost. Untracked files will be deleted. This can’t be undone."),
        tr("Discard Changes"), true, [weak, items] { return discardItems(weak, items); }));
}

// Item paths are relative to the repository root: with root "/repo", "src/a.cpp" becomes
// "/repo/src/a.cpp". The result has one path per item, in the same order.
QStringList WorkingCopyListView::finderPaths(const QString& root, const QList<WorkingCopyItem>& items) {
    QStringList paths;
    const QDir folder(root);
    for (const WorkingCopyItem& item : items)
        paths.append(folder.filePath(item.path));
    return paths;
}

void WorkingCopyListView::showInFinder(const QList<WorkingCopyItem>& items) {
    if (items.isEmpty())
        return;
    Workspace::revealFiles(finderPaths(m_model->url(), items));
}
