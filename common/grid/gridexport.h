#pragma once

#include "common/grid/datagrid.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace tavu {

// The five kinds of grid export, numbered as the export dialog's filters.
enum class ExportKind { Excel = 1, Csv = 2, Html = 3, Rtf = 4, Text = 5 };

// The file extension of a kind ("xlsx", "csv", "htm", "rtf", "txt").
QString exportExtension(ExportKind kind);
// The export dialog's filter list, in kind order.
QString exportDialogFilter();
// The file name to write: "." and the extension are appended when the chosen name does not already
// end in the extension (compared without regard to letter case).
QString exportFileName(const QString& chosen, ExportKind kind);

// A failed export; the text says why, in words for the user.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// Writes a grid table to a file: spreadsheet (.xlsx), comma-separated values (UTF-8 with a
// byte-order mark), an HTML page, an RTF document (Chinese written as \uN? escapes) or tab-separated
// text. Titles first, then the rows, then the footer when the table has one. Spreadsheet programs
// open every kind showing what the grid showed: texts that look like formulas stay texts (a leading
// apostrophe in CSV, the text cell style in HTML), codes keep their leading zeros in HTML and .xlsx,
// and date columns become date cells in .xlsx. A text longer than a spreadsheet cell holds (32,767
// characters) refuses the .xlsx with a message rather than losing it. The RTF table fits an A4 page
// (landscape and a smaller font when wide) and repeats its title row on every page. The file is
// written under a temporary name in the target folder and renamed at the end, so a failure leaves
// no partial file and an existing file untouched; the new file gets the mode of the file it
// replaces, or the mode any new file gets. Throws ExportError.
void writeGridTable(ExportKind kind, const QString& path, const GridTable& table, const QString& title = {});

// One cell of a sheet written cell by cell. Rows and columns count from 1 as a spreadsheet shows
// them. A number value (int or double) becomes a number cell, any other value a text cell; a null
// or empty value writes nothing.
struct SheetCell {
    int row = 1;
    int column = 1;
    QVariant value;
    bool bold = false;
    bool framed = false; // a thin frame around the cell
};

// A sheet given cell by cell: where two cells share a place the later one holds. Column widths in
// characters of the default font, from column A; 0 keeps a column's default width.
struct CellSheet {
    QVector<SheetCell> cells;
    QVector<double> columnWidths;
};

// Writes a cell sheet as a spreadsheet (.xlsx), with the same writer, file handling and messages as
// writeGridTable: written under a temporary name and renamed at the end, so a failure leaves no
// partial file. Throws ExportError.
void writeCellSheet(const QString& path, const CellSheet& sheet);

// The pieces of the writers, for tests and printouts.
QString csvText(const GridTable& table);
QString htmlText(const GridTable& table, const QString& title);
QByteArray rtfText(const GridTable& table);
QString plainText(const GridTable& table);

} // namespace tavu
