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

// Progress of a copy: done out of total (any unit); a total below zero while the copy is checked.
using Progress = std::function<void(qint64 done, qint64 total)>;
// Writes part of a buffer; returns how many bytes were written (fewer, or -1, is a failure). Tests
// replace it to inject a short write.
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
// written to after the backup (a backup put in place and used as the database) has another change
// counter, and so carries no checksum any more.
enum class BackupSeal {
    None,   // no checksum: a backup of an earlier version, or a database file
    Whole,  // the content matches its checksum
    Broken, // the content does not match: damaged or changed since the backup
};
BackupSeal backupSeal(const QString& file);

// Why a file cannot be restored as an account database of this system (standard, history or
// demonstration database); empty when it can. The file is opened read-only and must be a whole
// SQLite database (its length agrees with its header, its checksum when it carries one matches, and
// it passes SQLite's integrity check) that holds this system's tables and a schema version this
// program knows. Damage names the tables the check finds it in.
QString backupRefusal(const QString& file);

// A backup file copied over a database file: written to a temporary file in the target's folder
// (work files that killed runs left there go first) and checked there (backupRefusal) before anything is
// replaced; a backup that fails is refused, naming the file and the reason, and the database stays as it was.
// Otherwise the old database (with its journal files "-journal", "-wal", "-shm") steps aside under the name
// "<database>.restore-old", the checked copy takes the database's name, and the old database is removed only
// once the new one has opened; a new database that does not open is taken away and the old one put back.
CopyResult restoreDatabase(const QString& source, const QString& target, const Progress& progress = {},
                           const Writer& writer = {});

} // namespace tavu::rasmelt
