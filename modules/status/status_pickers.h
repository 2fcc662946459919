#pragma once

// Code pickers of the status windows: combo boxes holding the code as item text and data and the
// name as tool tip, filled from a bound statement whose first two columns are code and name.

#include <QString>
#include <QVariantMap>

class QComboBox;

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// Refills the box (no item chosen afterwards); its signals stay quiet meanwhile.
void fillCodePicker(QComboBox* box, db::Connection& conn, const QString& sql, const QVariantMap& params);
// The code and the name of the chosen item; empty when none is chosen.
QString pickerCode(const QComboBox* box);
QString pickerName(const QComboBox* box);
// Chooses the item of a code (letter case ignored); false when the list has no such code.
bool pickCode(QComboBox* box, const QString& code);

} // namespace tavu::vardosi
