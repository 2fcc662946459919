/*
 * Puts a grid's current cell on the first shown column, in screen order, that can be edited or
 * ticked, scrolls to that cell and focuses the grid.
 */
#include "modules/base/newrowcursor.h"

#include "common/grid/datagrid.h"

namespace tavu::prandel {

bool focusFirstEditableCell(DataGrid* grid, int row) {
    // A null grid or model, or a row out of range, returns false and changes nothing.
    if (!grid || !grid->model() || row < 0 || row >= grid->model()->rowCount()) return false;
    for (const int col : grid->columnsInScreenOrder()) {
        if (!grid->isColumnShown(col)) continue;
        const QModelIndex ix = grid->model()->index(row, col);
        if (!(grid->model()->flags(ix) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
        grid->setCurrentIndex(ix);
        static_cast<QAbstractItemView*>(grid)->scrollTo(ix);
        grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace tavu::prandel
