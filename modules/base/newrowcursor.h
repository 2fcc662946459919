#pragma once

// Where the cursor goes after 新增 in the base data windows: the first cell of the new row that may
// be typed into.

namespace tavu {
class DataGrid;
}

namespace tavu::prandel {

// Puts the grid's current cell on the first shown, editable column (screen order) of the row and
// gives the grid the focus. False when the row has no such cell.
bool focusFirstEditableCell(DataGrid* grid, int row);

} // namespace tavu::prandel
