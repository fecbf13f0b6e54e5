/*
 * Syncs a selection model to one index; clearing it drops the selection but keeps the current
 * index.
 */
#include "widgets/ListSelection.h"

#include <QItemSelectionModel>

void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index) {
    if (!index.isValid())
        selection->clearSelection();
    else if (!selection->isSelected(index))
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}
