#pragma once

#include <QDate>
#include <QString>
#include <functional>

// The file operations of the backup program, apart from its windows.
namespace tavu::rasmelt {

// Database kinds as the windows offer them: 0 standard, 1 the school's test database, 2 the
// system's own test database.
constexpr int kKinds = 3;
QString kindCaption(int kind);
QString kindLabel(int kind);

// Where a database kind lives, read from "DBConFig.Ini" in the program folder (found in any letter
// case) with the keys and defaults of the connection library.
struct DatabaseFile {
    enum class Status {
        Ok,
        ConfigMissing, // no "DBConFig.Ini": the program ends after its message
        UnknownType,   // [DataBaseType] IsSQLServer empty: message, empty result
        UnsafeName,    // a file name with a separator, ".." or a control character: message, empty result
        Other,         // any other IsSQLServer value: empty result
    };
    Status status = Status::Ok;
    QString name;        // what the window shows: a file name (with or without its folder), or a
                         // server database name
    bool server = false; // IsSQLServer=1: a server database, which this program cannot copy
    QString message;     // the message to show for ConfigMissing, UnknownType and UnsafeName
};
DatabaseFile GetDatabaseFile(int kind, bool withPath);

// The proposed backup name: the date as "yyyyMMdd", followed by the kind's label when asked.
QString proposedBackupName(const QDate& date, int kind, bool withLabel);
// The name that goes into "保存为：" for the dialog's answer: with the first filter (the backup
// files) ".TAV" is appended unless the name ends with it already (in any letter case), with the
// second the name stays as chosen.
QString savedBackupName(const QString& chosen, bool backupFilter);
// The file a backup is written to for the text of "保存为：" as chosen or typed: trimmed, a name
// without a folder taken inside the folder "BackUp", a name without any extension given ".TAV".
// Empty for an empty text.
QString backupTarget(const QString& typed, const QString& backUpFolder);
// The restore's confirmation: exactly "qx".
bool confirmationAccepted(const QString& text);
// The restore folder as the box shows it: always ending in "/".
QString folderWithSlash(const QString& folder);

// The two steps of a backup or restore: the copy, then its check.
enum class Stage { Copy, Check };
// Progress of a step: done out of total (any unit); a total of 0 when the step cannot tell how far it
// has come. Each step ends at done == total once it has finished.
using Progress = std::function<void(Stage stage, qint64 done, qint64 total)>;
// Writes part of a buffer; returns how many bytes were written (fewer, or -1, is a failure). Every
// write of a restore goes through it (the copy, the cleared checksum, the copy of the replaced
// database where the folder keeps no hard links): tests replace it to inject a short write.
using Writer = std::function<qint64(QIODevice& file, const char* data, qint64 size)>;

// How a write of a backup fails, for tests that stand in for the disk.
enum class WriteFailure { None, DiskFull, WriteError };
// Called before each write into a backup file being made, with where the write starts in the file
// and how many bytes it writes; anything but None makes that write fail as the disk would (a full
// disk, a write error). Tests set it.
using WriteFault = std::function<WriteFailure(qint64 offset, qint64 size)>;

struct CopyResult {
    bool ok = false;
    QString error; // the reason, for "数据库备份/还原失败!原因:"
};

// A consistent copy of an SQLite database file (through SQLite's online backup, so a database in
// use or with a write-ahead log is copied as one committed state), written to a temporary file in
// the target's folder, sealed with the checksum of its content (backupSeal), and checked there as a
// restore checks a backup (backupRefusal): a damaged or empty database, or a copy that stopped
// part-way, is a failure that names the reason (and the damaged tables, as far as the check names
// them), and the target stays as it was. Only a copy that passes takes the target's name. Work files
// that killed runs left in the target's folder go first.
CopyResult backupDatabase(const QString& source, const QString& target, const Progress& progress = {},
                          const WriteFault& fault = {});

// The checksum a backup of this program carries in the database header's two fields for
// applications: the user version holds the CRC-32 of the whole file (those two fields taken as
// zero), the application id the mark "TV" and the low half of the file's change counter. A file
// with either letter of the mark in its place, or with a checksum and the copy of its change counter
// beside a mark whose two letters are damaged, claims to be a backup of this program: its checksum
// and its mark must both hold, so damage to the mark itself does not pass it off as a file without
// one. A restore clears both fields in the database it makes, which therefore carries none.
enum class BackupSeal {
    None,   // no checksum: a backup of an earlier version, or a database file
    Whole,  // the content matches its checksum
    Broken, // the content or the mark does not match: damaged or changed since the backup
};
BackupSeal backupSeal(const QString& file);

// Why a file cannot be restored as an account database of this system (standard, history or
// demonstration database); empty when it can. The file is opened read-only and must be a whole
// SQLite database (its length agrees with its header, its checksum when it carries one matches, and
// it passes SQLite's integrity check) that holds this system's tables and a schema version this
// program knows. Damage names the tables the check finds it in.
QString backupRefusal(const QString& file);

// Test hooks of a restore.
struct RestoreHooks {
    // The folder keeps no hard links (as some removable disks): the replaced database is copied aside
    // through the writer instead of getting a second name.
    bool noHardLinks = false;
    // Called at the moments a kill could stop a restore: "aside" (the old database also goes by its
    // second name, its journal files moved to that name, the new database not yet in place) and
    // "replaced" (the new database has taken the name, not yet opened). A test throws there to stand
    // for the kill.
    std::function<void(const char* moment)> moment;
};

// A backup file copied over a database file: written to a temporary file in the target's folder
// (work files that killed runs left there go first) and checked there (backupRefusal) before anything
// is replaced; a backup that fails is refused, naming the file and the reason, and the database stays
// as it was. Otherwise the old database is kept as "<database>.restore-old" (a second name of the
// same file, or a copy), its journal files ("-journal", "-wal", "-shm") move to that name, and the
// checked copy takes the database's name in one rename: at no moment is there no database under its
// name, and no journal of the old database ever lies beside the new one. The old database is removed
// once the new one has opened; a new database that does not open is replaced by the old one again.
// What a restore stopped part-way left of the target is put back first (putBackSetAside).
CopyResult restoreDatabase(const QString& source, const QString& target, const Progress& progress = {},
                           const Writer& writer = {}, const RestoreHooks& hooks = {});

} // namespace tavu::rasmelt
