#include "widgets/ListSelection.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRectF>

void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index) {
    if (!index.isValid())
        selection->clearSelection();
    else if (!selection->isSelected(index))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void paintMenuTargetOutline(QPainter* painter, const QRectF& rect, const QPalette& palette, qreal radius) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter->restore();
}
