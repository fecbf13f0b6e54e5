#pragma once

#include <QtGlobal>

class QPainter;
class QPalette;
class QRectF;

// Outlines the row a context menu belongs to, inside the rectangle: an outline rather than a
// fill, since the menu's target is not the selection.
void paintMenuTargetOutline(QPainter* painter, const QRectF& rect, const QPalette& palette, qreal radius);
