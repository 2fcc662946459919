/*
 * Builds the list of standard amounts offered for a reduction voucher's lines and installs the
 * save rules of the reduction window's main data set on a core::Maintenance. reductionStandards
 * reads either the task's per-item standards or one student's due amounts for that task.
 * applyReductionRules sets row checks that run before the voucher is posted, a refusal for every
 * delete, and an extraWrites step that draws a number for a new voucher, rewrites all its lines
 * and updates its header with their sum. The rules keep a pointer to the main data set and a
 * reference to `lines`, so both must outlive every save that uses them.
 */
#include "modules/fees/reducefee_rules.h"

#include "common/core/maintenance.h"
#include "common/core/tableno.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QDateTime>

namespace tavu::fees {

namespace {

// Appends the step to the failure's text and throws it as a db::DbError, so the message shown
// tells whether the lines or the header failed; the original exception type is not kept.
[[noreturn]] void rethrowAtStep(const std::exception& e, const QString& step) {
    throw db::DbError(core::errorTextOf(e) + QStringLiteral("\r") + step);
}

// The value of the field as loaded for that row, trimmed, or empty when the data set has no such
// field; using the loaded value means a voucher stored as approved or desk-made is refused even if
// its fields were changed in this edit.
QString originalText(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    return col < 0 ? QString() : ds.originalValue(row, col).toString().trimmed();
}

} // namespace

QVector<ItemStandard> reductionStandards(db::Connection& conn, const QString& taskNo,
                                         const QString& studentNo, bool studentOwn) {
    QVector<ItemStandard> out;
    // A blank task gives an empty list without any query.
    if (taskNo.trimmed().isEmpty()) return out;
    // With studentOwn the rows come from the student's due order lines in IndexNO order with
    // ThisManNormalFee; otherwise from the task's lines in item code order with NormalFee; an item
    // missing from fee_FeeItem gets an empty name because of the outer join.
    db::Command c(conn,
                  studentOwn
                      ? QStringLiteral("select a.FeeItemNO, b.ItemName, a.ThisManNormalFee from "
                                       "fee_DueOrderDetail a left outer join fee_FeeItem b on a.FeeItemNO = "
                                       "b.ItemNO where a.TaskNO = :TaskNO and a.StudentNO = :StudentNO "
                                       "order by a.IndexNO")
                      : QStringLiteral("select a.FeeItemNO, b.ItemName, a.NormalFee from fee_TaskDetail a "
                                       "left outer join fee_FeeItem b on a.FeeItemNO = b.ItemNO where "
                                       "a.TaskNO = :TaskNO order by a.FeeItemNO"));
    c.bind(QStringLiteral("TaskNO"), taskNo.trimmed());
    if (studentOwn) c.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
    c.exec();
    // The third column is read with toLongLong, so a null amount becomes 0.
    while (c.next())
        out.append(
            {c.value(0).toString().trimmed(), c.value(1).toString().trimmed(), c.value(2).toLongLong()});
    return out;
}

void applyReductionRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber) {
    m.duplicateKeyField.clear();
    m.checkCodesOf(lines, core::table(QStringLiteral("fee_ReduceDetail")), QStringLiteral("FeeItemNO"),
                   {QStringLiteral("ThisReduceFee")});
    // The student is tested before the task, so when both are missing only the student's message
    // is given, naming StudentNO.
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        if (rowText(ds, row, QStringLiteral("StudentNO")).isEmpty())
            return core::refuse(QStringLiteral("费用减免只允许每次对一个学生操作。请选择学生或输入学号！"),
                                row, QStringLiteral("StudentNO"));
        if (rowText(ds, row, QStringLiteral("TaskNO")).isEmpty())
            return core::refuse(QStringLiteral("费用减免 必须选择收费任务。请选择收费任务！"), row,
                                QStringLiteral("TaskNO"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        // Only rows already stored are held to their loaded CheckID and InComeOS_NO; an inserted
        // row has no loaded values to test.
        if (!inserting) {
            if (originalText(ds, row, QStringLiteral("CheckID")) == QLatin1String("T"))
                return core::refuse(QStringLiteral("此减免单已审核，不能再修改！"), row,
                                    QStringLiteral("OS_NO"));
            if (!originalText(ds, row, QStringLiteral("InComeOS_NO")).isEmpty())
                return core::refuse(QStringLiteral("此减免单由收款台生成，不能在这里修改！"), row,
                                    QStringLiteral("OS_NO"));
        }
        // The department, the class, the student of the class and the task of the class (the
        // student's class when the voucher names none) or for every class; checked before the voucher
        // is posted, so it can be corrected.
        if (!ds.connection()) return {};
        // Without a connection the header check is skipped and the row passes.
        return documentHeaderRefusal(*ds.connection(), documentHeaderOf(ds, row), row);
    };
    // Every delete is refused, whatever the row holds.
    m.deleteGuard = [](const db::DataSet& ds, int row) -> core::Refusal {
        return core::refuse(QStringLiteral("减免单不能删除。"), row, QStringLiteral("OS_NO"));
    };
    // Both data sets are read when the save runs, not when the rules are set, so the lines written
    // are those present at save time.
    db::DataSet* main = &m.dataSet();
    m.extraWrites = [main, &lines, savedNumber](db::Connection& conn) {
        // Nothing is written when the main data set is closed or has no rows.
        if (!main->isOpen() || main->isEmpty()) return;
        const int row = main->recNo();
        const QString was = rowText(*main, row, QStringLiteral("OS_NO"));
        QString number = was;
        qint64 sum = 0;
        // A stored voucher is checked against its approval in the database before any write.
        if (was != kNewVoucherNo)
            refuseApprovedDocument(conn, QStringLiteral("fee_Reduce"), was,
                                   QStringLiteral("此减免单已审核，不能再修改！"));
        try {
            // Only a voucher still numbered kNewVoucherNo draws a number, from the fee_Reduce
            // counter, inside the save.
            if (was == kNewVoucherNo)
                number = reductionNumber(GetNextTableNo(conn, QStringLiteral("fee_Reduce")));
            // The stored lines are deleted and written again from `lines`, so a line removed in
            // the grid is gone after the save; for a freshly drawn number the delete finds
            // nothing.
            conn.exec(QStringLiteral("Delete from fee_ReduceDetail where OS_NO=:OS_NO"),
                      {{QStringLiteral("OS_NO"), number}});
            db::Command insert(conn,
                               QStringLiteral("Insert into fee_ReduceDetail(OS_NO, FeeItemNO, NormalFee, "
                                              "ThisManNormalFee, ThisReduceFee, Remark) values (:OS_NO, "
                                              ":FeeItemNO, :NormalFee, :ThisManNormalFee, :ThisReduceFee, "
                                              ":Remark)"));
            // Lines without an item code are neither stored nor summed: reductions of 500, 200
            // (blank item) and 300 fen give a sum of 800.
            for (int r = 0; r < lines.rowCount(); ++r) {
                const QString item = rowText(lines, r, QStringLiteral("FeeItemNO"));
                if (item.isEmpty()) continue;
                // ThisManNormalFee is optional in `lines`: null is bound when the field is absent,
                // otherwise its value is passed as it stands rather than through rowFen like the
                // two amounts.
                const int manCol = lines.fieldIndex(QStringLiteral("ThisManNormalFee"));
                const qint64 reduce = rowFen(lines, r, QStringLiteral("ThisReduceFee"));
                insert.bind(QStringLiteral("OS_NO"), number)
                    .bind(QStringLiteral("FeeItemNO"), item)
                    .bind(QStringLiteral("NormalFee"), rowFen(lines, r, QStringLiteral("NormalFee")))
                    .bind(QStringLiteral("ThisManNormalFee"),
                          manCol < 0 ? QVariant() : lines.value(r, manCol))
                    .bind(QStringLiteral("ThisReduceFee"), reduce)
                    .bind(QStringLiteral("Remark"), rowText(lines, r, QStringLiteral("Remark")));
                insert.exec();
                sum += reduce;
            }
        } catch (const core::CounterMissing&) {
            throw;
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存从表时出错)"));
        }
        try {
            // The codes as their own rows spell them, the department of the student when none was picked.
            const DocumentHeader h = storedDocumentHeader(conn, documentHeaderOf(*main, row));
            // The header row is found by its old number (Was) and receives the new number, the sum
            // of the written lines, the time of this save as CreateDate, and the codes from
            // storedDocumentHeader passed through codeOrNull.
            conn.exec(QStringLiteral(
                          "update fee_Reduce set OS_NO = :OS_NO, SumReduceFee = :Sum, CreateDate = "
                          ":CreateDate, DepartNO = :DepartNO, ClassNO = :ClassNO, StudentNO = :StudentNO, "
                          "TaskNO = :TaskNO where OS_NO = :Was"),
                      {{QStringLiteral("OS_NO"), number},
                       {QStringLiteral("Sum"), sum},
                       {QStringLiteral("CreateDate"), QDateTime::currentDateTime()},
                       {QStringLiteral("DepartNO"), codeOrNull(h.departNo)},
                       {QStringLiteral("ClassNO"), codeOrNull(h.classNo)},
                       {QStringLiteral("StudentNO"), codeOrNull(h.studentNo)},
                       {QStringLiteral("TaskNO"), codeOrNull(h.taskNo)},
                       {QStringLiteral("Was"), was}});
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存主表时出错)"));
        }
        // The number is handed back only after both writes succeeded, since any failure throws
        // before this line.
        if (savedNumber) *savedNumber = number;
    };
}

} // namespace tavu::fees
