/*
 * Sums, per fee item, what a student was granted in reductions, paid and had refunded for one
 * task, using a single database query. Three grouped selects are joined with union all, and their
 * rows are folded into a hash keyed by historyKey of the item number. Voided documents are always
 * left out, and each kind separately can be limited to approved documents through the options. The
 * whole-student and single-item lookups share this one path and differ only in the item filter.
 */
#include "modules/fees/feehistory.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

namespace tavu::fees {

namespace {

// A document counts when CancelID is null or 'F'; any other value marks it voided.
const QString kNotVoided = QStringLiteral(" and (a.CancelID is null or a.CancelID = 'F')");
const QString kApproved = QStringLiteral(" and a.CheckID = 'T'");

QString reducedSql(bool approvedOnly, bool oneItem) {
    return QStringLiteral("select b.FeeItemNO, sum(coalesce(b.ThisReduceFee, 0)) from fee_ReduceDetail b "
                          "join fee_Reduce a on a.OS_NO = b.OS_NO "
                          "where a.TaskNO = :TaskNO and a.StudentNO = :StudentNO") +
           kNotVoided + (approvedOnly ? kApproved : QString()) +
           (oneItem ? QStringLiteral(" and b.FeeItemNO = :FeeItemNO") : QString()) +
           QStringLiteral(" group by b.FeeItemNO");
}

QString paidSql(bool approvedOnly, bool oneItem) {
    return QStringLiteral("select b.FeeItemNO, sum(coalesce(b.ThisFactFee, 0)) from fee_IncomeDetail b "
                          "join fee_Income a on a.OS_NO = b.OS_NO "
                          "where a.TaskNO = :TaskNO and a.StudentNO = :StudentNO") +
           kNotVoided + (approvedOnly ? kApproved : QString()) +
           (oneItem ? QStringLiteral(" and b.FeeItemNO = :FeeItemNO") : QString()) +
           QStringLiteral(" group by b.FeeItemNO");
}

// Unlike the reduction and payment sums, the student is matched on the detail row here, not on the
// header.
QString refundedSql(bool approvedOnly, bool oneItem) {
    return QStringLiteral("select b.FeeItemNO, sum(coalesce(b.ThisRefundFee, 0)) from fee_RefundDetail b "
                          "join fee_Refund a on a.OS_NO = b.OS_NO "
                          "where a.TaskNO = :TaskNO and b.StudentNO = :StudentNO") +
           kNotVoided + (approvedOnly ? kApproved : QString()) +
           (oneItem ? QStringLiteral(" and b.FeeItemNO = :FeeItemNO") : QString()) +
           QStringLiteral(" group by b.FeeItemNO");
}

// The three sums in one statement, each row marked with its kind (1 reduced, 2 paid, 3 refunded).
QHash<QString, ItemHistory> history(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                                    const QString& itemNo, const HistoryOptions& o) {
    // Only a null item number means all items; an empty but non-null one still adds the item
    // filter and binds it.
    const bool one = !itemNo.isNull();
    db::Command c(conn, QStringLiteral("select 1, x.* from (") + reducedSql(o.approvedReductionsOnly, one) +
                            QStringLiteral(") x union all select 2, y.* from (") +
                            paidSql(o.approvedReceiptsOnly, one) +
                            QStringLiteral(") y union all select 3, z.* from (") +
                            refundedSql(o.approvedRefundsOnly, one) + QStringLiteral(") z"));
    c.bind(QStringLiteral("TaskNO"), taskNo).bind(QStringLiteral("StudentNO"), studentNo);
    if (one) c.bind(QStringLiteral("FeeItemNO"), itemNo);
    c.exec();
    QHash<QString, ItemHistory> out;
    while (c.next()) {
        // Column 0 is the kind, 1 the item number, 2 the sum; operator[] creates a default entry
        // for an item first seen here.
        ItemHistory& h = out[historyKey(c.value(1).toString())];
        const qint64 v = c.value(2).toLongLong();
        switch (c.value(0).toInt()) {
        case 1:
            h.reduced += v;
            break;
        case 2:
            h.paid += v;
            break;
        // Anything other than kinds 1 and 2 counts as refunded; the query only produces 3.
        default:
            h.refunded += v;
            break;
        }
    }
    return out;
}

} // namespace

QHash<QString, ItemHistory> studentHistory(db::Connection& conn, const QString& taskNo,
                                           const QString& studentNo, const HistoryOptions& options) {
    return history(conn, taskNo, studentNo, QString(), options);
}

ItemHistory itemHistory(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                        const QString& itemNo, const HistoryOptions& options) {
    // A null item becomes an empty string so the single-item filter still applies instead of
    // fetching every item.
    const auto all = history(conn, taskNo, studentNo, itemNo.isNull() ? QStringLiteral("") : itemNo, options);
    // An item with no matching rows yields a default-constructed ItemHistory.
    return all.value(historyKey(itemNo));
}

} // namespace tavu::fees
