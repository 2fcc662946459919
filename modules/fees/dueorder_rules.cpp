/*
 * Supplies the save and delete rules for the due-order window's Maintenance object, kept apart
 * from the widgets. dueOrderLinesOf turns the line data set into plain structs and skips rows
 * without an item code. applyDueOrderRules installs a code check on the lines and a cascade that
 * deletes an order's lines with the order. It also installs extraWrites, which replaces the
 * current order's lines as a whole and only then updates the header's total, creator and time. A
 * failure in either phase is rethrown as db::DbError, with a tag naming the phase.
 */
#include "modules/fees/dueorder_rules.h"

#include "common/core/maintenance.h"
#include "modules/fees/feecommon.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QDateTime>

namespace tavu::fees {

namespace {

// The original message comes first, followed by a carriage return and the phase tag, so the user
// sees which of the two writes failed.
[[noreturn]] void rethrowAtStep(const std::exception& e, const QString& step) {
    throw db::DbError(core::errorTextOf(e) + QStringLiteral("\r") + step);
}

} // namespace

// A closed data set yields an empty list. Fees are read as whole integers through rowFen.
QVector<DueOrderLine> dueOrderLinesOf(const db::DataSet& lines) {
    QVector<DueOrderLine> out;
    if (!lines.isOpen()) return out;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString item = rowText(lines, r, QStringLiteral("FeeItemNO"));
        if (item.isEmpty()) continue;
        out.append({item, rowFen(lines, r, QStringLiteral("NormalFee")),
                    rowFen(lines, r, QStringLiteral("ThisManNormalFee")),
                    rowText(lines, r, QStringLiteral("Remark"))});
    }
    return out;
}

void applyDueOrderRules(core::Maintenance& m, const db::DataSet& lines, const QString& createMan) {
    m.duplicateKeyField.clear();
    m.checkCodesOf(lines, core::table(QStringLiteral("fee_DueOrderDetail")), QStringLiteral("FeeItemNO"),
                   {QStringLiteral("ThisManNormalFee")});
    // The cascade deletes every line that carries the deleted order's TaskNO and StudentNO, taken
    // from the row being deleted.
    m.cascade = [](db::Connection& conn, const db::DataSet& ds, int row) {
        conn.exec(
            QStringLiteral("Delete from fee_DueOrderDetail where TaskNO=:TaskNO and StudentNO=:StudentNO"),
            {{QStringLiteral("TaskNO"), rowText(ds, row, QStringLiteral("TaskNO"))},
             {QStringLiteral("StudentNO"), rowText(ds, row, QStringLiteral("StudentNO"))}});
    };
    db::DataSet* main = &m.dataSet();
    // The main set is captured by pointer and the line set by reference, so both must outlive
    // every save that runs extraWrites. createMan is copied when the rules are applied.
    m.extraWrites = [main, &lines, createMan](db::Connection& conn) {
        if (!main->isOpen() || main->isEmpty()) return;
        // Only the current record of the main set is written. Nothing happens when the set is
        // closed or empty.
        const int row = main->recNo();
        const QString task = rowText(*main, row, QStringLiteral("TaskNO"));
        const QString student = rowText(*main, row, QStringLiteral("StudentNO"));
        qint64 sum = 0;
        try {
            // All stored lines are deleted before the grid's lines are re-inserted. A line removed
            // in the grid therefore disappears, and IndexNO is renumbered without gaps.
            conn.exec(QStringLiteral(
                          "Delete from fee_DueOrderDetail where TaskNO=:TaskNO and StudentNO=:StudentNO"),
                      {{QStringLiteral("TaskNO"), task}, {QStringLiteral("StudentNO"), student}});
            db::Command insert(conn,
                               QStringLiteral("Insert into fee_DueOrderDetail(IndexNO, TaskNO, FeeItemNO, "
                                              "StudentNO, NormalFee, ThisManNormalFee, Remark) values "
                                              "(:IndexNO, :TaskNO, :FeeItemNO, :StudentNO, :NormalFee, "
                                              ":ThisManNormalFee, :Remark)"));
            int index = 0;
            for (const DueOrderLine& l : dueOrderLinesOf(lines)) {
                // Index numbers follow the kept lines. For example, grid rows A, a row with no
                // item, and B are stored as A with IndexNO 1 and B with IndexNO 2.
                insert.bind(QStringLiteral("IndexNO"), ++index)
                    .bind(QStringLiteral("TaskNO"), task)
                    .bind(QStringLiteral("FeeItemNO"), l.itemNo)
                    .bind(QStringLiteral("StudentNO"), student)
                    .bind(QStringLiteral("NormalFee"), l.normalFee)
                    .bind(QStringLiteral("ThisManNormalFee"), l.thisManFee)
                    .bind(QStringLiteral("Remark"), l.remark);
                insert.exec();
                // The header total is the sum of the inserted lines' own fees. For example, lines
                // of 15000 and 5000 give a total of 20000.
                sum += l.thisManFee;
            }
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存从表时出错)"));
        }
        // The header update runs only after every line insert succeeded. An insert failure throws
        // before this point, and the header is left untouched.
        try {
            conn.exec(
                QStringLiteral("update fee_DueOrder set SumThisManNormalFee = :Sum, CreateMan = :CreateMan, "
                               "CreateDate = :CreateDate where TaskNO = :TaskNO and StudentNO = :StudentNO"),
                {{QStringLiteral("Sum"), sum},
                 {QStringLiteral("CreateMan"), createMan},
                 {QStringLiteral("CreateDate"), QDateTime::currentDateTime()},
                 {QStringLiteral("TaskNO"), task},
                 {QStringLiteral("StudentNO"), student}});
        } catch (const std::exception& e) {
            rethrowAtStep(e, QStringLiteral("(保存主表时出错)"));
        }
    };
}

} // namespace tavu::fees
