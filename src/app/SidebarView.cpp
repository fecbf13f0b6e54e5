/*
 * Shows the sidebar as a tree over SidebarModel with the account footer below it, and keeps the
 * tree's selection in step with the one held by RepositoryModel. A click travels from the tree's
 * selection model through takeViewSelection into RepositoryModel, and a change there comes back
 * through showModelSelection. m_isSyncing is raised while the code itself alters the tree, so the
 * signals this causes are not taken for user input. The delegate reads what it paints from the
 * model's roles and measures the trailing parts with the same helper for painting and for size
 * hints.
 */
#include "app/SidebarView.h"

#include "app/SidebarModel.h"
#include "github/gui/GitHubAccountFooter.h"
#include "model/RepositoryModel.h"
#include "platform/gui/SymbolIcons.h"
#include "views/RefContextMenu.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using RowKind = SidebarModel::RowKind;

constexpr int trailingSpacing = 6;
constexpr int minimumSpacer = 4;
constexpr int checkmarkSize = 12;
constexpr int badgeHorizontalPadding = 6;

// An index without data converts to 0, which is Section, so check an index for validity before
// relying on its kind.
RowKind rowKind(const QModelIndex& index) {
    return RowKind(index.data(SidebarModel::RowKindRole).toInt());
}

// A missing, zero or negative count gives an empty string, which the callers take to mean no
// badge.
QString countText(const QModelIndex& index) {
    const int count = index.data(SidebarModel::BadgeCountRole).toInt();
    return count > 0 ? QString::number(count) : QString();
}

QFont sectionFont(const QFont& base) {
    QFont font = captionFont(base);
    font.setWeight(QFont::Bold);
    return font;
}

// The trailing parts of a row: its count badge, or its tracking text and current mark.
int trailingWidth(const QStyleOptionViewItem& option, const QModelIndex& index) {
    switch (rowKind(index)) {
    case RowKind::Workspace: {
        const QString count = countText(index);
        if (count.isEmpty())
            return 0;
        // The padding applies on both sides: a count 14 pixels wide gives a badge of 14 + 2 * 6 =
        // 26.
        return QFontMetrics(captionFont(option.font)).horizontalAdvance(count) + 2 * badgeHorizontalPadding;
    }
    case RowKind::Ref: {
        int width = 0;
        const QString tracking = index.data(SidebarModel::TrackingTextRole).toString();
        if (!tracking.isEmpty())
            width += QFontMetrics(captionFont(option.font)).horizontalAdvance(tracking);
        // The gap is added only between two parts. Tracking text 30 pixels wide plus the mark
        // gives 30 + 6 + 12 = 48, the mark alone 12.
        if (index.data(SidebarModel::IsCurrentRole).toBool())
            width += (width > 0 ? trailingSpacing : 0) + checkmarkSize;
        return width;
    }
    case RowKind::Section:
    case RowKind::RemoteGroup:
        break;
    }
    return 0;
}

// Right-clicking a row opens its menu without selecting it.
class SidebarTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class would select the row on this press. The menu does not depend on it, since
        // it comes from the separate context menu event.
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
    }
    // A click never scrolls the list, but a row the keyboard moves to is brought into view.
    void keyPressEvent(QKeyEvent* event) override {
        // A persistent index, because handling the key can change the selection and with it the
        // model before the comparison below.
        const QPersistentModelIndex before = currentIndex();
        QTreeView::keyPressEvent(event);
        // Auto-scroll is switched off in the constructor, so the view does not follow the current
        // row by itself.
        if (currentIndex().isValid() && currentIndex() != before)
            scrollTo(currentIndex());
    }
};

} // namespace

