/*
 * Serves the list of students who failed a course and their make-up results. listQuery, countQuery
 * and classQuery return SQL text with bound parameters, sharing filters and the department-rights
 * clause. openQuery loads any of these into a data set. rebuildList runs one transaction over a
 * set of sheet courses. For each one it deletes the course's entries and inserts the students
 * whose detail score is empty or below the pass mark. Each student's earlier make-up score and
 * pass flag are carried over by student number. settlePassFlags later sets the pass flag of the
 * entries marked as edited and then clears that mark.
 */
#include "modules/scores/makeup_list.h"

#include "common/core/maintenance.h"
#include "common/core/scorerules.h"
#include "common/depttree.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QHash>

namespace tavu::ovelti::makeup {

namespace scores = core::scores;

namespace {

// Separator written after each course in the rebuild report.
const QString kDashes = QStringLiteral("--------------------------------------------------------------");

// A typed null, so a bound parameter still carries a double type when it has no value.
QVariant nullNumber() {
    return QVariant(QMetaType(QMetaType::Double));
}

// A stored number as a double for binding; null stays null.
QVariant numberOf(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return nullNumber();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QVariant(d) : nullNumber();
}

// Trimmed and upper-cased so old and new entries match even when the stored numbers differ in case
// or padding.
QString keyOf(const QVariant& code) {
    return code.toString().trimmed().toUpper();
}

// The filters every statement of the list shares: student, course, class (or the department's
// classes under the user's rights), pass, span.
QString commonFilters(const ListFilter& f, QVariantMap& params) {
    // Each clause starts with " and", so the caller's where must already hold a condition. A given
    // class must also lie within the rights clause. Without a class, the department number filters
    // the classes, and an empty department number is bound as it is. The rights parameters are
    // merged into params. With hidePassed, a null make-up score counts as 0 and a null pass mark
    // as 60. The span compares 10×year+term, e.g. year 12 term 2 gives 122, which sorts before
    // year 13 term 1 (131).
    QString sql;
    if (!f.studentNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.StudentNO=:StudentNO");
        params.insert(QStringLiteral("StudentNO"), f.studentNo.trimmed());
    }
    if (!f.courseNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.CourseNO=:CourseNO");
        params.insert(QStringLiteral("CourseNO"), f.courseNo.trimmed());
    }
    const DeptRightsFilter rights = DepartRightsSQL(false);
    if (!f.classNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.ClassNO=:ClassNO and a.ClassNO in (Select ClassNO from bs_Class Where "
                              "DepartNO in") +
               rights.sql + QStringLiteral(")");
        params.insert(QStringLiteral("ClassNO"), f.classNo.trimmed());
    } else {
        sql += QStringLiteral(" and a.ClassNO in (Select ClassNO from bs_Class Where DepartNO=:DepartNO and "
                              "DepartNO in") +
               rights.sql + QStringLiteral(")");
        params.insert(QStringLiteral("DepartNO"), f.departNo.trimmed());
    }
    params = rights.merged(params);
    if (f.hidePassed) sql += QStringLiteral(" and (COALESCE(a.BKScore,0) < COALESCE(a.PassedScore,60))");
    sql += QStringLiteral(" and a.TheYear*10+a.TheTerm >= :SpanFrom and a.TheYear*10+a.TheTerm <= :SpanTo");
    params.insert(QStringLiteral("SpanFrom"), f.spanFrom);
    params.insert(QStringLiteral("SpanTo"), f.spanTo);
    return sql;
}

// Closes the inner select and left-joins course names, so entries whose course is missing from
// bs_Course stay in the result with a null name.
const QString kCourseJoin = QStringLiteral(
    " ) T1 Left outer join (Select CourseName, CourseNO from bs_Course) T2 on T1.CourseNO=T2.CourseNO ");

} // namespace

// Class order is used only when byClass is set and byCourse is not. Otherwise rows are grouped by
// course first.
Query listQuery(const ListFilter& f, bool byCourse) {
    Query q;
    q.sql = QStringLiteral("Select T1.*, T2.CourseName from (select a.*, b.StudentName, c.ClassName from "
                           "ks_BuKaoList a, bs_Student b, bs_Class c Where a.StudentNO=b.StudentNO and "
                           "a.ClassNO=c.ClassNO");
    q.sql += commonFilters(f, q.params);
    // "Not graduated" also takes classes whose flag is null.
    if (f.graduation == ListFilter::Graduation::NotGraduated)
        q.sql += QStringLiteral(" and (c.IsGraduated=0 or c.IsGraduated is NULL)");
    else if (f.graduation == ListFilter::Graduation::Graduated)
        q.sql += QStringLiteral(" and c.IsGraduated=1");
    q.sql += QStringLiteral(" and a.ExamTypeNO=:ExamTypeNO");
    q.params.insert(QStringLiteral("ExamTypeNO"), f.examTypeNo.trimmed());
    q.sql += kCourseJoin;
    q.sql += (f.byClass && !byCourse) ? QStringLiteral("Order by T1.ClassNO, T1.StudentNO, T1.CourseNO")
                                      : QStringLiteral("Order by T1.CourseNO, T1.ClassNO, T1.StudentNO");
    return q;
}

// Closes the set and clears old parameters before setting new text, so nothing from a previous
// query is left bound.
void openQuery(db::DataSet& ds, const Query& q) {
    ds.close();
    ds.clearParams();
    ds.setCommandText(q.sql);
    for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
        ds.setParam(it.key(), it.value());
    ds.open();
}

// "1=1" gives the shared " and" clauses something to follow. The count is per course and takes no
// graduation filter.
Query countQuery(const ListFilter& f) {
    Query q;
    q.sql = QStringLiteral("Select T1.CourseNO, T1.SumRec, T2.CourseName From (select a.CourseNO, "
                           "count(a.StudentNO) as SumRec from ks_BuKaoList a Where 1=1");
    q.sql += commonFilters(f, q.params);
    q.sql += QStringLiteral(" and a.ExamTypeNO=:ExamTypeNO group by a.CourseNO");
    q.params.insert(QStringLiteral("ExamTypeNO"), f.examTypeNo.trimmed());
    q.sql += kCourseJoin + QStringLiteral("Order by T1.CourseNO");
    return q;
}

// The class list is limited to the filter's department within the user's rights, with the rights
// parameters merged in last.
Query classQuery(const ListFilter& f) {
    Query q;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    q.sql = QStringLiteral("Select DepartNO, MajorNO, ClassNO, ClassName, IsGraduated from bs_Class Where "
                           "DepartNO=:DepartNO and DepartNO in") +
            rights.sql;
    q.params.insert(QStringLiteral("DepartNO"), f.departNo.trimmed());
    if (f.graduation == ListFilter::Graduation::NotGraduated)
        q.sql += QStringLiteral(" and (IsGraduated=0 or IsGraduated is NULL)");
    else if (f.graduation == ListFilter::Graduation::Graduated)
        q.sql += QStringLiteral(" and IsGraduated=1");
    if (!f.classNo.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" and ClassNO=:ClassNO");
        q.params.insert(QStringLiteral("ClassNO"), f.classNo.trimmed());
    }
    q.sql += QStringLiteral(" Order by ClassNO");
    q.params = rights.merged(q.params);
    return q;
}

