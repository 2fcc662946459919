#pragma once

#include <QString>
#include <QStringList>

namespace tavu::schema {

// Default database file names of the file installation ("DBConFig.Ini" section [OtherDB]).
inline constexpr const char* kDefaultNormalDb = "XueJi.DB";
inline constexpr const char* kDefaultSchoolTestDb = "XJ_SchTest.DB";
inline constexpr const char* kDefaultTavuTestDb = "XJ_TAVUTest.DB";
inline constexpr const char* kDefaultSystemDb = "TavuSystem.DB";
// The school name written into a new "SysConFig/School.Ini" (the demonstration school).
inline constexpr const char* kDemoSchoolName = "青禾职业技术学校";

// First run of a file installation. In the program folder it writes, each only when missing,
// "DBConFig.Ini" (file installation, demonstration database chosen), "Ver.ini", "SoftVerType.ini"
// (school edition) and "SysConFig/School.Ini". Then, unless "DBConFig.Ini" names the server
// installation (IsSQLServer=1), it creates in "Data/" each SQLite database that is missing: the
// standard and history databases with schema and seed rows, the demonstration database with the
// demonstration data besides, and the common system database with its account sets. Existing files
// are never overwritten; an existing database of an older version is brought up to date.
// Throws db::DbError with a Chinese text naming every file it refused (not a database, a newer
// version, tables that are not ours, an unsafe file name in "DBConFig.Ini"); those files are left
// untouched and the others are still prepared.
void prepareFileInstallation(const QString& programDir);

// The settings-file part of the first run alone ("DBConFig.Ini", "Ver.ini", "SoftVerType.ini",
// "SysConFig/School.Ini", the tips), each only when missing; quick, so the splash can show what they
// say. Returns the texts of the files it could not write.
QStringList writeMissingSettingsFiles(const QString& programDir);

} // namespace tavu::schema
