#pragma once

// The cashier desk's work apart from its window: the student and his tasks, the dues with their
// history and the payment proposal, the save of a receipt with its automatic reduction voucher,
// the void, the ticket batches a user may draw from, and the data-log rows.

#include "modules/fees/feehistory.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

struct DeskStudent {
    bool found = false;
    QString studentNo, studentName, classNo, className, departNo, departName;
};
// The student of a number (bound), among the departments the logged-in user may see; found false
// when there is none.
DeskStudent lookUpDeskStudent(db::Connection& conn, const QString& studentNo);

struct DeskTask {
    QString taskNo, taskName;
    int year = 0, term = 0;
};
// The tasks of the student's class and the tasks for every class, highest number first; a task of a
// department outside the logged-in user's departments is not offered.
QVector<DeskTask> tasksForClass(db::Connection& conn, const QString& classNo);

struct DeskLine {
    QString itemNo;
    qint64 due = 0;
    qint64 beforeReduce = 0, beforePay = 0, beforeRefund = 0;
    qint64 thisReduce = 0, thisFact = 0;
    QString remark;
};
// The student's due lines of the task with each item's history; with payAll the proposal to pay
// is due − reduced − paid (refunds not counted), otherwise 0. report receives the lines of the
// desk's report.
QVector<DeskLine> loadStudentDues(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                                  bool payAll, const std::function<void(const QString&)>& report = {});

struct DeskReceipt {
    QString osNo; // empty for a new receipt
    QString invoiceNo, userSelfNo, remark;
    QString studentNo, departNo, classNo, taskNo;
    int year = 0, term = 0;
    QString createMan;
    QVector<DeskLine> lines;
};

// The checks before a save: student, task, and at least one line; the message or empty.
QString checkDeskReceipt(const DeskReceipt& r);

// What the student owed for a line before this receipt: due − reduced − paid + refunded.
inline qint64 owedBefore(const DeskLine& l) {
    return l.due - l.beforeReduce - l.beforePay + l.beforeRefund;
}
// What the student still owes for a line once this receipt's reduction is granted.
inline qint64 stillOwed(const DeskLine& l) {
    return owedBefore(l) - l.thisReduce;
}

// An amount typed into a money cell of the desk (本次减免, 本次实收): empty counts as 0; otherwise a
// plain amount of yuan with at most two decimals (full-width digits read as such), never negative.
// refusal names the item and the column and says what may be typed; empty when the text is read.
struct DeskAmount {
    qint64 fen = 0;
    QString refusal;
};
// item: the line's item as the cashier sees it ("03 教材费"); column: "本次减免" or "本次实收".
DeskAmount readDeskAmount(const QString& text, const QString& item, const QString& column);

// A line as the cashier sees it in messages: "03 教材费", or the code alone when it has no name.
// names: item code (lower case) → item name.
QString deskItemText(const QString& itemNo, const QHash<QString, QString>& names);

// The refusal of a save whose reductions are above what the student owed for their items before
// this receipt (a receipt's reduction becomes an approved voucher that counts against the arrears);
// names every such item with both amounts. Empty when no line is.
QString overReductionRefusal(const QVector<DeskLine>& lines, const QHash<QString, QString>& names = {});
// The question asked before a save when a line's 本次实收 is above what is still owed for it (a
// receipt is taken back only by voiding it); empty when no line is. names: item code (lower case)
// → item name.
QString overpaymentQuestion(const QVector<DeskLine>& lines, const QHash<QString, QString>& names = {});

// Saves a new receipt in one transaction: the student's dues of the task are locked, the dues and the
// history of every item are read again under that lock (each line's 应收 is the item's due as stored,
// whatever the line held; its 以往已减免/已交/已退 hold every receipt committed before, also one saved
// meanwhile at another desk), then its number ("SK" + department +
// "/" + …) is drawn, the header with the three sums and the time and the lines are written; with any
// reduction an approved reduction voucher ("JM" + serial) with the reduced lines, linked by
// InComeOS_NO, CheckMan the cashier's full name and CheckDate the save time. The numbers are drawn
// last, so the counter rows are held only for the few writes before the commit. A failure at any
// step leaves nothing written and no number used, and goes on to the caller; so does a line with a
// negative amount, a line of an item that is not among the student's dues of the task, or a reduction
// above what the due and the history read under the lock leave owed (the due lowered, or another desk
// took a payment meanwhile): db::DbError with the refusal. beforeStep (tests) is
// called with "lock", "history", "number", "voucher number", "header", "lines", "voucher lines",
// "voucher" before each step. r's lines receive the due and the history written. Returns the receipt
// number.
QString saveDeskReceipt(db::Connection& conn, DeskReceipt& r,
                        const QDateTime& now = QDateTime::currentDateTime(),
                        const std::function<void(const QString& step)>& beforeStep = {});

// Voids the receipt and the reduction vouchers made from it, in one transaction. Throws with the
// step's text after the reason on failure.
void voidDeskReceipt(db::Connection& conn, const QString& osNo, const QString& cancelMan,
                     const QDateTime& now = QDateTime::currentDateTime());

// A stored receipt and its lines; a receipt of a student outside the user's departments is not found.
bool readDeskReceipt(db::Connection& conn, const QString& field, const QString& value, DeskReceipt& out,
                     QString* cancelId = nullptr, QDateTime* createDate = nullptr);

// The ticket batches the user may draw from: public or reserved for the user, not used up, not
// withdrawn, in batch order.
struct TicketBatch {
    QString ticketNo, styleName, headChar, powerByUserId, remark;
    qint64 startNum = 0, endNum = 0, nextWillUseNum = 0;
    QString isPublic;
    QDateTime createDate;
};
QVector<TicketBatch> ticketBatchesFor(db::Connection& conn, const QString& userId);

// The data-log row of a desk operation ("NEW", "CANCEL", "PRINT"); written only on the server
// installation. The writer is replaceable for tests; it may throw.
using DataLogWriter =
    std::function<void(const QString& opCode, const QString& keyCode, const QString& remark)>;
DataLogWriter setDeskLogWriter(DataLogWriter writer);
DataLogWriter deskLogWriter();

} // namespace tavu::fees
