/*
 * Implements the score-sheet storage functions over a db::Connection, with values bound as named
 * parameters. Writes go through step, which opens a nested db::Transaction for each group of
 * statements and turns database failures into StoreError, using a user-facing prefix followed by
 * kReason. FindOrCreateSheet runs LockSheetKey, FindSheet, CreateSheetRow and FillSheetStudents in
 * one transaction. The note and column functions read the ks_CJMain row with SheetRow and choose
 * score columns from the list ScoreColumnsOf gives. Table names that are spliced into SQL text
 * pass through checkedDetailTable or checkedScoreTable first, and column names are quoted by the
 * dialect before they are joined into statements.
 */
#include "modules/scores/scoresheet_store.h"

#include "common/core/scorerules.h"
#include "common/core/tableno.h"
#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QSqlRecord>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

// Ends every user-facing prefix, so the message reads: prefix, the reason label, then the
// database's own text.
const QString kReason = QStringLiteral("原因：\r");

// Runs fn in a scope of its own (a savepoint inside the caller's transaction); a database failure is
// turned into StoreError with the prefix, and the scope's writes are taken back.
template <class Fn> void step(db::Connection& conn, const QString& prefix, Fn&& fn) {
    db::Transaction tx(conn);
    try {
        fn();
        tx.commit();
    } catch (const StoreError&) {
        // A StoreError from a nested step already carries its prefix, so it is passed on unchanged
        // and the message is not prefixed twice.
        throw;
    } catch (const db::DbError& e) {
        // Rolling back before rethrowing takes back only this scope's writes. The converted error
        // then reaches the caller's transaction.
        tx.rollback();
        throw StoreError(prefix + e.text());
    }
}

// The names match the :ClassNO, :TheYear, :TheTerm and :ExamTypeNO placeholders. The codes are
// trimmed, so " C01 " and "C01" find the same sheet.
QVariantMap keyParams(const SheetKey& key) {
    return {{QStringLiteral("ClassNO"), key.classNo.trimmed()},
            {QStringLiteral("TheYear"), key.year},
            {QStringLiteral("TheTerm"), key.term},
            {QStringLiteral("ExamTypeNO"), key.examTypeNo.trimmed()}};
}

// Keys are the field names as the driver reports them, which is why lookups go through RowValue.
// The command must already be positioned on a row.
QVariantMap rowOf(db::Command& cmd) {
    QVariantMap row;
    const QSqlRecord rec = cmd.query().record();
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i), cmd.value(i));
    return row;
}

QString nullIfEmpty(const QString& s) {
    return s.trimmed();
}

// Blank or whitespace-only text becomes a null QVariant, so the column is stored as NULL rather
// than as an empty string.
QVariant textOrNull(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// A detail table named by the caller: only the three known tables reach a statement.
QString checkedDetailTable(const QString& table) {
    // Returns the constant's own spelling, so " ks_cjdetail" reaches the SQL as "ks_CJDetail". Any
    // other name throws before a statement is built.
    for (const QString& t : {kDetailTable, kCreditTable, kGradePointTable})
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) == 0) return t;
    throw StoreError(QStringLiteral("“%1”不是成绩从表！").arg(table));
}

