#pragma once

// The make-up list (ks_BuKaoList) without widgets: the statements of the list, the classes and the
// per-course count built from the chosen conditions (every value bound), the rebuild of a class's
// entries from its score sheets, and the pass flags of a make-up save.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti::makeup {

inline const QString kListTable = QStringLiteral("ks_BuKaoList");

// The conditions of a list query.
struct ListFilter {
    QString departNo;
    QString examTypeNo;
    QString studentNo; // empty: every student
    QString courseNo;  // empty: every course
    QString classNo;   // empty: every class of the department
    bool hidePassed = true;
    int spanFrom = 0; // TheYear*10+TheTerm
    int spanTo = 0;
    enum class Graduation { NotGraduated, Graduated, All } graduation = Graduation::NotGraduated;
    bool byClass = true; // class, student, course; else course, class, student
};

// A statement with the values it binds.
struct Query {
    QString sql;
    QVariantMap params;
};

// The entries of the list with the student's, class's and course's names, in the chosen order (or
// by course when byCourse is set). Only departments the logged-in user may see are listed.
Query listQuery(const ListFilter& f, bool byCourse = false);
// Closes the data set, gives it the statement and its values and opens it.
void openQuery(db::DataSet& ds, const Query& q);

// CourseNO, SumRec (entries) and CourseName per course.
Query countQuery(const ListFilter& f);
// The classes of the department (ClassNO, ClassName, MajorNO, DepartNO) by graduation and class.
Query classQuery(const ListFilter& f);

// The text shown for a stored score: "缺考", "缓考", "作弊" for the special values, else the value
// as stored (empty for none).
QString scoreText(const QVariant& stored);

// One course of one sheet of a class: a row of the rebuild's sheet list.
struct SheetCourse {
    QString ksno;
    QString classNo;
    int theYear = 0;
    int theTerm = 0;
    QString courseNo;
    QString courseName;
    double passedScore = 60; // the note's pass mark when above 0, else 60
    QString examTypeNo;
    QString examName;
};

// Every course note of every sheet of the class, by sheet number.
QVector<SheetCourse> sheetCoursesOfClass(db::Connection& conn, const QString& classNo);

// The report lines of a rebuild, and how it ended.
struct RebuildOutcome {
    enum class End {
        Done,       // committed; "***更新完毕！" reported
        StepFailed, // a step failed: rolled back, the list is as it was
        OtherFailed // any other failure: rolled back; "***更新完毕！" reported
    } end = End::Done;
    QStringList report;
    QString error;   // the failure's message (StepFailed)
    int entries = 0; // entries written
};

// Rebuilds the entries of the ticked sheet courses in one transaction: for each course the
// students whose score is missing or below the pass mark (special values included) become its
// entries, keeping the make-up score and pass flag of a student who was listed before; students
// who no longer fail lose their entry. A course the sheet has no column for is reported and
// skipped. A failing step rolls everything back.
RebuildOutcome rebuildList(db::Connection& conn, const QVector<SheetCourse>& courses,
                           const std::function<void(const QString&)>& progress = {});

// After a make-up save, inside its transaction: every entry marked as edited gets BKPassedID "T"
// when its make-up score reaches the pass mark (no pass mark counts 60; a special value never
// passes) and "F" otherwise; then the edit marks are cleared.
void settlePassFlags(db::Connection& conn);

} // namespace tavu::ovelti::makeup
