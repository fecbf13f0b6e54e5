#pragma once

class QItemSelectionModel;
class QModelIndex;

// Shows the index as the list's selection: alone, unless the selection already holds it (a multiple
// selection around it stays); an invalid index clears the selection.
void showSelectedRow(QItemSelectionModel* selection, const QModelIndex& index);
