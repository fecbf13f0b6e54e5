/*
 * Pins down the geometry, date text and selection colours of commit and month rows. The layout
 * tests call static functions with a rectangle, a graph width and a font, then compare the
 * returned rectangles, so nothing is drawn. Text widths are measured with the same font that is
 * passed in, which keeps the expectations independent of the installed fonts. The last test paints
 * a real model row into an image and samples pixels. Small builders supply commits and refs with
 * fixed contents.
 */
#include "views/CommitRowDelegate.h"

#include "support/GTestQt.h"
#include "views/HistoryListModel.h"
#include "widgets/BadgeLabel.h"
#include "widgets/RefBadgeList.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The defaults give a commit without refs, so a test names only what it varies. The date is fixed
// in UTC, so it does not depend on the machine's time zone.
Commit commit(QList<GitRef> refs = {}, QString author = QStringLiteral("Ann Author"),
              QString subject = QStringLiteral("Make the parser strict")) {
    Commit c;
    c.hash = QStringLiteral("deadbeef0123456789abcdef0123456789abcdef");
    c.authorName = std::move(author);
    c.authorEmail = QStringLiteral("ann@example.com");
    c.authorDate = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    c.subject = std::move(subject);
    c.refs = std::move(refs);
    return c;
}

// Yields branch-0 up to branch-(count-1), all distinct. The parse result is dereferenced
// unchecked, so the generated names must remain ones that fromFullName accepts.
QList<GitRef> refs(int count) {
    QList<GitRef> list;
    for (int i = 0; i < count; ++i)
        list.append(*GitRef::fromFullName(QStringLiteral("refs/heads/branch-%1").arg(i)));
    return list;
}

} // namespace

TEST(CommitRowDelegate, GraphColumnWidthFollowsTheWidestLaneCountUpToSixteen) {
    // One lane takes 24 points and each further lane 14, so 2 lanes give 24 + 14 = 38 and 16 give
    // 24 + 15 * 14 = 234. Zero lanes count as one, and 40 are capped at 16.
    const std::pair<int, qreal> cases[] = {{0, 24}, {1, 24}, {2, 38}, {16, 234}, {40, 234}};
    for (const auto& [lanes, width] : cases)
        EXPECT_EQ(CommitRowDelegate::graphWidth(lanes), width) << lanes;
}

TEST(CommitRowDelegate, RowDateIsTheShortDateWithFourDigitYear) {
    // A default-constructed QLocale captures the current default, which is process-wide and must
    // be put back at the end so that other tests don't inherit the German one.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(HistoryListModel::dateText(QDate(2025, 3, 14)), QStringLiteral("3/14/2025"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(HistoryListModel::dateText(QDate(2025, 3, 14)), QStringLiteral("14.03.2025"));
    QLocale::setDefault(saved);
}

TEST(CommitRowDelegate, CommitRowLayoutAtSeveralWidths) {
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const QString date = QStringLiteral("3/14/2025");
    const qreal dateWidth = metrics.horizontalAdvance(date);

    // Wide, with a graph of 38 points: everything at its natural width.
    const QRectF row(0, 100, 700, 54);
    const Commit plain = commit(refs(2));
    auto l = CommitRowDelegate::layoutCommit(row, 38, plain, font, date);
    EXPECT_EQ(l.graph, QRectF(0, 100, 38, 54));
    // The content runs from the graph's right edge to 8 points before the row's edge: 700 - 38 - 8
    // = 654 wide, ending at 692. The row's top of 100 exposes any rectangle that ignores the row's
    // offset.
    EXPECT_EQ(l.content, QRectF(38, 100, 700 - 38 - 8, 54));
    EXPECT_EQ(l.selection, QRectF(38, 101, 700 - 38 - 8, 52));
    // Centred vertically: the row's middle is 100 + 54 / 2 = 127, less half of the 32 point avatar
    // gives a top of 111.
    EXPECT_EQ(l.avatar, QRectF(38 + 8, 127 - 16, 32, 32));
    EXPECT_EQ(l.name.left(), 38 + 8 + 32 + 10);
    EXPECT_EQ(l.nameText, plain.authorName);
    // The date ends 8 points inside the content, at 684. Edges derived from measured text use the
    // tolerant comparison because fractional widths can round differently.
    EXPECT_DOUBLE_EQ(l.date.right(), 700 - 8 - 8);
    EXPECT_DOUBLE_EQ(l.date.width(), dateWidth);
    EXPECT_DOUBLE_EQ(l.badges.left(), l.name.right() + 4);
    EXPECT_DOUBLE_EQ(l.badges.width(), RefBadgeList::rowWidth(plain.refs, 4, font));
    EXPECT_EQ(l.hash.left(), l.name.left());
    EXPECT_DOUBLE_EQ(l.subject.left(), l.hash.right() + 6);
    EXPECT_EQ(l.subjectText, plain.subject);
    EXPECT_TRUE(l.overflowBadge.isEmpty());
    EXPECT_LT(l.name.bottom(), l.hash.top()); // two lines

    // No graph: the content starts at the row's left edge.
    l = CommitRowDelegate::layoutCommit(row, 0, plain, font, date);
    EXPECT_EQ(l.content.left(), 0);
    EXPECT_EQ(l.avatar.left(), 8);

    // No refs: no badges; the date still at the right edge.
    l = CommitRowDelegate::layoutCommit(row, 38, commit(), font, date);
    EXPECT_TRUE(l.badges.isEmpty());
    EXPECT_DOUBLE_EQ(l.date.right(), 700 - 16);

    // Six refs: four badges and a "+2" badge at the end of the row of badges.
    const Commit many = commit(refs(6));
    l = CommitRowDelegate::layoutCommit(row, 38, many, font, date);
    EXPECT_FALSE(l.overflowBadge.isEmpty());
    EXPECT_DOUBLE_EQ(l.overflowBadge.right(), l.badges.right());
    // At most four badges are shown, so six refs leave 6 - 4 = 2 for the overflow text.
    EXPECT_DOUBLE_EQ(l.overflowBadge.width(), BadgeLabel::badgeSize(QStringLiteral("+2"), font).width());

    // Narrow: the badges give way first, then the name; the date keeps its width.
    const qreal nameWidth = metrics.horizontalAdvance(plain.authorName);
    const qreal textStart = 38 + 8 + 32 + 10;
    // With the date ending 16 points before the row's edge, this width leaves 30 points between
    // the full name and the date: too little for both badges, yet enough to keep the name whole.
    const qreal roomForName = textStart + nameWidth + 4 + 8 + 4 + 4 + dateWidth + 16 + 10;
    l = CommitRowDelegate::layoutCommit(QRectF(0, 0, roomForName, 54), 38, plain, font, date);
    EXPECT_EQ(l.nameText, plain.authorName);
    EXPECT_LT(l.badges.width(), RefBadgeList::rowWidth(plain.refs, 4, font));
    EXPECT_DOUBLE_EQ(l.date.width(), dateWidth);

    // Here the date starts only 44 points after the start of the name, so the badges vanish and
    // the name is shortened too.
    l = CommitRowDelegate::layoutCommit(QRectF(0, 0, textStart + dateWidth + 60, 54), 38, plain, font, date);
    EXPECT_EQ(l.badges.width(), 0);
    EXPECT_NE(l.nameText, plain.authorName);
    // An empty name is accepted as well, for fonts so wide that not even the ellipsis fits.
    EXPECT_TRUE(l.nameText.endsWith(QChar(0x2026)) || l.nameText.isEmpty());
    EXPECT_DOUBLE_EQ(l.date.width(), dateWidth);
    EXPECT_NE(l.subjectText, plain.subject);
}

