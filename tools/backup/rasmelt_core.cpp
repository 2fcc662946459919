#include "tools/backup/rasmelt_core.h"

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "schema/schema.h"
#include "schema/steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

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

constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// The files SQLite may have made beside a database it opened: a database in write-ahead-log mode
// gets its "-wal" and "-shm" even from a reader.
void removeJournals(const QString& file) {
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(file + QLatin1String(suffix));
}

// A temporary file in the target's folder that goes away unless it was renamed, and with it the
// journal files that checking it made.
struct TempBeside {
    QTemporaryFile file;
    explicit TempBeside(const QString& target)
        : file(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() +
               QStringLiteral(".XXXXXX.tmp")) {}
    ~TempBeside() {
        if (!file.fileName().isEmpty()) removeJournals(file.fileName());
    }
};

} // namespace

QString sqliteErrorText(int code) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("它不是数据库文件");
    case SQLITE_CANTOPEN:
        return QStringLiteral("文件无法打开");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用，请关闭主程序后再试");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件出错");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入这个文件的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("数据库出错（错误代码 %1）").arg(code);
    }
}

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

// SQLite's online backup of source into the (empty) file dest.
CopyResult onlineBackup(const QString& source, const QString& dest, const Progress& progress) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const auto closeAll = [&] {
        if (dst) sqlite3_close(dst);
        if (src) sqlite3_close(src);
        dst = src = nullptr;
    };
    const auto sqliteError = [&](sqlite3* db) {
        const QString text = sqliteErrorText(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
        closeAll();
        return failed(text);
    };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return sqliteError(src);
    sqlite3_busy_timeout(src, 5000);
    if (sqlite3_open_v2(QFile::encodeName(dest).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return sqliteError(dst);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) return sqliteError(dst);
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(b, 4096);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            progress(total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return sqliteError(dst);
    closeAll();
    return {true, {}};
}

} // namespace

CopyResult backupDatabase(const QString& source, const QString& target, const Progress& progress) {
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return failed(QStringLiteral("找不到数据库文件“%1”。").arg(source));
    TempBeside temp(target);
    if (!temp.file.open())
        return failed(QStringLiteral("无法在目标文件夹中建立文件：") + temp.file.errorString());
    // An empty file (no page, no log) is copied as what it is: an empty file.
    const bool emptyFile =
        QFileInfo(source).size() == 0 && !QFileInfo::exists(source + QStringLiteral("-wal"));
    if (!emptyFile) {
        const CopyResult r = onlineBackup(source, temp.file.fileName(), progress);
        if (!r.ok) return r;
    } else if (progress) {
        progress(0, 0);
    }
    if (!syncFile(temp.file)) return failed(QStringLiteral("写入备份文件出错：") + temp.file.errorString());
    temp.file.close();
    QString error;
    if (!renameOver(temp.file.fileName(), target, &error)) return failed(error);
    temp.file.setAutoRemove(false);
    return {true, {}};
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
    QString error() const { return sqliteErrorText(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM); }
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

// Renames a database and its journal files; a journal of the target name that belongs to no file
// being moved is removed, so that it cannot be applied to the wrong database.
bool moveWithJournals(const QString& from, const QString& to, QString* error) {
    if (!renameOver(from, to, error)) return false;
    for (const char* suffix : kJournalSuffixes) {
        const QString src = from + QLatin1String(suffix);
        const QString dst = to + QLatin1String(suffix);
        if (QFileInfo::exists(src)) {
            if (!renameOver(src, dst, error)) return false;
        } else if (QFileInfo::exists(dst) && !QFile::remove(dst)) {
            *error = QStringLiteral("无法删除旧的日志文件“%1”。").arg(dst);
            return false;
        }
    }
    return true;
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

} // namespace

QString backupRefusal(const QString& file) {
    if (QString why = lengthRefusal(file); !why.isEmpty()) return why;
    Handle h;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h.db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return QStringLiteral("它不是可以打开的数据库（%1）").arg(h.error());
    sqlite3_busy_timeout(h.db, 5000);
    QStringList problems;
    if (!column(h.db, "pragma integrity_check(10)", {}, problems))
        return (sqlite3_errcode(h.db) & 0xff) == SQLITE_CORRUPT
                   ? QStringLiteral("数据库已损坏")
                   : QStringLiteral("数据库已损坏（%1）").arg(h.error());
    // SQLite lists the problems in its own English words, a row at times holding several of them
    // line by line under the name of the database ("*** in database main ***"), and stops once it
    // has found 10: the clerk is told how many there are.
    if (problems != QStringList{QStringLiteral("ok")}) {
        qsizetype found = 0;
        for (const QString& row : problems)
            for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1String("***"))) ++found;
        return found >= 10 ? QStringLiteral("数据库已损坏，完整性检查发现至少 10 处问题")
                           : QStringLiteral("数据库已损坏，完整性检查发现 %1 处问题").arg(found);
    }
    return versionRefusal(h);
}

