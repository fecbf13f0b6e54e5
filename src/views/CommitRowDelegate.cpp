/*
 * Paints the history list's two kinds of row, month titles and commits, and answers the tooltip of
 * a commit's overflow badge. Geometry is kept apart from drawing: the layout functions turn a
 * row's rectangle, graph width and font into rectangles and cut texts, and the paint functions
 * draw these. The tooltip code runs the same commit layout with the same inputs as the painting,
 * so the hit area lies where the badge was drawn. Row data comes from the model by row number,
 * while the selection and the menu target are matched by commit hash.
 */
#include "views/CommitRowDelegate.h"

#include "views/GraphCell.h"
#include "views/HistoryListModel.h"
#include "widgets/AvatarView.h"
#include "widgets/BadgeLabel.h"
#include "widgets/Fonts.h"
#include "widgets/MenuTargetOutline.h"
#include "widgets/Palette.h"
#include "widgets/PlainLabels.h"
#include "widgets/RefBadgeList.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
constexpr qreal rowTrailingPadding = 8; // outside the background and the divider
constexpr qreal contentPadding = 8;
constexpr qreal avatarSize = 32;
constexpr qreal avatarSpacing = 10;
constexpr qreal lineSpacing = 3;
constexpr qreal line1Spacing = 4;
constexpr qreal minimumGap = 8;
constexpr qreal line2Spacing = 6;
constexpr qreal selectionRadius = 6;
constexpr qreal monthTitlePadding = 8;

// The colour with its own opacity scaled by the factor.
QColor fadedBy(QColor color, qreal alpha) {
    // Multiplies instead of replacing: a colour at 0.5 opacity faded by 0.22 ends at 0.11, an
    // opaque one at 0.22.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}
} // namespace

CommitRowDelegate::CommitRowDelegate(HistoryListModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model) {}

qreal CommitRowDelegate::graphWidth(int maxLaneCount) {
    // No lanes still gives the width of one, and counts above maxGraphLanes are held at that
    // limit. The width is the gaps between the lanes plus firstLaneX on either side: three lanes
    // take two spacings and two margins.
    const int lanes = qBound(1, maxLaneCount, maxGraphLanes);
    return (lanes - 1) * GraphCell::laneSpacing + 2 * GraphCell::firstLaneX;
}

QFont CommitRowDelegate::hashFont(const QFont& base) {
    return monospacedFont(base);
}

QFont CommitRowDelegate::subheadlineFont(const QFont& base) {
    QFont font = base;
    // Subheadlines are set at 11 points beside a 13-point body text.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * 11.0 / 13.0);
    else
        font.setPixelSize(qMax(8, qRound(base.pixelSize() * 11.0 / 13.0)));
    return font;
}

