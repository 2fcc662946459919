#include "modules/fees/feehistory.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

namespace tavu::fees {

namespace {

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

QString refundedSql(bool approvedOnly, bool oneItem) {
    return QStringLiteral("select b.FeeItemNO, sum(coalesce(b.ThisRefundFee, 0)) from fee_RefundDetail b "
                          "join fee_Refund a on a.OS_NO = b.OS_NO "
                          "where a.TaskNO = :TaskNO and b.StudentNO = :StudentNO") +
           kNotVoided + (approvedOnly ? kApproved : QString()) +
           (oneItem ? QStringLiteral(" and b.FeeItemNO = :FeeItemNO") : QString()) +
           QStringLiteral(" group by b.FeeItemNO");
}

template <class Set>
void sumInto(db::Connection& conn, const QString& sql, const QString& taskNo, const QString& studentNo,
             const QString& itemNo, QHash<QString, ItemHistory>& out, Set set) {
    db::Command c(conn, sql);
    c.bind(QStringLiteral("TaskNO"), taskNo).bind(QStringLiteral("StudentNO"), studentNo);
    if (!itemNo.isNull()) c.bind(QStringLiteral("FeeItemNO"), itemNo);
    c.exec();
    while (c.next())
        set(out[historyKey(c.value(0).toString())], c.value(1).toLongLong());
}

QHash<QString, ItemHistory> history(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                                    const QString& itemNo, const HistoryOptions& o) {
    const bool one = !itemNo.isNull();
    QHash<QString, ItemHistory> out;
    sumInto(conn, reducedSql(o.approvedReductionsOnly, one), taskNo, studentNo, itemNo, out,
            [](ItemHistory& h, qint64 v) { h.reduced += v; });
    sumInto(conn, paidSql(o.approvedReceiptsOnly, one), taskNo, studentNo, itemNo, out,
            [](ItemHistory& h, qint64 v) { h.paid += v; });
    sumInto(conn, refundedSql(o.approvedRefundsOnly, one), taskNo, studentNo, itemNo, out,
            [](ItemHistory& h, qint64 v) { h.refunded += v; });
    return out;
}

} // namespace

QHash<QString, ItemHistory> studentHistory(db::Connection& conn, const QString& taskNo,
                                           const QString& studentNo, const HistoryOptions& options) {
    return history(conn, taskNo, studentNo, QString(), options);
}

ItemHistory itemHistory(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                        const QString& itemNo, const HistoryOptions& options) {
    const auto all = history(conn, taskNo, studentNo, itemNo.isNull() ? QStringLiteral("") : itemNo, options);
    return all.value(historyKey(itemNo));
}

} // namespace tavu::fees
