#pragma once

// The work of the spreadsheet import, without widgets: measuring a sheet, staging its rows, the
// checks of the staged rows, the resident auto-fill and the write into the real table. Every step
// reports its lines for the window's memos; long steps report progress and may be cancelled.

#include "modules/exchange/import/importkinds.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavu::sheet {
class Sheet;
struct ReadResult;
} // namespace tavu::sheet
namespace tavu::db {
class Connection;
}

namespace tavu::lumbrix {

// Progress of a long step: (done, total); returning false cancels the step.
using Progress = std::function<bool(int done, int total)>;

// The data rows and header names of a sheet: data rows run from the first data row down to the
// first row whose first cell is empty; header names run from column 1 to the first empty one.
struct SheetLayout {
    int rows = 0;
    QStringList headers;
};
SheetLayout measureSheet(const sheet::Sheet& sheet, int headerRow, int firstDataRow);

// The first sheet of a workbook, read within the reader's limits; its rows of data are counted from
// the first data row (the column titles above it do not count against the row limit).
sheet::ReadResult readImportSheet(const QString& path, int firstDataRow);

// What a workbook of several sheets is told: only its first sheet is read, and which are not (empty
// for a workbook of one sheet).
QString otherSheetsNotice(const QStringList& sheetNames);

// The birthday written in a sheet as a date: "yyyy-MM-dd", "yyyy/M/d", "yyyy.M.d" or "yyyy年M月d日"
// (leading zeros optional, a time after a blank ignored); invalid when it is none of them.
QDate readBirthday(const QString& text);

struct StageResult {
    bool done = false; // staged (false: refused, cancelled or failed; the staging table unchanged)
    bool cancelled = false;
    QString error;      // the count refusal or the failure shown in a box
    int stagedRows = 0; // rows in the staging table afterwards
    QStringList lines;  // status lines (per-cell refusals included)
};

// Makes the kind's staging table the connection's own (core::useOwnTable): rows staged by one
// wizard are never seen by another one working on another connection. Every function below that
// touches the staging table does this first.
void useStaging(db::Connection& conn, const ImportKindInfo& info);

// Reads the sheet's data rows into the kind's staging table, the i-th column into the field of the
// i-th chosen caption. Every cell is checked against the staging column's description: a refused
// cell is reported and left empty. A birthday text that reads as a date is kept as a date in
// BirthDay too. All rows are stored in one transaction (the old rows deleted first when deleteOld),
// so a cancel or a failure leaves the staging table as it was. The lines tell the reading row by
// row (the first rows of a long sheet in full; every refused cell always).
StageResult stageSheet(db::Connection& conn, const ImportKindInfo& info, const sheet::Sheet& sheet,
                       const SheetLayout& layout, int firstDataRow, const QStringList& chosenCaptions,
                       bool deleteOld, const Progress& progress = {});

// The count refusal of the last wizard page.
QString countRefusal(const SheetLayout& layout, const QStringList& chosenCaptions);

struct CheckResult {
    int found = 0;     // duplicate pairs, rows already existing, rows with missing values
    QStringList lines; // for the check memo
};

// Keys staged more than once (letter case ignored); a key staged three times is two pairs.
CheckResult duplicatesInside(db::Connection& conn, const ImportKindInfo& info);
// Staged rows whose key the real table has already.
CheckResult duplicatesExisting(db::Connection& conn, const ImportKindInfo& info);
// Staged rows leaving required values empty, staged codes that name nothing and new codes that seem
// to have lost their leading zeros (each with the hint to keep the sheet's code columns as text).
CheckResult checkValidity(db::Connection& conn, const ImportKindInfo& info);

// A staged code that names nothing: its row (in the grid's order, from 1), the row's label, the
// column's caption in the staging grid and the code.
struct UnknownCode {
    int row = 0;
    QString label;
    QString caption;
    QString code;
};
// The staged codes that name no department, class, building, room or student of the database, row by
// row (an empty code is the required-value check's).
QVector<UnknownCode> unknownCodes(db::Connection& conn, const ImportKindInfo& info);

// A new row's own code that reads as a spreadsheet shows a number typed with leading zeros (0101
// kept as the number 101): as UnknownCode, with a code of the table in the form it lacks.
struct ShortCode {
    int row = 0;
    QString label;
    QString caption;
    QString code;
    QString example;
};
// The staged keys (of the kinds whose key is a new code) made of digits without a leading 0 that are
// shorter than the table's codes of digits: than a stored one led by 0, or than the one width all of
// them have. Nothing when the table holds no such code yet.
QVector<ShortCode> codesWithoutZeros(db::Connection& conn, const ImportKindInfo& info);

// Resident auto-fill on bsMod_RoomMan; each returns the number of rows changed.
int fillResidentClass(db::Connection& conn);
int fillResidentName(db::Connection& conn);
int fillResidentBuilding(db::Connection& conn);
// Numbers the beds room by room (1, 2, ... by room and student number); nothing is stored and the
// text of the refusal is returned when a room would need a bed number above 200.
QString numberResidentBeds(db::Connection& conn);

struct WriteResult {
    bool done = false;
    bool cancelled = false;
    QString memoLine; // a row refused before the insert: "数据写入时出错！原因：..."
    QString error;    // the database refused the rows: shown in a box
    int rows = 0;
};

// Writes every staged row into the real table in one transaction: all rows or none; nothing at all
// while a staged code names nothing (unknownCodes). The birthday
// text is converted into BirthDay (of the staging row as well) before it is copied; staged values
// that the real table's description may refuse (a longer text, another kind) are checked first.
// The rows themselves go over in one statement.
WriteResult writeStaged(db::Connection& conn, const ImportKindInfo& info, const Progress& progress = {});

} // namespace tavu::lumbrix
