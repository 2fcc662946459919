#pragma once

// Code pickers of the score windows: a combo box lists the codes of a data set, each with its name
// as the item's tool tip, and nothing is chosen at first.

#include <QString>

class QComboBox;

namespace tavu::db {
class DataSet;
}

namespace tavu::ovelti {

void fillCodeCombo(QComboBox* box, db::DataSet* ds, const QString& codeField, const QString& nameField);
// The chosen code, or empty.
QString chosenCode(const QComboBox* box);
// The name of the chosen code, or empty.
QString chosenName(const QComboBox* box);

} // namespace tavu::ovelti
