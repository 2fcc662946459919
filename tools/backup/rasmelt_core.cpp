#include "tools/backup/rasmelt_core.h"

#include "platform/db/filecheck.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/settings/workfiles.h"
#include "schema/schema.h"
#include "schema/steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>
#include <zlib.h>

namespace tavu::rasmelt {

namespace {

struct KindInfo {
    const char* caption;
    const char* label;
    const char* key;
    const char* fileName;
};
// The file names are the connection library's defaults for the same keys.
constexpr KindInfo kKindInfo[kKinds] = {
    {"标准数据库", "标准库", "NormalDB", "XueJi.DB"},
    {"本校测试库", "本校测试库", "SchoolTestDB", "XJ_SchTest.DB"},
    {"系统自带测试库", "系统自带测试库", "TAVUTestDB", "XJ_TAVUTest.DB"},
};

bool validKind(int kind) {
    return kind >= 0 && kind < kKinds;
}

CopyResult failed(const QString& error) {
    return {false, error};
}

// Replaces target with the finished temporary file; POSIX rename replaces atomically.
bool renameOver(const QString& from, const QString& to, QString* error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error =
            QStringLiteral("无法用新文件替换“%1”：%2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool syncFile(QFile& f) {
    return f.flush() && ::fsync(f.handle()) == 0;
}

// The files SQLite may have made beside a database it opened: a database in write-ahead-log mode
// gets its "-wal" and "-shm" even from a reader.
void removeJournals(const QString& file) {
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(file + QLatin1String(suffix));
}

// The work files of this program: ".<target name>.XXXXXX.tmp" beside the target.
const QRegularExpression& workFileName() {
    static const QRegularExpression re(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.tmp$"));
    return re;
}

// A temporary file in the target's folder, held while this run uses it, that goes away unless it
// was renamed, and with it the journal files that checking it made. Leftovers of killed runs in the
// same folder go first.
struct TempBeside {
    QTemporaryFile file;
    std::unique_ptr<WorkFileHold> hold;
    explicit TempBeside(const QString& target)
        : file(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() +
               QStringLiteral(".XXXXXX.tmp")) {
        removeLeftovers(QFileInfo(target).absolutePath(), workFileName());
    }
    bool open() {
        if (!file.open()) return false;
        hold = std::make_unique<WorkFileHold>(file.fileName());
        return true;
    }
    ~TempBeside() {
        if (!file.fileName().isEmpty()) removeJournals(file.fileName());
    }
};

} // namespace

QString kindCaption(int kind) {
    return validKind(kind) ? QString::fromUtf8(kKindInfo[kind].caption) : QString();
}
QString kindLabel(int kind) {
    return validKind(kind) ? QString::fromUtf8(kKindInfo[kind].label) : QString();
}

DatabaseFile GetDatabaseFile(int kind, bool withPath) {
    DatabaseFile r;
    const QString ini = programFile(QStringLiteral("DBConFig.Ini"));
    if (!QFileInfo(ini).isFile()) {
        r.status = DatabaseFile::Status::ConfigMissing;
        r.message = QStringLiteral("Not found the Database configure file!");
        return r;
    }
    const QString type =
        ReadIniStr(ini, QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"), QString())
            .trimmed()
            .toUpper();
    if (type.isEmpty()) {
        r.status = DatabaseFile::Status::UnknownType;
        r.message = QStringLiteral("在系统配置文件中无法识别当前程序采用何种数据库！");
        return r;
    }
    if (!validKind(kind)) {
        r.status = DatabaseFile::Status::Other;
        return r;
    }
    const QString key = QLatin1String(kKindInfo[kind].key);
    if (type == QLatin1String("0")) {
        QString name = ReadIniStr(ini, QStringLiteral("OtherDB"), key, QString()).trimmed();
        if (name.isEmpty()) name = QLatin1String(kKindInfo[kind].fileName);
        if (!isSafeFileNamePart(name)) {
            r.status = DatabaseFile::Status::UnsafeName;
            r.message = QStringLiteral("配置文件“DBConFig.Ini”中 [OtherDB] %1 的数据库文件名“%2”不可用："
                                       "文件名中不能含有“/”、“\\”、“..”或控制字符。")
                            .arg(key, name);
            return r;
        }
        if (withPath) {
            const QString data = findFileNoCase(programDir(), QStringLiteral("Data"));
            r.name = findFileNoCase(data, name);
        } else {
            r.name = name;
        }
        return r;
    }
    if (type == QLatin1String("1")) {
        r.server = true;
        r.name = ReadIniStr(ini, QStringLiteral("SQLServer"), key, QString());
        return r;
    }
    r.status = DatabaseFile::Status::Other;
    return r;
}

QString proposedBackupName(const QDate& date, int kind, bool withLabel) {
    QString name = date.toString(QStringLiteral("yyyyMMdd"));
    if (withLabel) name += kindLabel(kind);
    return name;
}

QString savedBackupName(const QString& chosen, bool backupFilter) {
    if (!backupFilter || chosen.endsWith(QLatin1String(".TAV"), Qt::CaseInsensitive)) return chosen;
    return chosen + QStringLiteral(".TAV");
}

QString backupTarget(const QString& typed, const QString& backUpFolder) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    QString path = QDir::isAbsolutePath(text) ? text : QDir(backUpFolder).filePath(text);
    path = QDir::cleanPath(path);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".TAV");
    return path;
}

bool confirmationAccepted(const QString& text) {
    return text == QLatin1String("qx");
}

QString folderWithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

namespace {

// --- the fault hook: a file system between the backup and the disk --------------------------------

// The file of the database being written, forwarding to the real file of SQLite's own file system
// and asking the fault hook before each write. It offers SQLite no shared memory and no memory
// mapping: the copy is written in a rollback journal's mode, page by page.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    const WriteFault* fault;
};
static_assert(sizeof(FaultFile) % 8 == 0, "the real file follows, aligned");

thread_local const WriteFault* t_fault = nullptr; // the hook of the backup running on this thread
sqlite3_vfs* g_system = nullptr;                  // SQLite's own file system
sqlite3_vfs g_faultVfs{};
sqlite3_io_methods g_faultMethods{};
constexpr const char* kFaultVfsName = "tavu-backup-fault";

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

int faultClose(sqlite3_file* f) {
    return realOf(f)->pMethods->xClose(realOf(f));
}
int faultRead(sqlite3_file* f, void* data, int n, sqlite3_int64 at) {
    return realOf(f)->pMethods->xRead(realOf(f), data, n, at);
}
int faultWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    const auto* ff = reinterpret_cast<FaultFile*>(f);
    if (ff->fault && *ff->fault) {
        switch ((*ff->fault)(at, n)) {
        case WriteFailure::DiskFull:
            return SQLITE_FULL;
        case WriteFailure::WriteError:
            return SQLITE_IOERR_WRITE;
        case WriteFailure::None:
            break;
        }
    }
    return realOf(f)->pMethods->xWrite(realOf(f), data, n, at);
}
int faultTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int faultSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int faultFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int faultLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int faultUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int faultCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int faultFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int faultSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int faultDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int faultOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    ff->base.pMethods = nullptr;
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->fault = t_fault;
    const int rc = g_system->xOpen(g_system, name, ff->real, flags, outFlags);
    if (ff->real->pMethods) ff->base.pMethods = &g_faultMethods;
    return rc;
}

