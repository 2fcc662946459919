/*
 * Builds the refund picker's lines from due amounts and per-item history, and installs the save
 * rules of refund vouchers on a core::Maintenance. refundPickLines calls studentHistory once per
 * student and dueAmount once per student and item. applyRefundRules installs callbacks that keep a
 * pointer to the main data set and a reference to `lines`, so both must outlive the Maintenance.
 * At save, writeCheck checks each line's student first. extraWrites then replaces the detail lines
 * under the voucher's number, updates the header row found by its number as loaded, and hands the
 * number and counts back through the caller's pointers.
 */
#include "modules/fees/refundfee_rules.h"

#include "common/core/maintenance.h"
#include "common/core/tableno.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/reducefee_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QDateTime>
#include <QSet>

namespace tavu::fees {

namespace {

// Keeps the original error text and appends the save step on its own line, so the message tells
// which write failed; it always throws db::DbError.
[[noreturn]] void rethrowAtStep(const std::exception& e, const QString& step) {
    throw db::DbError(core::errorTextOf(e) + QStringLiteral("\r") + step);
}

} // namespace

// The join with fee_DueOrder counts a due line only when its due order header exists for the same
// task and student. When several lines match, only the first by IndexNO is read. The codes are
// trimmed before binding, and no row gives 0.
qint64 dueAmount(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                 const QString& itemNo) {
    db::Command c(
        conn, QStringLiteral("select a.ThisManNormalFee from fee_DueOrderDetail a, fee_DueOrder b where "
                             "a.TaskNO = b.TaskNO and a.StudentNO = b.StudentNO and a.TaskNO = :TaskNO "
                             "and a.StudentNO = :StudentNO and a.FeeItemNO = :FeeItemNO order by a.IndexNO"));
    c.bind(QStringLiteral("TaskNO"), taskNo.trimmed())
        .bind(QStringLiteral("StudentNO"), studentNo.trimmed())
        .bind(QStringLiteral("FeeItemNO"), itemNo.trimmed());
    c.exec();
    return c.next() ? c.value(0).toLongLong() : 0;
}

// Lines come out student by student, with the items in the given order inside each student: 3
// students and 2 items give 6 lines. An item missing from the history map takes a
// default-constructed ItemHistory through value().
QVector<RefundPickLine> refundPickLines(db::Connection& conn, const QString& taskNo,
                                        const QStringList& students, const QStringList& items,
                                        const HistoryOptions& options,
                                        const std::function<void(int done)>& progress) {
    QVector<RefundPickLine> out;
    int done = 0;
    for (const QString& student : students) {
        const QHash<QString, ItemHistory> history = studentHistory(conn, taskNo, student, options);
        for (const QString& item : items) {
            const ItemHistory h = history.value(historyKey(item));
            out.append(
                {student, item, dueAmount(conn, taskNo, student, item), h.reduced, h.paid, h.refunded});
        }
        // Progress counts students, not lines, which is why the picker sets its bar's range to the
        // number of students.
        if (progress) progress(++done);
    }
    return out;
}

void applyRefundRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber,
                      RefundSaveCounts* counts) {
    m.duplicateKeyField.clear();
    m.checkCodesOf(lines, core::table(QStringLiteral("fee_RefundDetail")), QStringLiteral("FeeItemNO"),
                   {QStringLiteral("ThisRefundFee")});
    // Only rows already stored are refused for approval, and by their loaded CheckID, so changing
    // the flag in the grid does not get past the check. Without a connection the header checks are
    // skipped.
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (!inserting &&
            ds.originalValue(row, ds.fieldIndex(QStringLiteral("CheckID"))).toString().trimmed() ==
                QLatin1String("T"))
            return core::refuse(kRefundApproved, row, QStringLiteral("OS_NO"));
        // The department, the class of the department and the task of the class (without a class, a
        // task for every class); checked before the voucher is posted, so it can be corrected.
        if (!ds.connection()) return {};
        const DocumentHeader h = documentHeaderOf(ds, row);
        // The list shows the vouchers by department: one without would never be seen again.
        if (h.departNo.isEmpty() && h.classNo.isEmpty())
            return core::refuse(QStringLiteral("请选择退款单的科系代码（或班级代码）！"), row,
                                QStringLiteral("DepartNO"));
        return documentHeaderRefusal(*ds.connection(), h, row);
    };
    // Every delete is refused, whatever the row.
    m.deleteGuard = [](const db::DataSet&, int row) -> core::Refusal {
        return core::refuse(QStringLiteral("退款单不能删除。"), row, QStringLiteral("OS_NO"));
    };
    // The callbacks read the main row current at save time (recNo), not the row current when the
    // rules were installed.
    db::DataSet* main = &m.dataSet();
    // The students of the lines that will be stored: of the voucher's class (its department when it
    // names none), each checked once.
    m.writeCheck = [main, &lines](db::Connection& conn) -> core::Refusal {
        if (!main->isOpen() || main->isEmpty()) return {};
        const int row = main->recNo();
        const DocumentHeader h = documentHeaderOf(*main, row);
        QSet<QString> checked;
        // The lines skipped here are those the insert skips too: no item, no student, or a refund
        // of 0 or less. Students are compared lowercased, so "S01" and "s01" are checked once. The
        // line is reported 1-based (r + 1).
        for (int r = 0; r < lines.rowCount(); ++r) {
            const QString student = rowText(lines, r, QStringLiteral("StudentNO"));
            if (rowText(lines, r, QStringLiteral("FeeItemNO")).isEmpty() || student.isEmpty() ||
                rowFen(lines, r, QStringLiteral("ThisRefundFee")) <= 0 || checked.contains(student.toLower()))
                continue;
            checked.insert(student.toLower());
            if (core::Refusal refusal = lineStudentRefusal(conn, h, student, r + 1, row)) return refusal;
        }
        return {};
    };
    m.extraWrites = [main, &lines, savedNumber, counts](db::Connection& conn) {
        if (!main->isOpen() || main->isEmpty()) return;
        const int row = main->recNo();
        // The number as loaded; kNewVoucherNo marks a voucher that has not been stored yet.
        const QString was = rowText(*main, row, QStringLiteral("OS_NO"));
        QString number = was;
        qint64 sum = 0;
        RefundSaveCounts n;
        // The stored approval is read again inside the save, so a voucher approved elsewhere after
        // it was loaded is still refused.
        if (was != kNewVoucherNo)
            refuseApprovedDocument(conn, QStringLiteral("fee_Refund"), was, kRefundApproved);
        try {
            // A number is drawn only for a new voucher. An existing voucher keeps its number, so
            // its old lines are deleted and written again.
            if (was == kNewVoucherNo)
                number = refundNumber(GetNextTableNo(conn, QStringLiteral("fee_Refund")));
            conn.exec(QStringLiteral("Delete from fee_RefundDetail where OS_NO=:OS_NO"),
                      {{QStringLiteral("OS_NO"), number}});
            db::Command insert(conn,
                               QStringLiteral("Insert into fee_RefundDetail(OS_NO, FeeItemNO, StudentNO, "
                                              "ThisManNormalFee, BeforeReduceFee, ThisRefundFee, Remark) "
                                              "values (:OS_NO, :FeeItemNO, :StudentNO, :ThisManNormalFee, "
                                              ":BeforeReduceFee, :ThisRefundFee, :Remark)"));
            for (int r = 0; r < lines.rowCount(); ++r) {
                const QString item = rowText(lines, r, QStringLiteral("FeeItemNO"));
                if (item.isEmpty()) continue;
                const QString student = rowText(lines, r, QStringLiteral("StudentNO"));
                const qint64 refund = rowFen(lines, r, QStringLiteral("ThisRefundFee"));
                // A line with an item but no student or no positive refund counts as skipped; a
                // line without an item counts nowhere. Example: 4 lines, one without an item and
                // one with a refund of 0, give saved 2 and skipped 1.
                if (student.isEmpty() || refund <= 0) {
                    ++n.skipped;
                    continue;
                }
                insert.bind(QStringLiteral("OS_NO"), number)
                    .bind(QStringLiteral("FeeItemNO"), item)
                    .bind(QStringLiteral("StudentNO"), storedStudentNo(conn, student))
                    .bind(QStringLiteral("ThisManNormalFee"),
                          rowFen(lines, r, QStringLiteral("ThisManNormalFee")))
                    .bind(QStringLiteral("BeforeReduceFee"),
                          rowFen(lines, r, QStringLiteral("BeforeReduceFee")))
                    .bind(QStringLiteral("ThisRefundFee"), refund)
                    .bind(QStringLiteral("Remark"), rowText(lines, r, QStringLiteral("Remark")));
                insert.exec();
                // The sum holds only the inserted refunds, in fen, and becomes SumRefundFee.
                sum += refund;
                ++n.saved;
            }
        } catch (const core::CounterMissing&) {
            throw;
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存从表时出错)") + QStringLiteral("\rOS_NO=") + number);
        }
        try {
            // The codes as their own rows spell them, the department of the class when none was picked.
            const DocumentHeader h = storedDocumentHeader(conn, documentHeaderOf(*main, row));
            // The row is found by its number as loaded, so a new voucher's row takes its drawn
            // number here. CreateDate is set to the time of every save, not only the first one.
            conn.exec(
                QStringLiteral("update fee_Refund set OS_NO = :OS_NO, SumRefundFee = :Sum, CreateDate = "
                               ":CreateDate, DepartNO = :DepartNO, ClassNO = :ClassNO, TaskNO = :TaskNO "
                               "where OS_NO = :Was"),
                {{QStringLiteral("OS_NO"), number},
                 {QStringLiteral("Sum"), sum},
                 {QStringLiteral("CreateDate"), QDateTime::currentDateTime()},
                 {QStringLiteral("DepartNO"), codeOrNull(h.departNo)},
                 {QStringLiteral("ClassNO"), codeOrNull(h.classNo)},
                 {QStringLiteral("TaskNO"), codeOrNull(h.taskNo)},
                 {QStringLiteral("Was"), was}});
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存主表时出错)") + QStringLiteral("\rOS_NO=") + number);
        }
        // The outputs are written only after both writes succeed; when a write throws they keep
        // whatever the caller put in them.
        if (savedNumber) *savedNumber = number;
        if (counts) *counts = n;
    };
}

} // namespace tavu::fees
