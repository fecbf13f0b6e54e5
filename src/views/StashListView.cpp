/*
 * Shows the model's stashes as two-line rows, or a placeholder when there are none, and keeps the
 * highlighted row and the model's selected stash hash equal in both directions. Changes from the
 * model pass through updateStashes() and showModelSelection(); changes by the user go out through
 * the selection handler, which a flag silences while the view itself alters the selection. Rows
 * are identified by stash hash, as selectors shift. The context menu borrows its actions from a
 * hidden StashActions widget, while the delegate outlines the row the menu belongs to.
 */
#include "views/StashListView.h"

#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "views/StashActions.h"
#include "widgets/Fonts.h"
#include "widgets/ListSelection.h"
#include "widgets/MenuTargetOutline.h"
#include "widgets/Palette.h"

#include <QAction>
#include <QFontDatabase>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Takes the family from the system's fixed font and the size from the caption font. When the
// caption is sized in pixels its point size is -1, and the fixed font keeps its own size.
QFont selectorFont(const QFont& base) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont caption = captionFont(base);
    if (caption.pointSizeF() > 0)
        mono.setPointSizeF(caption.pointSizeF());
    return mono;
}

} // namespace

// Two lines: the message (one line, elided) with the date on the right, then the selector.
class StashRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The stash whose context menu is open; its row is outlined so the user sees the target.
    std::optional<QString> menuTarget;

    static constexpr int padding = 2;
    static constexpr int lineSpacing = 2;
    static constexpr int horizontalPadding = 8;

    // Has to agree with paint(), which insets the row by padding + 3 = 5 pixels at the top and at
    // the bottom; that is the 2 * padding + 6 = 10 here. With line heights of 16 and 13 the row is
    // 16 + 2 + 13 + 10 = 41 pixels high, which leaves exactly 31 for the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int height = option.fontMetrics.height() + lineSpacing +
                           QFontMetrics(selectorFont(option.font)).height() + 2 * padding + 6;
        return QSize(200, height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // Must follow initStyleOption(), which fills in the text. With the text empty the style
        // draws only the row's background and selection, and the two lines are painted by hand
        // below.
        background.text.clear();
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        // Painted after the background, which would otherwise cover it, and before the text.
        if (menuTarget && index.data(StashListModel::HashRole).toString() == *menuTarget)
            paintMenuTargetOutline(painter, QRectF(option.rect), option.palette, 4);

        // On the highlight both lines use the highlighted text colour; the dimmer secondary colour
        // is meant for the normal background.
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor secondary = selected ? text : secondaryTextColor(option.palette);
        const QRect area =
            option.rect.adjusted(horizontalPadding, padding + 3, -horizontalPadding, -padding - 3);
        const QFontMetrics metrics(option.font);

        painter->save();
        painter->setFont(option.font);
        const QString date = index.data(StashListModel::DateTextRole).toString();
        const int dateWidth = metrics.horizontalAdvance(date);
        const QRect firstLine(area.left(), area.top(), area.width(), metrics.height());
        painter->setPen(secondary);
        painter->drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter, date);
        painter->setPen(text);
        // The message gives way to the date: in an area 300 wide with a date of 90 it gets 300 -
        // 90 - 8 = 202 pixels. In a very narrow list the width stops at 0 instead of going
        // negative.
        const int messageWidth = qMax(0, area.width() - dateWidth - 8);
        painter->drawText(QRect(firstLine.left(), firstLine.top(), messageWidth, firstLine.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data().toString(), Qt::ElideRight, messageWidth));
        const QFont mono = selectorFont(option.font);
        painter->setFont(mono);
        painter->setPen(secondary);
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1. A first line
        // at top 5 with height 16 has its bottom at 20, so the second line starts at 20 + 1 + 2 =
        // 23.
        const QRect secondLine(area.left(), firstLine.bottom() + 1 + lineSpacing, area.width(),
                               QFontMetrics(mono).height());
        painter->drawText(secondLine, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(StashListModel::NameRole).toString());
        painter->restore();
    }
};

// --- StashListModel ------------------------------------------------------------------------

StashListModel::StashListModel(QObject* parent)
    : QAbstractListModel(parent) {}