// The file system of a backup under a fault hook, registered once (not as the default).
const char* faultVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find(nullptr);
        g_faultVfs = *g_system;
        g_faultVfs.pNext = nullptr;
        g_faultVfs.zName = kFaultVfsName;
        g_faultVfs.szOsFile = int(sizeof(FaultFile)) + g_system->szOsFile;
        g_faultVfs.xOpen = faultOpen;
        g_faultMethods.iVersion = 1;
        g_faultMethods.xClose = faultClose;
        g_faultMethods.xRead = faultRead;
        g_faultMethods.xWrite = faultWrite;
        g_faultMethods.xTruncate = faultTruncate;
        g_faultMethods.xSync = faultSync;
        g_faultMethods.xFileSize = faultFileSize;
        g_faultMethods.xLock = faultLock;
        g_faultMethods.xUnlock = faultUnlock;
        g_faultMethods.xCheckReservedLock = faultCheckReservedLock;
        g_faultMethods.xFileControl = faultFileControl;
        g_faultMethods.xSectorSize = faultSectorSize;
        g_faultMethods.xDeviceCharacteristics = faultDeviceCharacteristics;
        sqlite3_vfs_register(&g_faultVfs, 0);
    });
    return kFaultVfsName;
}

// The hook of the running backup, for the files it opens on this thread.
struct FaultScope {
    explicit FaultScope(const WriteFault& fault) { t_fault = fault ? &fault : nullptr; }
    ~FaultScope() { t_fault = nullptr; }
};

