/*
 * Moves the focus to the first cell of the row being inserted that can be typed into or ticked,
 * searching the window's child grids for a visible one that is bound to adoMain.
 */
#include "modules/base/newrow_cursor.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/grid/datagrid.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

void moveToNewRowCell(TMBFM_BaseInfo* window) {
    db::DataSet* ds = window ? window->adoMain : nullptr;
    if (!ds || ds->state() != db::DataSetState::Insert) return;
    const int row = ds->recNo();
    if (row < 0) return;
    for (DataGrid* g : window->findChildren<DataGrid*>()) {
        // Only the first visible grid on adoMain with the row is used: the function returns after
        // it whether or not a cell was found.
        if (!g->isVisibleTo(window) || g->dataSet() != ds || row >= g->model()->rowCount()) continue;
        for (int c : g->columnsInScreenOrder()) {
            if (!g->isColumnShown(c)) continue;
            const QModelIndex cell = g->model()->index(row, c);
            if (!(g->model()->flags(cell) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) continue;
            g->setFocus();
            g->setCurrentIndex(cell);
            return;
        }
        return;
    }
}

} // namespace tavu::prandel
