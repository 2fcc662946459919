#pragma once

// Small rules that several dormitory windows apply in the same way, apart from any widget.

#include <QString>

namespace tavu::hulvane {

// Bed columns of bs_Room: NO1 .. NO20 hold the student number of each bed.
inline constexpr int kBedColumnCount = 20;
// "NO" followed by the bed number.
QString bedColumnName(int bed);

// The room sex as grids show it: a stored "T" or "F" (blanks and letter case ignored) reads "男" or
// "女"; any other value shows as stored.
QString roomSexText(const QString& stored);

// What a typed room sex stores: "T" or "男" stores "男", "F" or "女" stores "女" (blanks and letter
// case ignored), an empty entry clears the sex; any other entry leaves the stored value as it was
// (the result is the stored value).
QString typedRoomSex(const QString& typed, const QString& stored);

// Whether a bed column belongs to a room of bedNum beds: the third and fourth character of the
// column name (blanks trimmed) are a whole number k with 0 < k <= bedNum. "NO3" with 4 beds is a bed,
// "NO12" with 10 beds is not.
bool BedColumnValid(const QString& fieldName, int bedNum);

// A bed number a resident may have: 0 to 50 (an empty bed number counts as 0).
inline constexpr int kMaxBedNO = 50;
bool bedNumberInRange(int bedNO);

} // namespace tavu::hulvane
