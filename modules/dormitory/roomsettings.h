#pragma once

// The dormitory settings kept in the account database (sy_IniConfig): rows of IniFile "Room.Ini",
// section "Room", one per setting, the value as text. A setting is found by file, section and name
// without regard to letter case.

#include <QString>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

inline const QString kRoomIniFile = QStringLiteral("Room.Ini");
inline const QString kRoomSection = QStringLiteral("Room");
inline const QString kMaxBedNumIdent = QStringLiteral("MaxBedNum");
inline const QString kUnAbledBedIdent = QStringLiteral("UnAbledBed");
inline const QString kBedNOFieldWidthIdent = QStringLiteral("BedNOFieldWidth");

// The value of a setting, or def when it is not stored. A failing read shows
// "在读取数据库配置文件时出错！原因：" with the reason and returns the empty text.
QString ReadIniStrFromDB(db::Connection& conn, const QString& iniFile, const QString& section,
                         const QString& ident, const QString& def);
// Stores a setting: the old row is replaced in one transaction (savepoint inside an open one), so a
// failure keeps the old value. A failing write shows "在保存配置文件到数据库时失败！原因：" with the
// reason and returns false.
bool WriteIniStrToDB(db::Connection& conn, const QString& iniFile, const QString& section,
                     const QString& ident, const QString& value);

// The three dormitory settings with their defaults and ranges.
struct RoomSettings {
    static constexpr int kDefaultMaxBedNum = 20;
    static constexpr int kDefaultBedFieldWidth = 110;
    static constexpr int kMaxInvalidBedText = 10;
    int maxBedNum = kDefaultMaxBedNum;             // 1 .. 20: bed columns shown by the style-2 grid
    QString unabledBed = QStringLiteral("[无效]"); // text of a bed beyond the room's bed count
    int bedFieldWidth = kDefaultBedFieldWidth;     // 1 .. 500: width of the bed columns
};

// Reads the settings in the order MaxBedNum, UnAbledBed, BedNOFieldWidth; the first failure (a read
// error or a number that is not a whole number) ends the reading, and the settings not yet read keep
// their defaults. Numbers are held within their ranges.
RoomSettings readRoomSettings(db::Connection& conn);

// Whole-number text as the settings store it ("20"); false for anything else.
bool settingToInt(const QString& text, int& out);

} // namespace tavu::hulvane
