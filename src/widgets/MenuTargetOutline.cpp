/*
 * Strokes a rounded outline in the highlight colour; the pen is 2 wide and centred on its path, so
 * an inset of 1 keeps the stroke inside.
 */
#include "widgets/MenuTargetOutline.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRectF>

void paintMenuTargetOutline(QPainter* painter, const QRectF& rect, const QPalette& palette, qreal radius) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter->restore();
}
