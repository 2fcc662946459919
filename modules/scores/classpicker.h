#pragma once

// Department and class look-ups of the score tools, under the user's department rights: the combo
// boxes hold the code as item text and data and the name as tool tip.

#include <QString>

class QComboBox;
class QRadioButton;

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// Which classes a class look-up offers: not graduated, graduated, all.
enum class ClassFilter { NotGraduated, Graduated, All };

ClassFilter classFilterOf(const QRadioButton* notGraduated, const QRadioButton* graduated);

// The departments the logged-in user may see, ordered by code.
void loadDepartCombo(QComboBox* box, db::Connection& conn);
// The classes of a department (one the user may see), ordered by code.
void loadClassCombo(QComboBox* box, db::Connection& conn, const QString& departNo, ClassFilter filter);

// The code and the name of the chosen item; empty when none is chosen.
QString comboCode(const QComboBox* box);
QString comboName(const QComboBox* box);

// True when the logged-in user may see the department.
bool departAllowed(db::Connection& conn, const QString& departNo);

} // namespace tavu::ovelti
