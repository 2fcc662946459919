/*
 * Does the fee desk's database work. It finds a student and the tasks open to him, loads his dues
 * with what was reduced, paid and refunded before, and checks the amounts typed on a receipt. It
 * also saves, voids and reads receipts and lists the ticket batches a user may issue from.
 * saveDeskReceipt works in one transaction in a fixed order: lock the student's dues, re-read dues
 * and history, check the lines, take the numbers, then insert the receipt, its lines and, when
 * anything is reduced, an approved reduction voucher linked to the receipt. The log writer is one
 * process-wide slot, swapped and read through setDeskLogWriter and deskLogWriter.
 */
#include "modules/fees/feedesk.h"

#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/grid/griddelegate.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

namespace tavu::fees {

// The student is found only within the user's departments; otherwise found stays false and every
// field stays empty. The outer joins keep a student whose class or department row is missing, with
// empty names.
DeskStudent lookUpDeskStudent(db::Connection& conn, const QString& studentNo) {
    DeskStudent s;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command c(conn,
                  QStringLiteral(
                      "Select a.DepartNO, a.ClassNO, a.StudentNO, a.StudentName, b.ClassName, c.DepartName "
                      "from (bs_Student a left outer join bs_Class b on a.ClassNO = b.ClassNO) "
                      "left outer join bs_Depart c on a.DepartNO = c.DepartNO Where a.StudentNO = :StudentNO "
                      "and a.DepartNO in ") +
                      rights.sql);
    c.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
    rights.bindTo(c);
    c.exec();
    if (!c.next()) return s;
    s.found = true;
    // Fields are read by position in the select list, each trimmed.
    s.departNo = c.value(0).toString().trimmed();
    s.classNo = c.value(1).toString().trimmed();
    s.studentNo = c.value(2).toString().trimmed();
    s.studentName = c.value(3).toString().trimmed();
    s.className = c.value(4).toString().trimmed();
    s.departName = c.value(5).toString().trimmed();
    return s;
}

QVector<DeskTask> tasksForClass(db::Connection& conn, const QString& classNo) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // A task qualifies when it belongs to the class or is for every class (GetFeeRangeID 0). A
    // class task also needs an empty department or one of the user's, while a task for every class
    // passes whatever its department. The newest task codes come first, since the order is TaskNO
    // descending.
    db::Command c(conn,
                  QStringLiteral("Select TaskNO, TaskName, TheYear, TheTerm from fee_Task "
                                 "Where (ClassNO = :ClassNO or GetFeeRangeID = 0) and (GetFeeRangeID = 0 or "
                                 "DepartNO is null or DepartNO = '' or DepartNO in ") +
                      rights.sql + QStringLiteral(") order by TaskNO desc"));
    // The class code is bound as given, without trimming.
    c.bind(QStringLiteral("ClassNO"), classNo);
    rights.bindTo(c);
    c.exec();
    QVector<DeskTask> out;
    while (c.next())
        out.append({c.value(0).toString().trimmed(), c.value(1).toString().trimmed(), c.value(2).toInt(),
                    c.value(3).toInt()});
    return out;
}

namespace {

// The student's due lines of the task as stored, in their order: item and due of each.
QVector<DeskLine> dueLinesOf(db::Connection& conn, const QString& taskNo, const QString& studentNo) {
    // Ordered by IndexNO, then RowID, so two lines of one item keep a stable order.
    // saveDeskReceipt relies on that order to pair receipt lines with stored dues.
    db::Command c(
        conn, QStringLiteral("Select FeeItemNO, ThisManNormalFee from fee_DueOrderDetail "
                             "Where TaskNO = :TaskNO and StudentNO = :StudentNO order by IndexNO, RowID"));
    c.bind(QStringLiteral("TaskNO"), taskNo).bind(QStringLiteral("StudentNO"), studentNo);
    c.exec();
    QVector<DeskLine> lines;
    while (c.next()) {
        DeskLine l;
        l.itemNo = c.value(0).toString().trimmed();
        l.due = c.value(1).toLongLong();
        lines.append(l);
    }
    return lines;
}

} // namespace

