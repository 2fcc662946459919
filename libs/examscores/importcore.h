#pragma once

// The spreadsheet score import without its window: the column layout kept in the per-user settings
// file, the pre-read of a file into the staging table Mod_ExternalCJ, and the apply into one score
// column of a sheet's ks_CJDetail rows.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::examscores {

// Where the columns are in the file (section "ExternalCJ" of the settings file).
struct ImportLayout {
    int fieldName = 3;  // row of the column headings
    int fieldValue = 4; // first data row
    int studentNoCol = 1;
    int nameCol = 2;
    int scoreCol = 3;
    bool importFailedNums = true;
    int failedNumsCol = 4;
    bool importZongHeCP = true;
    int zongHeCPCol = 5;

    // Missing file or keys give the defaults.
    static ImportLayout load(const QString& settingsFile);
    // Writes the nine keys; false when the file does not exist or cannot be written.
    bool save(const QString& settingsFile) const;
};

inline const QString kSettingsSection = QStringLiteral("ExternalCJ");

// The failed-course and evaluation cells: a number, else 0.
double numberOfCell(const QString& text);

// Makes the staging table Mod_ExternalCJ this connection's own (core::useOwnTable): one office's
// pre-read rows are never seen or replaced by another's. The functions below do it themselves.
void useOwnStaging(db::Connection& conn);

// A score cell that is neither empty, nor a number, nor one of the score words (scorerules): it is
// staged without a score and the student is named with the cell's text when the scores are applied.
struct UnreadableCell {
    int row = 0; // staged row, 0 for the first data row
    QString studentNo;
    QString studentName;
    QString text;
};

// The text of a database failure as a clerk is told it: the cause in Chinese where it is a known
// one (file busy, read-only, full, damaged, a table or column missing, a rule of the table), else
// the database's own words after "数据库返回：".
QString failureCause(const QString& databaseText);

struct PreReadResult {
    bool ok = false;
    QString message;       // the box to show
    bool badSheet = false; // the sheet number is refused (the window focuses it)
    int rows = 0;
    QVector<UnreadableCell> unreadable; // score cells that are no score, in file order
};

// For a sheet of the user's departments, reads the data rows of the file's first sheet (from fieldValue down
// while column 1 is not empty) and replaces the sheet's staging rows with them, in one transaction. The
// score, failed-course and evaluation cells give the numbers they hold, whatever their format rounds them
// to; the student number is read as shown. log() receives each step. A file that is no readable
// spreadsheet changes nothing.
PreReadResult preRead(db::Connection& conn, const QString& userCode, const QString& ksno,
                      const QString& fileName, const ImportLayout& layout,
                      const std::function<void(const QString&)>& log = {});

// Where the calling window asked the scores to go: its sheet, the score column and the course that
// column carried on the sheet when the import was opened.
struct ImportTarget {
    QString ksno;
    QString column;
    QString courseNo; // empty when the column carried no course
};
// The target of a sheet and column as they stand now.
ImportTarget targetOf(db::Connection& conn, const QString& ksno, const QString& column);
// The message refusing a typed sheet number that is not the target's sheet; empty when it is.
QString otherSheetText(const ImportTarget& target, const QString& typedKsno);

struct ApplyResult {
    bool ok = false;
    QString message;       // the box to show
    bool badSheet = false; // the sheet number is refused (the window focuses it)
    int changedRows = 0;   // rows whose values changed
    int taken = 0;         // scores of the file taken for students of the sheet (changed or not)
    QStringList refused;   // scores not taken: "学号 姓名：“cell text”" and why
    QStringList missing;   // students of the sheet not in the file: "学号 姓名"
    QStringList unknown;   // student numbers of the file not on the sheet
};

// The message of an apply that wrote: what was taken and changed, the students missing from the
// file, the file's numbers not on the sheet, and the students whose cells were not taken, by name
// with the cell and why (the first ten; the rest in the status report).
QString applyMessage(const ApplyResult& r);

// Writes the staged rows of the sheet into the target's score column (and with the flags the
// failed-course count and the evaluation score) of the matching ks_CJDetail rows, in one
// transaction. Only for a user with the new or edit right of a score-entry window, on a sheet of
// his departments, for the sheet number typed when it is the target's sheet and while the target's
// column still carries the target's course, which must not be audited. A score that does not fit
// the course's grading system, and the unreadable cells of the pre-read, are not written: those
// students keep their scores and are named in `refused`; an empty score cell changes no score.
// Students missing from the file keep their values.
ApplyResult applyImport(db::Connection& conn, const QString& userCode, const ImportTarget& target,
                        const QString& typedKsno, bool failedNums, bool zongHeCP,
                        const QVector<UnreadableCell>& unreadable = {},
                        const std::function<void(int done, int total)>& progress = {});

} // namespace tavu::examscores