// SidebarDelegate ------------------------------------------------------------------------------

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QPalette palette = opt.palette;
    palette.setCurrentColorGroup(QPalette::Active); // headers are disabled rows, but not dimmed twice
    const QColor secondary = secondaryTextColor(palette);

    if (rowKind(index) == RowKind::Section) {
        painter->save();
        painter->setFont(sectionFont(opt.font));
        painter->setPen(secondary);
        // The text sits at the bottom of the row, so the extra height that sizeHint gives a header
        // becomes space above it.
        const QRect textRect = opt.rect.adjusted(4, 0, -4, -3);
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
            QFontMetrics(painter->font()).elidedText(opt.text, Qt::ElideRight, textRect.width()));
        painter->restore();
        return;
    }

    const bool selected = opt.state & QStyle::State_Selected;
    const QColor foreground = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // On the selection's background the trailing parts take the highlighted text colour instead of
    // the secondary one.
    const QColor dimmed = selected ? foreground : secondary;
    const QString title = opt.text;
    // Must be asked before the text is cleared below, because the style lays out the row from the
    // option's contents.
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);

    // Background, selection and symbol from the style; the title, elided before the trailing parts, here.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const int trailing = trailingWidth(option, index);
    const QRect content = opt.rect.adjusted(0, 0, -8, 0);
    // With a row ending at 199, content ends at 191; trailing parts of 48 then limit the title to
    // 191 - (48 + 4) = 139. The minimum keeps the title inside the style's own text area when that
    // is narrower.
    textRect.setRight(
        qMin(textRect.right(), content.right() - (trailing > 0 ? trailing + minimumSpacer : 0)));

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(foreground);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      opt.fontMetrics.elidedText(title, Qt::ElideRight, textRect.width()));

    int right = content.right();
    const QFont caption = captionFont(option.font);
    if (rowKind(index) == RowKind::Workspace) {
        const QString count = countText(index);
        if (!count.isEmpty()) {
            const QFontMetrics metrics(caption);
            // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right at
            // 191 and a width of 26 the badge covers 166 to 191.
            const QRectF pill(right - trailing + 1, content.center().y() - metrics.height() / 2.0 - 1,
                              trailing, metrics.height() + 2);
            QPainterPath path;
            path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            QColor fill = dimmed;
            fill.setAlphaF(0.18f);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, fill);
            painter->setFont(caption);
            painter->setPen(dimmed);
            painter->drawText(pill, Qt::AlignCenter, count);
        }
    } else if (rowKind(index) == RowKind::Ref) {
        if (index.data(SidebarModel::IsCurrentRole).toBool()) {
            const QRect mark(right - checkmarkSize + 1, content.center().y() - checkmarkSize / 2,
                             checkmarkSize, checkmarkSize);
            symbolIcon(QStringLiteral("checkmark"))
                .paint(painter, mark, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Disabled);
            // Moves the edge for the tracking text past the mark. From 191 it goes to 173, so text
            // 30 pixels wide starts at 144, leaving the 4 pixels of minimumSpacer after a title
            // that ends at 139.
            right -= checkmarkSize + trailingSpacing;
        }
        const QString tracking = index.data(SidebarModel::TrackingTextRole).toString();
        if (!tracking.isEmpty()) {
            painter->setFont(caption);
            painter->setPen(dimmed);
            const int width = QFontMetrics(caption).horizontalAdvance(tracking);
            painter->drawText(QRect(right - width + 1, content.top(), width, content.height()),
                              Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, tracking);
        }
    }
    painter->restore();
}

// The width includes the trailing parts that paint draws beside the title; both take it from
// trailingWidth, so a new trailing part has to be added there too.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (rowKind(index) == RowKind::Section)
        return {size.width(), QFontMetrics(sectionFont(option.font)).height() + 12};
    size.setHeight(qMax(size.height(), 24));
    size.setWidth(size.width() + trailingWidth(option, index) + minimumSpacer);
    return size;
}

// SidebarView ----------------------------------------------------------------------------------

SidebarView::SidebarView(AppState* appState, std::shared_ptr<RepositoryModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_sidebarModel(new SidebarModel(m_model, this))
    , m_tree(new SidebarTreeView(this))
    , m_footer(new GitHubAccountFooter(appState, this)) {
    m_tree->setObjectName(QStringLiteral("sidebarList"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false); // sections have no disclosure triangle, remote groups do
    m_tree->setIndentation(14);
    m_tree->setAnimated(false);
    m_tree->setAutoScroll(false);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view does not take ownership of a delegate, so the tree is also made its parent.
    m_tree->setItemDelegate(new SidebarDelegate(m_tree));
    m_tree->setModel(m_sidebarModel);
    // The sidebar look: the window's background rather than a white list.
    m_tree->viewport()->setBackgroundRole(QPalette::Window);
    m_tree->setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_footer);

    // A rebuild keeps the groups' expansion, the selection (it lives in the model) and the scrolling.
    connect(m_sidebarModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Stays raised until the modelReset handler ends, because the tree loses its expansion and
        // selection in between and neither loss is a user's choice.
        m_isSyncing = true;
        m_scrollPosition = m_tree->verticalScrollBar()->value();
    });
    // Connected after setModel, so the tree has already reset itself when this runs. Expansion is
    // restored before the scroll position because it decides how many rows the scroll bar covers.
    connect(m_sidebarModel, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpansion();
        showModelSelection();
        m_tree->verticalScrollBar()->setValue(m_scrollPosition);
        m_isSyncing = false;
    });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_isSyncing && rowKind(index) == RowKind::RemoteGroup)
            m_expandedGroups.insert(index.data(SidebarModel::IdentityRole).toString());
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (m_isSyncing)
            return;
        // Expanding emits expanded in turn, but that handler records only remote groups, so
        // nothing is stored for a section.
        if (rowKind(index) == RowKind::Section)
            m_tree->expand(index); // sections always show their rows
        else if (rowKind(index) == RowKind::RemoteGroup)
            m_expandedGroups.remove(index.data(SidebarModel::IdentityRole).toString());
    });
    // Has to follow setModel, which gives the tree a new selection model; setting another model
    // later would leave this connection on the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::takeViewSelection);
    connect(m_model.get(), &RepositoryModel::sidebarSelectionChanged, this, &SidebarView::showModelSelection);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &SidebarView::showContextMenu);

    m_isSyncing = true;
    // m_expandedGroups is still empty here, so remote groups start collapsed.
    restoreExpansion();
    showModelSelection();
    m_isSyncing = false;
}

