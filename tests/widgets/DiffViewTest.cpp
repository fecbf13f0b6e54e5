#include "support/GTestQt.h"
#include "widgets/AvatarView.h"
#include "widgets/BadgeLabel.h"
#include "widgets/DiffView.h"
#include "widgets/Palette.h"
#include "widgets/RefBadge.h"
#include "widgets/RefBadgeList.h"
#include "widgets/StatusBadge.h"

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextOption>
#include <cmath>
#include <gtest/gtest.h>

namespace {

GitRef ref(const QString& fullName) {
    return *GitRef::fromFullName(fullName);
}

DiffLine line(qint64 id, DiffLine::Kind kind, const QString& text, std::optional<qint64> oldNumber = {},
              std::optional<qint64> newNumber = {}) {
    DiffLine l;
    l.id = id;
    l.kind = kind;
    l.text = text;
    l.oldNumber = oldNumber;
    l.newNumber = newNumber;
    return l;
}

} // namespace

TEST(AvatarView, InitialsFromTheFirstTwoWords) {
    const std::pair<QString, QString> cases[] = {
        {"Ada Lovelace", "AL"},
        {"Ada", "A"},
        {"Jean-Luc Picard", "JL"},    // the halves of a hyphenated first name
        {"  grace   hopper  ", "GH"}, // runs of blanks make no words
        {"a.b_c d", "AB"},
        {" ._-\t\n", "?"},
        {"", "?"},
        {QString::fromUtf8("\xC3\xA9lodie Dupont"), QString::fromUtf8("\xC3\x89"
                                                                      "D")},  // é
        {QString::fromUtf8("e\xCC\x81mile"), QString::fromUtf8("E\xCC\x81")}, // e + combining acute
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(AvatarView::initials(name), initials) << name.toStdString();
}

TEST(AvatarView, ColourFollowsTheEmailWhateverItsCase) {
    EXPECT_EQ(AvatarView::colorSeed("ab"), 97u + 98u);
    // Scalar values, not UTF-16 units: U+1F600 counts once with its full value.
    EXPECT_EQ(AvatarView::colorSeed(QString::fromUcs4(U"\U0001F600")), 0x1F600u);
    EXPECT_EQ(AvatarView::color("Ada@Example.COM"), AvatarView::color("ada@example.com"));
    // 'a' is 97, which is entry 1 of the palette (purple); 'h' is 104, entry 0 (blue).
    EXPECT_EQ(AvatarView::color("A"), systemColor(SystemColor::Purple));
    EXPECT_EQ(AvatarView::color("h"), systemColor(SystemColor::Blue));

    AvatarView avatar("Ada Lovelace", "ada@example.com", 24);
    EXPECT_EQ(avatar.accessibleName(), "Ada Lovelace");
    EXPECT_EQ(avatar.sizeHint(), QSize(24, 24));
}

TEST(RefBadgeList, OverflowBadgeNamesTheHiddenRefs) {
    const QList<GitRef> six{ref("refs/heads/main"), ref("refs/remotes/origin/main"),
                            ref("refs/tags/v1"),    ref("refs/heads/feature"),
                            ref("refs/tags/v2"),    ref("refs/heads/x")};
    RefBadgeList list(six, 4);
    const auto badges = list.findChildren<RefBadge*>();
    ASSERT_EQ(badges.size(), 4);
    EXPECT_EQ(badges[0]->text(), "main");
    EXPECT_EQ(badges[1]->text(), "origin/main");
    auto* overflow = list.findChild<BadgeLabel*>("overflow");
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->text(), "+2");
    EXPECT_EQ(overflow->toolTip(), "v2, x");
    EXPECT_EQ(overflow->foreground(), QColor(Qt::white));
    EXPECT_NEAR(overflow->background().alphaF(), 0.5, 0.01);

    list.setRefs(six.first(4));
    EXPECT_EQ(list.findChildren<RefBadge*>().size(), 4);
    EXPECT_EQ(list.findChild<BadgeLabel*>("overflow"), nullptr);
    EXPECT_EQ(RefBadgeList::overflowText(six.first(4), 4), "");

    list.setRefs({});
    EXPECT_TRUE(list.findChildren<BadgeLabel*>().isEmpty());
}