// Null becomes empty text, and a non-numeric value is returned as stored. A value that has a
// special word shows that word. Any other number shows up to 15 significant digits, e.g. 85.5 →
// "85.5".
QString scoreText(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return QString();
    bool ok = false;
    const double v = stored.toDouble(&ok);
    if (!ok) return stored.toString();
    const QString word = scores::specialWord(v);
    if (!word.isEmpty()) return word;
    return QString::number(v, 'g', 15);
}

QVector<SheetCourse> sheetCoursesOfClass(db::Connection& conn, const QString& classNo) {
    db::Command cmd(conn,
                    QStringLiteral("SELECT a.KSNO, a.ClassNO, a.TheYear, a.TheTerm, a.CourseNO, "
                                   "b.CourseName, a.PassedScore, a.ExamTypeNO, a.ExamName FROM ks_CJNote "
                                   "a LEFT JOIN bs_Course b ON a.CourseNO = b.CourseNO Where "
                                   "a.ClassNO=:ClassNO order by a.KSNO, a.CourseNO"));
    cmd.bind(QStringLiteral("ClassNO"), classNo.trimmed());
    cmd.exec();
    QVector<SheetCourse> out;
    while (cmd.next()) {
        SheetCourse c;
        c.ksno = cmd.value(0).toString().trimmed();
        c.classNo = cmd.value(1).toString().trimmed();
        c.theYear = cmd.value(2).toInt();
        c.theTerm = cmd.value(3).toInt();
        c.courseNo = cmd.value(4).toString().trimmed();
        c.courseName = cmd.value(5).toString().trimmed();
        // A null or non-positive pass mark becomes 60, e.g. 0 → 60 and 75 → 75.
        const double mark = cmd.value(6).isNull() ? 0 : cmd.value(6).toDouble();
        c.passedScore = mark > 0 ? mark : 60;
        c.examTypeNo = cmd.value(7).toString().trimmed();
        c.examName = cmd.value(8).toString().trimmed();
        out << c;
    }
    return out;
}