SidebarView::~SidebarView() = default;

void SidebarView::restoreExpansion() {
    // The earlier value is put back rather than false, because the modelReset handler calls this
    // with the flag raised and still needs it afterwards.
    const bool wasSyncing = m_isSyncing;
    m_isSyncing = true;
    for (int section = 0; section < m_sidebarModel->rowCount(); ++section) {
        const QModelIndex sectionIndex = m_sidebarModel->index(section, 0);
        m_tree->expand(sectionIndex);
        for (int row = 0; row < m_sidebarModel->rowCount(sectionIndex); ++row) {
            const QModelIndex child = m_sidebarModel->index(row, 0, sectionIndex);
            // Names of groups that are gone stay in the set, so a remote that disappears and
            // returns is expanded again if it was before.
            if (rowKind(child) == RowKind::RemoteGroup)
                m_tree->setExpanded(
                    child, m_expandedGroups.contains(child.data(SidebarModel::IdentityRole).toString()));
        }
    }
    m_isSyncing = wasSyncing;
}

// When there is no selection, or no row carries it, the tree's selection and current index are
// cleared while RepositoryModel keeps its value. A selected ref whose row is missing after one
// rebuild is therefore shown again once a later rebuild brings it back.
void SidebarView::showModelSelection() {
    const bool wasSyncing = m_isSyncing;
    m_isSyncing = true;
    const auto& selection = m_model->sidebarSelection();
    const QModelIndex index = selection ? m_sidebarModel->indexOf(*selection) : QModelIndex();
    if (index.isValid())
        m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_tree->selectionModel()->clear();
    m_isSyncing = wasSyncing;
}

void SidebarView::takeViewSelection() {
    if (m_isSyncing)
        return;
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    const QVariant value =
        selected.isEmpty() ? QVariant() : selected.first().data(SidebarModel::SelectionRole);
    // Rows that cannot be selected have no SelectionRole value, so they fall through to the
    // restoring step below, as an empty selection does.
    if (value.isValid()) {
        m_model->setSidebarSelection(value.value<SidebarSelection>());
        return;
    }
    // A click on a remote group or on blank space selects nothing: the model keeps its selection,
    // and the list shows it again. The current index stays, so the keyboard can move on from there.
    m_isSyncing = true;
    const auto& selection = m_model->sidebarSelection();
    const QModelIndex index = selection ? m_sidebarModel->indexOf(*selection) : QModelIndex();
    if (index.isValid())
        m_tree->selectionModel()->select(index,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Plain false is enough here, since the function returns at the top when the flag is already
    // raised.
    m_isSyncing = false;
}

RefContextMenu* SidebarView::makeContextMenu(const QModelIndex& index) {
    if (!index.isValid() || rowKind(index) != RowKind::Ref)
        return nullptr;
    return new RefContextMenu(m_model, index.data(SidebarModel::SidebarRefRole).value<SidebarRef>(), this);
}

void SidebarView::showContextMenu(const QPoint& position) {
    // The position is in viewport coordinates, which both indexAt and the mapping to the screen
    // below expect. Blank space gives an invalid index and so no menu.
    RefContextMenu* menu = makeContextMenu(m_tree->indexAt(position));
    if (!menu)
        return;
    // popup returns at once, so the menu has to outlive this function and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tree->viewport()->mapToGlobal(position));
}