// However narrow the row, every badge it shows keeps at least a few letters, the refs after the
// last shown badge are counted by "+n" and named by its tooltip, and nothing reaches past the row.
TEST(RefBadgeList, ARowTooNarrowFoldsTheBadgesItCannotShowIntoTheCount) {
    const QList<GitRef> refs{ref("refs/heads/main"), ref("refs/remotes/origin/main"),
                             ref("refs/tags/release-2024-03"), ref("refs/heads/feature/login"),
                             ref("refs/tags/v2")};
    QWidget row;
    auto* list = new RefBadgeList(refs, 4, &row);
    row.show();
    const QSize natural = list->sizeHint();
    EXPECT_LE(list->minimumSizeHint().width(), QFontMetrics(list->font()).horizontalAdvance("+5") + 12);
    QSet<int> shownCounts;
    for (int width = list->minimumSizeHint().width(); width <= natural.width() + 20; ++width) {
        list->setGeometry(0, 0, width, natural.height());
        int shown = 0;
        QStringList names;
        for (RefBadge* badge : list->findChildren<RefBadge*>()) {
            if (badge->isHidden())
                continue;
            ++shown;
            names << badge->text();
            // Whole, or wide enough for three letters and the ellipsis.
            const QString least = badge->text().left(3) + "…";
            EXPECT_GE(badge->width(), qMin(badge->sizeHint().width() - 1,
                                           qFloor(BadgeLabel::badgeSize(least, list->font()).width())))
                << width;
            EXPECT_LE(badge->geometry().right(), width) << width;
        }
        EXPECT_EQ(shown, list->shownBadgeCount());
        shownCounts << shown;
        auto* count = list->findChild<BadgeLabel*>("overflow");
        if (shown == refs.size() - 1 && width > natural.width()) {
            // At its own width: four badges and "+1" for the ref beyond the limit.
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text(), "+1");
            continue;
        }
        ASSERT_NE(count, nullptr) << width;
        EXPECT_EQ(count->text(), "+" + QString::number(refs.size() - shown)) << width;
        QStringList folded;
        for (qsizetype i = shown; i < refs.size(); ++i)
            folded << refs[i].name;
        EXPECT_EQ(count->toolTip(), folded.join(", ")) << width;
        EXPECT_LE(count->geometry().right(), width) << width;
    }
    // Narrowed step by step, the row went through every count from all four badges to none.
    EXPECT_EQ(shownCounts, QSet<int>({0, 1, 2, 3, 4}));
}

// Whether the right end of the coloured shape in the image is cut square (a clipped tile) rather than
// rounded: one pixel below the shape's top, its rightmost column is still solid.
bool rightEndIsSquare(const QImage& image) {
    int top = -1;
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                if (top < 0)
                    top = y;
                right = qMax(right, x);
            }
    if (top < 0)
        return false;
    const QColor corner = image.pixelColor(right, top + 1);
    return corner.lightnessF() < 0.75;
}

