#pragma once

// Spreadsheet files for tests and benchmarks: .xlsx parts packed with libzip, and .xls files in the
// BIFF8 format inside a compound file, written by a small writer of our own (only what the reader
// needs: shared strings, numbers with their number formats, date and date-time cells, formatted empty
// cells and formulas with their stored numeric or text results).

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

namespace tavu::test {

struct XCell {
    enum Kind { Empty, Text, Number, Date, Formula, InlineText, Bool, DateTime, Blank, FormulaText };
    Kind kind = Empty;
    QString text;      // Text, InlineText; the formula of Formula and FormulaText
    double number = 0; // Number; Date and DateTime as a serial; Formula's stored result; Bool 0/1
    QString format;    // Number, Formula: the cell's number format ("000", "0.00"; empty: general)
    QString result;    // FormulaText: the stored text

    static XCell t(const QString& s) { return make(Text, s); }
    // A number cell; a format that is one of the built-in ones is written as the built-in format.
    static XCell n(double v, const QString& format = {}) {
        XCell x = make(Number, {}, v);
        x.format = format;
        return x;
    }
    // An empty cell with a format of its own, as a spreadsheet keeps a formatted cell without a value.
    static XCell blank() { return make(Blank); }
    // A formula whose stored result is a text.
    static XCell formulaText(const QString& f, const QString& result) {
        XCell x = make(FormulaText, f);
        x.result = result;
        return x;
    }
    static XCell date(double serial) { return make(Date, {}, serial); }
    // A date with a time of day, in the format a spreadsheet gives a typed "2024-9-1 8:30" (built-in 22).
    static XCell dateTime(double serial) { return make(DateTime, {}, serial); }
    static XCell formula(const QString& f, double result) { return make(Formula, f, result); }

private:
    static XCell make(Kind kind, const QString& text = {}, double number = 0) {
        XCell x;
        x.kind = kind;
        x.text = text;
        x.number = number;
        return x;
    }
};
using XRows = QVector<QVector<XCell>>;

// Packs the parts into a zip file; false when it cannot be written.
bool writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& parts);
// The parts of a minimal workbook with one sheet holding the rows (row 1 first).
QVector<QPair<QString, QByteArray>> xlsxParts(const XRows& rows);
bool writeXlsx(const QString& path, const XRows& rows);
// The parts of a workbook of several sheets, by name in their order: the first as xlsxParts() writes
// it, the later ones with their texts inline and their numbers in the general format.
QVector<QPair<QString, QByteArray>> xlsxSheetParts(const QVector<QPair<QString, XRows>>& sheets);
bool writeXlsxSheets(const QString& path, const QVector<QPair<QString, XRows>>& sheets);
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
    // ROW records that give the sheet's whole column range, not their own row's cells, as some
    // spreadsheet programs write them.
    bool wholeSheetRows = false;
    // Whole numbers (and hundredths) stored as RK records (a run of them as one MULRK record), as
    // spreadsheet programs store them.
    bool rkNumbers = false;
};

// A BIFF8 workbook with one sheet laid out as spreadsheet programs write it: an INDEX, blocks of up
// to 32 rows with their ROW records, cells and a DBCELL record (InlineText cells are written as text;
// an empty Text cell as a cell of an empty shared string; a Blank cell as a BLANK record, a run of
// them as one MULBLANK record).
bool writeXls(const QString& path, const XRows& rows, const XlsShape& shape = {});

} // namespace tavu::test