// Works from its arguments alone, without a painter, so painting and hit testing can share it.
// Widths are held at zero or more, so a row too narrow for its parts yields empty rectangles
// instead of inverted ones.
CommitRowDelegate::CommitLayout CommitRowDelegate::layoutCommit(const QRectF& rect, qreal graphWidth,
                                                                const Commit& commit, const QFont& font,
                                                                const QString& dateText) {
    CommitLayout l;
    l.graph = QRectF(rect.left(), rect.top(), graphWidth, rect.height());
    // A row 400 wide with a graph of 60 leaves 400 - 60 - 8 = 332 for the content.
    l.content = QRectF(rect.left() + graphWidth, rect.top(),
                       qMax(0.0, rect.width() - graphWidth - rowTrailingPadding), rect.height());
    // One pixel short at the top and bottom: the selection ends where the divider on the row's
    // last pixel line begins, and neighbouring rows' shapes don't meet.
    l.selection = l.content.adjusted(0, 1, 0, -1);
    const QRectF inner = l.content.adjusted(contentPadding, 0, -contentPadding, 0);
    const qreal middle = rect.center().y();
    l.avatar = QRectF(inner.left(), middle - avatarSize / 2, avatarSize, avatarSize);

    const qreal textLeft = inner.left() + avatarSize + avatarSpacing;
    // Never left of textLeft, so the differences of the two used below can't be negative.
    const qreal textRight = qMax(textLeft, inner.right());
    const QFontMetricsF body(font);
    const QFont mono = hashFont(font);
    const QFontMetricsF monoMetrics(mono);
    const qreal line1Height = body.height();
    // The hash is monospaced and the subject is not; the taller font sets the line's height so
    // that neither is clipped.
    const qreal line2Height = qMax(body.height(), monoMetrics.height());
    const qreal top = middle - (line1Height + lineSpacing + line2Height) / 2;

    // Line 1: the date keeps its width, then the name, and the badges take what is left.
    l.dateText = dateText;
    const qreal dateWidth = qMin(body.horizontalAdvance(dateText), textRight - textLeft);
    l.date = QRectF(textRight - dateWidth, top, dateWidth, line1Height);
    const bool hasBadges = !commit.refs.isEmpty();
    // The gaps come to 4 + 8 + 4 = 16, or 20 with badges. For a text width of 300, a date of 80
    // and some refs, 200 is left: a name of 120 takes its share first and the badges get at most
    // 80.
    const qreal gaps = line1Spacing + minimumGap + line1Spacing + (hasBadges ? line1Spacing : 0);
    const qreal available = qMax(0.0, textRight - textLeft - dateWidth - gaps);
    const qreal nameWidth = qMin(body.horizontalAdvance(commit.authorName), available);
    l.nameText = body.elidedText(commit.authorName, Qt::ElideRight, nameWidth);
    l.name = QRectF(textLeft, top, nameWidth, line1Height);
    if (hasBadges) {
        const qreal natural = RefBadgeList::rowWidth(commit.refs, badgeLimit, font);
        // May come to zero when the name uses all the room; the rectangle is then empty and
        // paintCommit() draws no badges.
        const qreal badgesWidth = qMin(natural, qMax(0.0, available - nameWidth));
        l.badges = QRectF(l.name.right() + line1Spacing, top, badgesWidth, line1Height);
        const QString overflow = RefBadgeList::overflowText(commit.refs, badgeLimit);
        // The overflow badge ends the badge row, so its place is known only when the whole row
        // fits: with a natural width of 90 and an overflow badge of 24 it starts 66 from the left.
        // Otherwise the rectangle stays null and no tooltip appears.
        if (!overflow.isEmpty() && badgesWidth >= natural) {
            const qreal overflowWidth = BadgeLabel::badgeSize(overflow, font).width();
            l.overflowBadge =
                QRectF(l.badges.left() + natural - overflowWidth, top, overflowWidth, line1Height);
        }
    }

    // Line 2: the short hash, then the subject cut at its end.
    const QString shortHash = commit.hash.left(8);
    const qreal hashWidth = qMin(monoMetrics.horizontalAdvance(shortHash), textRight - textLeft);
    const qreal line2Top = top + line1Height + lineSpacing;
    l.hash = QRectF(textLeft, line2Top, hashWidth, line2Height);
    // Stops at the right edge when the hash has used up the line, which leaves the subject a width
    // of zero.
    const qreal subjectLeft = qMin(textRight, l.hash.right() + line2Spacing);
    l.subject = QRectF(subjectLeft, line2Top, textRight - subjectLeft, line2Height);
    l.subjectText = body.elidedText(commit.subject, Qt::ElideRight, l.subject.width());
    return l;
}

CommitRowDelegate::MonthLayout
CommitRowDelegate::layoutMonth(const QRectF& rect, std::optional<qreal> graphWidth, const QFont& font) {
    // Without a graph width the graph rectangle stays null and the title starts at the row's left
    // edge plus its padding; with one, the title moves right by that width.
    MonthLayout l;
    const qreal width = graphWidth.value_or(0);
    if (graphWidth)
        l.graph = QRectF(rect.left(), rect.top(), width, rect.height());
    const QFontMetricsF metrics(subheadlineFont(font));
    const qreal left = rect.left() + width + monthTitlePadding;
    l.title = QRectF(left, rect.center().y() - metrics.height() / 2, qMax(0.0, rect.right() - left),
                     metrics.height());
    return l;
}

QSize CommitRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row the model has no item for gets the commit height. The width is at least 1, since the
    // option may come without a rectangle.
    const HistoryItem* item = m_model->item(index.row());
    return {option.rect.width() > 0 ? option.rect.width() : 1,
            item && item->isMonth() ? monthRowHeight : commitRowHeight};
}

void CommitRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const HistoryItem* item = m_model->item(index.row());
    if (!item)
        return;
    if (item->isMonth())
        paintMonth(painter, option, *item);
    else
        paintCommit(painter, option, index.row());
}

void CommitRowDelegate::paintMonth(QPainter* painter, const QStyleOptionViewItem& option,
                                   const HistoryItem& item) const {
    const bool showsGraph = m_model->showsGraph();
    const MonthLayout l = layoutMonth(QRectF(option.rect),
                                      showsGraph ? std::optional(m_graphWidth) : std::nullopt, option.font);
    const QPalette& palette = option.palette;
    if (showsGraph && !item.lanes.isEmpty()) {
        painter->save();
        // Intersecting keeps the clip already set on the painter and only narrows it. The clip
        // comes before the translation because l.graph is in the view's coordinates, while
        // GraphCell draws from the cell's own origin.
        painter->setClipRect(l.graph, Qt::IntersectClip);
        painter->translate(l.graph.topLeft());
        // A month row has no commit of its own, so the lanes are drawn running through and no node
        // is passed.
        GraphCell::paint(painter, l.graph.height(), GraphCell::throughLanes(item.lanes), std::nullopt,
                         palette, l.graph.width());
        painter->restore();
    }
    painter->save();
    const QFont font = subheadlineFont(option.font);
    painter->setFont(font);
    painter->setPen(secondaryTextColor(palette));
    const QFontMetricsF metrics(font);
    painter->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(item.title, Qt::ElideRight, l.title.width()));
    painter->restore();
}

