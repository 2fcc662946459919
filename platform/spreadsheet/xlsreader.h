#pragma once

// The .xls side of the first-sheet reader, apart from the .xlsx side. A damaged .xls file can make
// FreeXL crash or read out of bounds, so it is never called inside the program: the helper program
// "TavuXlsRead", built beside the program, reads the file and hands back the cells; a crash or a
// hang there becomes a message. Before FreeXL sees a file, its records are walked and checked here,
// by what the file's own structure gives: record lengths (each cell record's, a text's and a
// formula's filling their records), the shared strings with their continuations, every cell inside
// the sheet's DIMENSIONS record and within the columns its row's ROW record gives, the row blocks
// (the index's block ends, each block's first row, cells row by row, a ROW record for each row with
// a value), nothing but cell records among the cells. The cells FreeXL hands out are held against
// the cells the walk found, so that a file read only half-way is refused rather than taken in part.
// The texts of the shared strings, of formula results and of texts running on into CONTINUE records,
// and the numbers with their cells' number formats, are the walk's own: FreeXL reads a copy that
// holds the first sheet only, without the shared strings.

#include "platform/spreadsheet/firstsheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavu::sheet {

// Texts the two readers share.
QString damaged(const QString& why);
QString tooManyRows(const Limits& limits);
QString tooManyColumns(const Limits& limits);

// Reads an .xls file through the helper program (what readFirstSheet does for an .xls file).
ReadResult readXls(const QString& path, const Limits& limits);

// Reads an .xls file in this process: the helper program's own work.
ReadResult readXlsHere(const QString& path, const Limits& limits);

// The helper program's name, and where it is looked for: beside the running program, in the
// program folder ($TAVU_PROGRAM_DIR), then in the build's program folder.
inline constexpr const char* kXlsReaderName = "TavuXlsRead";
QString xlsReaderProgram();
// Tests point the reader at another program (empty: the usual search).
void setXlsReaderProgram(const QString& program);

// The helper's command line and its answer on standard output.
QStringList xlsReaderArguments(const QString& path, const Limits& limits);
bool parseXlsReaderArguments(const QStringList& args, QString& path, Limits& limits);
QByteArray encodeResult(const ReadResult& result);
// False when the bytes are not a whole answer.
bool decodeResult(const QByteArray& bytes, ReadResult& result);

} // namespace tavu::sheet
