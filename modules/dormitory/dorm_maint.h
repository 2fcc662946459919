#pragma once

// Helpers of the dormitory windows that keep their tables through the maintenance core.

#include "common/core/refusal.h"

#include <QString>

class QWidget;

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::hulvane {

// A row's value as trimmed text (view order; the edit buffer for the row being edited).
QString rowText(const db::DataSet& ds, int row, const QString& field);
// The value the row was loaded with, trimmed; empty for a new row.
QString originalText(const db::DataSet& ds, int row, const QString& field);

// The code is used in the table by another row: by any row for a new row, by a row other than the
// one it was loaded as for a changed row (compared without regard to letter case, as the column
// compares). The code travels as a bound parameter; table and field are the caller's own names.
bool codeTakenByAnotherRow(db::Connection& conn, const QString& table, const QString& field,
                           const QString& code, const QString& loadedCode, bool inserting);

// takenText + "\n重复的代码:" + code on the code's column when the code is taken (see above).
core::Refusal refuseTakenCode(const db::DataSet& ds, int row, bool inserting, const QString& table,
                              const QString& field, const QString& takenText);

// True when the department exists and the logged-in user may see it (his department rights).
bool isUserDepart(db::Connection& conn, const QString& departNo);

// Keeps a tree locked while the window's main data set is edited or holds unsaved changes:
// choosing another node re-reads the list and would drop them.
void lockTreeWhilePending(QWidget* tree, const db::DataSet& ds);

} // namespace tavu::hulvane
