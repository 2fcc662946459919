#pragma once

#include <QString>
#include <QStringList>
#include <functional>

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
// standard and history databases with schema and seed rows (their class and term columns named as
// the edition of "SoftVerType.ini" names them), the demonstration database with the
// demonstration data besides, and the common system database with its account sets. Existing files
// are never overwritten; an existing database of an older version is brought up to date. A
// database that a restore stopped part-way left set aside ("<name>.restore-old", no "<name>") is
// put back under its name first (putBackSetAside); when it cannot be, that is told and no new
// database is made in its place. The hidden copies that a killed backup or restore left beside a
// database are removed; a database that a restore replaced and left beside the restored one
// ("<name>.restore-old") is kept and told: the texts returned are for the clerk (they also follow the
// errors in the text thrown).
// Throws db::DbError with a Chinese text naming every file it refused (not a database, a newer
// version, tables that are not ours, an unsafe file name in "DBConFig.Ini"); those files are left
// untouched and the others are still prepared.
//
// In a server installation (IsSQLServer=1) it creates no database: it brings each server database
// that "DBConFig.Ini" names up to date (prepareServerDatabases) and reports every one it refused.
QStringList prepareFileInstallation(const QString& programDir);

// The settings-file part of the first run alone ("DBConFig.Ini", "Ver.ini", "SoftVerType.ini",
// "SysConFig/School.Ini", the tips), each only when missing; quick, so the splash can show what they
// say. Returns the texts of the files it could not write.
QStringList writeMissingSettingsFiles(const QString& programDir);

// Default database names of the server installation ("DBConFig.Ini" section [SQLServer]).
inline constexpr const char* kDefaultServerNormalDb = "XueJi";
inline constexpr const char* kDefaultServerSchoolTestDb = "XJ_SchTest";
inline constexpr const char* kDefaultServerTavuTestDb = "XJ_TAVUTest";
inline constexpr const char* kDefaultServerSystemDb = "TavuSystem";

// Where the server installation lives. Empty host, port 0 and empty user take the values of
// "DBConFig.Ini" [SQLServer]; where that has none: localhost, 5432 and the login user of the
// operating system. There is deliberately no password: PostgreSQL finds it by its own means
// (PGPASSFILE, ~/.pgpass, peer or trust rules).
struct ServerSetup {
    QString host;
    int port = 0;
    QString user;
};

// Sets up the server installation of the program folder: on the PostgreSQL server it creates each
// database "DBConFig.Ini" [SQLServer] names (defaults above) that is missing, with the same schema
// steps as the file installation: the common system database with its account sets, the standard
// and history databases with the administrator, the demonstration database with the demonstration
// data. Existing databases of this system are only brought up to date; their data is not touched.
// Then it writes "DBConFig.Ini" (IsSQLServer=1 and the [SQLServer] keys, other keys kept) and the
// other settings files that are missing. Returns what it did, one line each; progress, when given,
// hears each step as it starts.
//
// Everything is checked before the server is changed: names that are not plain identifiers or are
// the server's own databases, a server that cannot be reached or refuses the user, an existing
// database that is not ours or is newer, a user who may not create a missing database. Any of
// these throws db::DbError with a Chinese text naming each problem, and nothing is changed on the
// server or in the program folder.
//
// Each database is created as one unit: it carries the mark "TavuServerSetup: unfinished" (a
// comment on the database) from its creation until its schema and data are committed, all in one
// transaction. A database created by this run is dropped again when a later step fails; when it
// cannot be (the server has gone), the text says so, and the next run finishes it. A later run
// also finishes a database that an earlier run left half-made (the mark, or a demonstration
// database that holds only the seed rows of its schema), and adds the account sets to a system
// database that has none.
QStringList setupServerInstallation(const QString& programDir, const ServerSetup& setup,
                                    const std::function<void(const QString&)>& progress = {});

// Test hook: called at fixed points of the creation of a database with the point and the database's
// name: "created" (right after CREATE DATABASE), "schema" (inside the filling transaction, after
// the schema and before the demonstration data or account sets), "filled" (committed, before the
// mark is cleared) and "drop" (before a created database is dropped after a failure). A test throws
// there to stop the run at that point. Empty in the program.
using SetupStepHook = std::function<void(const QString& point, const QString& database)>;
void setSetupStepHook(SetupStepHook hook);

// Start-up of a server installation: opens each database "DBConFig.Ini" (full path) names and
// brings an older one up to date. Throws db::DbError naming every database refused (newer, not
// ours, missing) and left untouched; a server that cannot be reached or refuses the user is told
// once, naming host and port.
void prepareServerDatabases(const QString& iniPath);

} // namespace tavu::schema