void CommitRowDelegate::paintCommit(QPainter* painter, const QStyleOptionViewItem& option, int row) const {
    const Commit* commit = m_model->commit(row);
    if (!commit)
        return;
    // Counts only rows that really have a commit, as the others have returned by now.
    ++m_paintedCommitRows;
    const bool showsGraph = m_model->showsGraph();
    const GraphRow* graph = m_model->graphRow(row);
    const QPalette& palette = option.palette;
    const QString date = HistoryListModel::dateText(m_localDates.date(commit->authorDate));
    // With the graph hidden its width is 0, so the content starts at the row's left edge.
    const CommitLayout l =
        layoutCommit(QRectF(option.rect), showsGraph ? m_graphWidth : 0, *commit, option.font, date);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Compared by hash and not by row or by the option's state, so the highlight stays on its
    // commit when a reload moves the rows. An unset hash selects nothing.
    const bool isSelected = m_selectedHash && *m_selectedHash == commit->hash;
    if (isSelected) {
        // The focused list shows the highlight colour at 22 percent, the unfocused one the
        // secondary text colour at 15 percent; both are faint enough for the text, which keeps its
        // usual colours.
        const QColor fill = m_focused ? fadedBy(palette.color(QPalette::Highlight), 0.22)
                                      : fadedBy(secondaryTextColor(palette), 0.15);
        QPainterPath path;
        path.addRoundedRect(l.selection, selectionRadius, selectionRadius);
        painter->fillPath(path, fill);
    } else {
        painter->fillRect(QRectF(l.content.left(), l.content.bottom() - 1, l.content.width(), 1),
                          fadedBy(palette.color(QPalette::Text), 0.1));
    }
    // Separate from the selection, so a row can show both; drawn after the fill so that the
    // outline lies on top.
    if (m_menuTargetHash && *m_menuTargetHash == commit->hash)
        paintMenuTargetOutline(painter, l.selection, palette, selectionRadius);
    painter->restore();

    if (graph) {
        // Lanes beyond the column's width are cut off rather than drawn over the row's text.
        painter->save();
        painter->setClipRect(l.graph, Qt::IntersectClip);
        painter->translate(l.graph.topLeft());
        GraphCell::paint(painter, l.graph.height(), graph->segments,
                         GraphCell::Node{graph->nodeLane, graph->nodeColor}, palette, l.graph.width());
        painter->restore();
    }

    AvatarView::paint(painter, l.avatar, commit->authorName, commit->authorEmail);

    painter->save();
    const QColor secondary = secondaryTextColor(palette);
    painter->setFont(option.font);
    painter->setPen(secondary);
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, l.nameText);
    painter->drawText(l.date, Qt::AlignRight | Qt::AlignVCenter, l.dateText);
    // The badges are empty without refs or without room for them.
    if (!l.badges.isEmpty())
        RefBadgeList::paint(painter, l.badges, commit->refs, badgeLimit, option.font);
    // Font and pen are both set again here, so the hash doesn't depend on what the badge painting
    // left in the painter.
    painter->setFont(hashFont(option.font));
    painter->setPen(secondary);
    // The same eight characters that layoutCommit() measured; a different length here would no
    // longer fit the rectangle.
    painter->drawText(l.hash, Qt::AlignLeft | Qt::AlignVCenter, commit->hash.left(8));
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(l.subject, Qt::AlignLeft | Qt::AlignVCenter, l.subjectText);
    painter->restore();
}

// Handles tooltips over commit rows and leaves other help events to the base class. Month rows
// have no commit and report the event as not handled.
bool CommitRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Commit* commit = m_model->commit(index.row());
    if (!commit)
        return false;
    const CommitLayout l =
        layoutCommit(QRectF(option.rect), m_model->showsGraph() ? m_graphWidth : 0, *commit, option.font,
                     HistoryListModel::dateText(m_localDates.date(commit->authorDate)));
    // A null rectangle contains no point, so rows without a fully shown overflow badge end here
    // too. Hiding the text removes a tip still open from the badge, and returning true marks the
    // event as handled.
    if (!l.overflowBadge.contains(event->pos())) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(),
                       plainTextToolTip(RefBadgeList::overflowToolTip(commit->refs, badgeLimit)), view);
    return true;
}
