#pragma once

// Document numbers drawn from the counter table bs_TableNo: one row per numbered table, a counter
// that restarts every calendar month. A serial is the year, the two-digit month and the counter
// left-padded with "0" to the row's MaxLength (a longer counter is used as it is). Score sheets and
// fee documents draw from their own rows through the same function.

#include <QDate>
#include <QString>

#include "platform/db/dberror.h"

namespace tavu::db {
class Connection;
}

namespace tavu::core {

// bs_TableNo has no row for the table: no number can be given.
class CounterMissing : public db::DbError {
public:
    explicit CounterMissing(const QString& tableName);
    const QString& tableName() const { return m_table; }

private:
    QString m_table;
};

// Draws the next serial of `tableName` and moves the counter on, inside the caller's transaction
// (a transaction of its own when none is open), so a rolled-back caller gives its number back. The
// counter row is locked for the rest of the caller's transaction, so two connections never get one
// number twice: draw as late in a transaction as the work allows. Throws CounterMissing when there is
// no row (nothing is changed then), db::DbError on a database error.
QString drawSerial(db::Connection& conn, const QString& tableName, const QDate& today = QDate::currentDate());

// The sheet number of a score sheet: "KS" + department code + "/" + the serial without its first two
// characters (at most 15 characters of it, trimmed).
QString composeSheetNumber(const QString& serial, const QString& departNo);

// A new sheet number for a score sheet of the department: draws from "ks_CJMain" until the composed
// number is not taken by a sheet already stored.
QString drawSheetNumber(db::Connection& conn, const QString& departNo,
                        const QDate& today = QDate::currentDate());

} // namespace tavu::core
