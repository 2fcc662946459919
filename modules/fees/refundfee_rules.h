#pragma once

// Refund vouchers apart from the window: the lines the picker adds and the save.

#include "modules/fees/feehistory.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::fees {

// One line the picker adds: the student, the item and the item's history for the task (fen).
struct RefundPickLine {
    QString studentNo;
    QString itemNo;
    qint64 due = 0;
    qint64 reduced = 0;
    qint64 paid = 0;
    qint64 refunded = 0;
};

// The student's due amount of the item: the due line of the task whose due order exists; 0 without.
qint64 dueAmount(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                 const QString& itemNo);

// One line per student and, within it, per item in the given order, each with its history.
// progress(i) after every student.
QVector<RefundPickLine> refundPickLines(db::Connection& conn, const QString& taskNo,
                                        const QStringList& students, const QStringList& items,
                                        const HistoryOptions& options,
                                        const std::function<void(int done)>& progress = {});

// An approved voucher is read-only until its approval is revoked.
inline const QString kRefundApproved = QStringLiteral("此退款单已审核，不能再修改！");

struct RefundSaveCounts {
    int saved = 0;
    int skipped = 0;
};

// The rules of the refund window's main data set: an approved voucher refused for change (by its
// loaded values and again by the stored one inside the save); and the save's extra writes: a new voucher's
// number ("TK" + serial, drawn inside the save), its lines replaced by those of `lines` that name an
// item, have a student and a refund above 0 (the others with an item are counted as skipped), the sum
// of the stored refunds and the time of the save. `savedNumber` and `counts` receive the outcome.
void applyRefundRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber,
                      RefundSaveCounts* counts);

} // namespace tavu::fees