CopyResult restoreDatabase(const QString& source, const QString& target, const Progress& progress,
                           const Writer& writer) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("无法读取“%1”：%2").arg(source, in.errorString()));
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return failed(QStringLiteral("来源文件就是要还原的数据库文件本身。"));
    TempBeside temp(target);
    if (!temp.file.open())
        return failed(QStringLiteral("无法在还原文件夹中建立文件：") + temp.file.errorString());
    const qint64 total = in.size();
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    if (progress) progress(0, total);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) return failed(QStringLiteral("读取来源文件出错：") + in.errorString());
        if (n == 0) break;
        const qint64 written =
            writer ? writer(temp.file, block.constData(), n) : temp.file.write(block.constData(), n);
        if (written != n)
            return failed(QStringLiteral("写入还原文件出错（应写 %1 字节，只写入 %2 字节）：%3")
                              .arg(n)
                              .arg(std::max<qint64>(written, 0))
                              .arg(temp.file.errorString()));
        done += n;
        if (progress) progress(done, total);
    }
    if (done != total) return failed(QStringLiteral("来源文件在复制时被改动。"));
    if (!syncFile(temp.file)) return failed(QStringLiteral("写入还原文件出错：") + temp.file.errorString());
    temp.file.close();

    // The copy that would take the database's place is checked, not the source, which may change.
    if (const QString why = backupRefusal(temp.file.fileName()); !why.isEmpty())
        return failed(
            QStringLiteral("备份文件“%1”不能用于还原：%2。原数据库没有任何改动。").arg(source, why));

    QString error;
    const QString kept = target + QStringLiteral(".restore-old");
    const bool hadDatabase = QFileInfo::exists(target);
    if (hadDatabase && !moveWithJournals(target, kept, &error))
        return failed(error + QStringLiteral("原数据库没有任何改动。"));
    const auto putBack = [&](const QString& why) {
        QString again;
        if (hadDatabase && !moveWithJournals(kept, target, &again))
            return failed(why + QStringLiteral("\n原数据库未能放回原处，它现在是“%1”：请把它改名为“%2”。")
                                    .arg(kept, QFileInfo(target).fileName()));
        return failed(why + (hadDatabase ? QStringLiteral("\n原数据库已放回，没有任何改动。") : QString()));
    };
    // Journals of the old database went with it; none may meet the new one.
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(target + QLatin1String(suffix));
    if (!renameOver(temp.file.fileName(), target, &error)) return putBack(error);
    temp.file.setAutoRemove(false);
    if (const QString why = opensRefusal(target); !why.isEmpty()) {
        QFile::remove(target);
        return putBack(QStringLiteral("还原后的数据库无法打开：%1。").arg(why));
    }
    if (hadDatabase) {
        QFile::remove(kept);
        for (const char* suffix : kJournalSuffixes)
            QFile::remove(kept + QLatin1String(suffix));
    }
    return {true, {}};
}

} // namespace tavu::rasmelt
