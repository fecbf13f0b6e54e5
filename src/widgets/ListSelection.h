#pragma once

#include <QtGlobal>

class QItemSelectionModel;
class QModelIndex;
class QPainter;
class QPalette;
class QRectF;

// Shows the index as the list's selection: alone, unless the selection already holds it (a multiple
// selection around it stays); an invalid index clears the selection.
void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index);
// Outlines the row a context menu belongs to, inside the rectangle: an outline rather than a
// fill, since the menu's target is not the selection.
void paintMenuTargetOutline(QPainter* painter, const QRectF& rect, const QPalette& palette, qreal radius);
