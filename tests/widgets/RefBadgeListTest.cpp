#include "widgets/RefBadgeList.h"

#include "support/GTestQt.h"
#include "widgets/BadgeLabel.h"
#include "widgets/Palette.h"
#include "widgets/RefBadge.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

GitRef ref(const QString& fullName) {
    return *GitRef::fromFullName(fullName);
}

} // namespace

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