namespace {

// A failure of one named step of the rebuild: its message is reported as it stands.
struct StepFailure {
    QString message;
};

// Rethrows any std::exception as a StepFailure. Its text is the step's text, the error's text and,
// when given, the statement text after "Cmd=". One failing step ends the whole rebuild.
void runStep(const QString& failureText, const QString& cmdText, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        QString text = failureText + QStringLiteral("\n") + core::errorTextOf(e);
        if (!cmdText.isEmpty()) text += QStringLiteral("\nCmd=\n") + cmdText;
        throw StepFailure{text};
    }
}

// A student who currently fails, with the detail score as a double or a typed null.
struct WorkRow {
    QString studentNo;
    QVariant firstScore;
};

// The make-up score and pass flag an entry already had, kept across the delete and insert.
struct OldEntry {
    QVariant bkScore;
    QVariant bkPassed;
};

} // namespace

// All courses run inside one transaction that is committed only after the last one. Every report
// line is collected in out.report and also passed to progress when one is given.
RebuildOutcome rebuildList(db::Connection& conn, const QVector<SheetCourse>& courses,
                           const std::function<void(const QString&)>& progress) {
    RebuildOutcome out;
    const auto report = [&](const QString& line) {
        out.report << line;
        if (progress) progress(line);
    };
    report(QStringLiteral("***更新开始......"));

    const QString oldSql = QStringLiteral("Select StudentNO, BKScore, BKPassedID from ks_BuKaoList Where "
                                          "KSNO=:KSNO and CourseNO=:CourseNO");
    const QString insertSql = QStringLiteral(
        "Insert into ks_BuKaoList (KSNO, ClassNO, TheYear, TheTerm, StudentNO, CourseNO, ExamTypeNO, "
        "FirstScore, PassedScore, BKScore, BKPassedID) values (:KSNO, :ClassNO, :TheYear, :TheTerm, "
        ":StudentNO, :CourseNO, :ExamTypeNO, :FirstScore, :PassedScore, :BKScore, :BKPassedID)");
    try {
        db::Transaction tx(conn);
        const QStringList sheetColumns = ScoreColumnsOf(conn, QStringLiteral("ks_CJMain"));
        // Several courses share one sheet, so each sheet's ks_CJMain row is read once and reused.
        QHash<QString, QVariantMap> sheets; // sheet number -> its ks_CJMain row
        db::Command oldEntries(conn, oldSql);
        db::Command del(conn,
                        QStringLiteral("Delete from ks_BuKaoList Where KSNO=:KSNO and CourseNO=:CourseNO"));
        db::Command ins(conn, insertSql);
        int n = 0;
        for (const SheetCourse& c : courses) {
            ++n;
            report(QStringLiteral("   #%1    正准备更新记录>>流水号：%2   班级代码：%3  课程代码：%4")
                       .arg(n)
                       .arg(c.ksno, c.classNo, c.courseNo));
            if (!sheets.contains(c.ksno)) sheets.insert(c.ksno, SheetRow(conn, c.ksno));
            const QString column = scores::courseColumn(sheetColumns, sheets.value(c.ksno), c.courseNo);
            // A course with no column on its sheet is reported and skipped without failing the
            // run. Its existing entries are neither deleted nor rebuilt.
            if (column.isEmpty()) {
                report(QStringLiteral(
                           "出错！原因：成绩主表未找到以下记录的成绩字段名：\n[流水号：%1  课程代码；%2  "
                           "班级代码：%3]\n%4\n")
                           .arg(c.ksno, c.courseNo, c.classNo, kDashes));
                continue;
            }
            // checked against the detail table and quoted: no other text becomes a column name
            const QString col = scores::quotedScoreColumn(conn, QStringLiteral("ks_CJDetail"), column);

            // the students who fail the course (no score and the special values included)
            db::Command failing(conn,
                                QStringLiteral("Select StudentNO, %1 as TheScore from ks_CJDetail Where "
                                               "KSNO=:KSNO and (%1 Is NULL or %1 < :PassedScore)")
                                    .arg(col));
            failing.bind(QStringLiteral("KSNO"), c.ksno);
            failing.bind(QStringLiteral("PassedScore"), c.passedScore);
            failing.exec();
            QVector<WorkRow> work;
            runStep(QStringLiteral("向临时表提交数据时出错！原因："), QString(), [&] {
                while (failing.next())
                    work.push_back({failing.value(0).toString().trimmed(), numberOf(failing.value(1))});
            });

            // the entries listed so far keep their make-up score and pass flag
            QHash<QString, OldEntry> old;
            // The old entries must be read before the delete below, or their scores and flags
            // would be lost.
            runStep(QStringLiteral("在作交叉连接(查询新补考名单)时出错！原因："), oldSql, [&] {
                oldEntries.bind(QStringLiteral("KSNO"), c.ksno);
                oldEntries.bind(QStringLiteral("CourseNO"), c.courseNo);
                oldEntries.exec();
                while (oldEntries.next())
                    old.insert(keyOf(oldEntries.value(0)),
                               {numberOf(oldEntries.value(1)), oldEntries.value(2)});
            });
            runStep(QStringLiteral("在删除原补考数据时出错！原因："), QString(), [&] {
                del.bind(QStringLiteral("KSNO"), c.ksno);
                del.bind(QStringLiteral("CourseNO"), c.courseNo);
                del.exec();
            });
            runStep(QStringLiteral("提交新补考名单数据时出错！原因："), insertSql, [&] {
                for (const WorkRow& w : work) {
                    // A student with no earlier entry gets a null score and a null flag.
                    const OldEntry prior = old.value(keyOf(w.studentNo), {nullNumber(), QVariant()});
                    ins.bind(QStringLiteral("KSNO"), c.ksno);
                    ins.bind(QStringLiteral("ClassNO"), c.classNo);
                    ins.bind(QStringLiteral("TheYear"), c.theYear);
                    ins.bind(QStringLiteral("TheTerm"), c.theTerm);
                    ins.bind(QStringLiteral("StudentNO"), w.studentNo);
                    ins.bind(QStringLiteral("CourseNO"), c.courseNo);
                    ins.bind(QStringLiteral("ExamTypeNO"), c.examTypeNo);
                    ins.bind(QStringLiteral("FirstScore"), w.firstScore);
                    ins.bind(QStringLiteral("PassedScore"), c.passedScore);
                    ins.bind(QStringLiteral("BKScore"), prior.bkScore);
                    // The flag is bound as text, or as a null string when there was none.
                    ins.bind(QStringLiteral("BKPassedID"), prior.bkPassed.isNull()
                                                               ? QVariant(QMetaType(QMetaType::QString))
                                                               : QVariant(prior.bkPassed.toString()));
                    ins.exec();
                    // Counts inserted entries over all courses. Both failure paths reset it to 0.
                    ++out.entries;
                }
            });
            report(QStringLiteral("OK！\n%1\n").arg(kDashes));
        }
        tx.commit();
    } catch (const StepFailure& f) {
        out.end = RebuildOutcome::End::StepFailed;
        out.error = f.message;
        out.entries = 0;
        report(f.message);
        return out;
    } catch (const std::exception& e) {
        out.end = RebuildOutcome::End::OtherFailed;
        out.error = core::errorTextOf(e);
        out.entries = 0;
        report(QStringLiteral("更新出错，系统停止后续更新！原因：") + out.error);
        report(QStringLiteral("***更新完毕！"));
        return out;
    }
    report(QStringLiteral("***更新完毕！"));
    return out;
}

// Only entries marked "T" in IsEditID are touched. The flag becomes 'T' when BKScore is at least 0
// and at least the pass mark (60 when null), and 'F' otherwise. With a pass mark of 60, 72 → 'T',
// 58 → 'F', a negative value → 'F', and a null score → 'F'. The mark is cleared only after
// flagging; clearing first would leave no rows to flag.
void settlePassFlags(db::Connection& conn) {
    db::Command flag(conn, QStringLiteral("Update ks_BuKaoList set BKPassedID = CASE WHEN BKScore >= 0 and "
                                          "BKScore >= COALESCE(PassedScore, 60) THEN 'T' ELSE 'F' END Where "
                                          "IsEditID=:Edited"));
    flag.bind(QStringLiteral("Edited"), QStringLiteral("T"));
    flag.exec();
    db::Command clear(conn, QStringLiteral("Update ks_BuKaoList set IsEditID=NULL Where IsEditID=:Edited"));
    clear.bind(QStringLiteral("Edited"), QStringLiteral("T"));
    clear.exec();
}

} // namespace tavu::ovelti::makeup