// --- the copy -------------------------------------------------------------------------------------

// SQLite's online backup of source into the (empty) file dest. A failure carries SQLite's code.
CopyResult onlineBackup(const QString& source, const QString& dest, const Progress& progress,
                        const WriteFault& fault, int* code) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const auto closeAll = [&] {
        if (dst) sqlite3_close(dst);
        if (src) sqlite3_close(src);
        dst = src = nullptr;
    };
    const auto sqliteError = [&](int rc) {
        *code = rc;
        closeAll();
        return failed(db::sqliteCodeText(rc));
    };
    const auto handleError = [&](sqlite3* db) {
        return sqliteError(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
    };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return handleError(src);
    sqlite3_busy_timeout(src, 5000);
    const FaultScope scope(fault);
    if (sqlite3_open_v2(QFile::encodeName(dest).constData(), &dst, SQLITE_OPEN_READWRITE,
                        fault ? faultVfs() : nullptr) != SQLITE_OK)
        return handleError(dst);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) return handleError(dst);
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, 4096);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            progress(Stage::Copy, total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return sqliteError(finished != SQLITE_OK ? sqlite3_extended_errcode(dst) : rc);
    // Closing writes nothing more: the copy was committed by its last step.
    closeAll();
    return {true, {}};
}

// --- the checksum ---------------------------------------------------------------------------------

constexpr qint64 kChangeCounterAt = 24; // the header's file change counter
constexpr qint64 kSumAt = 60;           // the header's user version: the CRC-32
constexpr qint64 kMarkAt = 68;          // the header's application id: "TV" and the counter's low half
constexpr quint32 kMark = 0x54560000;   // "TV"

struct Header {
    bool read = false;
    quint32 counter = 0, sum = 0, mark = 0;
};

Header headerOf(QFile& f) {
    Header h;
    if (!f.seek(0)) return h;
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayView("SQLite format 3\0", 16))) return h;
    h.read = true;
    h.counter = qFromBigEndian<quint32>(head.constData() + kChangeCounterAt);
    h.sum = qFromBigEndian<quint32>(head.constData() + kSumAt);
    h.mark = qFromBigEndian<quint32>(head.constData() + kMarkAt);
    return h;
}

quint32 markOf(quint32 counter) {
    return kMark | (counter & 0xffff);
}

// The CRC-32 of the whole file, its two checksum fields taken as zero; false when it cannot be read.
bool contentSum(QFile& f, quint32* sum) {
    if (!f.seek(0)) return false;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 at = 0;
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        if (n < 0) return false;
        if (n == 0) break;
        for (const qint64 field : {kSumAt, kMarkAt})
            for (qint64 i = field; i < field + 4; ++i)
                if (i >= at && i < at + n) block[i - at] = '\0';
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(n));
        at += n;
    }
    *sum = static_cast<quint32>(crc);
    return true;
}