QVector<DeskLine> loadStudentDues(db::Connection& conn, const QString& taskNo, const QString& studentNo,
                                  bool payAll, const std::function<void(const QString&)>& report) {
    // report may be empty; say then does nothing.
    const auto say = [&](const QString& s) {
        if (report) report(s);
    };
    QVector<DeskLine> lines = dueLinesOf(conn, taskNo, studentNo);
    say(QStringLiteral("\r"));
    say(QStringLiteral("开始循环统计：当前收费任务、收费项目的[已减免][总已交]金额。"));
    const QHash<QString, ItemHistory> history = studentHistory(conn, taskNo, studentNo);
    for (DeskLine& l : lines) {
        // History and lines are matched through the same historyKey. An item with no history gets
        // a default-constructed ItemHistory.
        const ItemHistory h = history.value(historyKey(l.itemNo));
        l.beforeReduce = h.reduced;
        l.beforePay = h.paid;
        l.beforeRefund = h.refunded;
        const QString head =
            QStringLiteral("任务代码：") + taskNo + QStringLiteral("，收费项目：") + l.itemNo;
        say(head + QStringLiteral("，以往总[已减免]：") + shortYuan(h.reduced));
        say(head + QStringLiteral("，以往总[已交]：") + shortYuan(h.paid));
        say(head + QStringLiteral("，以往总[已退款]：") + shortYuan(h.refunded));
        if (payAll) {
            // With payAll, this payment is the due minus what was reduced and paid before; refunds
            // are not counted. Due 150000, reduced 20000, paid 50000 gives 80000, shown as "800".
            // It goes below zero when more was paid than owed.
            l.thisFact = l.due - h.reduced - h.paid;
            say(QStringLiteral("本次应交纳：") + shortYuan(l.thisFact));
        }
    }
    say(QStringLiteral("加载数据到表格完毕。"));
    return lines;
}

QString checkDeskReceipt(const DeskReceipt& r) {
    // The checks run in this order and the first failure is returned; an empty result means the
    // receipt may be saved. A blank code counts as empty.
    if (r.studentNo.trimmed().isEmpty()) return QStringLiteral("[学号]不可为空！无法保存！");
    if (r.taskNo.trimmed().isEmpty()) return QStringLiteral("[收费任务]不可为空！无法保存！");
    if (r.lines.isEmpty()) return QStringLiteral("表格数据不可为空！无法保存！");
    return {};
}

DeskAmount readDeskAmount(const QString& text, const QString& item, const QString& column) {
    DeskAmount a;
    const QString typed = text.trimmed();
    // Blank text gives a DeskAmount with no refusal and its default fen.
    if (typed.isEmpty()) return a;
    const QString where =
        QStringLiteral("收费项目[") + item + QStringLiteral("]的[") + column + QStringLiteral("]");
    qint64 fen = 0;
    // Text that textToFen rejects is refused with the accepted format and examples.
    if (!textToFen(typed, &fen)) {
        a.refusal = where + QStringLiteral("“") + typed +
                    QStringLiteral("”不是金额！\r请输入以元为单位的金额，最多两位小数，如 120 或 120.50。");
        return a;
    }
    // A negative amount is refused. The hint depends on the column: for 本次实收 it points to a refund
    // voucher, for any other column it states the limit on reductions.
    if (fen < 0) {
        a.refusal = where + QStringLiteral("不能是负数（") + typed + QStringLiteral("）！\r") +
                    (column == QStringLiteral("本次实收")
                         ? QStringLiteral("收款单只记本次收到的钱；退款请开[费用退回]单。")
                         : QStringLiteral("减免金额不能小于0。"));
        return a;
    }
    a.fen = fen;
    return a;
}

