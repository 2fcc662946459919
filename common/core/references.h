#pragma once

// Codes typed into columns that name rows of other tables (TableDesc::references): a code that names
// nothing is refused before anything is written. The codes of many rows are looked up together, one
// statement per table they name; letter case and blanks around a code do not count.

#include "common/core/refusal.h"
#include "common/core/tabledesc.h"

#include <QString>
#include <QVector>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::core {

// One code as typed: the row it stands in (view order), the column and the code (one part of a list).
struct TypedCode {
    int row = -1;
    QString column;
    QString code;
};

// The codes of the given rows of a data set (view order) in the columns that name other tables: all
// of a new row, and of a loaded row those that differ from what was loaded (letter case and blanks
// aside). Empty codes are left out; a list gives one code per part.
QVector<TypedCode> typedCodes(const TableDesc& table, const db::DataSet& ds, const QVector<int>& rows);

// The codes that name no row of the table their column names, in the order given. Codes of columns
// without a reference are passed over. Throws db::DbError when a look-up fails.
QVector<TypedCode> unknownCodes(db::Connection& conn, const TableDesc& table,
                                const QVector<TypedCode>& codes);

// The refusal of a code that names nothing: its row (counted from 1), the caption of its column, the
// code and the caption of the table it should name; the cursor goes to its cell.
Refusal refuseUnknownCode(const TableDesc& table, const TypedCode& code);

// The first code of the rows that names nothing, refused; empty when every code names a row.
Refusal checkTypedCodes(db::Connection& conn, const TableDesc& table, const db::DataSet& ds,
                        const QVector<int>& rows);

} // namespace tavu::core
