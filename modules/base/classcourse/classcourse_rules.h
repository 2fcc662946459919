#pragma once

// The rules of the class course plans window (bs_ClassCourse) and of copying a plan, apart from
// their widgets: the plan table's description under the build's column names, the checks of a plan
// row, the defaults of a new row, the list statements, the clearing of a course's scores that goes
// with deleting its plan row, and the copy of one class's plan of a term to another class or term.

#include "common/core/refusal.h"
#include "common/core/tabledesc.h"
#include "modules/base/class_rules.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace tavu {
struct DeptRightsFilter;
namespace core {
class Maintenance;
}
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

namespace tavu::prandel {

// The earliest and latest school year of a plan.
inline constexpr int kFirstPlanYear = 1990;
inline constexpr int kLastPlanYear = 2099;

// The plan table under the build's names: the class column (and key) and the term column renamed;
// a term held as a season word ("春"/"秋") is a short text.
core::TableDesc planTableDesc(const ClassWindowNames& n = schoolClassNames());

// A plan row needs class, year, term and course ("班级代码、年度、学期、课程代码不可为空！"); the year lies
// in the years of a plan, the term is one of the build's two; the class exists in a department the user may
// see and the row's department is the class's; course, teacher and assessment mode are known codes; the
// course type is one of its six letters; and a class does not take the same course twice in one year and
// term, whatever the letter case of the codes, neither in the table nor among the loaded rows. A delete takes
// the course's scores of that class, year and term with it (see clearCourseScores); the step that failed is
// put into failedStep.
void applyClassCourseRules(core::Maintenance& m, const ClassWindowNames& n = schoolClassNames(),
                           std::shared_ptr<QString> failedStep = {});

// What a new plan row starts with: the chosen department and class; with the defaults on, the
// default year and term (1 or 2: the build's first or second term); with the assessment box ticked,
// KHFS_ID "T".
struct PlanDefaults {
    QString departNo;
    QString classNo;
    bool useDefaults = true;
    int year = 0;
    int term = 1;
    bool examCourse = true;
};
void applyPlanDefaults(db::DataSet& ds, const ClassWindowNames& n, const PlanDefaults& d);

// A statement with its bound values.
struct PlanQuery {
    QString sql;
    QVariantMap params;
};

// The plan rows of a tree node, always within the departments the user may see: the root lists
// them all, a department its classes' rows, a major (major view) the rows of its classes, a class its
// own rows.
enum class PlanNode { Root, Depart, Major, Class };
PlanQuery planListQuery(const ClassWindowNames& n, PlanNode node, const QString& code,
                        const DeptRightsFilter& rights);

// The courses of the course drop-down: every course; with "仅本科系" only the department's; with
// "显示公共课" as well the public courses (department "000").
PlanQuery courseListQuery(bool onlyMyDepart, bool withPublic, const QString& departNo);

// The classes a user may choose in the copy dialog: code and name, ordered by code.
PlanQuery classListQuery(const ClassWindowNames& n, const DeptRightsFilter& rights);

// The key of a plan row: class, year, term, course.
struct PlanKey {
    QString classNo;
    QVariant year;
    QVariant term;
    QString courseNo;
};
PlanKey planKeyOf(const db::DataSet& ds, int row, const ClassWindowNames& n);

// True when score notes of the course exist for the class, year and term.
bool planHasScores(db::Connection& conn, const ClassWindowNames& n, const PlanKey& key);

// Clears the course's scores of the class, year and term: on every score sheet of the class in that
// year and term, the score column that carries the course is emptied in ks_CJMain and the same
// column in the three detail tables; then the course's score notes are deleted. Runs inside the
// caller's transaction; a failure throws db::DbError whose text starts with the step's message
// ("清空成绩主表中的记录时出错!原因:" ...).
void clearCourseScores(db::Connection& conn, const ClassWindowNames& n, const PlanKey& key);

// Copying the plan rows of one class, year and term to another class, year and term.
struct PlanCopy {
    QString fromClass;
    int fromYear = 0;
    int fromTerm = 0; // 0: not chosen; 1 or 2: the build's first or second term
    QString toClass;
    int toYear = 0;
    int toTerm = 0;
};
// The checks before the copy, with the dialog's texts; a class outside the user's departments is
// refused as unknown; the copy needs the right to add rows.
core::Refusal checkPlanCopy(db::Connection& conn, const ClassWindowNames& n, const PlanCopy& copy,
                            bool canNew);
// Copies the rows in one transaction (a savepoint inside the caller's): all or nothing. Returns
// the number of rows copied; throws db::DbError when the database refuses any of them.
int copyPlan(db::Connection& conn, const ClassWindowNames& n, const PlanCopy& copy);

} // namespace tavu::prandel
