#pragma once

#include "git/GitTypes.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <array>
#include <limits>
#include <optional>

class QPainter;
class QPalette;

// Paints one row of the commit graph: the line pieces of the lanes crossing the row and, in a
// commit row, the commit's dot. Stateless; the lane layout arrives ready in GraphRow values.
namespace GraphCell {

struct Node {
    int lane = 0;
    int color = 0;
};

constexpr qreal laneSpacing = 14;
constexpr qreal firstLaneX = 12;
constexpr qreal lineWidth = 2;
constexpr qreal nodeDiameter = 10;
constexpr int paletteSize = 12;

qreal laneX(int lane);
qreal anchorY(GraphSegment::Anchor anchor, qreal height);

// The piece of one segment in a row of the given height.
QPainterPath segmentPath(const GraphSegment& segment, qreal height);
// The square the node's circle is inscribed in.
QRectF nodeRect(int lane, qreal height);

// The lane colours (blue, red, green, orange, purple, yellow, teal, pink, indigo, mint, brown,
// cyan) in their light or dark variant for the palette; made once per variant.
const std::array<QColor, paletteSize>& laneColors(const QPalette& palette);
// The colour of a colour number, which grows without bound: number mod 12.
QColor laneColor(int colorNumber, const QPalette& palette);

// The segments of a month header: one full-height vertical piece per lane.
QList<GraphSegment> throughLanes(const QList<GraphLane>& lanes);

// Paints with the cell's top-left corner at the painter's origin. Segments lying wholly right
// of skipBeyondX are not stroked (a caller that clips there would not show them anyway);
// no clipping of its own.
void paint(QPainter* painter, qreal height, const QList<GraphSegment>& segments, std::optional<Node> node,
           const QPalette& palette, qreal skipBeyondX = std::numeric_limits<qreal>::infinity());

} // namespace GraphCell