TEST(CommitRowDelegate, MonthHeaderLayout) {
    const QFont font = QApplication::font();
    const QRectF row(0, 0, 400, 30);
    // The second argument is a width in points, not a lane count; nullopt means no graph column,
    // and the title then starts at the plain 8 point inset.
    auto l = CommitRowDelegate::layoutMonth(row, std::nullopt, font);
    EXPECT_TRUE(l.graph.isEmpty());
    EXPECT_EQ(l.title.left(), 8);
    // A graph column, even with no lanes crossing, lines the title up with the commit rows.
    l = CommitRowDelegate::layoutMonth(row, 66.0, font);
    EXPECT_EQ(l.graph, QRectF(0, 0, 66, 30));
    EXPECT_EQ(l.title.left(), 66 + 8);
}

TEST(CommitRowDelegate, SelectionTintFollowsFocusAndHidesTheDivider) {
    HistoryListModel model;
    const Commit c = commit();
    GraphRow graph;
    model.setHistory({c}, {graph}, {HistoryItem::commit(0, c.hash)});
    // The delegate is given a pointer to the model, so the model is declared first and destroyed
    // last.
    CommitRowDelegate delegate(&model);
    QPalette palette = QApplication::palette();
    // Fixed colours make the exact white comparisons and the blue-against-red check independent of
    // the desktop theme.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0, 100, 255));

    // Sets both selection and focus on the shared delegate each time, so no render depends on the
    // one before. Selection goes by commit hash; the option's state flags are left untouched.
    auto render = [&](bool selected, bool focused) {
        delegate.setSelectedHash(selected ? std::optional(c.hash) : std::nullopt);
        delegate.setFocused(focused);
        QImage image(500, 54, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 500, 54);
        option.palette = palette;
        option.font = QApplication::font();
        delegate.paint(&painter, option, model.index(0));
        return image;
    };
    // A point of background inside the row, clear of text and avatar, and one on the divider.
    const QPoint background(470, 4), divider(300, 53);
    const QImage focused = render(true, true);
    const QImage unfocused = render(true, false);
    const QImage plain = render(false, false);
    const QColor tintFocused = focused.pixelColor(background);
    const QColor tintUnfocused = unfocused.pixelColor(background);
    EXPECT_GT(tintFocused.blue(), tintFocused.red() + 20);           // accent-tinted
    EXPECT_LT(qAbs(tintUnfocused.blue() - tintUnfocused.red()), 10); // grey
    // Grey alone would also match plain white, so this proves that the unfocused selection is
    // still visible.
    EXPECT_LT(tintUnfocused.lightness(), 250);
    EXPECT_EQ(plain.pixelColor(background), QColor(Qt::white));
    EXPECT_LT(plain.pixelColor(divider).lightness(), 255);
    // White here shows that a selected row omits the divider and that its tint doesn't spill onto
    // that line.
    EXPECT_EQ(focused.pixelColor(divider), QColor(Qt::white));
    EXPECT_EQ(unfocused.pixelColor(divider), QColor(Qt::white));
    // The background stops 8 points before the row's edge.
    EXPECT_EQ(focused.pixelColor(495, 27), QColor(Qt::white));
    // The counter accumulates over the delegate's lifetime: three renders of one commit row each.
    EXPECT_EQ(delegate.paintedCommitRows(), 3);
}
