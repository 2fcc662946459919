#pragma once

// Small helpers shared by the fee windows.

#include "common/core/refusal.h"
#include "platform/db/dataset.h"

#include <QString>
#include <QVariant>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// A text value of a row, trimmed ("" for null).
inline QString rowText(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    if (col < 0 || row < 0) return {};
    const QVariant v = ds.value(row, col);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// A money value of a row in fen (0 for null).
inline qint64 rowFen(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    if (col < 0 || row < 0) return 0;
    return ds.value(row, col).toLongLong();
}

// Inside a save's transaction: locks the stored document (table "fee_Task", "fee_Reduce" or
// "fee_Refund", found by its key) and throws db::DbError with `refusal` when it is approved, so an
// approval that came between the loading and the save keeps the document as approved.
void refuseApprovedDocument(db::Connection& conn, const QString& table, const QString& key,
                            const QString& refusal);

// The task of a voucher of the class (both trimmed) must exist and
// must be a task of that class or a task for every class (one without a class of its own). An
// empty task, or an empty class, is not checked here. The refusal points at the row's TaskNO.
core::Refusal voucherTaskRefusal(db::Connection& conn, const QString& taskNo, const QString& classNo,
                                 int row);

// An amount in fen as the shortest decimal text of yuan: 15050 → "150.5", 15000 → "150".
QString shortYuan(qint64 fen);
// An amount in fen with two decimals: 15050 → "150.50".
QString twoDecimals(qint64 fen);

} // namespace tavu::fees
