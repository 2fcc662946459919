#pragma once

// Whole-school ranking without widgets: the sheets of a department, year and term, the courses that
// a set of sheets has in common, the sums of chosen courses and the competition ranks over all
// students of the sheets together. Sums and ranks go into the work columns TempSumScore and
// TempMingCi of ks_CJDetail, each action in one transaction (a savepoint inside the caller's), so a
// failure leaves the columns as they were. Failures throw db::DbError.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

struct RankSheet {
    QString classNo;
    QString ksno;
    QString examTypeNo;
    QString examName;
};

struct RankCourse {
    QString courseNo;
    QString courseName;
};

// A list of sheet numbers as bound parameters: sql is "(:KSNO0, :KSNO1, ...)" (always at least one
// placeholder: the first holds the empty text, which no sheet has), params their values.
struct SheetList {
    QString sql;
    QVariantMap params;
};
SheetList sheetList(const QStringList& sheets);

// Every sheet of the department, year and term, whatever its exam type, when the user (gUserID) may
// see the department; by class and sheet number.
QVector<RankSheet> departmentSheets(db::Connection& conn, const QString& departNo, int year, int term);

// The courses noted on every one of the sheets, by course number.
QVector<RankCourse> commonCourses(db::Connection& conn, const QStringList& sheets);

// For each sheet, every student row's TempSumScore := the sum of the courses' scores on that sheet.
// A special value or no score counts 0; a course that has no column on a sheet adds nothing there;
// no course at all gives 0.
void writeCourseSums(db::Connection& conn, const QStringList& sheets, const QStringList& courses);

// TempMingCi of every student row of the sheets: competition ranks over them all by TempSumScore,
// higher first (1, 2, 2, 4); rows without a sum rank last. progress(done, total) follows the writes.
// Returns the number of rows ranked.
int rankCourseSums(db::Connection& conn, const QStringList& sheets,
                   const std::function<void(int, int)>& progress = {});

} // namespace tavu::ovelti
