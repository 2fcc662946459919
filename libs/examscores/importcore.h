#pragma once

// The spreadsheet score import without its window: the column layout kept in the per-user settings
// file, the pre-read of a file into the staging table Mod_ExternalCJ, and the apply into one score
// column of a sheet's ks_CJDetail rows.

#include <QString>
#include <QStringList>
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

// The stored score of a score cell: empty 0, "缺考"/"旷考" -901, "缓考" -902, "作弊"/"舞弊" -903,
// a number that number, anything else 0.
double scoreOfCell(const QString& text);
// The failed-course and evaluation cells: a number, else 0.
double numberOfCell(const QString& text);

// Makes the staging table Mod_ExternalCJ this connection's own (core::useOwnTable): one office's
// pre-read rows are never seen or replaced by another's. The functions below do it themselves.
void useOwnStaging(db::Connection& conn);

struct PreReadResult {
    bool ok = false;
    QString message;       // the box to show
    bool badSheet = false; // the sheet number is refused (the window focuses it)
    int rows = 0;
};

// For a sheet of the user's departments, reads the data rows of the file's first sheet (from fieldValue down
// while column 1 is not empty) and replaces the sheet's staging rows with them, in one transaction. log()
// receives each step. A file that is no readable spreadsheet changes nothing.
PreReadResult preRead(db::Connection& conn, const QString& userCode, const QString& ksno,
                      const QString& fileName, const ImportLayout& layout,
                      const std::function<void(const QString&)>& log = {});

struct ApplyResult {
    bool ok = false;
    QString message;       // the box to show
    bool badSheet = false; // the sheet number is refused (the window focuses it)
    int changedRows = 0;   // rows whose values changed
    QStringList missing;   // students of the sheet not in the file: "学号 姓名"
    QStringList unknown;   // student numbers of the file not on the sheet
};

// Writes the staged rows of the sheet into the score column (and with the flags the failed-course
// count and the evaluation score) of the matching ks_CJDetail rows, in one transaction. Only for a
// user with the new or edit right of a score-entry window, on a sheet of his departments, into a
// score column of a course that is not audited. Students missing from the file keep their values.
ApplyResult applyImport(db::Connection& conn, const QString& userCode, const QString& ksno,
                        const QString& scoreField, bool failedNums, bool zongHeCP,
                        const std::function<void(int done, int total)>& progress = {});

} // namespace tavu::examscores