void StashListModel::setStashes(const QList<Stash>& stashes) {
    // A reset makes the list drop its selection and scroll state, so an unchanged list is left
    // alone. This matters because the view also calls here when only the working copy changed.
    if (stashes == m_stashes)
        return;
    beginResetModel();
    m_stashes = stashes;
    endResetModel();
}

// Returns -1 for a hash that is not listed, which callers treat as no row.
int StashListModel::rowOfHash(const QString& hash) const {
    for (int row = 0; row < m_stashes.size(); ++row)
        if (m_stashes[row].hash == hash)
            return row;
    return -1;
}

QString StashListModel::dateText(const QDateTime& date) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // The numeric date with the whole year, as in 3/14/2025; many locales' short form has two digits.
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // The four-letter test comes first because replacing "yy" inside "yyyy" would double it to
    // eight letters. "M/d/yy" becomes "M/d/yyyy".
    if (!dateFormat.contains(u"yyyy"_s))
        dateFormat.replace(u"yy"_s, u"yyyy"_s);
    return locale.toString(local.date(), dateFormat) + u", "_s +
           locale.toString(local.time(), QLocale::ShortFormat);
}

int StashListModel::rowCount(const QModelIndex& parent) const {
    // A list has no children: only the invalid root index has rows.
    return parent.isValid() ? 0 : m_stashes.size();
}

QVariant StashListModel::data(const QModelIndex& index, int role) const {
    // checkIndex() also rejects rows past the end and indexes of another model, so the list access
    // below stays in range.
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Stash& stash = m_stashes[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return stash.message;
    case HashRole:
        return stash.hash;
    case NameRole:
        return stash.name;
    case DateTextRole:
        return dateText(stash.date);
    default:
        return {};
    }
}

// --- StashListView -------------------------------------------------------------------------

StashListView::StashListView(std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_stack(new QStackedWidget(this))
    , m_empty(new EmptyStateView(u"tray"_s, tr("No Stashes"), QString(), m_stack))
    , m_stashChanges(m_empty->addAction(tr("Stash Changes…")))
    , m_list(new QListView(m_stack))
    , m_listModel(new StashListModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // Comes before the connection to selectionModel() below, since setModel() gives the list a new
    // selection model and a connection to an earlier one would be lost.
    m_list->setModel(m_listModel);
    // setItemDelegate() does not take ownership; the list owns the delegate as its parent.
    m_delegate = new StashRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // A right-click opens the menu of the row under it and leaves the selection alone.
    m_list->viewport()->installEventFilter(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list may measure one row and use that height for all, which holds because sizeHint()
    // ignores the index.
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);

    connect(m_stashChanges, &QPushButton::clicked, this,
            [this] { m_model->setActiveSheet(RepositorySheet::stash()); });
    connect(m_list, &QListView::customContextMenuRequested, this, &StashListView::showContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Without this check, filling the list or showing the model's choice would write back to
        // the model, for example clearing its hash while the rows are being replaced.
        if (m_isShowingModelSelection)
            return;
        // Also an empty selection (a click on empty space): the detail follows the highlight.
        const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
        m_model->setSelectedStashHash(
            selected.isEmpty() ? std::nullopt
                               : std::optional(selected.first().data(StashListModel::HashRole).toString()));
    });

    RepositoryModel* m = m_model.get();
    connect(m, &RepositoryModel::stashesChanged, this, &StashListView::updateStashes);
    // The working copy matters only for the placeholder's button, which is enabled when there are
    // changes to stash.
    connect(m, &RepositoryModel::workingCopyChanged, this, &StashListView::updateStashes);
    connect(m, &RepositoryModel::selectedStashHashChanged, this, &StashListView::showModelSelection);
    updateStashes();
}

