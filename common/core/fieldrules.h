#pragma once

// The field rules every described column brings along, whatever window writes it: required values,
// lengths, safe codes, whole numbers, numbers and dates.

#include "common/core/refusal.h"
#include "common/core/tabledesc.h"

#include <QVariant>
#include <QVector>

namespace tavu::db {
class DataSet;
}

namespace tavu::core {

// True when the value counts as empty (null, or only blanks).
bool isEmptyValue(const QVariant& v);

// The fault of one value against its column ("" text when it may be stored). Empty values pass here;
// required columns are checked by checkRequired().
Refusal checkValue(const ColumnDesc& column, const QVariant& value);

// The first required column of the table that the row leaves empty.
Refusal checkRequired(const TableDesc& table, const db::DataSet& ds, int row);

// The first fault of a row of the data set against the described columns it holds (view row): every
// value of a new row, the changed values of a loaded one.
Refusal checkFields(const TableDesc& table, const db::DataSet& ds, int row);

// The column of the data set of every described column, in the description's order (-1 where the data
// set has none): found once for the checks of many rows below.
QVector<int> fieldColumns(const TableDesc& table, const db::DataSet& ds);
Refusal checkRequired(const TableDesc& table, const db::DataSet& ds, int row, const QVector<int>& columns);
Refusal checkFields(const TableDesc& table, const db::DataSet& ds, int row, const QVector<int>& columns);

// True when a code may be stored: not empty after trimming, no "/", "\\", ".." or control characters
// (codes become parts of file names, for example of photos).
bool isSafeCode(const QString& code);

} // namespace tavu::core
