/*
 * Holds the rules and SQL for class course plans under either build's names: terms are numbers in
 * the school build and season texts in the bureau build, and helpers map term numbers 1 and 2
 * through ClassWindowNames. applyClassCourseRules attaches required-field, row and cascade checks
 * to a Maintenance; the row check validates year, term and course type, duplicates among loaded
 * rows, references in the database, and last duplicates in the table. Deleting a plan that has
 * score notes clears the course's column on each affected sheet and its detail tables, then
 * deletes the notes, each failure named by its step. checkPlanCopy validates a copy request and
 * copyPlan inserts one class term's plan into another inside a transaction.
 */
#include "modules/base/classcourse/classcourse_rules.h"

#include "common/core/maintenance.h"
#include "common/core/scorerules.h"
#include "common/depttree.h"
#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QSqlRecord>

namespace tavu::prandel {

namespace {

const QString kClassCourseRequired = QStringLiteral("班级代码、年度、学期、课程代码不可为空！");
// Allowed one-letter course types; the row check also tests the length, since contains alone would
// accept a substring such as "AB".
const QString kCourseTypes = QStringLiteral("ABCDEX");

// The score tables whose same-named column carries a sheet's course.
const char* const kDetailTables[] = {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"};

bool isSeasonTerm(const ClassWindowNames& n) {
    // A build counts as season-based when term1 holds a string, as the bureau build's 春 does; the
    // school's integer 1 does not.
    return n.term1.metaType().id() == QMetaType::QString;
}

// The stored value of a term number (1 or 2) in this build.
QVariant termValue(const ClassWindowNames& n, int term) {
    // Any number other than 2 maps to term1, so callers must reject other numbers first, as
    // checkPlanCopy does.
    return term == 2 ? n.term2 : n.term1;
}

// The term of a row as the build stores it; null when it is none of the two.
QVariant storedTerm(const ClassWindowNames& n, const QVariant& v) {
    // Matching is on trimmed text, case-insensitively, and returns the build's own value, so a row
    // holding the text "1" compares equal to the integer term 1 afterwards.
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return {};
    for (const QVariant& term : {n.term1, n.term2})
        if (t.compare(term.toString(), Qt::CaseInsensitive) == 0) return term;
    return {};
}

QString orderBy(const ClassWindowNames& n) {
    return QStringLiteral(" Order by DepartNO,") + n.classNo + QStringLiteral(",TheYear,") + n.termColumn +
           QStringLiteral(",CourseNO");
}

bool codeExists(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    // Any positive count means found; a null result converts to 0 and counts as missing.
    return conn.scalar(sql, params).toInt() > 0;
}

// Runs one step of the clearing; a failure becomes the step's message and the reason.
template <class Fn> void step(const QString& message, Fn&& fn) {
    // Only std::exception is caught; it is rethrown as DbError with the step message first and the
    // reason on the next line.
    try {
        fn();
    } catch (const std::exception& e) {
        throw db::DbError(message + QLatin1Char('\n') + core::errorTextOf(e));
    }
}

} // namespace

core::TableDesc planTableDesc(const ClassWindowNames& n) {
    // A database made for the education-bureau edition keeps plans by ClassNO_L and season.
    const db::ColumnNames names = isSeasonTerm(n) ? db::ColumnNames::Bureau : db::ColumnNames::School;
    core::TableDesc t = core::table(QStringLiteral("bs_ClassCourse"), names);
    t.name = n.planTable;
    return t;
}

PlanKey planKeyOf(const db::DataSet& ds, int row, const ClassWindowNames& n) {
    PlanKey k;
    k.classNo = rowText(ds, row, n.classNo);
    // Year and term are read only when their columns exist; otherwise they stay invalid and the
    // row check refuses the year.
    const int y = ds.fieldIndex(QStringLiteral("TheYear"));
    const int t = ds.fieldIndex(n.termColumn);
    if (y >= 0) k.year = ds.value(row, y);
    if (t >= 0) k.term = ds.value(row, t);
    k.courseNo = rowText(ds, row, QStringLiteral("CourseNO"));
    return k;
}

void applyClassCourseRules(core::Maintenance& m, const ClassWindowNames& n,
                           std::shared_ptr<QString> failedStep) {
    // The key has four columns: the core's one-column check of the loaded rows does not apply; the row
    // check below looks at the four together.
    m.duplicateKeyField = QString();
    m.requiredCheck = [n](const db::DataSet& ds, int row, bool) -> core::Refusal {
        for (const QString& field :
             {n.classNo, QStringLiteral("TheYear"), n.termColumn, QStringLiteral("CourseNO")})
            if (rowText(ds, row, field).isEmpty()) return core::refuse(kClassCourseRequired, row, field);
        return {};
    };
    m.rowCheck = [n](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        const PlanKey key = planKeyOf(ds, row, n);
        const QString termField = n.termColumn;
        bool ok = false;
        // The year is parsed from text; a non-number or one outside kFirstPlanYear to
        // kLastPlanYear is refused before any other check.
        const int year = key.year.toString().trimmed().toInt(&ok);
        if (!ok || year < kFirstPlanYear || year > kLastPlanYear)
            return core::refuse(
                QStringLiteral("年度必须在%1到%2之间！").arg(kFirstPlanYear).arg(kLastPlanYear), row,
                QStringLiteral("TheYear"));
        const QVariant term = storedTerm(n, key.term);
        if (!term.isValid())
            return core::refuse(
                QStringLiteral("学期只能是%1或%2！").arg(n.term1.toString(), n.term2.toString()), row,
                termField);
        // Course type is optional; it is upper-cased first, so "a" passes as "A".
        const QString courseType = rowText(ds, row, QStringLiteral("CourseTypeID")).toUpper();
        if (!courseType.isEmpty() && (courseType.size() != 1 || !kCourseTypes.contains(courseType)))
            return core::refuse(QStringLiteral("课程类型只能是A、B、C、D、E、X之一！"), row,
                                QStringLiteral("CourseTypeID"));

        // Among the loaded rows: the same class, year, term and course once only.
        const int yearCol = ds.fieldIndex(QStringLiteral("TheYear"));
        const int termCol = ds.fieldIndex(termField);
        // Every other loaded row is compared on all four key parts: codes case-insensitively, year
        // as a number and term by its mapped build value; the first match refuses.
        for (int r = 0; r < ds.rowCount(); ++r) {
            if (r == row) continue;
            if (rowText(ds, r, n.classNo).compare(key.classNo, Qt::CaseInsensitive) != 0) continue;
            if (rowText(ds, r, QStringLiteral("CourseNO")).compare(key.courseNo, Qt::CaseInsensitive) != 0)
                continue;
            if (ds.value(r, yearCol).toString().trimmed().toInt() != year) continue;
            if (storedTerm(n, ds.value(r, termCol)) != term) continue;
            return core::refuse(QStringLiteral("该班级在本学年学期已设置了此课程！\n重复的课程代码:") +
                                    key.courseNo,
                                row, QStringLiteral("CourseNO"));
        }

        db::Connection* conn = ds.connection();
        // Without a connection the database checks, including the table duplicate check, are
        // skipped.
        if (!conn) return {};
        const DeptRightsFilter rights = DepartRightsSQL(false);
        // The class must exist within the user's department rights; its department is fetched so
        // the row's DepartNO can be compared with it.
        const QVariant classDepart =
            conn->scalar(QStringLiteral("select DepartNO from bs_Class where ") + n.classNo +
                             QStringLiteral("=:ClassNO and DepartNO in ") + rights.sql,
                         rights.merged({{QStringLiteral("ClassNO"), key.classNo}}));
        if (classDepart.isNull())
            return core::refuse(QStringLiteral("班级代码[%1]不存在或您无权使用该班级！").arg(key.classNo),
                                row, n.classNo);
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        if (depart.compare(classDepart.toString().trimmed(), Qt::CaseInsensitive) != 0)
            return core::refuse(
                QStringLiteral("科系代码[%1]与班级[%2]所属科系不符！").arg(depart, key.classNo), row,
                QStringLiteral("DepartNO"));
        // The course must exist; teacher and assessment method are looked up only when filled in.
        if (!codeExists(*conn, QStringLiteral("select count(*) from bs_Course where CourseNO=:c"),
                        {{QStringLiteral("c"), key.courseNo}}))
            return core::refuse(QStringLiteral("课程代码[%1]不存在！").arg(key.courseNo), row,
                                QStringLiteral("CourseNO"));
        const QString teacher = rowText(ds, row, QStringLiteral("TeacherNO"));
        if (!teacher.isEmpty() &&
            !codeExists(*conn, QStringLiteral("select count(*) from bs_Teacher where TeacherNO=:t"),
                        {{QStringLiteral("t"), teacher}}))
            return core::refuse(QStringLiteral("教师代码[%1]不存在！").arg(teacher), row,
                                QStringLiteral("TeacherNO"));
        const QString khfs = rowText(ds, row, QStringLiteral("KHFS_ID"));
        if (!khfs.isEmpty() &&
            !codeExists(*conn,
                        QStringLiteral("select count(*) from bs_OtherCode where TypeID=:k and Code=:c"),
                        {{QStringLiteral("k"), QStringLiteral("KHFS")}, {QStringLiteral("c"), khfs}}))
            return core::refuse(QStringLiteral("考核方式[%1]不存在！").arg(khfs), row,
                                QStringLiteral("KHFS_ID"));

        // In the table: another row with the same key (a loaded row keeps its own key).
        bool keyChanged = inserting;
        if (!keyChanged) {
            const int classCol = ds.fieldIndex(n.classNo);
            const int courseCol = ds.fieldIndex(QStringLiteral("CourseNO"));
            keyChanged = ds.originalValue(row, classCol)
                                 .toString()
                                 .trimmed()
                                 .compare(key.classNo, Qt::CaseInsensitive) != 0 ||
                         ds.originalValue(row, courseCol)
                                 .toString()
                                 .trimmed()
                                 .compare(key.courseNo, Qt::CaseInsensitive) != 0 ||
                         ds.originalValue(row, yearCol).toString().trimmed().toInt() != year ||
                         storedTerm(n, ds.originalValue(row, termCol)) != term;
        }
        if (keyChanged &&
            codeExists(*conn,
                       QStringLiteral("select count(*) from ") + n.planTable + QStringLiteral(" where ") +
                           n.classNo + QStringLiteral("=:c and TheYear=:y and ") + termField +
                           QStringLiteral("=:t and CourseNO=:k"),
                       {{QStringLiteral("c"), key.classNo},
                        {QStringLiteral("y"), year},
                        {QStringLiteral("t"), term},
                        {QStringLiteral("k"), key.courseNo}}))
            return core::refuse(QStringLiteral("该班级在本学年学期已设置了此课程！\n重复的课程代码:") +
                                    key.courseNo,
                                row, QStringLiteral("CourseNO"));
        return {};
    };
    m.cascade = [n, failedStep](db::Connection& conn, const db::DataSet& ds, int row) {
        // failedStep is reset first so a value from an earlier delete is not read; it becomes
        // "scores" only when clearing throws, and the exception still propagates.
        if (failedStep) failedStep->clear();
        const PlanKey key = planKeyOf(ds, row, n);
        // Plans without score notes are deleted with no clearing.
        if (!planHasScores(conn, n, key)) return;
        try {
            clearCourseScores(conn, n, key);
        } catch (const std::exception&) {
            if (failedStep) *failedStep = QStringLiteral("scores");
            throw;
        }
    };
}

void applyPlanDefaults(db::DataSet& ds, const ClassWindowNames& n, const PlanDefaults& d) {
    ds.setValue(QStringLiteral("DepartNO"), d.departNo);
    ds.setValue(n.classNo, d.classNo);
    // Year and term are set only with useDefaults on; termValue turns 1 or 2 into the build's
    // stored term.
    if (d.useDefaults) {
        ds.setValue(QStringLiteral("TheYear"), d.year);
        ds.setValue(n.termColumn, termValue(n, d.term));
    }
    // Exam courses get assessment method T.
    if (d.examCourse) ds.setValue(QStringLiteral("KHFS_ID"), QStringLiteral("T"));
}

PlanQuery planListQuery(const ClassWindowNames& n, PlanNode node, const QString& code,
                        const DeptRightsFilter& rights) {
    PlanQuery q;
    // Where 1=1 lets each node add its filter with and; the root adds none.
    q.sql = QStringLiteral("Select * from ") + n.planTable + QStringLiteral(" Where 1=1 ");
    switch (node) {
    case PlanNode::Root:
        break;
    case PlanNode::Depart:
        q.sql += QStringLiteral(" and  DepartNO=:DepartNO ");
        q.params.insert(QStringLiteral("DepartNO"), code);
        break;
    case PlanNode::Major:
        // A major node matches plans whose class belongs to that major, through a subquery on the
        // class table.
        q.sql += QStringLiteral(" and ") + n.classNo + QStringLiteral(" in ( select ") + n.classNo +
                 QStringLiteral(" from ") + n.classTable + QStringLiteral(" where MajorNO=:MajorNO ) ");
        q.params.insert(QStringLiteral("MajorNO"), code);
        break;
    case PlanNode::Class:
        q.sql += QStringLiteral(" and  ") + n.classNo + QStringLiteral("=:ClassNO ");
        q.params.insert(QStringLiteral("ClassNO"), code);
        break;
    }
    // The rights filter and the ordering apply to every node; merged joins the node's parameter
    // with the filter's.
    q.sql += QStringLiteral(" And DepartNO in ") + rights.sql + orderBy(n);
    q.params = rights.merged(q.params);
    return q;
}

PlanQuery courseListQuery(bool onlyMyDepart, bool withPublic, const QString& departNo) {
    PlanQuery q;
    q.sql = QStringLiteral("Select * from bs_Course Where 1=1 and 1=1 ");
    // Without onlyMyDepart every course is listed and departNo is ignored; withPublic also admits
    // department code 000.
    if (onlyMyDepart) {
        q.params.insert(QStringLiteral("DepartNO"), departNo);
        if (withPublic) {
            q.sql += QStringLiteral(" and ( DepartNO=:DepartNO Or  DepartNO=:PublicNO)");
            q.params.insert(QStringLiteral("PublicNO"), QStringLiteral("000"));
        } else {
            q.sql += QStringLiteral(" and DepartNO=:DepartNO");
        }
    }
    q.sql += QStringLiteral(" Order by DepartNO, CourseNO");
    return q;
}

PlanQuery classListQuery(const ClassWindowNames& n, const DeptRightsFilter& rights) {
    PlanQuery q;
    // The class code is aliased ClassNO so callers read the same column name in both builds.
    q.sql = QStringLiteral("Select ") + n.classNo + QStringLiteral(" as ClassNO,ClassName from ") +
            n.classTable + QStringLiteral(" where DepartNO in ") + rights.sql + QStringLiteral(" Order by ") +
            n.classNo;
    q.params = rights.params;
    return q;
}

bool planHasScores(db::Connection& conn, const ClassWindowNames& n, const PlanKey& key) {
    // Counts notes on the exact four-part key; any count above 0 means the delete must clear
    // scores.
    return conn.scalar(QStringLiteral("select count(*) from ") + n.noteTable +
                           QStringLiteral(" Where TheYear=:TheYear and ") + n.termColumn +
                           QStringLiteral("=:TheTerm and ") + n.classNo +
                           QStringLiteral("=:ClassNO and CourseNO=:CourseNO"),
                       {{QStringLiteral("TheYear"), key.year},
                        {QStringLiteral("TheTerm"), key.term},
                        {QStringLiteral("ClassNO"), key.classNo},
                        {QStringLiteral("CourseNO"), key.courseNo}})
               .toInt() > 0;
}

void clearCourseScores(db::Connection& conn, const ClassWindowNames& n, const PlanKey& key) {
    // The score sheets of the class in that year and term.
    QStringList sheets;
    // Collects every score sheet of the class in that year and term, whatever its course; each is
    // then searched for a column carrying this course.
    step(QStringLiteral("清空成绩主表中的记录时出错!原因:"), [&] {
        db::Command c(conn, QStringLiteral("Select distinct KSNO from ") + n.noteTable +
                                QStringLiteral(" Where TheYear=:TheYear and ") + n.termColumn +
                                QStringLiteral("=:TheTerm and ") + n.classNo + QStringLiteral("=:ClassNO"));
        c.bind(QStringLiteral("TheYear"), key.year);
        c.bind(QStringLiteral("TheTerm"), key.term);
        c.bind(QStringLiteral("ClassNO"), key.classNo);
        c.exec();
        while (c.next())
            sheets << c.value(0).toString();
    });
    const QString main = QStringLiteral("ks_CJMain");
    for (const QString& ksno : sheets) {
        // The column that carries the course on this sheet; a sheet without it stays as it is.
        QString column;
        step(QStringLiteral("清空成绩主表中的记录时出错!原因:"), [&] {
            // The column order is read again for each sheet inside its own step, so a failure here
            // is reported with the main-table message.
            const QStringList order = core::scores::scoreColumns(conn, main);
            db::Command c(conn, QStringLiteral("Select * from ks_CJMain Where KSNO=:KSNO"));
            c.bind(QStringLiteral("KSNO"), ksno);
            c.exec();
            // A KSNO without a main row leaves column empty, so its detail tables are skipped too.
            if (!c.next()) return;
            const QSqlRecord rec = c.record();
            QVariantMap sheetRow;
            for (int i = 0; i < rec.count(); ++i)
                sheetRow.insert(rec.fieldName(i), c.value(i));
            // courseColumn picks, from the column order and this sheet's values, the column
            // holding the course; empty means the course is not on this sheet.
            column = core::scores::courseColumn(order, sheetRow, key.courseNo);
            if (column.isEmpty()) return;
            conn.exec(QStringLiteral("Update ks_CJMain set ") +
                          core::scores::quotedScoreColumn(conn, main, column) +
                          QStringLiteral("=NULL Where KSNO=:KSNO"),
                      {{QStringLiteral("KSNO"), ksno}});
        });
        if (column.isEmpty()) continue;
        step(QStringLiteral("清空成绩从表中成绩出错!原因:"), [&] {
            // The same-named column is set to NULL in all three detail tables for this sheet.
            for (const char* table : kDetailTables) {
                const QString t = QString::fromLatin1(table);
                conn.exec(QStringLiteral("Update ") + t + QStringLiteral(" set ") +
                              core::scores::quotedScoreColumn(conn, t, column) +
                              QStringLiteral("=NULL Where KSNO=:KSNO"),
                          {{QStringLiteral("KSNO"), ksno}});
            }
        });
    }
    // Notes are deleted last and only for the exact course, while the sheets above were chosen by
    // class, year and term alone.
    step(QStringLiteral("清空成绩备注中数据时出错!原因:"), [&] {
        conn.exec(QStringLiteral("Delete from ") + n.noteTable +
                      QStringLiteral(" Where TheYear=:TheYear and ") + n.termColumn +
                      QStringLiteral("=:TheTerm and ") + n.classNo +
                      QStringLiteral("=:ClassNO and CourseNO=:CourseNO"),
                  {{QStringLiteral("TheYear"), key.year},
                   {QStringLiteral("TheTerm"), key.term},
                   {QStringLiteral("ClassNO"), key.classNo},
                   {QStringLiteral("CourseNO"), key.courseNo}});
    });
}

core::Refusal checkPlanCopy(db::Connection& conn, const ClassWindowNames& n, const PlanCopy& copy,
                            bool canNew) {
    // Checks run in order and the first failure is returned: empty classes, terms other than 1 or
    // 2, no new right, years out of range, then each class against the database and rights.
    if (copy.fromClass.trimmed().isEmpty() || copy.toClass.trimmed().isEmpty())
        return core::refuse(QStringLiteral("来源班级号和目的班级号不能为空！"));
    if (copy.fromTerm != 1 && copy.fromTerm != 2)
        return core::refuse(QStringLiteral("请选择来源班级之学期！"));
    if (copy.toTerm != 1 && copy.toTerm != 2) return core::refuse(QStringLiteral("请选择目的班级之学期！"));
    if (!canNew) return core::refuse(core::kNoNewRight);
    for (int y : {copy.fromYear, copy.toYear})
        if (y < kFirstPlanYear || y > kLastPlanYear)
            return core::refuse(
                QStringLiteral("年度必须在%1到%2之间！").arg(kFirstPlanYear).arg(kLastPlanYear));
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // Both classes must exist within the user's department rights; the first one failing is named.
    for (const QString& cls : {copy.fromClass.trimmed(), copy.toClass.trimmed()})
        if (conn.scalar(QStringLiteral("select count(*) from ") + n.classTable + QStringLiteral(" where ") +
                            n.classNo + QStringLiteral("=:ClassNO and DepartNO in ") + rights.sql,
                        rights.merged({{QStringLiteral("ClassNO"), cls}}))
                .toInt() == 0)
            return core::refuse(QStringLiteral("班级代码[%1]不存在或您无权使用该班级！").arg(cls));
    return {};
}

int copyPlan(db::Connection& conn, const ClassWindowNames& n, const PlanCopy& copy) {
    // Commit is reached only after both the target lookup and the insert succeed.
    db::Transaction tx(conn);
    // The target class as the class table keeps it, with its department.
    QString toClass, depart;
    {
        // Code and department are read back from the class table, so copied rows carry the stored
        // code and the target's department rather than the source's.
        db::Command c(conn, QStringLiteral("Select ") + n.classNo + QStringLiteral(", DepartNO from ") +
                                n.classTable + QStringLiteral(" where ") + n.classNo +
                                QStringLiteral("=:ClassNO"));
        c.bind(QStringLiteral("ClassNO"), copy.toClass.trimmed());
        c.exec();
        // An unknown target throws before anything is inserted.
        if (!c.next()) throw db::DbError(QStringLiteral("班级代码[%1]不存在！").arg(copy.toClass.trimmed()));
        toClass = c.value(0).toString().trimmed();
        depart = c.value(1).toString().trimmed();
    }
    // The target's values travel as bound parameters; the casts give them the columns' types on
    // both databases (a parameter in a select list has no type of its own on PostgreSQL).
    const QString termType = isSeasonTerm(n) ? QStringLiteral("varchar(2)") : QStringLiteral("integer");
    db::Command c(
        conn, QStringLiteral(" Insert Into ") + n.planTable + QStringLiteral("(CourseNO, ") + n.classNo +
                  QStringLiteral(", TheYear, ") + n.termColumn +
                  QStringLiteral(", TeacherNO, DepartNO, CourseTimes, CourseTypeID, XueFen, KHFS_ID) "
                                 " SELECT CourseNO, CAST(:ClassNO2 AS varchar(15)), CAST(:TheYear2 AS "
                                 "integer), CAST(:TheTerm2 AS ") +
                  termType +
                  QStringLiteral("), TeacherNO, CAST(:DepartNO AS varchar(3)), CourseTimes, CourseTypeID, "
                                 "XueFen, KHFS_ID FROM ") +
                  n.planTable + QStringLiteral(" where ") + n.classNo +
                  QStringLiteral("=:ClassNO and TheYear=:TheYear and ") + n.termColumn +
                  QStringLiteral("=:TheTerm"));
    c.bind(QStringLiteral("ClassNO2"), toClass);
    c.bind(QStringLiteral("TheYear2"), copy.toYear);
    c.bind(QStringLiteral("TheTerm2"), termValue(n, copy.toTerm));
    c.bind(QStringLiteral("DepartNO"), depart);
    c.bind(QStringLiteral("ClassNO"), copy.fromClass.trimmed());
    c.bind(QStringLiteral("TheYear"), copy.fromYear);
    c.bind(QStringLiteral("TheTerm"), termValue(n, copy.fromTerm));
    c.exec();
    // Returns the number of inserted rows, so 0 means the source class had no plan rows in that
    // year and term.
    const int copied = c.numRowsAffected();
    tx.commit();
    return copied;
}

} // namespace tavu::prandel