// Writes the checksum into a finished copy; the reason when it cannot.
QString seal(const QString& file, const WriteFault& fault) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("无法写入备份文件：") + f.errorString();
    const Header h = headerOf(f);
    quint32 sum = 0;
    if (!h.read || !contentSum(f, &sum))
        return QStringLiteral("无法读回刚写入的备份文件：") + f.errorString();
    const struct {
        qint64 at;
        quint32 value;
    } fields[] = {{kSumAt, sum}, {kMarkAt, markOf(h.counter)}};
    for (const auto& field : fields) {
        const WriteFailure failure = fault ? fault(field.at, 4) : WriteFailure::None;
        if (failure != WriteFailure::None)
            return db::sqliteCodeText(failure == WriteFailure::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE);
        char bytes[4];
        qToBigEndian<quint32>(field.value, bytes);
        if (!f.seek(field.at) || f.write(bytes, 4) != 4)
            return QStringLiteral("写入备份文件出错：") + f.errorString();
    }
    if (!syncFile(f)) return QStringLiteral("写入备份文件出错：") + f.errorString();
    return {};
}

// How a damaged database is told: what the check found and, where it says, in which tables.
QString damageText(const db::FileCheck& check) {
    QString text = QStringLiteral("数据库已损坏");
    if (!check.tables.isEmpty())
        text += QStringLiteral("（") + db::tablesText(check.tables) + QStringLiteral("）");
    if (check.problems > 0)
        text += check.atLimit ? QStringLiteral("，完整性检查发现至少 %1 处问题").arg(db::kCheckLimit)
                              : QStringLiteral("，完整性检查发现 %1 处问题").arg(check.problems);
    return text;
}

} // namespace

BackupSeal backupSeal(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return BackupSeal::None;
    const Header h = headerOf(f);
    // A backup of this program is known by either letter of its mark (one damaged byte of the mark
    // leaves the other), and with both letters damaged by the rest of its seal: a checksum in the user
    // version and the low half of the change counter beside the mark. A database of this system, and
    // a backup of an earlier version, leave both fields zero.
    const bool letter = (h.mark >> 24) == (kMark >> 24) || ((h.mark >> 16) & 0xff) == ((kMark >> 16) & 0xff);
    const bool restOfSeal = h.sum != 0 && (h.mark & 0xffff) == (h.counter & 0xffff);
    if (!h.read || (!letter && !restOfSeal)) return BackupSeal::None;
    quint32 sum = 0;
    if (h.mark != markOf(h.counter) || !contentSum(f, &sum)) return BackupSeal::Broken;
    return sum == h.sum ? BackupSeal::Whole : BackupSeal::Broken;
}

namespace {

quint32 bigEndian(const QByteArray& b, int at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<uchar>(b[at + i]);
    return v;
}

// A file cut short or not a database at all, told from its length and header alone.
QString lengthRefusal(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取：") + f.errorString();
    const qint64 size = f.size();
    if (size == 0) return QStringLiteral("文件是空的（0 字节）");
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return QStringLiteral("它不是数据库文件");
    qint64 pageSize = bigEndian(head, 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("文件头已损坏");
    if (size % pageSize != 0)
        return QStringLiteral("文件不完整（%1 字节不是整页，每页 %2 字节）").arg(size).arg(pageSize);
    // The page count of the header holds when the header's two change counters agree.
    const qint64 pages = bigEndian(head, 28, 4);
    if (pages != 0 && bigEndian(head, 24, 4) == bigEndian(head, 92, 4) && pages * pageSize != size)
        return QStringLiteral("文件不完整（应有 %1 页，实际只有 %2 页）").arg(pages).arg(size / pageSize);
    return {};
}

// One SQLite handle, closed on every path.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() {
        if (db) sqlite3_close(db);
    }
    QString error() const { return db::sqliteCodeText(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM); }
};

