/*
 * Gives the approval tests a fixture parameterised by database kind: SetUp builds a fresh
 * TestDatabase, applies the account schema and seeds it, and because it replaces m_db a test may
 * call it again to start over. Helpers write status-change documents with a pending mark and date
 * by default, call the approval entry point either directly or wrapped in the transaction a window
 * would open, and read tables back as lists of text rows. Those lists compare with ==, so whole
 * database states can be checked for "nothing changed".
 */
#pragma once

// A fresh account database of each kind with two departments, three classes (head counts 30, 0 and
// empty) and two students; status-change documents are written straight into their tables, and the
// state the approval library may touch is read back as text.

#include "libs/approval/fendrix_api.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

// Lets googletest print a failed QString comparison as quoted text; it is declared where QString
// is, so argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tavu::test {

// The eight document tables, one per kind of status change; snapshot reads each of them.
inline const QStringList kStatusTables = {
    QStringLiteral("xj_TurnSchIn"), QStringLiteral("xj_TurnSchOut"), QStringLiteral("xj_TurnClass"),
    QStringLiteral("xj_BorrIn"),    QStringLiteral("xj_BorrOut"),    QStringLiteral("xj_FailGrade"),
    QStringLiteral("xj_DropOut"),   QStringLiteral("xj_Suspend"),
};

class ApprovalTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    // Departments are cleared first so the table holds exactly the two inserted below. C3's head
    // count is left null to test null counts, and S1 sets every status flag to 0 while S2 leaves
    // them unset.
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::ensureSchema(conn(), schema::DbRole::Account);
        exec("delete from bs_Depart");
        exec("insert into bs_Depart (DepartNO, DepartName) values ('01', '机电系')");
        exec("insert into bs_Depart (DepartNO, DepartName) values ('02', '经贸系')");
        exec("insert into bs_Class (ClassNO, ClassName, DepartNO, ManNum) values ('C1', '机电一班', '01', "
             "30)");
        exec(
            "insert into bs_Class (ClassNO, ClassName, DepartNO, ManNum) values ('C2', '经贸一班', '02', 0)");
        exec("insert into bs_Class (ClassNO, ClassName, DepartNO, ManNum) values ('C3', '经贸二班', '02', "
             "null)");
        exec("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO, NotInSCH, "
             "IsTurnSchoolOut, "
             "IsSuspend, IsDropOut, IsBorrowSTDIn, IsBorrowSTDOut) values ('S1', '张三', '男', '01', 'C1', "
             "'F', 0, 0, "
             "0, 0, 0)");
        exec(
            "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO, NotInSCH) values ('S2', "
            "'李四', '女', '01', 'C1', 'F')");
    }

    db::Connection& conn() { return m_db->conn(); }
    void exec(const char* sql, const QVariantMap& params = {}) {
        conn().exec(QString::fromUtf8(sql), params);
    }

    // Midnight of the given day, which text() prints as the date alone; opDay is the default date
    // of both addDoc and apply.
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    static QDateTime opDay() { return day(2026, 3, 2); }

    // Writes a document (not approved, dated 2 March 2026 unless the values say otherwise); its RowID.
    int addDoc(const QString& table, QVariantMap values) {
        if (!values.contains(QStringLiteral("CheckID")))
            values.insert(QStringLiteral("CheckID"), QStringLiteral("F"));
        if (!values.contains(QStringLiteral("OPDate"))) values.insert(QStringLiteral("OPDate"), opDay());
        // Column names and their ":name" placeholders are built from the same map walk, so they
        // line up one for one.
        QStringList names, marks;
        for (auto it = values.begin(); it != values.end(); ++it) {
            names << it.key();
            marks << QLatin1Char(':') + it.key();
        }
        conn().exec(
            QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), marks.join(',')),
            values);
        // Relies on RowID increasing with each insert, so the largest one is the row just written.
        return conn().scalar(QStringLiteral("select max(RowID) from ") + table).toInt();
    }

    // Mode 1 approves; the default date matches the date addDoc gives documents.
    approval::Outcome apply(const QString& window, const QString& studentNo,
                            const QString& opDate = "2026-03-02", int mode = 1) {
        return approval::applyStatusChange(conn(), approval::Request{window, studentNo, opDate, mode});
    }

    // What a status window does: begin, apply, mark the document, commit. mode 1 marks approved, other
    // modes mark not approved.
    approval::Outcome approveLikeWindow(const QString& window, const QString& table, int rowId,
                                        const QString& studentNo, const QString& opDate = "2026-03-02",
                                        int mode = 1) {
        // Leaving this scope without commit takes back everything done inside it, which the
        // refusal and failure paths below rely on.
        db::Transaction tx(conn());
        const approval::Outcome r = apply(window, studentNo, opDate, mode);
        // A refusal from the library returns as is, and the uncommitted transaction undoes any
        // work.
        if (!r.ok) return r;
        try {
            if (mode == 1)
                conn().exec(QStringLiteral(
                                "update %1 set CheckID='T', CheckMan=:Man, CheckDate=:Day where RowID=:RowID")
                                .arg(table),
                            {{"Man", QStringLiteral("管理员")}, {"Day", day(2026, 3, 3)}, {"RowID", rowId}});
            else
                conn().exec(QStringLiteral(
                                "update %1 set CheckID='F', CheckMan=null, CheckDate=null where RowID=:RowID")
                                .arg(table),
                            {{"RowID", rowId}});
            tx.commit();
        } catch (const std::exception& e) {
            return approval::Outcome{false, QString::fromUtf8(e.what())};
        }
        return r;
    }

    // A stored value as text: "<null>", dates as "yyyy-MM-dd" (with the time when there is one).
    static QString text(const QVariant& v) {
        if (v.isNull()) return QStringLiteral("<null>");
        QDateTime t;
        if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime();
        else if (v.typeId() == QMetaType::QString)
            t = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (t.isValid())
            return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy-MM-dd"))
                                           : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Trimmed so a padded fixed-width value compares equal to its plain text.
        return v.toString().trimmed();
    }

    // The rows of a statement, each as "a|b|c".
    QStringList rows(const QString& sql, const QVariantMap& params = {}) {
        db::Command cmd(conn(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.exec();
        QStringList out;
        while (cmd.next()) {
            const QSqlRecord r = cmd.record();
            QStringList cells;
            for (int i = 0; i < r.count(); ++i)
                cells << text(r.value(i));
            out << cells.join('|');
        }
        return out;
    }

    // The columns of a student the library writes, as "name=value" pairs.
    QVariantMap student(const QString& no) {
        db::Command cmd(conn(), QStringLiteral("select * from bs_Student where StudentNO=:No"));
        cmd.bind(QStringLiteral("No"), no);
        cmd.exec();
        QVariantMap out;
        // A missing student gives an empty map, which tests check before reading columns.
        if (!cmd.next()) return out;
        const QSqlRecord r = cmd.record();
        for (int i = 0; i < r.count(); ++i)
            out.insert(r.fieldName(i).toLower(), text(r.value(i)));
        return out;
    }

    QString manNum(const QString& classNo) {
        return text(
            conn().scalar(QStringLiteral("select ManNum from bs_Class where ClassNO=:C"), {{"C", classNo}}));
    }
    QStringList counts() {
        return rows(QStringLiteral("select ClassNO, ManNum from bs_Class order by ClassNO"));
    }
    QStringList history(const QString& studentNo) {
        return rows(QStringLiteral("select ClassNO, TheDate, ItemName, TheReason, Remark from xj_Unusal "
                                   "where StudentNO=:No order by RowID"),
                    {{"No", studentNo}});
    }

    // Everything the library or a window's approval may write, for "nothing changed" checks.
    QStringList snapshot() {
        QStringList all;
        all << rows(QStringLiteral("select * from bs_Student order by StudentNO"))
            << rows(QStringLiteral("select * from bs_Class order by ClassNO"))
            << rows(QStringLiteral("select * from xj_Unusal order by RowID"));
        for (const QString& t : kStatusTables)
            all << rows(QStringLiteral("select * from %1 order by RowID").arg(t));
        return all;
    }

    std::unique_ptr<TestDatabase> m_db;
};

} // namespace tavu::test