TEST(RefBadgeList, ABadgeTooWideForItsRowEndsInAnEllipsisNotACut) {
    const QList<GitRef> refs{ref("refs/heads/feature/a-really-long-branch-name-that-does-not-fit")};
    const qreal natural = RefBadgeList::rowWidth(refs, 4);
    QImage image(int(natural) + 20, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        RefBadgeList::paint(&painter, QRectF(0, 0, natural / 2, 30), refs, 4);
    }
    EXPECT_FALSE(rightEndIsSquare(image));

    // A badge widget squeezed by its layout below its own size.
    RefBadge badge(refs.first());
    badge.resize(badge.sizeHint().width() / 2, badge.sizeHint().height());
    QImage squeezed(badge.size(), QImage::Format_ARGB32);
    squeezed.fill(Qt::white);
    badge.render(&squeezed, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_FALSE(rightEndIsSquare(squeezed));
}

TEST(RefBadge, ColoursByKind) {
    struct Case {
        RefKind kind;
        QColor background;
        QColor foreground;
    };
    QColor remoteGray = systemColor(SystemColor::Gray);
    remoteGray.setAlphaF(0.75f);
    const Case cases[] = {
        {RefKind::Head, systemColor(SystemColor::Blue), Qt::white},
        {RefKind::LocalBranch, systemColor(SystemColor::Blue), Qt::white},
        {RefKind::Tag, systemColor(SystemColor::Yellow), Qt::black},
        {RefKind::RemoteBranch, remoteGray, Qt::white},
        {RefKind::Other, systemColor(SystemColor::Purple), Qt::white},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RefBadge::background(c.kind), c.background) << int(c.kind);
        EXPECT_EQ(RefBadge::foreground(c.kind), c.foreground) << int(c.kind);
    }
}

TEST(StatusBadge, LetterColourAndLabelPerStatus) {
    struct Case {
        ChangeStatus status;
        QString letter;
        SystemColor color;
        QString label;
    };
    const Case cases[] = {
        {ChangeStatus::Added, "A", SystemColor::Green, "added"},
        {ChangeStatus::Modified, "M", SystemColor::Blue, "modified"},
        {ChangeStatus::Deleted, "D", SystemColor::Red, "deleted"},
        {ChangeStatus::Renamed, "R", SystemColor::Purple, "renamed"},
        {ChangeStatus::Copied, "C", SystemColor::Purple, "copied"},
        {ChangeStatus::TypeChanged, "T", SystemColor::Blue, "type changed"},
        {ChangeStatus::Unmerged, "U", SystemColor::Orange, "conflicted"},
        {ChangeStatus::Untracked, "?", SystemColor::Green, "untracked"},
        {ChangeStatus::Unknown, QString::fromUtf8("\xE2\x80\xA2"), SystemColor::Blue, "changed"},
    };
    for (const Case& c : cases) {
        StatusBadge badge(c.status);
        EXPECT_EQ(StatusBadge::letter(c.status), c.letter);
        EXPECT_EQ(StatusBadge::color(c.status), systemColor(c.color)) << c.label.toStdString();
        EXPECT_EQ(badge.accessibleName(), c.label);
        EXPECT_EQ(badge.sizeHint(), QSize(18, 18));
    }
}