// The first column of every row of a statement with optional text parameters; false on an error.
bool column(sqlite3* db, const char* sql, const QStringList& params, QStringList& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params[i].toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out << (text ? QString::fromUtf8(text) : QString());
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The account schema version of an open database, or why it holds none this program can use.
QString versionRefusal(const Handle& h) {
    sqlite3* db = h.db;
    const QStringList needed{QString::fromLatin1(schema::kVersionTable), QStringLiteral("sy_Users"),
                             QStringLiteral("bs_Depart"), QStringLiteral("bs_Class"),
                             QStringLiteral("bs_Student")};
    QStringList missing;
    for (const QString& table : needed) {
        QStringList found;
        if (!column(db, "select name from sqlite_master where type = 'table' and name = ?1 collate nocase",
                    {table}, found))
            return QStringLiteral("数据库无法读取（%1）").arg(h.error());
        if (found.isEmpty()) missing << table;
    }
    if (missing.contains(needed.first()))
        return missing.size() == needed.size()
                   ? QStringLiteral("它不是本系统的数据库（其中没有本系统的数据表）")
                   : QStringLiteral("它不是本系统的数据库（其中没有数据结构版本表）");
    QStringList version;
    if (!column(db, "select Version from tavu_SchemaVersion where Track = 'account'", {}, version))
        return QStringLiteral("数据库无法读取（%1）").arg(h.error());
    if (version.isEmpty()) return QStringLiteral("它不是本系统的账套数据库（标准、历史或演示数据库）");
    if (!missing.isEmpty())
        return QStringLiteral("它不是本系统完整的数据库（缺少数据表 %1）")
            .arg(missing.join(QStringLiteral("、")));
    bool ok = false;
    const int v = version.first().toInt(&ok);
    const int latest = schema::currentVersion(schema::DbRole::Account);
    if (!ok || v < 1) return QStringLiteral("其中记录的数据结构版本“%1”无效").arg(version.first());
    if (v > latest)
        return QStringLiteral("其数据结构版本为 %1，高于本程序能识别的版本 %2，请使用新版本的程序还原")
            .arg(v)
            .arg(latest);
    return {};
}

// Whether the database now under the target name opens for the program: read-write, with its
// version readable.
QString opensRefusal(const QString& file) {
    Handle h;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h.db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return h.error();
    sqlite3_busy_timeout(h.db, 5000);
    return versionRefusal(h);
}

// A whole number a statement answers, -1 when it does not.
qint64 number(sqlite3* db, const QByteArray& sql, const QString& param = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
    const QByteArray v = param.toUtf8();
    if (!param.isNull()) sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// About how many steps of SQLite's program the integrity check of a file takes, for showing how far
// it has come: for each row of a table a few of its own, one for each column that may not be empty,
// and a few for each index, more for a unique one. 0 when the tables cannot be counted (a damaged
// file: the check then tells how far it got no more than that it is running).
qint64 checkSteps(const QString& file) {
    Handle h;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h.db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return 0;
    QStringList tables;
    if (!column(h.db, "select name from sqlite_master where type = 'table' and rootpage > 0", {}, tables))
        return 0;
    qint64 steps = 0;
    for (const QString& table : tables) {
        const qint64 rows =
            number(h.db, "select count(*) from \"" +
                             QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"');
        const qint64 notNull =
            number(h.db, "select count(*) from pragma_table_info(?1) where \"notnull\"", table);
        const qint64 indexes =
            number(h.db,
                   "select coalesce(sum(3 + (select count(*) from pragma_index_info(l.name)) + "
                   "case when l.\"unique\" then 4 else 0 end), 0) from pragma_index_list(?1) l",
                   table);
        if (rows < 0 || notNull < 0 || indexes < 0) return 0;
        steps += rows * (3 + notNull + indexes);
    }
    return steps;
}

// Why a file is refused as a backup, and of what kind the reason is.
struct Refusal {
    enum class Kind { None, Damaged, Changed, Other };
    Kind kind = Kind::None;
    QString why;
};

Refusal refusalOf(const QString& file, const Progress& progress = {}) {
    if (QString why = lengthRefusal(file); !why.isEmpty()) return {Refusal::Kind::Other, why};
    // A backup of this program says itself whether its content is still what was written.
    if (backupSeal(file) == BackupSeal::Broken)
        return {Refusal::Kind::Changed,
                QStringLiteral("文件内容与备份时记下的校验和不符，备份文件已损坏或在备份后被改动过")};
    db::FileChecker checker(file);
    const qint64 total = progress ? checkSteps(file) : 0;
    qint64 ticks = 0;
    if (progress) {
        progress(Stage::Check, 0, total);
        // Held one step short of the end until the check has finished.
        checker.setTick([&] {
            ++ticks;
            progress(Stage::Check, total > 0 ? std::min(ticks * db::kTickSteps, total - 1) : 0, total);
        });
    }
    const db::FileCheck check = checker.wholeFile();
    if (check.damaged()) return {Refusal::Kind::Damaged, damageText(check)};
    if (!check.sound())
        return {Refusal::Kind::Other, QStringLiteral("数据库无法检查（%1）").arg(check.reason)};
    Handle h;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h.db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return {Refusal::Kind::Other, QStringLiteral("它不是可以打开的数据库（%1）").arg(h.error())};
    sqlite3_busy_timeout(h.db, 5000);
    if (QString why = versionRefusal(h); !why.isEmpty()) return {Refusal::Kind::Other, why};
    if (progress) progress(Stage::Check, std::max<qint64>(total, 1), std::max<qint64>(total, 1));
    return {};
}

// Copies a whole file into an open one (what: how the messages call it) through the writer, block by
// block; the reason when it fails.
QString copyInto(const QString& from, QFile& out, const QString& what, const Writer& writer,
                 const Progress& progress = {}) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("无法读取“%1”：%2").arg(from, in.errorString());
    const qint64 total = in.size();
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    if (progress) progress(Stage::Copy, 0, total);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) return QStringLiteral("读取“%1”出错：%2").arg(from, in.errorString());
        if (n == 0) break;
        const qint64 written = writer ? writer(out, block.constData(), n) : out.write(block.constData(), n);
        if (written != n)
            return QStringLiteral("写入%1出错（应写 %2 字节，只写入 %3 字节）：%4")
                .arg(what)
                .arg(n)
                .arg(std::max<qint64>(written, 0))
                .arg(out.errorString());
        done += n;
        if (progress) progress(Stage::Copy, done, total);
    }
    if (done != total) return QStringLiteral("“%1”在复制时被改动。").arg(from);
    if (!syncFile(out)) return QStringLiteral("写入%1出错：%2").arg(what, out.errorString());
    return {};
}

