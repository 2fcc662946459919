#pragma once

// The "code name" pickers of the fee vouchers (department, class, student, task).

#include <QString>
#include <QVariantMap>

class QComboBox;

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// The code of a picker's text "code name".
QString codeOf(const QString& text);

// Fills a picker with "code name" rows of the statement (first two columns), an empty line first;
// the typed text stays. Without a connection only the empty line is offered.
void fillCodeCombo(db::Connection* conn, QComboBox* box, const QString& sql, const QVariantMap& params);

} // namespace tavu::fees
