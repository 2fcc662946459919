#pragma once

// What the clerk types into the pick-lists and date editors of grids and forms, read one way
// everywhere: a code lands only when it names an item of the list, a date only when it names a
// real date; anything else is refused with what was typed, never turned into a neighbour.

#include <QDate>
#include <QString>
#include <optional>

class QWidget;

namespace tavu {

// A date as typed: year, month and day with "-", "/" or "." between them ("2026-09-01", "2026/9/1",
// "2026.09.01") or as eight digits ("20260901"); full-width digits and separators count as theirs.
// A four-digit year alone, or a year and a month ("2026-9", "202609"), keeps the other parts of the
// date shown (without a date shown, only a whole date counts). nullopt when the text names no real
// date ("2026-02-30", "2026-13-01", "26-9-1").
std::optional<QDate> typedDate(const QString& text, const QDate& shown);

// The caption of an input as the clerk reads it: its accessible name, else the text of the label
// whose buddy it is, without a trailing colon.
QString captionOf(const QWidget* input);

// "第N行[caption]“typed”..." (row counted from 0; -1: a field of a form, "[caption]“typed”...").
QString unknownPickText(const QString& caption, const QString& typed, int row = -1);
QString badDateText(const QString& caption, const QString& typed, int row = -1);

} // namespace tavu
