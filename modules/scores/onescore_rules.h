#pragma once

// The rules of single-course score entry, without widgets: what the open course is (grading system,
// credit, exam/assessed flag, audit lock), which typed scores are refused, the input and edit stamps
// that go with a save, and the removal of a student from a sheet.

#include "common/core/maintenance.h"
#include "common/core/refusal.h"
#include "common/core/tabledesc.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::ovelti {

// The course open on the sheet page.
struct OpenCourse {
    QString ksno;
    QString courseNo;
    QString courseName; // as bs_Course names it, for messages
    QString classNo;
    int year = 0;
    int term = 0;
    QString column;                              // its score column, as SCORE3
    QString gradingSystem = QStringLiteral("A"); // JiFenZhi_ID of its note
    double credit = 0;                           // XueFen of its note, else of the class's plan row
    QString examFlag = QStringLiteral("T");      // KHFS_ID of the plan row, "T" when empty
    bool audited = false;                        // CHK_ID "T": the scores are locked
    bool newSheet = false;                       // the sheet was made by the last confirm
};

// What a course that gets its first scores on a sheet is given (the new-course dialog's answer).
struct NewCourseSettings {
    QString gradingSystem = QStringLiteral("A");
    int passMark = 60;
};

// What the user picked on the condition page.
struct ConfirmRequest {
    QString departNo;
    QString classNo;
    int year = 0;
    int term = 0;
    QString examTypeNo;
    QString examName;
    QString courseNo;
    QString courseName;
    bool credits = false;     // "显示学分": the sheet's credit rows are made with it
    bool gradePoints = false; // "显示绩点 ": the same for grade points
};

struct ConfirmResult {
    enum class Outcome { Cancelled, Opened, Failed };
    Outcome outcome = Outcome::Failed;
    OpenCourse course; // Opened: the sheet and column to show
    QString error;     // Failed: the message for the user
};

// The text of the question asked before a sheet is made.
QString newSheetQuestion(const ConfirmRequest& req);
// The message of a course that cannot be shown in its column (none free: "OUT").
QString showCourseError(const QString& ksno, const QString& column, const QString& reason);
// The text of a failure while the grid's titles are set: the reason, the three noted column
// positions (score, credit, grade point) and the open column.
QString gridTitleError(const QString& reason, const int (&fieldIndex)[3], const QString& column);

// Finds or makes the sheet of the class, year, term and exam type, gives the course a note and a
// score column, and commits; everything is one transaction (inside the caller's, as a savepoint)
// under the sheet's lock, so a refusal, a missing counter row, a failing step or a course that finds
// no free column leaves nothing behind, and two clerks confirming one new exam at once share one
// sheet. The questions come before the transaction: askCreate before a sheet is made (false:
// nothing is made), askSettings for the grading system and pass mark of a course new to the sheet;
// then working (when given) is told that the writing starts.
ConfirmResult confirmCourse(db::Connection& conn, const ConfirmRequest& req,
                            const std::function<bool(const QString& question)>& askCreate,
                            const std::function<NewCourseSettings()>& askSettings,
                            const std::function<void()>& working = {});

// Fills grading system, credit, exam/assessed flag and audit lock of the course from its note on
// the sheet and the class's course plan.
void readCourseSettings(db::Connection& conn, OpenCourse& course);

// A typed score as it is stored: a number, one of the special values for its word, no score for an
// empty text. Text that is neither stays as it is (the row check refuses it).
QVariant storedScore(const QVariant& typed);
// Refuses a score that is no number, a negative number other than the special values, or more than
// the highest mark of the grading system; the message names the student (number and name) and what
// was typed.
core::Refusal checkScore(const QVariant& value, const QString& gradingSystem, int row, const QString& column,
                         const QString& student);

// The stamps of a save: the first input when the note has none yet, otherwise the edit (not for a
// sheet that the last confirm made). Runs inside the save's transaction.
void writeStamps(db::Connection& conn, const OpenCourse& course, const QString& userId,
                 const QDateTime& when);

// Removes the student from the sheet: scores, credits and grade points, in one transaction. Refused
// (nothing deleted) while a course of the sheet is audited, as the database holds it then.
core::Refusal deleteStudentScores(db::Connection& conn, const QString& ksno, const QString& studentNo);

// Puts the save of the grid's data set (ks_CJDetail rows of one sheet) under the rules: typed words
// become their values as they are typed, bad scores are refused, a course audited meanwhile is
// refused inside the save's transaction, the stamps join the save. Called once per core; course and
// userId are read at each check and must outlive the core.
void applyOneScoreRules(core::Maintenance& m, const OpenCourse& course, const QString& userId);
// The rights on the rows of the open course: scores are typed with the new or the edit right, never
// once the course is audited; no rows are added or removed through the grid.
core::RowRights courseRights(core::RowRights granted, const OpenCourse& course);

} // namespace tavu::ovelti
