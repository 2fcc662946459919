#pragma once

// Small widget helpers of the fee windows: the "code name" pickers of the vouchers (department,
// class, student, task) and the term boxes.

#include <QPair>
#include <QString>
#include <QVariantMap>
#include <QVector>

class QComboBox;
class QWidget;

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// The code of a picker's text "code name".
QString codeOf(const QString& text);

// The (code, name) rows of a statement (its first two columns, trimmed), read whole.
QVector<QPair<QString, QString>> readCodeRows(db::Connection& conn, const QString& sql,
                                              const QVariantMap& params = {});

// Fills a picker with "code name" rows of the statement (first two columns), an empty line first;
// the typed text stays. Without a connection only the empty line is offered.
void fillCodeCombo(db::Connection* conn, QComboBox* box, const QString& sql, const QVariantMap& params);

// A term box offering "第1学期" (1) and "第2学期" (2), an empty line first when withEmpty. Typing the
// term's digit (1 or 2, full-width too) picks its line as a click on the line does (activated).
QComboBox* termBox(QWidget* parent, const char* name, bool withEmpty);

} // namespace tavu::fees
