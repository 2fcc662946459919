#pragma once

// The small operations the fee windows share: zero padding, the department of a class, document
// serials and numbers, the approval of a fee document and the draw of paper receipt numbers.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

// The number with "0" in front up to width characters; a longer number is not cut.
QString ZeroPad(qint64 number, int width);

// The department of a class; empty when the class does not exist.
QString GetClassDepartNO(db::Connection& conn, const QString& classNo);

// The next serial of a fee table ("fee_Task", "fee_Income", "fee_Reduce", "fee_Refund"), drawn
// inside the caller's transaction with the counter row locked. Throws core::CounterMissing when
// bs_TableNo has no row for the table (the save is then refused), db::DbError on a database error.
QString GetNextTableNo(db::Connection& conn, const QString& tableName,
                       const QDate& today = QDate::currentDate());

// Document numbers from a serial.
QString taskNumber(const QString& serial); // "RW001/" + yymm + counter
QString receiptNumber(const QString& serial,
                      const QString& departNo); // "SK" + department + "/" + yymm + counter
QString reductionNumber(const QString& serial); // "JM" + serial
QString refundNumber(const QString& serial);    // "TK" + serial

// The key column of a fee document table: "TaskNO" of "fee_Task", "OS_NO" of the others.
inline QString documentKeyColumn(const QString& table) {
    return table == QLatin1String("fee_Task") ? QStringLiteral("TaskNO") : QStringLiteral("OS_NO");
}

// Approves the document (CheckID "T", CheckMan the user's full name, CheckDate now), or revokes the
// approval when it is approved. Only "fee_Task", "fee_Reduce" and "fee_Refund" are accepted. A
// failure is shown ("审核/反审核失败！…") and gives false; nothing is changed then.
bool SetDocumentCheckState(db::Connection& conn, const QString& tableName, const QString& key,
                           const QString& currentCheckId, const QString& checkMan,
                           const QDateTime& now = QDateTime::currentDateTime());

// The next paper receipt or invoice number of a batch: prefix + the number padded to its length.
// The batch row is locked for the draw, so two cashiers never get one number. "号码溢出" after the
// overflow message when the batch is used up (nothing changes then); "0" for a batch that does not
// exist; empty after a database failure (shown, rolled back).
inline const QString kTicketOverflow = QStringLiteral("号码溢出");
QString GetNextTicketNumber(db::Connection& conn, const QString& ticketNo);

// The same draw with its outcome told apart, for callers that must not take a failed draw's text for
// a number: number is set only when drawn. Messages as above.
struct TicketDraw {
    enum class Outcome { Drawn, Overflow, NoBatch, Failed };
    Outcome outcome = Outcome::Failed;
    QString number;
    bool drawn() const { return outcome == Outcome::Drawn; }
};
TicketDraw drawTicketNumber(db::Connection& conn, const QString& ticketNo);

} // namespace tavu::fees
