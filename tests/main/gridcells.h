#pragma once

// The cells of a window's grid as the clerk finds them: the grid that has the focus, the cell of a
// field in a row, the row that shows a text. The grids' models come from module libraries, whose own
// copy of the model class qobject_cast does not know: they are found by the class's name.

#include "platform/db/datasetmodel.h"
#include "tests/main/menukeys.h"

#include <QTableView>

namespace tavu::test {

// The grid that has the focus (or holds the widget that has it).
inline QTableView* focusedGrid() {
    for (QWidget* w = focused(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* g = qobject_cast<QTableView*>(w)) return g;
    return nullptr;
}

inline QModelIndex cellOf(QTableView* grid, int row, const QString& field) {
    QAbstractItemModel* m = grid ? grid->model() : nullptr;
    if (!m || !m->inherits("tavu::db::DataSetModel")) return {};
    return m->index(row, static_cast<const db::DataSetModel*>(m)->columnOfField(field));
}

// The row of a grid whose field shows this text; -1 when none does.
inline int rowWith(QTableView* grid, const QString& field, const QString& text) {
    for (int r = 0; grid && r < grid->model()->rowCount(); ++r)
        if (cellOf(grid, r, field).data().toString().trimmed() == text) return r;
    return -1;
}

} // namespace tavu::test
