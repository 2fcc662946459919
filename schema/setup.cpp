#include "schema/setup.h"

#include "common/ini.h"
#include "common/paths.h"
#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>

#ifndef TAVU_VERSION_TEXT
#define TAVU_VERSION_TEXT "1.0.0"
#endif

namespace tavu::schema {

namespace {

QString defaultDbConfig() {
    return QStringLiteral(
               "[DataBaseType]\n"
               "; 0: 单机版，数据库是程序目录 Data 下的数据库文件；1: 网络版，数据库在 PostgreSQL 服务器上\n"
               "IsSQLServer=0\n"
               "\n"
               "[OtherDB]\n"
               "; 单机版的数据库文件名（在程序目录的 Data 文件夹中）\n"
               "NormalDB=%1\n"
               "SchoolTestDB=%2\n"
               "TAVUTestDB=%3\n"
               "SystemDB=%4\n"
               "\n"
               "[OtherPara]\n"
               "DBIndex=2\n"
               "UserID=\n"
               "\n"
               "[SQLServer]\n"
               "; 网络版的服务器（Host 空着即 localhost，Port 空着即 5432）、登录用户与数据库名。\n"
               "; 口令不写在此文件中：由服务器自身的方式提供（.pgpass 文件、PGPASSFILE、peer 或 trust "
               "规则）。\n"
               "Host=\n"
               "Port=\n"
               "User=\n"
               "NormalDB=\n"
               "SchoolTestDB=\n"
               "TAVUTestDB=\n"
               "SystemDB=\n"
               "ShowLogErrMSG=0\n"
               "LogTimeOut=10\n")
        .arg(QLatin1String(kDefaultNormalDb), QLatin1String(kDefaultSchoolTestDb),
             QLatin1String(kDefaultTavuTestDb), QLatin1String(kDefaultSystemDb));
}

// Writes a settings file only when no file of that name (in any letter case) exists.
void writeIfMissing(const QString& programDir, const QString& name, const QString& content,
                    QStringList& errors) {
    const QString existing = findFileNoCase(programDir, name);
    if (QFileInfo::exists(existing)) return;
    const QString path = programDir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (f.error() != QFileDevice::OpenError || !QFileInfo::exists(path))
            errors << QStringLiteral("无法建立配置文件“%1”：%2").arg(path, f.errorString());
        return;
    }
    if (f.write(content.toUtf8()) < 0 || !f.flush())
        errors << QStringLiteral("写入配置文件“%1”失败：%2").arg(path, f.errorString());
}

// The tips of the day shipped with a new installation.
constexpr const char* kDefaultTips =
    "[ConFig]\nNextRec=1\nMaxRec=8\nShowTips=1\n"
    "[Tips]\n"
    "1=先在[基本资料]中依次建立科系、专业和班级，再录入学生。\n"
    "2=在数据表格中单击列标题可以按该列排序；右击表格可以隐藏或显示列。\n"
    "3=在表格中按 Ctrl+B 可以弹出列菜单，选择要显示的列。\n"
    "4=修改后的数据要按[保存]才会写入数据库；按[取消]放弃尚未保存的修改。\n"
    "5=[导出]可以把表格内容保存为电子表格、CSV、网页、RTF 或文本文件。\n"
    "6=管理员可以在[系统]-[系统用户与权限]中为每个用户设置模块权限和可访问的科系。\n"
    "7=学生窗口中勾选[允许自动产生学号]后，新增学生时按班级代码和编号自动生成学号。\n"
    "8=演示数据库中的数据可以随意修改，正式使用时请登录标准数据库。\n";

enum class Kind { Account, Demo, System };

struct DbFile {
    const char* key;
    const char* defaultName;
    Kind kind;
};

void bringUpToDate(db::Connection& conn, Kind kind) {
    switch (kind) {
    case Kind::Account:
        ensureSchema(conn, DbRole::Account);
        break;
    case Kind::Demo:
        ensureDemoData(conn);
        break;
    case Kind::System:
        ensureSchema(conn, DbRole::System);
        break;
    }
}

// A new database is brought up to date like an existing one; the system database also gets the
// rows of the account sets.
void fillNewDatabase(db::Connection& conn, Kind kind, const QStringList& accountDbNames) {
    bringUpToDate(conn, kind);
    if (kind == Kind::System)
        ensureAccountSets(conn, accountDbNames.value(0), accountDbNames.value(1), accountDbNames.value(2));
}

db::ConnectionSpec sqliteSpec(const QString& path) {
    db::ConnectionSpec spec;
    spec.kind = db::DbKind::SQLite;
    spec.database = path;
    return spec;
}

// Creates a database file under a temporary name and gives it its real name only when it is
// complete, so that a failed first run leaves no half-made database behind.
void createDatabaseFile(const QString& path, Kind kind, const QStringList& accountDbNames) {
    const QString temp = path + QStringLiteral(".tavu-new");
    QFile::remove(temp);
    try {
        auto conn = db::Connection::open(sqliteSpec(temp));
        fillNewDatabase(*conn, kind, accountDbNames);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw db::DbError(
            QStringLiteral("无法建立数据库文件“%1”（同名文件已存在或文件夹不可写）。").arg(path));
    }
}

} // namespace

