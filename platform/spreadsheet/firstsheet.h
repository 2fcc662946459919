#pragma once

// Reads the cells of the first worksheet of a spreadsheet file as text: ".xls" (BIFF8) through
// FreeXL in a helper program of its own (xlsreader.h) and ".xlsx" through libzip and Qt's XML
// reader; the kind is told by the file's contents, not by its name.
//
// Cells become text the way a user sees them: a number as its cell's number format shows it
// (numberformat.h: "000" gives 001; in the general format whole numbers without ".0" or exponent,
// other numbers to 15 significant digits), date cells as "yyyy-MM-dd", text unchanged, a formula as
// the value stored with it (never evaluated), shown the same way. Columns of marks and amounts can be
// asked for as their stored values instead (Limits::storedValueColumns), so that a rounding format
// does not change the number taken in. Files are outside input: sizes, the packing
// ratio of the archive, the shared-strings table, the rows and columns are all bounded, and anything beyond a
// bound or not readable is refused with a message for the user, never read half-way. A sheet whose declared
// size (its dimensions) is beyond the rows allowed is refused before its cells are read.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <utility>

namespace tavu::sheet {

struct Limits {
    qint64 maxFileBytes = 64LL * 1024 * 1024;   // the file on disk
    qint64 maxPartBytes = 256LL * 1024 * 1024;  // one unpacked part of an .xlsx archive
    qint64 maxTotalBytes = 512LL * 1024 * 1024; // all unpacked parts read together
    int maxPackRatio = 200;                     // unpacked / packed size of a part over 1 MB
    int maxArchiveEntries = 10000;              // entries of an .xlsx archive
    int maxSharedStrings = 2000000;             // entries of the shared-strings table
    int maxRows = 100000;                       // rows of data, counted from firstDataRow
    int firstDataRow = 1;                       // the rows above it (column titles) are not counted
    int maxColumns = 1024;                      // the last column holding a value
    int maxSeconds = 120;                       // reading an .xls file (in its helper program)

    // Columns whose number cells are read as the number they hold, in the general format's text
    // (numberText: 85.5 in a column formatted "0" stays 85.5, not 86), rather than as their format
    // shows them. Date and time cells stay dates and times there. Empty: every column as shown.
    QVector<int> storedValueColumns;
    bool storedValueIn(int column) const { return storedValueColumns.contains(column); }
};

// The cells of one sheet that hold a value. Rows and columns count from 1.
class Sheet {
public:
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // The text of a cell; empty for a cell without a value or outside the sheet.
    QString cell(int row, int column) const;
    // The cells of a row that hold a value: (column, text), columns ascending.
    const QVector<std::pair<int, QString>>& rowCells(int row) const;

    // Used by the readers.
    void set(int row, int column, const QString& text);

private:
    // Per row: (column, text), columns ascending as the files store them.
    QVector<QVector<std::pair<int, QString>>> m_rows;
    int m_columns = 0;
};

// The last row a sheet may hold a value in.
inline qint64 lastAllowedRow(const Limits& l) {
    return qint64(l.maxRows) + (l.firstDataRow > 1 ? l.firstDataRow - 1 : 0);
}

// What the reader found, or why it refused the file.
struct ReadResult {
    std::optional<Sheet> sheet;
    QString error; // set when sheet is empty: a text for the user
    // The names of the workbook's sheets in its order, the one read first (when the file names them).
    QStringList sheetNames;
    bool ok() const { return sheet.has_value(); }
};

ReadResult readFirstSheet(const QString& path, const Limits& limits = {});

// The text of a number as a cell shows it (exposed for the readers and their tests).
QString numberText(double value);
// A spreadsheet date serial (1900 system unless date1904) as "yyyy-MM-dd"; empty when out of range.
QString serialDateText(double serial, bool date1904);

} // namespace tavu::sheet
