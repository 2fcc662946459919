#pragma once

// The storage operations of score sheets: find a sheet, create its ks_CJMain row, fill its student
// rows, add its course notes, place a course in a score column, add students who joined the class
// later, and look sheet numbers and columns up. No widgets: every operation works on the caller's
// connection and inside the caller's transaction (a savepoint of its own when one is open, so a
// failing step takes back only what it wrote). A failure throws StoreError whose text is what the
// user is shown; the caller's db::Transaction then rolls the half-made sheet back.

#include "platform/db/dberror.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// A failed storage step; text() is the complete message ("...原因：\r" + the database's reason).
class StoreError : public db::DbError {
public:
    using db::DbError::DbError;
};

// The three tables that hold one row per student of a sheet.
inline const QString kDetailTable = QStringLiteral("ks_CJDetail");
inline const QString kCreditTable = QStringLiteral("ks_CJDetail_XueF");
inline const QString kGradePointTable = QStringLiteral("ks_CJDetail_JiD");

// "Not found" of FindSheetNumber, "no column free" of FindCourseColumn.
inline const QString kNotFound = QStringLiteral("NotFound");
inline const QString kOut = QStringLiteral("OUT");

// What identifies a sheet: one class, year, term and exam type.
struct SheetKey {
    QString classNo;
    int year = 0;
    int term = 0;
    QString examTypeNo;
};

// The first sheet number of the class, year, term and exam type (any department); empty when none.
QString FindSheet(db::Connection& conn, const SheetKey& key);

// Makes every other connection that locks the same class, year, term and exam type wait until the
// caller's transaction ends (on the server; a file database has one writer at a time anyway). Taken
// before a sheet is looked for and made, and before its course columns are given out.
void LockSheetKey(db::Connection& conn, const SheetKey& key);

// Inserts the ks_CJMain row; Score1 holds the first course (NULL when none is given).
void CreateSheetRow(db::Connection& conn, const QString& ksno, const QString& departNo, const SheetKey& key,
                    const QString& firstCourse, const QString& examName);

// One row per student of the class (every student, whatever his status) in each wanted table:
// ks_CJDetail with IsEditID "T", and the credit and grade-point tables as asked.
struct FillWanted {
    bool scores = true;
    bool credits = false;
    bool gradePoints = false;
};
void FillSheetStudents(db::Connection& conn, const QString& ksno, const QString& departNo,
                       const QString& classNo, const FillWanted& wanted);

// Finds the sheet of the key under its lock (LockSheetKey), or makes it when there is none: a number
// drawn from the sheet counter, the ks_CJMain row (Score1 the first course, when given) and the
// students' rows as wanted. Runs inside the caller's transaction, so two clerks opening one new exam
// at once get one sheet: the second waits and finds the first one's. `created` tells which happened.
struct OpenedSheet {
    QString ksno;
    bool created = false;
};
OpenedSheet FindOrCreateSheet(db::Connection& conn, const SheetKey& key, const QString& departNo,
                              const QString& examName, const QString& firstCourse, const FillWanted& wanted);

// The course notes of a sheet.
struct NoteArgs {
    QString ksno;
    QString departNo;
    SheetKey key;
    QString examName;
    // Mode 11 only (one course).
    QString courseNo;
    QVariant credit;                        // XueFen; null when none
    QVariant passMark;                      // PassedScore; null means 60
    QString gradingSystem;                  // empty -> "A"
    QString examFlag = QStringLiteral("T"); // KHFS_ID
};
// Mode 11: one note for args.courseNo, course type from the class plan, not audited, no input stamp.
void AddCourseNote(db::Connection& conn, const NoteArgs& args);
// Mode 22: notes for every course of the class plan (year, term) that has none on the sheet yet
// ("T", "A", not audited), then a score column for each of them: a course already in a column keeps
// it, the others take the following free columns in table order; those left when the columns run
// out get none. Returns the courses noted now, in plan order.
QStringList AddPlannedCourseNotes(db::Connection& conn, const NoteArgs& args);

// Both modes by their numbers (11 one course, 22 the planned courses); another mode is refused.
void AddCourseNotes(db::Connection& conn, const NoteArgs& args, int mode);

// The course's column on the sheet of the class, year, term, exam type and department, upper-cased
// ("SCORE3"). Find mode: the column holding the course. Allocate mode: the first free column, which
// is given to the course. Empty when there is no such sheet; kOut when no column is found.
QString FindCourseColumn(db::Connection& conn, const QString& departNo, const SheetKey& key,
                         const QString& courseNo, bool allocate);

// True when the sheet has a note of the course.
bool CourseInSheet(db::Connection& conn, const QString& ksno, const QString& courseNo);

// Adds the students of the class who have no row in the table for the sheet yet (table: one of the
// three detail tables). Returns how many were added.
int AddNewStudents(db::Connection& conn, const QString& classNo, const QString& ksno, const QString& table);
// The text shown when asked and no student was added.
inline const QString kNoNewStudents = QStringLiteral("当前班级无新学生，无须更新！");

// The column of the course on the sheet, upper-cased; empty when none or when there is no sheet.
QString CourseColumnOfSheet(db::Connection& conn, const QString& ksno, const QString& courseNo);

// The sheet number of the class, year, term and exam type, or kNotFound.
QString FindSheetNumber(db::Connection& conn, const SheetKey& key);

// The score columns of a table in table order, as the database names them (read from the result of a
// query, which both databases answer for any letter case of the table name).
QStringList ScoreColumnsOf(db::Connection& conn, const QString& table);

// The sheet's ks_CJMain row (column name -> value); empty when there is none.
QVariantMap SheetRow(db::Connection& conn, const QString& ksno);

// A value of a row read by name, letter case of the name ignored (PostgreSQL names columns in lower
// case).
QVariant RowValue(const QVariantMap& row, const QString& column);

// The logged-in user's full name (sy_Users.RealName); also kept in gUserRealName. Empty when the
// user is not found.
QString ReadUserRealName(db::Connection& conn);

} // namespace tavu::ovelti
