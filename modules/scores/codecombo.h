#pragma once

// Code pickers of the score windows: a combo box lists "code name" lines (the code as the item's
// data, the name also as its tool tip), and nothing is chosen at first.

#include <QString>

class QComboBox;

namespace tavu::db {
class DataSet;
}

namespace tavu::ovelti {

// Adds one line "code name" (the code alone when there is no name).
void addCodeItem(QComboBox* box, const QString& code, const QString& name);
// Fills the picker from a data set; the popup is wide enough for its longest line.
void fillCodeCombo(QComboBox* box, db::DataSet* ds, const QString& codeField, const QString& nameField);
// After a picker was filled with addCodeItem: nothing chosen, the popup as wide as its longest line.
void finishCodeCombo(QComboBox* box);
// The chosen code, or empty.
QString chosenCode(const QComboBox* box);
// The name of the chosen code, or empty.
QString chosenName(const QComboBox* box);

} // namespace tavu::ovelti
