#pragma once

// What a student has been reduced, paid and refunded for the items of one fee task. Voided
// documents never count; with the approved-only options only approved documents of that kind count.
// Amounts are exact fen; a sum over no rows is 0.

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace tavu::db {
class Connection;
}

namespace tavu::fees {

struct HistoryOptions {
    bool approvedReductionsOnly = false;
    bool approvedReceiptsOnly = false;
    bool approvedRefundsOnly = false;
};

struct ItemHistory {
    qint64 reduced = 0;
    qint64 paid = 0;
    qint64 refunded = 0;
    // Outstanding = due − reduced − paid + refunded.
    qint64 arrears(qint64 due) const { return due - reduced - paid + refunded; }
};

// The history of every item of the task that the student has any document for, keyed by the item
// code in lower case (codes compare without regard to letter case). Three statements in all.
QHash<QString, ItemHistory> studentHistory(db::Connection& conn, const QString& taskNo,
                                           const QString& studentNo, const HistoryOptions& options = {});

// The history of one item.
ItemHistory itemHistory(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                        const QString& itemNo, const HistoryOptions& options = {});

// The key studentHistory() uses for an item code.
inline QString historyKey(const QString& itemNo) {
    return itemNo.trimmed().toLower();
}

} // namespace tavu::fees
