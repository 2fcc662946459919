#pragma once

// Number cells as a spreadsheet shows them: the cell's number format applied to its value. Both
// readers (.xls and .xlsx) take a number cell's text from here, so the same sheet gives the same
// texts in either form.
//
// Shown as the spreadsheet shows them: zero-padded codes ("000" gives 001), fixed decimals ("0.00"),
// thousands separators, percentages, scientific notation, literal texts and the sections for
// negative numbers and zero. The general format (and "@", and what is not understood here:
// fractions, conditions) gives the number's own text (numberText): a whole number with all its
// digits, a decimal as its shortest exact text to 15 significant digits. Date formats give
// "yyyy-MM-dd", time formats "HH:mm:ss".

#include <QString>

namespace tavu::sheet {

// A cell's number format: the format's number and the code the file gives for it (empty when the
// file leaves a built-in format to the reader).
struct NumberFormat {
    int id = 0;
    QString code;
};

QString shownNumber(double value, const NumberFormat& format, bool date1904);

// A number cell's text as the readers take it: as shownNumber() shows it, or, with `storedValue`,
// the number it holds (numberText) unless its format makes it a date or a time.
QString numberCellText(double value, const NumberFormat& format, bool date1904, bool storedValue);

// The code of a built-in format a file need not spell out; empty for any other number.
QString builtinFormatCode(int id);

} // namespace tavu::sheet