void StashListView::updateStashes() {
    const QList<Stash>& stashes = m_model->stashes();
    // Replacing the rows drops the list's selection; that is not the user's choice.
    m_isShowingModelSelection = true;
    m_listModel->setStashes(stashes);
    m_isShowingModelSelection = false;
    m_stashChanges->setEnabled(!m_model->workingCopy().isEmpty());
    // The cast gives both branches of the conditional a common type; the two widget classes do not
    // convert to each other.
    m_stack->setCurrentWidget(stashes.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    // Called after the flag is cleared because it sets and clears the same flag itself. The flag
    // is a plain bool and does not nest. The call restores the highlight that a reset has dropped.
    showModelSelection();
}

void StashListView::showModelSelection() {
    const auto hash = m_model->selectedStashHash();
    // A selected hash that is no longer listed counts as no selection for the list; the model's
    // value is not changed here.
    const int row = hash ? m_listModel->rowOfHash(*hash) : -1;
    m_isShowingModelSelection = true;
    showSelectedRow(m_list->selectionModel(), row < 0 ? QModelIndex() : m_listModel->index(row));
    // With no stash chosen no row stays current either: a focused list fills its current row.
    if (row < 0)
        m_list->selectionModel()->clearCurrentIndex();
    m_isShowingModelSelection = false;
}

QSet<QString> StashListView::hashesForRow(int row) const {
    if (row < 0 || row >= m_listModel->rowCount())
        return {};
    const QModelIndex clicked = m_listModel->index(row);
    QSet<QString> hashes{clicked.data(StashListModel::HashRole).toString()};
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A click inside the selection stands for the whole selection, one outside it for the clicked
    // row alone: with row 0 selected, a right-click on row 2 gives only the hash of row 2.
    if (selected.contains(clicked))
        for (const QModelIndex& index : selected)
            hashes.insert(index.data(StashListModel::HashRole).toString());
    return hashes;
}

// Returns null when the set names no listed stash, such as the empty set from a click below the
// rows. The caller decides when the returned menu is deleted. A call that finds a stash also
// replaces the previous set of actions, so only one exists at a time.
QMenu* StashListView::contextMenu(const QSet<QString>& hashes, QWidget* parent) {
    // Never more than one stash: the first listed one the set names.
    for (const Stash& stash : m_model->stashes()) {
        if (!hashes.contains(stash.hash))
            continue;
        auto* menu = new QMenu(parent);
        // Kept by the view, not the menu: a deletion question asked from the menu outlives it, and
        // the actions follow the stash (new selector, or gone) while the question is on screen.
        delete m_menuActions;
        auto* actions = new StashActions(m_model, stash, this);
        // The widget is a child of this view and serves only as the owner of its actions; hidden
        // explicitly, its row of buttons does not appear along with the view.
        actions->hide();
        m_menuActions = actions;
        // addAction() with an existing action does not take ownership, so deleting the menu leaves
        // the three actions in place.
        menu->addAction(actions->applyAction());
        menu->addAction(actions->popAction());
        menu->addAction(actions->deleteAction());
        return menu;
    }
    return nullptr;
}

void StashListView::showContextMenu(const QPoint& position) {
    const QModelIndex index = m_list->indexAt(position);
    // The position is in viewport coordinates, as indexAt() expects. Empty space becomes row -1,
    // then an empty set, and no menu opens.
    QMenu* menu = contextMenu(hashesForRow(index.isValid() ? index.row() : -1), this);
    if (!menu)
        return;
    // popup() returns at once, so the menu cannot be deleted at the end of this function and has
    // to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Read only after contextMenu(), which has just replaced the actions with those of the clicked
    // stash.
    setMenuTarget(m_menuActions ? std::optional(m_menuActions->stash().hash) : std::nullopt);
    connect(menu, &QMenu::aboutToHide, this, [this] { setMenuTarget(std::nullopt); });
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

const std::optional<QString>& StashListView::menuTargetHash() const {
    return m_delegate->menuTarget;
}

void StashListView::setMenuTarget(const std::optional<QString>& hash) {
    m_delegate->menuTarget = hash;
    // The delegate's field has no change signal, so the viewport is repainted by hand to draw or
    // remove the outline.
    m_list->viewport()->update();
}

bool StashListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport()) {
        const QEvent::Type type = event->type();
        // Press, release and double click are all stopped, so the list sees no part of a
        // right-click that could select or activate a row. Other buttons pass through to it as
        // usual.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            // The context menu event that follows is not a mouse event and still arrives.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
