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

// The codes of a fee document's header (department, class, student, task): a task's, a reduction
// or a refund voucher's.
struct DocumentHeader {
    QString departNo, classNo, studentNo, taskNo;
};
// The header of the row: its DepartNO, ClassNO, StudentNO (when the table has one) and TaskNO.
DocumentHeader documentHeaderOf(const db::DataSet& ds, int row);

// What a document's header must name, checked against the stored rows and the departments the
// logged-in user may see: the department one of them; the class one of them and of the document's
// department; the student one of theirs, of the document's class (of its department when it names no
// class); the task one that exists, of the document's class (the student's when the document names
// none) or one for every class, and without any class only one for every class. Empty codes are not
// checked here (what is required is checked before). The refusal points at the field of the row.
core::Refusal documentHeaderRefusal(db::Connection& conn, const DocumentHeader& h, int row);

// A student on a line of a voucher (refund lines): one of the user's departments and of the
// voucher's class (of its department when it names no class). line counts from 1.
core::Refusal lineStudentRefusal(db::Connection& conn, const DocumentHeader& h, const QString& studentNo,
                                 int line, int row);

// The header as stored in the code tables: each code in the letter case of its own row (a code typed
// "t1" is stored as the task's "T1"), and the department of the class (or of the student) when the
// header names none. A code that names no row stays as it is.
DocumentHeader storedDocumentHeader(db::Connection& conn, const DocumentHeader& h);
// A code for a statement: NULL when empty.
inline QVariant codeOrNull(const QString& code) {
    return code.trimmed().isEmpty() ? QVariant() : QVariant(code.trimmed());
}
// A student code as stored (the code itself when no student has it).
QString storedStudentNo(db::Connection& conn, const QString& studentNo);

// An amount in fen as the shortest decimal text of yuan: 15050 → "150.5", 15000 → "150".
QString shortYuan(qint64 fen);
// An amount in fen with two decimals: 15050 → "150.50".
QString twoDecimals(qint64 fen);

} // namespace tavu::fees