TEST(DiffView, LeavesOutFileHeadersAndSaysWhenNothingRemains) {
    DiffView view;
    QAbstractItemModelTester tester(view.lineModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setLines({line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                   line(1, DiffLine::Kind::FileHeader, "diff --git a/y b/y")});
    EXPECT_TRUE(view.isEmptyDiff());
    EXPECT_EQ(view.emptyLabel()->text(), "No content changes");
    EXPECT_EQ(view.emptyLabel()->textFormat(), Qt::PlainText);
    {
        // Secondary also on a text-background pane, where a label draws with the Text role.
        QWidget pane;
        pane.setBackgroundRole(QPalette::Base);
        DiffView inPane(&pane);
        inPane.setLines({});
        const QLabel* empty = inPane.emptyLabel();
        EXPECT_EQ(empty->palette().color(empty->foregroundRole()), secondaryTextColor(empty->palette()));
    }

    view.setLines({line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                   line(1, DiffLine::Kind::Hunk, "@@ -1,2 +1,2 @@"),
                   line(2, DiffLine::Kind::Deletion, "old", 1, std::nullopt),
                   line(3, DiffLine::Kind::Addition, "new", std::nullopt, 1),
                   line(4, DiffLine::Kind::Context, "", 2, 2)});
    EXPECT_FALSE(view.isEmptyDiff());
    ASSERT_EQ(view.lineModel()->rowCount(), 4);
    EXPECT_EQ(view.lineModel()->line(0).id, 1);
    EXPECT_EQ(view.lineModel()->line(3).id, 4);

    // Inside another scroll area the view is as tall as its rows.
    view.resize(2000, 50);
    view.setSizedToContent(true);
    EXPECT_EQ(view.height(), 4 * DiffLineRow::height());

    view.setLines({});
    EXPECT_TRUE(view.isEmptyDiff());
}

namespace {

// A diff as long as the parser lets one be, of source-like lines with tabs.
QList<DiffLine> longDiff() {
    QList<DiffLine> lines{line(0, DiffLine::Kind::FileHeader, "diff --git a/x b/x"),
                          line(1, DiffLine::Kind::Hunk, "@@ -1,5000 +1,5000 @@")};
    for (int i = 0; i < 5000; ++i)
        lines << line(i + 2, i % 3 ? DiffLine::Kind::Context : DiffLine::Kind::Addition,
                      QString("\tif (value_%1 > limit) {\treturn compute(value_%1, \"%2\");")
                          .arg(i)
                          .arg(QString(i % 97, QChar('x'))),
                      i + 1, i + 1);
    return lines;
}

// Lets the list lay out all its rows (it does so in batches) and paint.
void settle(QListView* list) {
    const int fullHeight = 5001 * DiffLineRow::height();
    const QDeadlineTimer deadline(5000);
    while (list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
           list->verticalScrollBar()->maximum() + list->viewport()->height() < fullHeight &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QTest::qWait(20);
}

} // namespace

TEST(DiffView, ALongDiffCostsOnlyItsVisibleRows) {
    const int visibleRows = 300 / DiffLineRow::height() + 1;
    // A few passes over the rows in sight, not one over all 5000.
    const int fewPasses = 6 * visibleRows;

    DiffView view;
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DiffLineRow::counters() = {};
    view.setLines(longDiff());
    settle(view.listView());
    EXPECT_EQ(DiffLineRow::counters().measured, 0);
    EXPECT_GT(DiffLineRow::counters().painted, 0);
    EXPECT_LE(DiffLineRow::counters().painted, fewPasses);

    DiffLineRow::counters() = {};
    view.listView()->scrollToBottom();
    QTest::qWait(20);
    EXPECT_GT(DiffLineRow::counters().painted, 0);
    EXPECT_LE(DiffLineRow::counters().painted, fewPasses);
    EXPECT_EQ(view.listView()->indexAt(QPoint(5, view.listView()->viewport()->height() - 2)).row(), 5000);

    // Sized to its rows inside another scroll area, as the commit detail stacks them.
    QScrollArea area;
    area.resize(700, 300);
    auto* stacked = new DiffView;
    stacked->setSizedToContent(true);
    area.setWidget(stacked);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    DiffLineRow::counters() = {};
    stacked->setLines(longDiff());
    settle(stacked->listView());
    EXPECT_GE(stacked->height(), 5001 * DiffLineRow::height());
    EXPECT_EQ(DiffLineRow::counters().measured, 0);
    EXPECT_GT(DiffLineRow::counters().painted, 0);
    EXPECT_LE(DiffLineRow::counters().painted, fewPasses);
}

TEST(DiffLineRow, WidthHoldsTheWholeTextAsDrawn) {
    QTextOption option;
    option.setTabStopDistance(DiffLineRow::tabColumns *
                              QFontMetricsF(DiffLineRow::font()).horizontalAdvance(' '));
    const int fixedCells = 2 * DiffLineRow::numberWidth + DiffLineRow::markerWidth;
    const QString texts[] = {
        "",
        "int main() { return 0; }",
        "\tindented\tand\taligned",
        "ab\tc",
        QString::fromUtf8(
            "caf\xC3\xA9 na\xC3\xAFve \xE2\x88\x92 \xE2\x94\x80\xE2\x94\x80"), // accents, box drawing
        QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA"), // wide CJK
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 after"),
    };
    for (const QString& text : texts) {
        const qreal drawn = QFontMetricsF(DiffLineRow::font()).horizontalAdvance(text, option);
        const int width = DiffLineRow::width(line(0, DiffLine::Kind::Context, text)) - fixedCells;
        EXPECT_GE(width, std::ceil(drawn)) << text.toStdString();
        if (text.isEmpty() || text.front().unicode() < 0x80) {
            EXPECT_LE(width, drawn + 8) << text.toStdString();
        }
    }
}

// A line of megabytes (a minified bundle) is drawn only up to the bound, followed by a note that
// says so; its row is as wide as what is drawn, and a line at the bound is shown whole.
TEST(DiffLineRow, AVeryLongLineIsDrawnCutWithANote) {
    const DiffLine whole = line(0, DiffLine::Kind::Addition, QString(DiffLineRow::maxShownCharacters, 'y'));
    EXPECT_FALSE(DiffLineRow::isCut(whole));
    EXPECT_EQ(DiffLineRow::displayText(whole), whole.text);

    const DiffLine huge = line(0, DiffLine::Kind::Addition, QString(3 * 1024 * 1024, 'x'), std::nullopt, 1);
    ASSERT_TRUE(DiffLineRow::isCut(huge));
    EXPECT_EQ(DiffLineRow::displayText(huge), QString(DiffLineRow::maxShownCharacters, 'x'));
    EXPECT_EQ(DiffLineRow::cutNote(huge),
              QString::fromUtf8("  \xE2\x80\xA6 line truncated after 2000 of 3145728 characters"));
    const int noteWidth =
        int(QFontMetricsF(DiffLineRow::font()).horizontalAdvance(DiffLineRow::cutNote(huge)));
    EXPECT_GE(DiffLineRow::width(huge), DiffLineRow::width(whole) + noteWidth);
    EXPECT_LE(DiffLineRow::width(huge), DiffLineRow::width(whole) + noteWidth + 8);

    QImage image(400, DiffLineRow::height(), QImage::Format_ARGB32);
    QPainter painter(&image);
    DiffLineRow::counters() = {};
    DiffLineRow::paint(&painter, image.rect(), huge, QPalette());
    painter.end();
    EXPECT_EQ(DiffLineRow::counters().drawnCharacters,
              DiffLineRow::maxShownCharacters + DiffLineRow::cutNote(huge).size());

    // A pair of surrogates at the bound is not split.
    QString emoji =
        QString(DiffLineRow::maxShownCharacters - 1, 'z') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
    EXPECT_EQ(DiffLineRow::displayText(line(0, DiffLine::Kind::Context, emoji)),
              QString(DiffLineRow::maxShownCharacters - 1, 'z'));
}

TEST(DiffLineRow, MarkersTextAndTints) {
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Deletion), QString::fromUtf8("\xE2\x88\x92")); // minus sign
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Addition), "+");
    EXPECT_EQ(DiffLineRow::marker(DiffLine::Kind::Context), "");
    EXPECT_EQ(DiffLineRow::displayText(line(0, DiffLine::Kind::Context, "")), " ");
    EXPECT_TRUE(DiffLineRow::isSecondaryText(DiffLine::Kind::Hunk));
    EXPECT_TRUE(DiffLineRow::isSecondaryText(DiffLine::Kind::Meta));
    EXPECT_FALSE(DiffLineRow::isSecondaryText(DiffLine::Kind::Addition));

    // Drawn rows: a deletion is tinted red across the whole width, a context line not at all.
    auto paintedRight = [](const DiffLine& l) {
        QImage image(400, DiffLineRow::height(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DiffLineRow::paint(&painter, image.rect(), l, QPalette());
        painter.end();
        return image.pixelColor(399, image.height() / 2);
    };
    const QColor deletion = paintedRight(line(0, DiffLine::Kind::Deletion, "x", 3, std::nullopt));
    EXPECT_GT(deletion.red(), deletion.green() + 20);
    const QColor addition = paintedRight(line(0, DiffLine::Kind::Addition, "x", std::nullopt, 3));
    EXPECT_GT(addition.green(), addition.red() + 10);
    EXPECT_EQ(paintedRight(line(0, DiffLine::Kind::Context, "x", 3, 3)), QColor(Qt::white));
}
