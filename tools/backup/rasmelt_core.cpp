#include "tools/backup/rasmelt_core.h"

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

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

// A temporary file in the target's folder that goes away unless it was renamed.
struct TempBeside {
    QTemporaryFile file;
    explicit TempBeside(const QString& target)
        : file(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() +
               QStringLiteral(".XXXXXX.tmp")) {}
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
    return backupFilter ? chosen + QStringLiteral(".TAV") : chosen;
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
        const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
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
    // A journal left by the old database would be applied to the new one at its next opening.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString journal = target + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::remove(journal))
            return failed(QStringLiteral("无法删除旧的日志文件“%1”。").arg(journal));
    }
    QString error;
    if (!renameOver(temp.file.fileName(), target, &error)) return failed(error);
    temp.file.setAutoRemove(false);
    return {true, {}};
}

} // namespace tavu::rasmelt
