/*
 * Checks the codes of a fee document's header against the code tables, normalises them to their
 * stored letter case, guards a save against an approval that arrived in the meantime, and formats
 * fen amounts as yuan text. Every lookup goes through codeRow, which reads the first row matching
 * the trimmed code and, on request, only within the user's departments given by DepartRightsSQL.
 * documentHeaderRefusal checks department, class, student and task in that order and returns the
 * first refusal. storedDocumentHeader uses the same lookups without the rights limit, only to take
 * each code's stored spelling.
 */
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"

#include "common/depttree.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QSqlRecord>

namespace tavu::fees {

void refuseApprovedDocument(db::Connection& conn, const QString& table, const QString& key,
                            const QString& refusal) {
    // The table is one of the module's own names, never typed.
    const QString keyColumn = documentKeyColumn(table);
    const QVariantMap p{{QStringLiteral("Key"), key}};
    // The no-op update locks the document's row inside the caller's transaction, so a concurrent
    // approval is ordered before or after the read below. When no row has the key, nothing is
    // locked; the select then gives null, which is not "T", and the save goes on.
    conn.exec(QStringLiteral("update %1 set CheckID = CheckID where %2 = :Key").arg(table, keyColumn), p);
    // Only a CheckID that is exactly "T" after trimming counts as approved.
    if (conn.scalar(QStringLiteral("select CheckID from %1 where %2 = :Key").arg(table, keyColumn), p)
            .toString()
            .trimmed() == QLatin1String("T"))
        throw db::DbError(refusal);
}

namespace {

// Equal after trimming both sides and ignoring letter case: " a01" matches "A01".
bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A row of a code table found by its code (the database compares codes without regard to letter
// case): its own code and the columns after it. inRights: only among the user's departments.
struct CodeRow {
    bool found = false;
    QStringList values; // the code as stored, then the further columns
    QString value(int i) const { return values.value(i); }
};

CodeRow codeRow(db::Connection& conn, const QString& sql, const QString& code, bool inRights) {
    CodeRow out;
    // A blank code finds nothing without querying, so found stays false and values stays empty.
    if (code.trimmed().isEmpty()) return out;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // With inRights the rights filter's SQL is appended after "and DepartNO in ", and its
    // parameters are bound below. Each statement passed here therefore has to end in a where
    // clause on a table with a DepartNO column.
    db::Command c(conn, inRights ? sql + QStringLiteral(" and DepartNO in ") + rights.sql : sql);
    c.bind(QStringLiteral("Code"), code.trimmed());
    if (inRights) rights.bindTo(c);
    c.exec();
    // Only the first matching row is read.
    if (!c.next()) return out;
    out.found = true;
    for (int i = 0; i < c.record().count(); ++i)
        out.values << (c.value(i).isNull() ? QString() : c.value(i).toString().trimmed());
    return out;
}

CodeRow departRow(db::Connection& conn, const QString& code, bool inRights) {
    return codeRow(conn, QStringLiteral("select DepartNO from bs_Depart where DepartNO = :Code"), code,
                   inRights);
}
// ClassNO, DepartNO
CodeRow classRow(db::Connection& conn, const QString& code, bool inRights) {
    return codeRow(conn, QStringLiteral("select ClassNO, DepartNO from bs_Class where ClassNO = :Code"), code,
                   inRights);
}
// StudentNO, ClassNO, DepartNO
CodeRow studentRow(db::Connection& conn, const QString& code, bool inRights) {
    return codeRow(
        conn, QStringLiteral("select StudentNO, ClassNO, DepartNO from bs_Student where StudentNO = :Code"),
        code, inRights);
}
// TaskNO, ClassNO
CodeRow taskRow(db::Connection& conn, const QString& code) {
    return codeRow(conn, QStringLiteral("select TaskNO, ClassNO from fee_Task where TaskNO = :Code"), code,
                   false);
}

// The task must exist and be one of the class or one for every class; without a class, only one for
// every class.
core::Refusal taskRefusal(db::Connection& conn, const QString& taskNo, const QString& classNo, int row) {
    const QString task = taskNo.trimmed();
    if (task.isEmpty()) return {};
    const CodeRow t = taskRow(conn, task);
    if (!t.found)
        return core::refuse(QStringLiteral("收费任务[%1]不存在！请重新选择收费任务！").arg(task), row,
                            QStringLiteral("TaskNO"));
    // t.value(1) is the task's ClassNO. An empty one marks a task for every class, which is
    // accepted for any document.
    const QString taskClass = t.value(1);
    const QString cls = classNo.trimmed();
    // Example: task T1 of class C2. A document of class "c2" passes through sameCode. A document
    // of class C3 gets the last refusal, and a document with no class gets the middle one.
    if (taskClass.isEmpty() || sameCode(taskClass, cls)) return {};
    if (cls.isEmpty())
        return core::refuse(
            QStringLiteral("收费任务[%1]是班级[%2]的收费任务，本单据没有指定班级！请先选择班级，"
                           "或重新选择收费任务！")
                .arg(task, taskClass),
            row, QStringLiteral("TaskNO"));
    return core::refuse(
        QStringLiteral("收费任务[%1]是班级[%2]的收费任务，不是本单据班级[%3]的收费任务！请重新选择收费任务！")
            .arg(task, taskClass, cls),
        row, QStringLiteral("TaskNO"));
}

} // namespace

DocumentHeader documentHeaderOf(const db::DataSet& ds, int row) {
    return {rowText(ds, row, QStringLiteral("DepartNO")), rowText(ds, row, QStringLiteral("ClassNO")),
            rowText(ds, row, QStringLiteral("StudentNO")), rowText(ds, row, QStringLiteral("TaskNO"))};
}

core::Refusal documentHeaderRefusal(db::Connection& conn, const DocumentHeader& h, int row) {
    const QString dep = h.departNo.trimmed(), cls = h.classNo.trimmed(), stu = h.studentNo.trimmed();
    // Checked within the rights, so a department that exists but lies outside the user's
    // departments gets the same refusal as an unknown code.
    if (!dep.isEmpty() && !departRow(conn, dep, true).found)
        return core::refuse(QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(dep), row,
                            QStringLiteral("DepartNO"));
    if (!cls.isEmpty()) {
        const CodeRow c = classRow(conn, cls, true);
        if (!c.found)
            return core::refuse(QStringLiteral("班级代码[%1]不存在或您无权使用该班级！").arg(cls), row,
                                QStringLiteral("ClassNO"));
        // c.value(1) is the class's DepartNO, compared only when the document names a department.
        if (!dep.isEmpty() && !sameCode(c.value(1), dep))
            return core::refuse(
                QStringLiteral("班级[%1]是科系[%2]的班级，不是本单据科系[%3]的班级！请重新选择班级！")
                    .arg(cls, c.value(1), dep),
                row, QStringLiteral("ClassNO"));
    }
    // The task is checked against the document's class. When the document names none, the
    // student's class is set below instead.
    QString taskClass = cls;
    if (!stu.isEmpty()) {
        const CodeRow s = studentRow(conn, stu, true);
        if (!s.found)
            return core::refuse(QStringLiteral("学号[%1]不存在或您无权使用该学生！").arg(stu), row,
                                QStringLiteral("StudentNO"));
        if (!cls.isEmpty() && !sameCode(s.value(1), cls))
            return core::refuse(
                QStringLiteral("学生[%1]是班级[%2]的学生，不是本单据班级[%3]的学生！请重新选择学生！")
                    .arg(stu, s.value(1), cls),
                row, QStringLiteral("StudentNO"));
        // The department is compared only when there is no class; with a class, the class's
        // department was already checked above.
        if (cls.isEmpty() && !dep.isEmpty() && !sameCode(s.value(2), dep))
            return core::refuse(
                QStringLiteral("学生[%1]是科系[%2]的学生，不是本单据科系[%3]的学生！请重新选择学生！")
                    .arg(stu, s.value(2), dep),
                row, QStringLiteral("StudentNO"));
        // A student without a class leaves taskClass empty, so only a task for every class can
        // pass.
        if (cls.isEmpty()) taskClass = s.value(1);
    }
    return taskRefusal(conn, h.taskNo, taskClass, row);
}

core::Refusal lineStudentRefusal(db::Connection& conn, const DocumentHeader& h, const QString& studentNo,
                                 int line, int row) {
    const QString stu = studentNo.trimmed(), cls = h.classNo.trimmed(), dep = h.departNo.trimmed();
    const QString at = QStringLiteral("第%1行：").arg(line);
    // Looked up within the rights. A blank code finds no row in codeRow, so it is refused here as
    // unknown, with an empty code in the message.
    const CodeRow s = studentRow(conn, stu, true);
    if (!s.found)
        return core::refuse(at + QStringLiteral("学号[%1]不存在或您无权使用该学生！").arg(stu), row);
    if (!cls.isEmpty() && !sameCode(s.value(1), cls))
        return core::refuse(
            at + QStringLiteral("学生[%1]是班级[%2]的学生，不是本单据班级[%3]的学生！请删除该行"
                                "或重新输入学号！")
                     .arg(stu, s.value(1), cls),
            row);
    if (cls.isEmpty() && !dep.isEmpty() && !sameCode(s.value(2), dep))
        return core::refuse(
            at + QStringLiteral("学生[%1]是科系[%2]的学生，不是本单据科系[%3]的学生！请删除该行"
                                "或重新输入学号！")
                     .arg(stu, s.value(2), dep),
            row);
    return {};
}

DocumentHeader storedDocumentHeader(db::Connection& conn, const DocumentHeader& h) {
    DocumentHeader out{h.departNo.trimmed(), h.classNo.trimmed(), h.studentNo.trimmed(), h.taskNo.trimmed()};
    // All four lookups ignore the rights. They only supply the stored spelling and the department,
    // since the header was checked before.
    const CodeRow d = departRow(conn, out.departNo, false);
    const CodeRow c = classRow(conn, out.classNo, false);
    const CodeRow s = studentRow(conn, out.studentNo, false);
    const CodeRow t = taskRow(conn, out.taskNo);
    if (d.found) out.departNo = d.value(0);
    if (c.found) out.classNo = c.value(0);
    if (s.found) out.studentNo = s.value(0);
    if (t.found) out.taskNo = t.value(0);
    // With no department given, the class's department is taken; without a found class, the
    // student's. When neither is found, value(2) of an empty list leaves the department empty.
    if (out.departNo.isEmpty()) out.departNo = c.found ? c.value(1) : s.value(2);
    return out;
}

QString storedStudentNo(db::Connection& conn, const QString& studentNo) {
    const CodeRow s = studentRow(conn, studentNo, false);
    // The stored spelling when a student has this code, otherwise the trimmed input.
    return s.found ? s.value(0) : studentNo.trimmed();
}

QString twoDecimals(qint64 fen) {
    const bool negative = fen < 0;
    // Negates in unsigned arithmetic, so even the lowest qint64 gives its magnitude without signed
    // overflow.
    const quint64 abs = negative ? quint64(0) - quint64(fen) : quint64(fen);
    // Whole yuan, then the fen part padded to two digits: 15005 → "150.05". For -5, abs is 5,
    // giving "0.05" and then "-0.05".
    const QString text = QStringLiteral("%1.%2").arg(abs / 100).arg(int(abs % 100), 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString shortYuan(qint64 fen) {
    QString text = twoDecimals(fen);
    // Trailing zeros are stripped, and stripping stops at the point, which is then dropped:
    // "150.50" → "150.5", "100.00" → "100", "0.00" → "0".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace tavu::fees