// Clears the checksum of a backup in the database made from it (the two fields become zero, as in
// any database): it belongs to the backup file, and the database is written to from now on.
QString clearSeal(const QString& file, const Writer& writer) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("无法写入还原文件：") + f.errorString();
    const Header h = headerOf(f);
    if (!h.read) return QStringLiteral("无法读取还原文件：") + f.errorString();
    if (h.sum == 0 && h.mark == 0) return {};
    const char zero[4] = {};
    for (const qint64 at : {kSumAt, kMarkAt}) {
        const qint64 written = !f.seek(at) ? -1 : writer ? writer(f, zero, 4) : f.write(zero, 4);
        if (written != 4) return QStringLiteral("写入还原文件出错：") + f.errorString();
    }
    if (!syncFile(f)) return QStringLiteral("写入还原文件出错：") + f.errorString();
    return {};
}

// Gives a file a second name: a hard link, or where the folder keeps none, a copy written under a
// work name and renamed. The reason when it cannot.
QString secondName(const QString& file, const QString& name, const Writer& writer, bool noHardLinks) {
    if (!noHardLinks) {
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0) return {};
        if (errno != EPERM && errno != EMLINK && errno != EXDEV && errno != EOPNOTSUPP)
            return QStringLiteral("无法保留原数据库“%1”：%2")
                .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    }
    TempBeside copy(name);
    if (!copy.open()) return QStringLiteral("无法保留原数据库：") + copy.file.errorString();
    if (const QString why = copyInto(file, copy.file, QStringLiteral("原数据库的副本"), writer);
        !why.isEmpty())
        return QStringLiteral("无法保留原数据库：") + why;
    copy.file.close();
    QString error;
    if (!renameOver(copy.file.fileName(), name, &error)) return error;
    copy.file.setAutoRemove(false);
    return {};
}