QStringList writeMissingSettingsFiles(const QString& programDir) {
    QStringList errors;
    QDir().mkpath(programDir);
    writeIfMissing(programDir, QStringLiteral("DBConFig.Ini"), defaultDbConfig(), errors);
    writeIfMissing(programDir, QStringLiteral("Ver.ini"),
                   QStringLiteral("[ver]\nver=%1\n").arg(QLatin1String(TAVU_VERSION_TEXT)), errors);
    writeIfMissing(programDir, QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=901\n"),
                   errors);
    writeIfMissing(programDir, QStringLiteral("SysConFig/School.Ini"),
                   QStringLiteral("[School]\nName=%1\n").arg(QString::fromUtf8(kDemoSchoolName)), errors);

    writeIfMissing(programDir, QStringLiteral("Help/Tips.txt"), QString::fromUtf8(kDefaultTips), errors);
    return errors;
}

void prepareFileInstallation(const QString& programDir) {
    QStringList errors = writeMissingSettingsFiles(programDir);

    const QString ini = findFileNoCase(programDir, QStringLiteral("DBConFig.Ini"));
    const bool server =
        ReadIniStr(ini, QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"), QStringLiteral("0"))
            .trimmed() == QLatin1String("1");
    if (!server) {
        const DbFile files[] = {
            {"NormalDB", kDefaultNormalDb, Kind::Account},
            {"SchoolTestDB", kDefaultSchoolTestDb, Kind::Account},
            {"TAVUTestDB", kDefaultTavuTestDb, Kind::Demo},
            {"SystemDB", kDefaultSystemDb, Kind::System},
        };
        const QString dataDir = findFileNoCase(programDir, QStringLiteral("Data"));
        QDir().mkpath(dataDir);
        QStringList names;
        for (const DbFile& f : files) {
            QString name =
                ReadIniStr(ini, QStringLiteral("OtherDB"), QLatin1String(f.key), QString()).trimmed();
            if (name.isEmpty()) name = QLatin1String(f.defaultName);
            names << name;
        }
        for (int i = 0; i < 4; ++i) {
            const DbFile& f = files[i];
            const QString& name = names[i];
            if (!isSafeFileNamePart(name)) {
                errors << QStringLiteral("“DBConFig.Ini”中 [OtherDB] %1 的数据库文件名“%2”不可用："
                                         "文件名中不能含有“/”、“\\”、“..”或控制字符。")
                              .arg(QLatin1String(f.key), name);
                continue;
            }
            const QString path = findFileNoCase(dataDir, name);
            try {
                if (!QFileInfo::exists(path)) {
                    createDatabaseFile(path, f.kind, names);
                } else if (const QString refusal = emptyDatabaseFileRefusal(path); !refusal.isEmpty()) {
                    errors << refusal; // left as it is: a 0-byte file is never filled
                } else {
                    auto conn = db::Connection::open(sqliteSpec(path));
                    bringUpToDate(*conn, f.kind);
                }
            } catch (const db::DbError& e) {
                errors << e.text();
            }
        }
    }
    if (!errors.isEmpty())
        throw db::DbError(QStringLiteral("程序首次运行的准备工作未能全部完成：\n") +
                          errors.join(QStringLiteral("\n\n")));
}

} // namespace tavu::schema
