#pragma once

// Score cells of the score-entry grids are typed as text: a mark, one of the score words ("缺考") or
// anything else reaches the row checks as it was typed, which store it or say why not. (An editor for
// numbers would drop a mistyped letter without a word, "8O" becoming 8, and could take no word.)

#include <QStringList>

namespace tavu {
class DataGrid;
}

namespace tavu::ovelti {

// The grid's columns of these fields (letter case ignored) get the text editor; its other columns
// keep the grid's own editors. Called again after the grid's columns change.
void typeScoresAsText(DataGrid* grid, const QStringList& fields);

} // namespace tavu::ovelti