// The old database during a restore: kept under its second name with its journal files, which leave
// its own name, so that the new database meets none of them.
class SetAside {
public:
    explicit SetAside(QString database)
        : m_database(std::move(database)), m_kept(m_database + QLatin1String(kSetAsideSuffix)) {}
    const QString& kept() const { return m_kept; }

    // The reason when the old database cannot be kept; it then stays as it was.
    QString keep(const Writer& writer, bool noHardLinks) {
        remove(m_kept); // of an earlier restore
        QString why = secondName(m_database, m_kept, writer, noHardLinks);
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = m_database + QLatin1String(suffix);
            if (why.isEmpty() && QFileInfo::exists(journal))
                why = secondName(journal, m_kept + QLatin1String(suffix), writer, noHardLinks);
        }
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = m_database + QLatin1String(suffix);
            if (why.isEmpty() && QFileInfo::exists(journal) && !QFile::remove(journal))
                why = QStringLiteral("无法移走原数据库的日志文件“%1”。").arg(journal);
        }
        if (!why.isEmpty()) undo();
        return why;
    }
    // Before the new database took the name: the journals go back, the second name goes.
    void undo() {
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = m_database + QLatin1String(suffix);
            if (!QFileInfo::exists(journal)) QFile::rename(m_kept + QLatin1String(suffix), journal);
        }
        remove(m_kept);
    }
    // After: the old database takes its name again in one rename, over the new one.
    QString putBack() {
        QString error;
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = m_database + QLatin1String(suffix);
            QFile::remove(journal); // the new database's
            if (QFileInfo::exists(m_kept + QLatin1String(suffix)) &&
                !renameOver(m_kept + QLatin1String(suffix), journal, &error))
                return error;
        }
        return renameOver(m_kept, m_database, &error) ? QString() : error;
    }
    // The new database has opened: the old one goes.
    void drop() { remove(m_kept); }

private:
    static void remove(const QString& file) {
        QFile::remove(file);
        removeJournals(file);
    }
    QString m_database, m_kept;
};

} // namespace

QString backupRefusal(const QString& file) {
    return refusalOf(file).why;
}

CopyResult backupDatabase(const QString& source, const QString& target, const Progress& progress,
                          const WriteFault& fault) {
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return failed(QStringLiteral("找不到数据库文件“%1”。").arg(source));
    const QString name = QFileInfo(source).fileName();
    const QString kept = QFileInfo::exists(target)
                             ? QStringLiteral("原有的备份文件“%1”没有任何改动。").arg(target)
                             : QString();
    const auto refused = [&](const QString& why) {
        return failed(QStringLiteral("数据库“%1”不能备份：%2。").arg(name, why) + kept);
    };
    // An empty file (no page, no log) holds nothing a restore could use.
    if (QFileInfo(source).size() == 0 && !QFileInfo::exists(source + QStringLiteral("-wal")))
        return refused(QStringLiteral("数据库文件是空的（0 字节），没有可备份的数据"));
    TempBeside temp(target);
    if (!temp.open())
        return failed(QStringLiteral("无法在目标文件夹中建立文件：") + temp.file.errorString() + kept);
    int code = SQLITE_OK;
    if (const CopyResult r = onlineBackup(source, temp.file.fileName(), progress, fault, &code); !r.ok) {
        // A page SQLite could not copy: the check says where the damage lies.
        if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) {
            const db::FileCheck check = db::FileChecker(source).wholeFile();
            return refused(damageText(check) + QStringLiteral("。请从以前的备份还原数据库"));
        }
        return failed(QStringLiteral("备份没有完成：%1。").arg(r.error) + kept);
    }
    if (const QString why = seal(temp.file.fileName(), fault); !why.isEmpty())
        return failed(QStringLiteral("备份没有完成：%1。").arg(why) + kept);
    temp.file.close();
    // What was written is checked as a restore checks it, before it replaces anything.
    switch (const Refusal r = refusalOf(temp.file.fileName(), progress); r.kind) {
    case Refusal::Kind::None:
        break;
    case Refusal::Kind::Damaged: {
        // The damage came with the database, unless the database itself is sound: then the disk
        // spoilt the copy.
        if (db::FileChecker(source).wholeFile().sound())
            return failed(QStringLiteral("备份没有完成：写入的备份文件读回时已损坏（%1）。").arg(r.why) +
                          kept);
        return refused(r.why + QStringLiteral("。请从以前的备份还原数据库"));
    }
    case Refusal::Kind::Changed: // read back other than it was written: the disk failed the copy
        return failed(QStringLiteral("备份没有完成：写入的备份文件读回时与写入的内容不符。") + kept);
    case Refusal::Kind::Other:
        return refused(r.why);
    }
    QString error;
    if (!renameOver(temp.file.fileName(), target, &error)) return failed(error + kept);
    temp.file.setAutoRemove(false);
    return {true, {}};
}