QString deskItemText(const QString& itemNo, const QHash<QString, QString>& names) {
    // The name is looked up by the trimmed, lower-cased code. Without a name, only the code is
    // shown.
    const QString name = names.value(itemNo.trimmed().toLower());
    return itemNo.trimmed() + (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

QString overReductionRefusal(const QVector<DeskLine>& lines, const QHash<QString, QString>& names) {
    QStringList over;
    for (const DeskLine& l : lines) {
        // A line is skipped when its item is blank, it reduces nothing, or its reduction is within
        // owedBefore. The owed amount shown is clamped at 0, so an overpaid item reads "尚欠 0.00".
        if (l.itemNo.trimmed().isEmpty() || l.thisReduce <= 0 || l.thisReduce <= owedBefore(l)) continue;
        over << QStringLiteral("[") + deskItemText(l.itemNo, names) + QStringLiteral("] 本次减免 ") +
                    twoDecimals(l.thisReduce) + QStringLiteral(" 元，尚欠 ") +
                    twoDecimals(std::max<qint64>(owedBefore(l), 0)) + QStringLiteral(" 元");
    }
    if (over.isEmpty()) return {};
    return QStringLiteral("以下收费项目的本次减免超过学生尚欠的金额，不能保存：\r") +
           over.join(QStringLiteral("\r")) + QStringLiteral("\r减免最多为尚欠的金额，请改正[本次减免]。");
}

QString overpaymentQuestion(const QVector<DeskLine>& lines, const QHash<QString, QString>& names) {
    QStringList over;
    for (const DeskLine& l : lines) {
        // Same pattern with stillOwed, but the result is a question for the user, not a refusal.
        // The caller decides whether to go on.
        if (l.itemNo.trimmed().isEmpty() || l.thisFact <= 0 || l.thisFact <= stillOwed(l)) continue;
        over << QStringLiteral("[") + deskItemText(l.itemNo, names) + QStringLiteral("] 本次实收 ") +
                    twoDecimals(l.thisFact) + QStringLiteral(" 元，尚欠 ") +
                    twoDecimals(std::max<qint64>(stillOwed(l), 0)) + QStringLiteral(" 元");
    }
    if (over.isEmpty()) return {};
    return QStringLiteral("以下收费项目的本次实收超过学生尚欠的金额：\r") + over.join(QStringLiteral("\r")) +
           QStringLiteral("\r收款单保存后不能修改，只能作废。确定要保存吗？");
}

namespace {

// Inserts rows in one statement ("insert into t (a, b) values (:a0, :b0), (:a1, :b1)"); the table and
// column names are the module's own.
void insertRows(db::Connection& conn, const QString& table, const QStringList& columns,
                const QVector<QVariantList>& rows) {
    // No rows, no statement. Placeholders join column name and row index, so columns a, b and two
    // rows give "(:a0, :b0), (:a1, :b1)". A row with fewer values binds an invalid QVariant for
    // the rest (QList::value).
    if (rows.isEmpty()) return;
    QStringList values;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList marks;
        for (const QString& c : columns)
            marks << QStringLiteral(":%1%2").arg(c).arg(r);
        values << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    db::Command insert(conn, QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                                 columns.join(QStringLiteral(", ")) + QStringLiteral(") values ") +
                                 values.join(QStringLiteral(", ")));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            insert.bind(columns[c] + QString::number(r), rows[r].value(c));
    insert.exec();
}

} // namespace

QString saveDeskReceipt(db::Connection& conn, DeskReceipt& r, const QDateTime& now,
                        const std::function<void(const QString& step)>& beforeStep) {
    const auto step = [&](const char* name) {
        if (beforeStep) beforeStep(QString::fromLatin1(name));
    };
    // Every statement below runs in tx, which is committed only at the end. Each throw before that
    // leaves the receipt unsaved.
    db::Transaction tx(conn);
    // The student's dues of the task are locked first: a second desk saving for him waits here until
    // this receipt is committed, and then reads a history that holds it.
    step("lock");
    const QVariantMap dues{{QStringLiteral("TaskNO"), r.taskNo}, {QStringLiteral("StudentNO"), r.studentNo}};
    // Locks the student's due order header row. When none was updated (no header row exists), the
    // detail rows are locked instead.
    if (conn.exec(QStringLiteral("update fee_DueOrder set CheckID = CheckID where TaskNO = :TaskNO and "
                                 "StudentNO = :StudentNO"),
                  dues) <= 0)
        conn.exec(QStringLiteral("update fee_DueOrderDetail set IndexNO = IndexNO where TaskNO = :TaskNO and "
                                 "StudentNO = :StudentNO"),
                  dues);
    step("history");
    // What the student owes as stored now (a due order changed while the receipt was typed counts as
    // changed): each line takes the due of its item, the lines of one item its dues in their order.
    QHash<QString, QVector<qint64>> stored;
    // The stored dues are grouped per item key, in IndexNO, RowID order.
    for (const DeskLine& d : dueLinesOf(conn, r.taskNo, r.studentNo))
        stored[historyKey(d.itemNo)].append(d.due);
    const QHash<QString, ItemHistory> history = studentHistory(conn, r.taskNo, r.studentNo);
    QHash<QString, int> taken;
    QStringList notDue;
    qint64 sumDue = 0, sumReduce = 0, sumFact = 0;
    for (DeskLine& l : r.lines) {
        if (l.itemNo.trimmed().isEmpty()) continue;
        const QString key = historyKey(l.itemNo);
        const QVector<qint64> dues = stored.value(key);
        // taken counts the lines of each item used so far, so the n-th receipt line of an item
        // takes its n-th stored due. With stored dues A = [100, 50] and receipt lines A, A, A, the
        // first gets 100, the second 50, and the third goes to notDue.
        int& n = taken[key];
        if (n >= dues.size()) {
            notDue << l.itemNo.trimmed();
            continue;
        }
        // The due, and the history below, replace what the receipt carried from loading, so sums
        // and stored lines use the values read under the lock.
        l.due = dues[n++];
        const ItemHistory h = history.value(key);
        l.beforeReduce = h.reduced;
        l.beforePay = h.paid;
        l.beforeRefund = h.refunded;
        // Negative amounts are checked again here, so a receipt that bypassed readDeskAmount still
        // cannot store one.
        if (l.thisReduce < 0 || l.thisFact < 0)
            throw db::DbError(QStringLiteral("收费项目[") + l.itemNo.trimmed() +
                              QStringLiteral("]的本次减免和本次实收不能是负数！"));
        // The sums cover only non-blank lines that matched a stored due.
        sumDue += l.due;
        sumReduce += l.thisReduce;
        sumFact += l.thisFact;
    }
    // Every unmatched item is listed in one refusal, not only the first.
    if (!notDue.isEmpty())
        throw db::DbError(QStringLiteral("以下收费项目不是学生[%1]在收费任务[%2]中的应收项目，不能收款：\r")
                              .arg(r.studentNo.trimmed(), r.taskNo.trimmed()) +
                          notDue.join(QStringLiteral("\r")) +
                          QStringLiteral("\r请重新输入学号，载入该学生的应收款后再收款。"));
    // Against the due and the history as they stand now: a due lowered or a payment taken meanwhile
    // may have lowered what is owed.
    if (const QString refusal = overReductionRefusal(r.lines); !refusal.isEmpty()) throw db::DbError(refusal);
    // The numbers last: their counter rows stay locked until the commit, so every other desk waits
    // on them only for the few statements below.
    step("number");
    // The receipt number is built from the next fee_Income counter value for the day and the
    // receipt's department.
    const QString number =
        receiptNumber(GetNextTableNo(conn, QStringLiteral("fee_Income"), now.date()), r.departNo);
    QString voucher;
    // A voucher number is taken only when something is reduced. Otherwise voucher stays empty and
    // no voucher rows are written.
    if (sumReduce > 0) {
        step("voucher number");
        voucher = reductionNumber(GetNextTableNo(conn, QStringLiteral("fee_Reduce"), now.date()));
    }
    step("header");
    // A new receipt is stored with CancelID 'F', not voided.
    conn.exec(
        QStringLiteral(
            "Insert into fee_Income(OS_NO, InvoiceNO, UserSelfNO, TheYear, TheTerm, DepartNO, ClassNO, "
            "StudentNO, TaskNO, Remark, SumThisManNormalFee, SumReduceFee, SumFactFee, CreateMan, "
            "CreateDate, "
            "CancelID) values (:OS_NO, :InvoiceNO, :UserSelfNO, :TheYear, :TheTerm, :DepartNO, :ClassNO, "
            ":StudentNO, :TaskNO, :Remark, :SumDue, :SumReduce, :SumFact, :CreateMan, :CreateDate, 'F')"),
        {{QStringLiteral("OS_NO"), number},
         {QStringLiteral("InvoiceNO"), r.invoiceNo},
         {QStringLiteral("UserSelfNO"), r.userSelfNo},
         {QStringLiteral("TheYear"), r.year},
         {QStringLiteral("TheTerm"), r.term},
         {QStringLiteral("DepartNO"), r.departNo},
         {QStringLiteral("ClassNO"), r.classNo},
         {QStringLiteral("StudentNO"), r.studentNo},
         {QStringLiteral("TaskNO"), r.taskNo},
         {QStringLiteral("Remark"), r.remark},
         {QStringLiteral("SumDue"), sumDue},
         {QStringLiteral("SumReduce"), sumReduce},
         {QStringLiteral("SumFact"), sumFact},
         {QStringLiteral("CreateMan"), r.createMan},
         {QStringLiteral("CreateDate"), now}});
    step("lines");
    QVector<QVariantList> lines, reduced;
    for (const DeskLine& l : r.lines) {
        if (l.itemNo.trimmed().isEmpty()) continue;
        // The values must follow the order of the column list passed to insertRows below.
        lines.append({number, l.itemNo, l.due, l.beforeReduce, l.beforePay, l.beforeRefund, l.thisReduce,
                      l.thisFact, l.remark});
        // Only lines with a positive reduction go onto the voucher.
        if (l.thisReduce > 0) reduced.append({voucher, l.itemNo, l.due, l.thisReduce, l.remark});
    }
    insertRows(conn, QStringLiteral("fee_IncomeDetail"),
               {QStringLiteral("OS_NO"), QStringLiteral("FeeItemNO"), QStringLiteral("ThisManNormalFee"),
                QStringLiteral("BeforeReduceFee"), QStringLiteral("BeforePayFee"),
                QStringLiteral("BeforeRefundFee"), QStringLiteral("ThisReduceFee"),
                QStringLiteral("ThisFactFee"), QStringLiteral("Remark")},
               lines);
    if (sumReduce > 0) {
        step("voucher lines");
        insertRows(conn, QStringLiteral("fee_ReduceDetail"),
                   {QStringLiteral("OS_NO"), QStringLiteral("FeeItemNO"), QStringLiteral("ThisManNormalFee"),
                    QStringLiteral("ThisReduceFee"), QStringLiteral("Remark")},
                   reduced);
        step("voucher");
        // The voucher is stored as approved (CheckID 'T'), with the receipt's creator as checker.
        // InComeOS_NO links it to the receipt, which is how voidDeskReceipt finds it.
        conn.exec(
            QStringLiteral(
                "Insert into fee_Reduce(OS_NO, InComeOS_NO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, "
                "TaskNO, CreateMan, CreateDate, CheckMan, CheckDate, CheckID, SumReduceFee, CancelID, "
                "Remark) "
                "values (:OS_NO, :InComeOS_NO, :StudentNO, :DepartNO, :ClassNO, :TheYear, :TheTerm, :TaskNO, "
                ":CreateMan, :CreateDate, :CheckMan, :CheckDate, 'T', :SumReduceFee, 'F', :Remark)"),
            {{QStringLiteral("OS_NO"), voucher},
             {QStringLiteral("InComeOS_NO"), number},
             {QStringLiteral("StudentNO"), r.studentNo},
             {QStringLiteral("DepartNO"), r.departNo},
             {QStringLiteral("ClassNO"), r.classNo},
             {QStringLiteral("TheYear"), r.year},
             {QStringLiteral("TheTerm"), r.term},
             {QStringLiteral("TaskNO"), r.taskNo},
             {QStringLiteral("CreateMan"), r.createMan},
             {QStringLiteral("CreateDate"), now},
             {QStringLiteral("CheckMan"), r.createMan},
             {QStringLiteral("CheckDate"), now},
             {QStringLiteral("SumReduceFee"), sumReduce},
             {QStringLiteral("Remark"),
              QStringLiteral("由") + number + QStringLiteral(" 号收款单来，系统自动产生此单。")}});
    }
    // osNo is set only after the commit, so a failed save leaves the receipt's osNo as it was.
    tx.commit();
    r.osNo = number;
    return number;
}

void voidDeskReceipt(db::Connection& conn, const QString& osNo, const QString& cancelMan,
                     const QDateTime& now) {
    db::Transaction tx(conn);
    // stepText names the step in progress. It is appended to any error, so the message tells where
    // the void failed.
    QString stepText = QStringLiteral("对原来的减免单进行作费处理");
    try {
        const QVariantMap p{{QStringLiteral("CancelMan"), cancelMan},
                            {QStringLiteral("CancelDate"), now},
                            {QStringLiteral("No"), osNo}};
        // Voids each reduction voucher made from this receipt before the receipt itself. Both
        // updates share one transaction.
        conn.exec(
            QStringLiteral(
                "Update fee_Reduce Set CancelID = 'T', CancelMan = :CancelMan, CancelDate = :CancelDate "
                "Where InComeOS_NO = :No"),
            p);
        stepText = QStringLiteral("对本收款单进行作费处理");
        conn.exec(
            QStringLiteral(
                "Update fee_Income Set CancelID = 'T', CancelMan = :CancelMan, CancelDate = :CancelDate "
                "Where OS_NO = :No"),
            p);
        stepText = QStringLiteral("提交事务");
        tx.commit();
    } catch (const std::exception& e) {
        // Each std::exception is rethrown as DbError with its text and the step. The commit is not
        // reached.
        throw db::DbError(core::errorTextOf(e) + QStringLiteral("\r") + stepText);
    }
}

bool readDeskReceipt(db::Connection& conn, const QString& field, const QString& value, DeskReceipt& out,
                     QString* cancelId, QDateTime* createDate) {
    // The column comes from the caller's fixed choice, never from typed text.
    const QString column =
        field == QLatin1String("InvoiceNO") ? QStringLiteral("InvoiceNO") : QStringLiteral("OS_NO");
    // Receipts of students of the user's departments only.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command h(
        conn,
        QStringLiteral("Select OS_NO, InvoiceNO, UserSelfNO, Remark, StudentNO, DepartNO, ClassNO, TaskNO, "
                       "TheYear, TheTerm, CreateMan, CancelID, CreateDate from fee_Income where ") +
            column + QStringLiteral(" = :Value and DepartNO in ") + rights.sql +
            QStringLiteral(" order by OS_NO"));
    h.bind(QStringLiteral("Value"), value.trimmed());
    rights.bindTo(h);
    h.exec();
    // On false, out, cancelId and createDate are left untouched.
    if (!h.next()) return false;
    DeskReceipt r;
    r.osNo = h.value(0).toString().trimmed();
    r.invoiceNo = h.value(1).toString().trimmed();
    r.userSelfNo = h.value(2).toString().trimmed();
    r.remark = h.value(3).toString().trimmed();
    r.studentNo = h.value(4).toString().trimmed();
    r.departNo = h.value(5).toString().trimmed();
    r.classNo = h.value(6).toString().trimmed();
    r.taskNo = h.value(7).toString().trimmed();
    r.year = h.value(8).toInt();
    r.term = h.value(9).toInt();
    r.createMan = h.value(10).toString().trimmed();
    if (cancelId) *cancelId = h.value(11).toString().trimmed();
    if (createDate) *createDate = h.value(12).toDateTime();
    // The lines are read in RowID order, which is the order saveDeskReceipt inserted them.
    db::Command l(
        conn,
        QStringLiteral(
            "Select FeeItemNO, ThisManNormalFee, BeforeReduceFee, BeforePayFee, BeforeRefundFee, "
            "ThisReduceFee, ThisFactFee, Remark from fee_IncomeDetail where OS_NO = :OS_NO order by RowID"));
    l.bind(QStringLiteral("OS_NO"), r.osNo);
    l.exec();
    while (l.next()) {
        DeskLine d;
        d.itemNo = l.value(0).toString().trimmed();
        d.due = l.value(1).toLongLong();
        d.beforeReduce = l.value(2).toLongLong();
        d.beforePay = l.value(3).toLongLong();
        d.beforeRefund = l.value(4).toLongLong();
        d.thisReduce = l.value(5).toLongLong();
        d.thisFact = l.value(6).toLongLong();
        d.remark = l.value(7).toString().trimmed();
        r.lines.append(d);
    }
    // out is assigned only here, after header and lines are complete.
    out = r;
    return true;
}

QVector<TicketBatch> ticketBatchesFor(db::Connection& conn, const QString& userId) {
    // Lists the batches that are public or assigned to the user, whose EndCode differs from
    // NowCode (null read as 0), and whose StopUseID is 'F' or null.
    db::Command c(
        conn, QStringLiteral("Select a.TicketNO, b.TicketStyleName, a.HeadChar, a.PowerByUserID, a.Remark, "
                             "a.StartNum, a.EndNum, a.NextWillUseNum, a.IsPublicID, a.CreateDate "
                             "from fee_TicketStore a left outer join fee_TicketStyle b "
                             "on a.TicketStyleCode = b.TicketStyleCode "
                             "where (a.IsPublicID = 'T' or a.PowerByUserID = :UserID) "
                             "and coalesce(a.EndCode, 0) <> coalesce(a.NowCode, 0) "
                             "and (a.StopUseID = 'F' or a.StopUseID is null) order by a.TicketNO"));
    c.bind(QStringLiteral("UserID"), userId);
    c.exec();
    QVector<TicketBatch> out;
    while (c.next()) {
        TicketBatch b;
        b.ticketNo = c.value(0).toString().trimmed();
        b.styleName = c.value(1).toString().trimmed();
        b.headChar = c.value(2).toString().trimmed();
        b.powerByUserId = c.value(3).toString().trimmed();
        b.remark = c.value(4).toString().trimmed();
        b.startNum = c.value(5).toLongLong();
        b.endNum = c.value(6).toLongLong();
        b.nextWillUseNum = c.value(7).toLongLong();
        b.isPublic = c.value(8).toString().trimmed();
        b.createDate = c.value(9).toDateTime();
        out.append(b);
    }
    return out;
}

namespace {
DataLogWriter& writerSlot() {
    // A function-local static, created on first use and shared by every caller.
    static DataLogWriter w;
    return w;
}
} // namespace

DataLogWriter setDeskLogWriter(DataLogWriter writer) {
    // The previous writer is handed back, so a caller can put it back later.
    DataLogWriter old = std::move(writerSlot());
    writerSlot() = std::move(writer);
    return old;
}

DataLogWriter deskLogWriter() {
    // Returns a copy of the current writer.
    return writerSlot();
}

} // namespace tavu::fees
