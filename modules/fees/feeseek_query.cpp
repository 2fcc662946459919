/*
 * Builds the SQL for the fee search windows: listings of receipt, reduction and refund lines, and
 * an arrears table computed per student, task and item. seekStatement joins one document kind's
 * detail and header with name lookups and adds the filters every kind shares through
 * appendCommonFilters. buildArrearTable rebuilds a temporary work table from the due orders,
 * joined to the summed reductions, payments and refunds that historySums produces. arrearListSql
 * reads that table back, so buildArrearTable must run on the connection before that statement
 * does.
 */
#include "modules/fees/feeseek_query.h"

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QTime>

namespace tavu::fees {

namespace {

// A null or 'F' CancelID counts as not voided; any other value is excluded.
const QString kNotVoided = QStringLiteral(" and (a.CancelID is null or a.CancelID = 'F')");

// Each kind selects its own column list, so column positions differ between kinds. Refunds take
// the student from the detail line, b.StudentNO. The trailing "where 1=1" lets every filter start
// with " and".
QString headOf(SeekKind kind) {
    switch (kind) {
    case SeekKind::Paid:
        return QStringLiteral(
            "select a.DepartNO, a.ClassNO, a.StudentNO, a.OS_NO, a.InvoiceNO, a.UserSelfNO, a.TheYear, "
            "a.TheTerm, "
            "a.TaskNO, a.CreateMan, a.CreateDate, a.CheckID, a.CheckMan, a.CheckDate, a.CancelID, "
            "b.FeeItemNO, b.ThisManNormalFee, b.ThisReduceFee, b.ThisFactFee, b.Remark, "
            "c.ItemName, d.TaskName, e.StudentName, f.DepartName "
            "from fee_IncomeDetail b join fee_Income a on a.OS_NO = b.OS_NO "
            "left join fee_FeeItem c on c.ItemNO = b.FeeItemNO left join fee_Task d on d.TaskNO = a.TaskNO "
            "left join bs_Student e on e.StudentNO = a.StudentNO left join bs_Depart f on f.DepartNO = "
            "a.DepartNO "
            "where 1=1");
    case SeekKind::Reduced:
        return QStringLiteral(
            "select a.DepartNO, a.ClassNO, a.StudentNO, a.OS_NO, a.UserSelfNO, a.TheYear, a.TheTerm, "
            "a.TaskNO, a.CreateMan, a.CreateDate, a.CheckID, a.CheckMan, a.CheckDate, a.CancelID, "
            "b.FeeItemNO, b.ThisManNormalFee, b.ThisReduceFee, b.Remark, "
            "c.ItemName, d.TaskName, e.StudentName, f.DepartName "
            "from fee_ReduceDetail b join fee_Reduce a on a.OS_NO = b.OS_NO "
            "left join fee_FeeItem c on c.ItemNO = b.FeeItemNO left join fee_Task d on d.TaskNO = a.TaskNO "
            "left join bs_Student e on e.StudentNO = a.StudentNO left join bs_Depart f on f.DepartNO = "
            "a.DepartNO "
            "where 1=1");
    case SeekKind::Refunded:
        return QStringLiteral(
            "select a.DepartNO, a.ClassNO, b.StudentNO, a.OS_NO, a.UserSelfNO, a.TheYear, a.TheTerm, "
            "a.TaskNO, a.CreateMan, a.CreateDate, a.CheckID, a.CheckMan, a.CheckDate, a.CancelID, "
            "b.FeeItemNO, b.ThisManNormalFee, b.ThisRefundFee, b.Remark, "
            "c.ItemName, d.TaskName, e.StudentName, f.DepartName "
            "from fee_RefundDetail b join fee_Refund a on a.OS_NO = b.OS_NO "
            "left join fee_FeeItem c on c.ItemNO = b.FeeItemNO left join fee_Task d on d.TaskNO = a.TaskNO "
            "left join bs_Student e on e.StudentNO = b.StudentNO left join bs_Depart f on f.DepartNO = "
            "a.DepartNO "
            "where 1=1");
    }
    return {};
}

// The filters every member of the family shares (department, class, student, task, term), with the
// department rights. studentColumn names the column that holds the student.
void appendCommonFilters(QString& sql, QVariantMap& params, const SeekFilter& f,
                         const DeptRightsFilter& rights, const QString& studentColumn) {
    // The department rights always apply, ahead of the optional filters, and their parameters are
    // merged into params first.
    sql += QStringLiteral(" and a.DepartNO in") + rights.sql;
    params = rights.merged(params);
    if (f.departNo) {
        sql += QStringLiteral(" and a.DepartNO = :fDepartNO");
        params.insert(QStringLiteral("fDepartNO"), f.departNo->trimmed());
    }
    if (f.classNo) {
        sql += QStringLiteral(" and a.ClassNO = :fClassNO");
        params.insert(QStringLiteral("fClassNO"), f.classNo->trimmed());
    }
    if (f.studentNo) {
        sql += QStringLiteral(" and %1 = :fStudentNO").arg(studentColumn);
        params.insert(QStringLiteral("fStudentNO"), f.studentNo->trimmed());
    }
    if (f.taskNo) {
        sql += QStringLiteral(" and a.TaskNO = :fTaskNO");
        params.insert(QStringLiteral("fTaskNO"), f.taskNo->trimmed());
    }
    // Year and term filter only together; one without the other adds no condition.
    if (f.year && f.term) {
        sql += QStringLiteral(" and a.TheYear = :TheYear and a.TheTerm = :TheTerm");
        params.insert(QStringLiteral("TheYear"), *f.year);
        params.insert(QStringLiteral("TheTerm"), *f.term);
    }
}

// Money sums of one kind of document per task, student and item; voided documents never count.
QString historySums(const QString& detail, const QString& header, const QString& amount,
                    const QString& studentColumn, bool approvedOnly) {
    // Each derived table yields one row per task, student and item with the summed amount, a null
    // amount counting as 0; voided headers are excluded, and approvedOnly also drops unapproved
    // ones. Two unvoided receipts of 3000 and 2000 fen for one item give Total 5000.
    return QStringLiteral("(select h.TaskNO, %4 as StudentNO, r.FeeItemNO, sum(coalesce(r.%3, 0)) as Total "
                          "from %1 r join %2 h on h.OS_NO = r.OS_NO "
                          "where (h.CancelID is null or h.CancelID = 'F')%5 "
                          "group by h.TaskNO, %4, r.FeeItemNO)")
        .arg(detail, header, amount, studentColumn,
             approvedOnly ? QStringLiteral(" and h.CheckID = 'T'") : QString());
}

} // namespace

SeekStatement seekStatement(SeekKind kind, const SeekFilter& f, const DeptRightsFilter& rights) {
    SeekStatement s;
    s.sql = headOf(kind);
    appendCommonFilters(s.sql, s.params, f, rights,
                        kind == SeekKind::Refunded ? QStringLiteral("b.StudentNO")
                                                   : QStringLiteral("a.StudentNO"));
    if (f.creator) {
        s.sql += QStringLiteral(" and a.CreateMan = :fCreateMan");
        s.params.insert(QStringLiteral("fCreateMan"), *f.creator);
    }
    // Both ends are needed. The range covers whole days, from midnight of dateFrom up to midnight
    // after dateTo, so every time on dateTo is included.
    if (f.dateFrom && f.dateTo) {
        s.sql += QStringLiteral(" and a.CreateDate >= :fDateFrom and a.CreateDate < :fDateTo");
        s.params.insert(QStringLiteral("fDateFrom"), QDateTime(*f.dateFrom, QTime(0, 0)));
        s.params.insert(QStringLiteral("fDateTo"), QDateTime(f.dateTo->addDays(1), QTime(0, 0)));
    }
    // Without hideVoided, voided documents are listed too, whereas the arrears sums never count
    // them.
    if (f.hideVoided) s.sql += kNotVoided;
    switch (kind) {
    case SeekKind::Paid:
        s.sql += QStringLiteral(" order by a.StudentNO, a.TaskNO, a.OS_NO");
        break;
    case SeekKind::Reduced:
        // Only lines with a positive reduction are listed, so zero lines of a reduction document
        // stay out.
        s.sql += QStringLiteral(" and b.ThisReduceFee > 0 order by a.StudentNO, a.TaskNO, a.OS_NO");
        break;
    case SeekKind::Refunded:
        s.sql += QStringLiteral(" order by b.StudentNO, a.OS_NO");
        break;
    }
    return s;
}

void buildArrearTable(db::Connection& conn, const SeekFilter& f, const ArrearOptions& o,
                      const DeptRightsFilter& rights) {
    // The work table is dropped and recreated empty each time: "where 1=0" copies the columns of
    // Mod_FeeSeekArrearDetail, with a leading RowID, but no rows.
    const db::Dialect& d = conn.dialect();
    conn.exec(d.dropTempTable(kArrearWorkTable));
    conn.exec(d.selectIntoTemp(
        kArrearWorkTable, QStringLiteral("select 0 as RowID, t.* from Mod_FeeSeekArrearDetail t where 1=0")));

    // Every due-order line gives one row even without documents, since the three left joins then
    // yield null, coalesced to 0. ThisArrearFee is due − reduced − paid + refunded: due 50000,
    // reduced 5000, paid 30000 and refunded 2000 fen give 17000. RowID numbers rows by student,
    // task, IndexNO and item.
    QString sql = QStringLiteral(
        "insert into tmpArrearDetail (RowID, DepartNO, ClassNO, StudentNO, TheYear, TheTerm, TaskNO, "
        "FeeItemNO, "
        "ThisManNormalFee, ThisReduceFee, ThisFactFee, ThisRefundFee, ThisArrearFee, Remark, FeeItemName, "
        "TaskName, StudentName, DepartName) "
        "select row_number() over (order by a.StudentNO, a.TaskNO, b.IndexNO, b.FeeItemNO), "
        "a.DepartNO, a.ClassNO, a.StudentNO, a.TheYear, a.TheTerm, a.TaskNO, b.FeeItemNO, "
        "b.ThisManNormalFee, "
        "coalesce(rd.Total, 0), coalesce(pd.Total, 0), coalesce(fd.Total, 0), "
        "coalesce(b.ThisManNormalFee, 0) - coalesce(rd.Total, 0) - coalesce(pd.Total, 0) + "
        "coalesce(fd.Total, 0), "
        "b.Remark, c.ItemName, d.TaskName, e.StudentName, f.DepartName "
        "from fee_DueOrderDetail b join fee_DueOrder a on a.TaskNO = b.TaskNO and a.StudentNO = b.StudentNO "
        "left join fee_FeeItem c on c.ItemNO = b.FeeItemNO left join fee_Task d on d.TaskNO = a.TaskNO "
        "left join bs_Student e on e.StudentNO = a.StudentNO left join bs_Depart f on f.DepartNO = "
        "a.DepartNO "
        "left join ");
    const auto joinOn = [](const QString& alias) {
        return QStringLiteral(" %1 on %1.TaskNO = a.TaskNO and %1.StudentNO = a.StudentNO and %1.FeeItemNO = "
                              "b.FeeItemNO")
            .arg(alias);
    };
    // Reductions and receipts take the student from their header and refunds from the detail line,
    // matching the columns seekStatement uses.
    sql += historySums(QStringLiteral("fee_ReduceDetail"), QStringLiteral("fee_Reduce"),
                       QStringLiteral("ThisReduceFee"), QStringLiteral("h.StudentNO"),
                       o.approvedReductionsOnly) +
           joinOn(QStringLiteral("rd"));
    sql += QStringLiteral(" left join ") +
           historySums(QStringLiteral("fee_IncomeDetail"), QStringLiteral("fee_Income"),
                       QStringLiteral("ThisFactFee"), QStringLiteral("h.StudentNO"), o.approvedReceiptsOnly) +
           joinOn(QStringLiteral("pd"));
    sql +=
        QStringLiteral(" left join ") +
        historySums(QStringLiteral("fee_RefundDetail"), QStringLiteral("fee_Refund"),
                    QStringLiteral("ThisRefundFee"), QStringLiteral("r.StudentNO"), o.approvedRefundsOnly) +
        joinOn(QStringLiteral("fd"));
    // Only the shared filters apply here, with the student matched on the due order; the creator,
    // date range and hideVoided of the filter play no part in the arrears.
    sql += QStringLiteral(" where 1=1");
    QVariantMap params;
    appendCommonFilters(sql, params, f, rights, QStringLiteral("a.StudentNO"));
    // Only the insert runs in this transaction; the drop and the creation above ran before it
    // began.
    db::Transaction t(conn);
    conn.exec(sql, params);
    t.commit();
}

// With onlyArrears only positive arrears remain, so settled lines (0) and overpaid lines
// (negative) are hidden.
QString arrearListSql(bool onlyArrears) {
    return QStringLiteral(
               "select * from tmpArrearDetail a where 1=1%1 order by a.StudentNO, a.TaskNO, a.RowID")
        .arg(onlyArrears ? QStringLiteral(" and a.ThisArrearFee > 0") : QString());
}

} // namespace tavu::fees
