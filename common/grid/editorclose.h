#pragma once

class QWidget;

namespace tavu {

// Closes the cell editors open in the item views of a window (or of one view) without writing what
// they hold: what a window does before its parts are destroyed, so that no editor writes into data
// sets and rules that are already gone when the focus leaves it. The windows keep no editor open
// on purpose (no persistent editors, no widgets in cells).
void dropOpenEditors(QWidget* root);

// Writes what the cell editors open in the item views of a window (or of one view) hold, leaving them
// open: what was typed counts before a window decides on its rows.
void commitOpenEditors(QWidget* root);

} // namespace tavu