// The tables with score columns.
QString checkedScoreTable(const QString& table) {
    // ks_CJMain is accepted here in addition to the detail tables because the main row also holds
    // score columns.
    if (table.trimmed().compare(QLatin1String("ks_CJMain"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ks_CJMain");
    return checkedDetailTable(table);
}

} // namespace

QString FindSheet(db::Connection& conn, const SheetKey& key) {
    // Rows with an empty KSNO are ignored. When several sheets share the key, the smallest number
    // wins, and no department is matched.
    db::Command cmd(conn,
                    QStringLiteral("Select KSNO from ks_CJMain where ClassNO=:ClassNO and TheYear=:TheYear "
                                   "and TheTerm=:TheTerm and ExamTypeNO=:ExamTypeNO and KSNO <> '' "
                                   "order by KSNO limit 1"));
    const QVariantMap p = keyParams(key);
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        cmd.bind(it.key(), it.value());
    // A missing row gives a null scalar, which becomes an empty string.
    return cmd.scalar().toString().trimmed();
}

void LockSheetKey(db::Connection& conn, const SheetKey& key) {
    // A dialect without a lock statement returns empty text, and then no lock is taken.
    const QString sql = conn.dialect().keyLockSql();
    if (sql.isEmpty()) return;
    // Codes are trimmed and upper-cased so that codes typed differently lock the same key: class "
    // c01", year 7, term 1 and exam "qz" give "ks_CJMain|C01|7|1|QZ".
    const QString lockKey = QStringLiteral("ks_CJMain|%1|%2|%3|%4")
                                .arg(key.classNo.trimmed().toUpper())
                                .arg(key.year)
                                .arg(key.term)
                                .arg(key.examTypeNo.trimmed().toUpper());
    conn.exec(sql, {{QStringLiteral("LockKey"), lockKey}});
}

OpenedSheet FindOrCreateSheet(db::Connection& conn, const SheetKey& key, const QString& departNo,
                              const QString& examName, const QString& firstCourse, const FillWanted& wanted) {
    // Everything below shares one transaction, so the lock is held until commit, and a second
    // caller with the same key waits and then finds this sheet.
    db::Transaction tx(conn);
    // The lock must come before FindSheet. Without it, two callers could both see no sheet and
    // both create one.
    LockSheetKey(conn, key);
    OpenedSheet out;
    out.ksno = FindSheet(conn, key);
    if (out.ksno.isEmpty()) {
        // A number is drawn only when no sheet exists, so finding a sheet uses up no number.
        out.ksno = core::drawSheetNumber(conn, departNo);
        CreateSheetRow(conn, out.ksno, departNo, key, firstCourse, examName);
        // The student rows are written after the main row and before commit, so a failure in
        // either one throws with nothing committed.
        FillSheetStudents(conn, out.ksno, departNo, key.classNo, wanted);
        out.created = true;
    }
    tx.commit();
    return out;
}

void CreateSheetRow(db::Connection& conn, const QString& ksno, const QString& departNo, const SheetKey& key,
                    const QString& firstCourse, const QString& examName) {
    step(conn, QStringLiteral("#1成绩主表初始化时出错[写注册信息到成绩主表]！") + kReason, [&] {
        db::Command cmd(conn,
                        QStringLiteral("Insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                       "ExamTypeNO, ExamName, Score1) values (:KSNO, :ClassNO, :DepartNO, "
                                       ":TheYear, :TheTerm, :ExamTypeNO, :ExamName, :Score1)"));
        const QVariantMap p = keyParams(key);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.bind(QStringLiteral("KSNO"), ksno.trimmed());
        cmd.bind(QStringLiteral("DepartNO"), nullIfEmpty(departNo));
        cmd.bind(QStringLiteral("ExamName"), examName);
        // A blank first course stores NULL in Score1.
        cmd.bind(QStringLiteral("Score1"), textOrNull(firstCourse));
        cmd.exec();
    });
}

void FillSheetStudents(db::Connection& conn, const QString& ksno, const QString& departNo,
                       const QString& classNo, const FillWanted& wanted) {
    Q_UNUSED(departNo); // the rows take the department of each student's own record
    // Each table is filled by one INSERT ... SELECT from bs_Student in a step of its own, so the
    // message names the table that failed and only that table's rows are taken back. Only the
    // three table constants below are passed in as the table name.
    const auto fill = [&](const QString& table, const QString& prefix) {
        step(conn, prefix + kReason, [&] {
            db::Command cmd(conn,
                            QStringLiteral("Insert into %1 (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                           "StudentName, IsEditID) Select :KSNO, DepartNO, ClassNO, SN_NO, "
                                           "StudentNO, StudentName, :IsEditID from bs_Student "
                                           "Where ClassNO=:ClassNO")
                                .arg(table));
            cmd.bind(QStringLiteral("KSNO"), ksno.trimmed());
            cmd.bind(QStringLiteral("IsEditID"), QStringLiteral("T"));
            cmd.bind(QStringLiteral("ClassNO"), classNo.trimmed());
            cmd.exec();
        });
    };
    // Commit is reached only after every wanted fill has succeeded.
    db::Transaction tx(conn);
    if (wanted.scores)
        fill(kDetailTable, QStringLiteral("成绩从cjDetail表初始化时出错[写注册信息到成绩从表]！"));
    if (wanted.credits)
        fill(kCreditTable, QStringLiteral("成绩从表初始化时出错[写注册信息到成绩从表--学分表]！"));
    if (wanted.gradePoints)
        fill(kGradePointTable, QStringLiteral("成绩从表初始化时出错[写注册信息到成绩从表--绩点表]！"));
    tx.commit();
}

QString ReadUserRealName(db::Connection& conn) {
    db::Command cmd(conn, QStringLiteral("Select RealName from sy_Users where UserID=:UserID limit 1"));
    cmd.bind(QStringLiteral("UserID"), gUserID.trimmed());
    // Besides being returned, the name overwrites the global gUserRealName. An unknown user leaves
    // it empty.
    gUserRealName = cmd.scalar().toString().trimmed();
    return gUserRealName;
}

void AddCourseNote(db::Connection& conn, const NoteArgs& a) {
    // A failing name lookup does not stop the note: the global name is cleared and the insert
    // still runs.
    try {
        ReadUserRealName(conn);
    } catch (const db::DbError&) {
        gUserRealName.clear();
    }
    step(conn, QStringLiteral("#3成绩备注表cjNote初始化时出错[写注册信息到成绩备注表]！") + kReason, [&] {
        db::Command type(
            conn, QStringLiteral("Select CourseTypeID from bs_ClassCourse where ClassNO=:ClassNO and "
                                 "TheYear=:TheYear and TheTerm=:TheTerm and CourseNO=:CourseNO limit 1"));
        type.bind(QStringLiteral("ClassNO"), a.key.classNo.trimmed());
        type.bind(QStringLiteral("TheYear"), a.key.year);
        type.bind(QStringLiteral("TheTerm"), a.key.term);
        type.bind(QStringLiteral("CourseNO"), a.courseNo.trimmed());
        // A course with no plan entry gives an empty type, which is stored as NULL below.
        const QString courseType = type.scalar().toString().trimmed();

        // A blank grading system falls back to "A", just as a blank exam flag falls back to "T" a
        // few lines further on.
        const QString grading =
            a.gradingSystem.trimmed().isEmpty() ? QStringLiteral("A") : a.gradingSystem.trimmed();
        // The note starts unaudited (CHK_ID 'F'), with empty input-user fields and a NULL input
        // time.
        db::Command cmd(
            conn,
            QStringLiteral("Insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                           "ExamName, CourseNO, PassedScore, KHFS_ID, JiFenZhi_ID, CourseTypeID, XueFen, "
                           "CHK_ID, Input_UserID, Input_UserRealName, Input_DateTime) values (:KSNO, "
                           ":ClassNO, :DepartNO, :TheYear, :TheTerm, :ExamTypeNO, :ExamName, :CourseNO, "
                           ":PassedScore, :KHFS_ID, :JiFenZhi_ID, :CourseTypeID, :XueFen, 'F', '', '', "
                           "NULL)"));
        const QVariantMap p = keyParams(a.key);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.bind(QStringLiteral("KSNO"), a.ksno.trimmed());
        cmd.bind(QStringLiteral("DepartNO"), a.departNo.trimmed());
        cmd.bind(QStringLiteral("ExamName"), a.examName);
        cmd.bind(QStringLiteral("CourseNO"), a.courseNo.trimmed());
        cmd.bind(QStringLiteral("PassedScore"), a.passMark);
        cmd.bind(QStringLiteral("KHFS_ID"),
                 a.examFlag.trimmed().isEmpty() ? QStringLiteral("T") : a.examFlag.trimmed());
        cmd.bind(QStringLiteral("JiFenZhi_ID"), grading);
        cmd.bind(QStringLiteral("CourseTypeID"), textOrNull(courseType));
        cmd.bind(QStringLiteral("XueFen"), a.credit);
        cmd.exec();
    });
}

QStringList AddPlannedCourseNotes(db::Connection& conn, const NoteArgs& a) {
    try {
        ReadUserRealName(conn);
    } catch (const db::DbError&) {
        gUserRealName.clear();
    }
    // The courses of the plan that have no note on the sheet yet: the notes already there are a
    // sub-select of the same statement, so no code ever becomes part of its text.
    const QString notNoted =
        QStringLiteral(" from bs_ClassCourse Where ClassNO=:ClassNO and TheYear=:TheYear "
                       "and TheTerm=:TheTerm and CourseNO not in (select CourseNO from "
                       "ks_CJNote where KSNO=:KSNO)");
    QStringList added;
    // This transaction spans both the note inserts and the column update, so the notes and their
    // columns are committed together.
    db::Transaction tx(conn);
    // The list and the INSERT ... SELECT share the notNoted condition and run in one step, so
    // added names the same courses that receive notes.
    step(conn,
         QStringLiteral("#1成绩备注表cjNote初始化时出错！\r可能是该班级当前学期设置了重复的课程!"
                        "如果是此原因,请在[基本资料]里修改.\r语句体为：\r") +
             kReason,
         [&] {
             db::Command list(conn, QStringLiteral("Select CourseNO") + notNoted +
                                        QStringLiteral(" order by CourseNO"));
             const QVariantMap p = keyParams(a.key);
             for (auto it = p.cbegin(); it != p.cend(); ++it)
                 if (it.key() != QLatin1String("ExamTypeNO")) list.bind(it.key(), it.value());
             list.bind(QStringLiteral("KSNO"), a.ksno.trimmed());
             list.exec();
             while (list.next())
                 added << list.value(0).toString().trimmed();
             // With nothing to note, the insert is skipped, and the code below commits and returns
             // the empty list.
             if (added.isEmpty()) return;

             db::Command ins(
                 conn,
                 QStringLiteral("Insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, CourseNO, "
                                "KHFS_ID, JiFenZhi_ID, CourseTypeID, ExamTypeNO, ExamName, CHK_ID) Select "
                                ":KSNO, ClassNO, DepartNO, TheYear, TheTerm, CourseNO, :KHFS_ID, "
                                ":JiFenZhi_ID, CourseTypeID, :ExamTypeNO, :ExamName, :CHK_ID") +
                     notNoted);
             for (auto it = p.cbegin(); it != p.cend(); ++it)
                 ins.bind(it.key(), it.value());
             ins.bind(QStringLiteral("KSNO"), a.ksno.trimmed());
             ins.bind(QStringLiteral("KHFS_ID"), QStringLiteral("T"));
             ins.bind(QStringLiteral("JiFenZhi_ID"), QStringLiteral("A"));
             ins.bind(QStringLiteral("ExamName"), a.examName);
             ins.bind(QStringLiteral("CHK_ID"), QStringLiteral("F"));
             ins.exec();
         });
    if (added.isEmpty()) {
        tx.commit();
        return added;
    }

    // A score column for each newly noted course.
    QVariantMap row = SheetRow(conn, a.ksno);
    // A missing main row throws after the notes are written but before commit.
    if (row.isEmpty())
        throw StoreError(QStringLiteral("成绩主表中没有流水号为 %1 的考试记录！").arg(a.ksno.trimmed()));
    const QStringList order = ScoreColumnsOf(conn, QStringLiteral("ks_CJMain"));
    QStringList setColumns;
    QVariantMap setValues;
    // pos only moves forward, so free columns are handed out in table order and never twice.
    int pos = 0;
    for (const QString& course : added) {
        // A course that already has a column keeps it and uses up no free column.
        if (!scores::courseColumn(order, row, course).isEmpty()) continue;
        // Skips occupied columns. A null value counts as free because its text is empty.
        while (pos < order.size() && !RowValue(row, order[pos]).toString().trimmed().isEmpty())
            ++pos;
        // Once the columns run out, this course and every later one get no column. Example: with
        // Score1..Score3, Score1 holding M1, and added E2, P3, C4, E2 takes Score2, P3 takes
        // Score3, and C4 gets none.
        if (pos >= order.size()) break;
        // Parameters are named c0, c1, and so on, one per assigned column. The column name is
        // quoted by the dialect and the course code is bound.
        const QString param = QStringLiteral("c%1").arg(setColumns.size());
        setColumns << conn.dialect().quoteIdentifier(order[pos]) + QStringLiteral("=:") + param;
        setValues.insert(param, course);
        // Updating the local copy lets later courseColumn calls and the free-column scan see the
        // row as it will be after the update.
        row.insert(order[pos], course);
        ++pos;
    }
    // One UPDATE sets every assigned column. It is skipped when every course already had a column
    // or no column was free.
    if (!setColumns.isEmpty()) {
        db::Command upd(conn, QStringLiteral("Update ks_CJMain set ") +
                                  setColumns.join(QStringLiteral(", ")) +
                                  QStringLiteral(" where KSNO=:KSNO"));
        for (auto it = setValues.cbegin(); it != setValues.cend(); ++it)
            upd.bind(it.key(), it.value());
        upd.bind(QStringLiteral("KSNO"), a.ksno.trimmed());
        upd.exec();
    }
    tx.commit();
    return added;
}

QVariant RowValue(const QVariantMap& row, const QString& column) {
    const auto it = row.constFind(column);
    // An exact match is tried first, then a case-insensitive scan, so "KSNO" finds a driver's
    // "ksno". A missing column gives a null QVariant.
    if (it != row.constEnd()) return it.value();
    for (auto j = row.constBegin(); j != row.constEnd(); ++j)
        if (j.key().compare(column, Qt::CaseInsensitive) == 0) return j.value();
    return QVariant();
}

QStringList ScoreColumnsOf(db::Connection& conn, const QString& table) {
    // The name is checked because it is spliced into the SQL text.
    const QString t = checkedScoreTable(table);
    // The always-false condition returns no rows, but the result's record still carries the column
    // names in table order.
    db::Command cmd(conn, QStringLiteral("select * from %1 where 1=0").arg(t));
    cmd.exec();
    const QSqlRecord rec = cmd.query().record();
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        if (scores::isScoreColumn(rec.fieldName(i))) out << rec.fieldName(i);
    return out;
}

void AddCourseNotes(db::Connection& conn, const NoteArgs& args, int mode) {
    if (mode == 11)
        AddCourseNote(conn, args);
    else if (mode == 22)
        AddPlannedCourseNotes(conn, args);
    else
        throw StoreError(QStringLiteral("成绩备注表的写入方式 %1 无效！").arg(mode));
}

QVariantMap SheetRow(db::Connection& conn, const QString& ksno) {
    db::Command cmd(conn, QStringLiteral("Select * from ks_CJMain where KSNO=:KSNO"));
    cmd.bind(QStringLiteral("KSNO"), ksno.trimmed());
    cmd.exec();
    // Only the first matching row is read. No row gives an empty map, which callers test with
    // isEmpty.
    if (!cmd.next()) return {};
    return rowOf(cmd);
}

QString FindCourseColumn(db::Connection& conn, const QString& departNo, const SheetKey& key,
                         const QString& courseNo, bool allocate) {
    // Unlike FindSheet, this lookup also requires the department and does not exclude an empty
    // KSNO.
    db::Command cmd(conn,
                    QStringLiteral("Select * from ks_CJMain where ClassNO=:ClassNO and TheYear=:TheYear and "
                                   "TheTerm=:TheTerm and DepartNO=:DepartNO and ExamTypeNO=:ExamTypeNO "
                                   "order by KSNO limit 1"));
    const QVariantMap p = keyParams(key);
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.bind(QStringLiteral("DepartNO"), departNo.trimmed());
    cmd.exec();
    // With no sheet, the result is an empty string, which is distinct from kOut: kOut means a
    // sheet exists but no column fits.
    if (!cmd.next()) return QString();
    const QVariantMap row = rowOf(cmd);
    const QStringList order = ScoreColumnsOf(conn, QStringLiteral("ks_CJMain"));
    // Find mode writes nothing. Allocate mode writes the course code into the chosen column.
    if (!allocate) {
        const QString c = scores::courseColumn(order, row, courseNo);
        return c.isEmpty() ? kOut : c.toUpper();
    }
    const QString free = scores::freeColumn(order, row);
    // With no free column, the result is kOut and nothing is updated.
    if (free.isEmpty()) return kOut;
    db::Command upd(conn, QStringLiteral("Update ks_CJMain set ") + conn.dialect().quoteIdentifier(free) +
                              QStringLiteral("=:CourseNO where KSNO=:KSNO"));
    upd.bind(QStringLiteral("CourseNO"), courseNo.trimmed());
    // The sheet number is taken from the row read above, by a case-insensitive name.
    upd.bind(QStringLiteral("KSNO"), RowValue(row, QStringLiteral("KSNO")));
    upd.exec();
    return free.toUpper();
}

bool CourseInSheet(db::Connection& conn, const QString& ksno, const QString& courseNo) {
    db::Command cmd(conn,
                    QStringLiteral("Select Count(*) from ks_CJNote Where KSNO=:KSNO and CourseNO=:CourseNO"));
    cmd.bind(QStringLiteral("KSNO"), ksno.trimmed());
    cmd.bind(QStringLiteral("CourseNO"), courseNo.trimmed());
    // Any count above zero gives true, so duplicate notes of one course also count as present.
    return cmd.scalar().toInt() > 0;
}

int AddNewStudents(db::Connection& conn, const QString& classNo, const QString& ksno, const QString& table) {
    // The name is checked first because it is spliced into both statements below.
    const QString t = checkedDetailTable(table);
    // Students are matched by StudentNO only. The count and the insert share this clause, so both
    // see the same students.
    const QString missing = QStringLiteral(" From bs_Student Where ClassNO=:ClassNO and StudentNO not in "
                                           "(select StudentNO from %1 where KSNO=:KSNO)")
                                .arg(t);
    int added = 0;
    step(conn, QStringLiteral("学生信息更新失败！") + kReason, [&] {
        db::Command count(conn, QStringLiteral("Select Count(StudentNO)") + missing);
        count.bind(QStringLiteral("ClassNO"), classNo.trimmed());
        count.bind(QStringLiteral("KSNO"), ksno.trimmed());
        // The count is taken before inserting and is what the function returns. A count of zero
        // skips the insert.
        added = count.scalar().toInt();
        if (added == 0) return;
        // These rows get no DepartNO or IsEditID values from this statement, unlike the rows
        // FillSheetStudents writes.
        db::Command ins(conn, QStringLiteral("Insert Into %1 (KSNO, ClassNO, SN_NO, StudentNO, StudentName) "
                                             "Select :KSNO, ClassNO, SN_NO, StudentNO, StudentName")
                                      .arg(t) +
                                  missing);
        ins.bind(QStringLiteral("ClassNO"), classNo.trimmed());
        ins.bind(QStringLiteral("KSNO"), ksno.trimmed());
        ins.exec();
    });
    return added;
}

QString CourseColumnOfSheet(db::Connection& conn, const QString& ksno, const QString& courseNo) {
    const QVariantMap row = SheetRow(conn, ksno);
    if (row.isEmpty()) return QString();
    // An empty courseColumn result stays empty after toUpper, so a missing course and a missing
    // sheet both give empty text.
    return scores::courseColumn(ScoreColumnsOf(conn, QStringLiteral("ks_CJMain")), row, courseNo).toUpper();
}

QString FindSheetNumber(db::Connection& conn, const SheetKey& key) {
    try {
        const QString ksno = FindSheet(conn, key);
        // An empty number from FindSheet becomes kNotFound, so callers never get empty text here.
        return ksno.isEmpty() ? kNotFound : ksno;
    } catch (const db::DbError& e) {
        throw StoreError(QStringLiteral("Dll中查询流水号时出错,系统返回空值(FuncID=#1)!") + kReason +
                         e.text());
    }
}

} // namespace tavu::ovelti