CopyResult restoreDatabase(const QString& source, const QString& target, const Progress& progress,
                           const Writer& writer, const RestoreHooks& hooks) {
    const QString unchanged = QStringLiteral("原数据库没有任何改动。");
    if (!QFileInfo(source).isFile() || !QFileInfo(source).isReadable())
        return failed(QStringLiteral("无法读取“%1”。").arg(source));
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return failed(QStringLiteral("来源文件就是要还原的数据库文件本身。"));
    // What an earlier restore stopped part-way left goes back in place first.
    if (const QString why = putBackSetAside(target); !why.isEmpty()) return failed(why);
    TempBeside temp(target);
    if (!temp.open()) return failed(QStringLiteral("无法在还原文件夹中建立文件：") + temp.file.errorString());
    if (const QString why = copyInto(source, temp.file, QStringLiteral("还原文件"), writer, progress);
        !why.isEmpty())
        return failed(why + QLatin1Char('\n') + unchanged);
    temp.file.close();

    // The copy that would take the database's place is checked, not the source, which may change.
    if (const QString why = refusalOf(temp.file.fileName(), progress).why; !why.isEmpty())
        return failed(QStringLiteral("备份文件“%1”不能用于还原：%2。").arg(source, why) + unchanged);
    if (const QString why = clearSeal(temp.file.fileName(), writer); !why.isEmpty())
        return failed(why + QLatin1Char('\n') + unchanged);

    const auto at = [&](const char* moment) {
        if (hooks.moment) hooks.moment(moment);
    };
    SetAside old(target);
    const bool hadDatabase = QFileInfo::exists(target);
    // Those who could use the database before can use the restored one: the work file is the owner's.
    if (hadDatabase && !QFile::setPermissions(temp.file.fileName(), QFileInfo(target).permissions()))
        return failed(QStringLiteral("无法设置还原文件的权限：") + temp.file.errorString() +
                      QLatin1Char('\n') + unchanged);
    if (hadDatabase) {
        if (const QString why = old.keep(writer, hooks.noHardLinks); !why.isEmpty())
            return failed(why + QLatin1Char('\n') + unchanged);
    } else {
        removeJournals(target); // of no database: none may meet the new one
    }
    at("aside");
    QString error;
    if (!renameOver(temp.file.fileName(), target, &error)) {
        if (hadDatabase) old.undo();
        return failed(error + QLatin1Char('\n') + unchanged);
    }
    temp.file.setAutoRemove(false);
    at("replaced");
    if (const QString why = opensRefusal(target); !why.isEmpty()) {
        const QString text = QStringLiteral("还原后的数据库无法打开：%1。").arg(why);
        if (!hadDatabase) {
            QFile::remove(target);
            removeJournals(target);
            return failed(text);
        }
        if (const QString again = old.putBack(); !again.isEmpty())
            return failed(text +
                          QStringLiteral("\n原数据库未能放回原处（%1），它现在是“%2”：请把它改名为“%3”。")
                              .arg(again, old.kept(), QFileInfo(target).fileName()));
        return failed(text + QStringLiteral("\n原数据库已放回，没有任何改动。"));
    }
    if (hadDatabase) old.drop();
    return {true, {}};
}

} // namespace tavu::rasmelt
