#include "views/GraphCell.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

using Anchor = GraphSegment::Anchor;

GraphSegment segment(int fromLane, Anchor fromAnchor, int toLane, Anchor toAnchor, int color = 0) {
    return {fromLane, fromAnchor, toLane, toAnchor, color};
}

QPalette lightPalette() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, Qt::white);
    return palette;
}

// Paints a cell of the given height on a transparent image 120 points wide.
QImage paintCell(qreal height, const QList<GraphSegment>& segments, std::optional<GraphCell::Node> node,
                 const QPalette& palette = lightPalette()) {
    QImage image(120, int(height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GraphCell::paint(&painter, height, segments, node, palette);
    painter.end();
    return image;
}

struct PathPoint {
    QPointF point;
    QPainterPath::ElementType type;
};

QList<PathPoint> elements(const QPainterPath& path) {
    QList<PathPoint> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        result.append({QPointF(e.x, e.y), e.type});
    }
    return result;
}

bool isOpaqueIn(const QImage& image, int x, int y, QColor color) {
    const QColor pixel = image.pixelColor(x, y);
    return pixel.alpha() == 255 && pixel.rgb() == color.rgb();
}

} // namespace

TEST(GraphCell, SegmentsAreStraightOrCurvedBetweenLaneCentres) {
    // A straight piece keeps its lane; anchors are the row's top, middle and bottom.
    struct Straight {
        Anchor from, to;
        qreal fromY, toY;
    } straights[] = {
        {Anchor::Top, Anchor::Bottom, 0, 54},
        {Anchor::Middle, Anchor::Bottom, 27, 54},
        {Anchor::Top, Anchor::Middle, 0, 27},
    };
    for (const Straight& s : straights) {
        const auto e = elements(GraphCell::segmentPath(segment(1, s.from, 1, s.to), 54));
        ASSERT_EQ(e.size(), 2);
        EXPECT_EQ(e[0].point, QPointF(26, s.fromY));
        EXPECT_EQ(e[1].type, QPainterPath::LineToElement);
        EXPECT_EQ(e[1].point, QPointF(26, s.toY));
    }

    // Lane 0 top to lane 2 middle: leaves and enters vertically around the span's middle.
    const auto curve = elements(GraphCell::segmentPath(segment(0, Anchor::Top, 2, Anchor::Middle), 54));
    ASSERT_EQ(curve.size(), 4);
    EXPECT_EQ(curve[0].point, QPointF(12, 0));
    EXPECT_EQ(curve[1].type, QPainterPath::CurveToElement);
    EXPECT_EQ(curve[1].point, QPointF(12, 13.5));
    EXPECT_EQ(curve[2].point, QPointF(40, 13.5));
    EXPECT_EQ(curve[3].point, QPointF(40, 27));

    EXPECT_EQ(GraphCell::nodeRect(3, 54), QRectF(49, 22, 10, 10));
    EXPECT_EQ(GraphCell::nodeRect(0, 30), QRectF(7, 10, 10, 10));
}

TEST(GraphCell, ColourNumbersWrapAroundTheTwelveColours) {
    const QPalette palette = lightPalette();
    const QColor blue = GraphCell::laneColor(0, palette);
    EXPECT_EQ(GraphCell::laneColor(12, palette), blue);
    EXPECT_EQ(GraphCell::laneColor(24, palette), blue);
    EXPECT_EQ(GraphCell::laneColor(13, palette), GraphCell::laneColor(1, palette));
    EXPECT_EQ(GraphCell::laneColor(11, palette), GraphCell::laneColors(palette)[11]);
    EXPECT_GT(blue.blue(), blue.red()); // blue first, cyan last
    const QColor cyan = GraphCell::laneColor(11, palette);
    EXPECT_GT(cyan.blue(), cyan.red());
    EXPECT_GT(cyan.green(), cyan.red());
    // Twelve distinct colours, with a variant for a dark list behind them.
    QPalette dark = palette;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            EXPECT_NE(GraphCell::laneColor(i, palette), GraphCell::laneColor(j, palette)) << i << " " << j;
    EXPECT_NE(GraphCell::laneColor(0, dark), blue);
}

TEST(GraphCell, PaintsLinesThenTheNodeOverThem) {
    const QPalette palette = lightPalette();
    // Nothing to draw leaves the cell transparent.
    const QImage empty = paintCell(30, {}, std::nullopt);
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0) << x << "," << y;

    // A vertical piece of lane 1 in colour 13 (red) over the full height; a half piece only
    // covers its half.
    const QImage full = paintCell(54, {segment(1, Anchor::Top, 1, Anchor::Bottom, 13)}, std::nullopt);
    const QColor red = GraphCell::laneColor(1, palette);
    EXPECT_TRUE(isOpaqueIn(full, 26, 2, red));
    EXPECT_TRUE(isOpaqueIn(full, 26, 51, red));
    EXPECT_EQ(qAlpha(full.pixel(20, 27)), 0);
    const QImage lower = paintCell(54, {segment(1, Anchor::Middle, 1, Anchor::Bottom, 1)}, std::nullopt);
    EXPECT_EQ(qAlpha(lower.pixel(26, 10)), 0);
    EXPECT_TRUE(isOpaqueIn(lower, 26, 45, red));

    // The node at lane 3: filled with the list's colour, hiding the lines under it, and
    // outlined in its own colour.
    const QList<GraphSegment> through{segment(3, Anchor::Top, 3, Anchor::Bottom, 0)};
    const QImage node = paintCell(54, through, GraphCell::Node{3, 2}, palette);
    const QColor green = GraphCell::laneColor(2, palette);
    EXPECT_TRUE(isOpaqueIn(node, 54, 27, Qt::white));                       // centre of the dot
    EXPECT_TRUE(isOpaqueIn(node, 54, 2, GraphCell::laneColor(0, palette))); // the line above it
    EXPECT_TRUE(isOpaqueIn(node, 54, 22, green)); // top of the outline, over the line
    EXPECT_TRUE(isOpaqueIn(node, 49, 27, green)); // left of the outline

    // A lane beyond the width the caller had in mind is still drawn at its position.
    const QImage wide = paintCell(30, {segment(7, Anchor::Top, 7, Anchor::Bottom, 4)}, std::nullopt);
    EXPECT_TRUE(isOpaqueIn(wide, 110, 15, GraphCell::laneColor(4, palette)));
}

TEST(GraphCell, MonthHeadersContinueEachLaneTopToBottom) {
    const QList<GraphSegment> segments = GraphCell::throughLanes({{0, 5}, {2, 14}});
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0], segment(0, Anchor::Top, 0, Anchor::Bottom, 5));
    EXPECT_EQ(segments[1], segment(2, Anchor::Top, 2, Anchor::Bottom, 14));
    EXPECT_TRUE(GraphCell::throughLanes({}).isEmpty());
}
