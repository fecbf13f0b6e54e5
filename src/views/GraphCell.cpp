/*
 * Converts lane numbers and row anchors into coordinates and strokes them in lane colours. paint
 * builds each segment's path through segmentPath, which relies on laneX and anchorY, and draws the
 * node last so that it covers the lines meeting there. Colours come from two fixed tables, chosen
 * by how dark the palette's base colour is. Nothing is kept between calls except those tables, so
 * a line looks continuous down the list only because adjoining rows end and start at the same lane
 * x.
 */
#include "views/GraphCell.h"

#include <QPainter>
#include <QPalette>

namespace {
struct LaneColor {
    QRgb light;
    QRgb dark;
};

// The system's named colours in the order lanes take them.
constexpr std::array<LaneColor, GraphCell::paletteSize> laneColorValues{{
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},   // blue
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},    // red
    {qRgb(40, 205, 65), qRgb(50, 215, 75)},    // green
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},   // orange
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},  // purple
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},   // yellow
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},  // teal
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},    // pink
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},    // indigo
    {qRgb(0, 199, 190), qRgb(99, 230, 226)},   // mint
    {qRgb(162, 132, 94), qRgb(172, 142, 104)}, // brown
    {qRgb(50, 173, 230), qRgb(100, 210, 255)}, // cyan
}};

std::array<QColor, GraphCell::paletteSize> makeColors(bool dark) {
    std::array<QColor, GraphCell::paletteSize> colors;
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = QColor::fromRgb(dark ? laneColorValues[i].dark : laneColorValues[i].light);
    return colors;
}

// Judged by the background the lines are drawn on: lightness runs from 0 to 255, so a white base
// (255) selects the light set and a black one the dark set.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}
} // namespace

namespace GraphCell {

qreal laneX(int lane) {
    return lane * laneSpacing + firstLaneX;
}

qreal anchorY(GraphSegment::Anchor anchor, qreal height) {
    switch (anchor) {
    case GraphSegment::Anchor::Top:
        return 0;
    case GraphSegment::Anchor::Middle:
        return height / 2;
    case GraphSegment::Anchor::Bottom:
        return height;
    }
    // Reached only by an anchor value other than the three above.
    return 0;
}

// From lane 0 at the top to lane 1 at the bottom of a row 54 high, the curve runs from (12, 0) to
// (26, 54) with control points (12, 27) and (26, 27). Its vertical ends let it join the straight
// pieces of the rows above and below without a kink.
QPainterPath segmentPath(const GraphSegment& segment, qreal height) {
    const QPointF from(laneX(segment.fromLane), anchorY(segment.fromAnchor, height));
    const QPointF to(laneX(segment.toLane), anchorY(segment.toAnchor, height));
    QPainterPath path(from);
    if (from.x() != to.x()) {
        // Leaves and enters vertically, changing lane around the middle of its span.
        const qreal middle = (from.y() + to.y()) / 2;
        path.cubicTo(QPointF(from.x(), middle), QPointF(to.x(), middle), to);
    } else {
        path.lineTo(to);
    }
    return path;
}

// In a row 54 high, lane 1 gives a square of side 10 whose corner is at (21, 22), centred on the
// lane and on the Middle anchor.
QRectF nodeRect(int lane, qreal height) {
    const qreal radius = nodeDiameter / 2;
    return {laneX(lane) - radius, height / 2 - radius, nodeDiameter, nodeDiameter};
}

// The palette is examined on each call, so a switch between light and dark takes effect at the
// next paint. The returned reference stays valid because both tables are static.
const std::array<QColor, paletteSize>& laneColors(const QPalette& palette) {
    static const std::array<QColor, paletteSize> light = makeColors(false);
    static const std::array<QColor, paletteSize> dark = makeColors(true);
    return isDark(palette) ? dark : light;
}

// Number 14 gives index 2, green. A plain remainder would keep the sign of -1; adding 12 and
// reducing again turns it into 11.
QColor laneColor(int colorNumber, const QPalette& palette) {
    // Colour numbers are never negative; the guard only keeps a bad value from indexing outside.
    const int index = ((colorNumber % paletteSize) + paletteSize) % paletteSize;
    return laneColors(palette)[size_t(index)];
}

QList<GraphSegment> throughLanes(const QList<GraphLane>& lanes) {
    QList<GraphSegment> segments;
    segments.reserve(lanes.size());
    for (const GraphLane& lane : lanes)
        segments.append(
            {lane.lane, GraphSegment::Anchor::Top, lane.lane, GraphSegment::Anchor::Bottom, lane.color});
    return segments;
}

void paint(QPainter* painter, qreal height, const QList<GraphSegment>& segments, std::optional<Node> node,
           const QPalette& palette, qreal skipBeyondX) {
    if (segments.isEmpty() && !node)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    QPen pen;
    pen.setWidthF(lineWidth);
    // Flat caps end the strokes exactly at the row's edges; square or round ones would reach into
    // the neighbouring rows.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // Half the stroke lies left of its centre line. With a column 24 wide, a vertical piece in
    // lane 1 begins at 26 - 1 = 25 and is skipped, while one from lane 0 to lane 1 begins at 11
    // and is drawn.
    const qreal margin = lineWidth / 2;
    for (const GraphSegment& segment : segments) {
        // A Bézier piece stays between its end points' x, so this skips only what lies outside.
        if (qMin(laneX(segment.fromLane), laneX(segment.toLane)) - margin > skipBeyondX)
            continue;
        pen.setColor(laneColor(segment.color, palette));
        painter->setPen(pen);
        painter->drawPath(segmentPath(segment, height));
    }
    if (node) {
        const QRectF circle = nodeRect(node->lane, height);
        painter->setPen(Qt::NoPen);
        // The disc in the base colour hides the lines underneath, so the commit shows as a ring,
        // not as a dot with lines through it.
        painter->setBrush(palette.color(QPalette::Base));
        painter->drawEllipse(circle);
        pen.setColor(laneColor(node->color, palette));
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(circle);
    }
    painter->restore();
}

} // namespace GraphCell
