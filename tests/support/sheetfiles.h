#pragma once

// Spreadsheet files for tests and benchmarks: .xlsx parts packed with libzip, and .xls files in the
// BIFF8 format inside a compound file, written by a small writer of our own (only what the reader
// needs: shared strings, numbers, date and date-time cells and formulas with their stored numeric
// results).

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

namespace tavu::test {

struct XCell {
    enum Kind { Empty, Text, Number, Date, Formula, InlineText, Bool, DateTime };
    Kind kind = Empty;
    QString text;      // Text, InlineText; the formula of Formula
    double number = 0; // Number; Date and DateTime as a serial; Formula's stored result; Bool 0/1

    static XCell t(const QString& s) { return {Text, s, 0}; }
    static XCell n(double v) { return {Number, {}, v}; }
    static XCell date(double serial) { return {Date, {}, serial}; }
    // A date with a time of day, in the format a spreadsheet gives a typed "2024-9-1 8:30" (built-in 22).
    static XCell dateTime(double serial) { return {DateTime, {}, serial}; }
    static XCell formula(const QString& f, double result) { return {Formula, f, result}; }
};
using XRows = QVector<QVector<XCell>>;

// Packs the parts into a zip file; false when it cannot be written.
bool writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& parts);
// The parts of a minimal workbook with one sheet holding the rows (row 1 first).
QVector<QPair<QString, QByteArray>> xlsxParts(const XRows& rows);
bool writeXlsx(const QString& path, const XRows& rows);
// How writeXls stores the shared strings, beside the plain shape (every text two bytes a character,
// none broken across records).
struct XlsShape {
    // Texts of Latin-1 characters only are stored one byte a character, as spreadsheet programs do.
    bool compressLatin = false;
    // Texts the table breaks into the next record (CONTINUE) after so many characters, as a full
    // record makes spreadsheet programs do; each part is stored in the width its own characters allow
    // (with compressLatin), so the width can change at the break.
    QHash<QString, int> breakAfter;
    // A workbook under 4096 bytes kept in the compound file's mini stream, as files of a few cells are.
    bool miniStream = false;
};

// A BIFF8 workbook with one sheet laid out as spreadsheet programs write it: an INDEX, blocks of up
// to 32 rows with their ROW records, cells and a DBCELL record (Formula and InlineText cells are
// written as numbers and text; an empty Text cell as a cell of an empty shared string).
bool writeXls(const QString& path, const XRows& rows, const XlsShape& shape = {});

} // namespace tavu::test
