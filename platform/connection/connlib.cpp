#include "platform/connection/connlib.h"

#include "common/ini.h"
#include "common/paths.h"
#include "platform/db/dberror.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace tavu {

namespace {

struct IndexInfo {
    int index;
    const char* dbName;   // shown to the user
    const char* key;      // key of [OtherDB] and [SQLServer]
    const char* fileName; // default file name of the file installation
    const char* serverDb; // default database name of the server installation (empty: must be set)
};

const IndexInfo kIndexes[] = {
    {kDbStandard, "标准数据库", "NormalDB", "XueJi.DB", ""},
    {kDbHistory, "历史数据库", "SchoolTestDB", "XJ_SchTest.DB", ""},
    {kDbDemo, "系统演示数据库(系统自带测试数据)", "TAVUTestDB", "XJ_TAVUTest.DB", ""},
    {kDbSystem, "系统公共数据库", "SystemDB", "TavuSystem.DB", "TavuSystem"},
};

const IndexInfo* findIndex(int index) {
    for (const IndexInfo& i : kIndexes)
        if (i.index == index) return &i;
    return nullptr;
}

bool hasControlChars(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return true;
    return false;
}

QString encodeValue(const QString& v) {
    const bool plain = !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('=')) &&
                       !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) && v.trimmed() == v;
    if (plain) return v;
    QString e = v;
    e.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

TmyDBInfo failed(TmyDBInfo info, const QString& why) {
    info.ConnStr.clear();
    info.ErrText = why;
    return info;
}

} // namespace

TmyDBInfo getConnStr(int index, const QString& iniPath) {
    TmyDBInfo info;
    const IndexInfo* idx = findIndex(index);
    if (!idx) return failed(info, QStringLiteral("无效的数据库序号：%1").arg(index));
    info.DBName = QString::fromUtf8(idx->dbName);
    const QString key = QLatin1String(idx->key);
    const QString folder = iniPath.isEmpty() ? programDir() : QFileInfo(iniPath).absolutePath();
    const QString ini = iniPath.isEmpty() ? findFileNoCase(folder, QStringLiteral("DBConFig.Ini")) : iniPath;

    const bool server =
        ReadIniStr(ini, QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"), QStringLiteral("0"))
            .trimmed() == QLatin1String("1");
    db::ConnectionSpec spec;
    if (!server) {
        info.DBType = 128;
        QString name = ReadIniStr(ini, QStringLiteral("OtherDB"), key, QString()).trimmed();
        if (name.isEmpty()) name = QLatin1String(idx->fileName);
        if (!isSafeFileNamePart(name))
            return failed(info,
                          QStringLiteral("配置文件“DBConFig.Ini”中 [OtherDB] %1 的数据库文件名“%2”不可用："
                                         "文件名中不能含有“/”、“\\”、“..”或控制字符。")
                              .arg(key, name));
        const QString path = findFileNoCase(findFileNoCase(folder, QStringLiteral("Data")), name);
        if (!QFileInfo(path).isFile())
            return failed(info, QStringLiteral(
                                    "找不到%1的数据库文件“%2”。\n请检查程序目录下 Data 文件夹中的数据库文件，"
                                    "或配置文件“DBConFig.Ini”中 [OtherDB] %3 的设置。")
                                    .arg(info.DBName, path, key));
        if (const QString refusal = emptyDatabaseFileRefusal(path); !refusal.isEmpty())
            return failed(info, refusal);
        spec.kind = db::DbKind::SQLite;
        spec.database = path;
    } else {
        info.DBType = 64;
        const QString section = QStringLiteral("SQLServer");
        QString database = ReadIniStr(ini, section, key, QString()).trimmed();
        if (database.isEmpty()) database = QLatin1String(idx->serverDb);
        if (database.isEmpty())
            return failed(
                info, QStringLiteral(
                          "配置文件“DBConFig.Ini”的 [SQLServer] 中没有设置 %1（%2在服务器上的数据库名）。")
                          .arg(key, info.DBName));
        QString host = ReadIniStr(ini, section, QStringLiteral("Host"), QString()).trimmed();
        if (host.isEmpty()) host = QStringLiteral("localhost");
        const QString portText = ReadIniStr(ini, section, QStringLiteral("Port"), QString()).trimmed();
        int port = 5432;
        if (!portText.isEmpty()) {
            bool ok = false;
            port = portText.toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return failed(
                    info, QStringLiteral("配置文件“DBConFig.Ini”的 [SQLServer] Port 不是有效的端口号：“%1”。")
                              .arg(portText));
        }
        const QString user = ReadIniStr(ini, section, QStringLiteral("User"), QString()).trimmed();
        for (const QString& v : {database, host, user})
            if (hasControlChars(v))
                return failed(
                    info,
                    QStringLiteral("配置文件“DBConFig.Ini”的 [SQLServer] 中含有控制字符，无法连接数据库。"));
        spec.kind = db::DbKind::PostgreSQL;
        spec.database = database;
        spec.host = host;
        spec.port = port;
        spec.user = user;
    }
    info.ConnStr = connStrFromSpec(spec);
    info.ErrText.clear();
    return info;
}

QString connStrFromSpec(const db::ConnectionSpec& spec) {
    QStringList parts;
    const bool pg = spec.kind == db::DbKind::PostgreSQL;
    parts << QStringLiteral("Driver=") + (pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    if (pg) {
        if (!spec.host.isEmpty()) parts << QStringLiteral("Host=") + encodeValue(spec.host);
        if (spec.port > 0) parts << QStringLiteral("Port=%1").arg(spec.port);
    }
    parts << QStringLiteral("Database=") + encodeValue(spec.database);
    if (pg && !spec.user.isEmpty()) parts << QStringLiteral("User=") + encodeValue(spec.user);
    return parts.join(QLatin1Char(';'));
}

db::ConnectionSpec specFromConnStr(const QString& connStr) {
    auto bad = [](const QString& why) { return db::DbError(QStringLiteral("连接字符串无效：") + why); };
    if (hasControlChars(connStr)) throw bad(QStringLiteral("含有控制字符"));
    QMap<QString, QString> items;
    qsizetype i = 0;
    const qsizetype n = connStr.size();
    while (i < n) {
        const qsizetype eq = connStr.indexOf(QLatin1Char('='), i);
        if (eq < 0) {
            if (connStr.mid(i).trimmed().isEmpty()) break;
            throw bad(QStringLiteral("“%1”缺少“=”").arg(connStr.mid(i)));
        }
        const QString key = connStr.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && connStr[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && connStr[i] == QLatin1Char('{')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (connStr[i] == QLatin1Char('}')) {
                    if (i + 1 < n && connStr[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += connStr[i++];
            }
            if (!closed) throw bad(QStringLiteral("“{”没有配对的“}”"));
            while (i < n && connStr[i] == QLatin1Char(' '))
                ++i;
            if (i < n && connStr[i] != QLatin1Char(';')) throw bad(QStringLiteral("“}”之后应为“;”"));
        } else {
            const qsizetype semi = connStr.indexOf(QLatin1Char(';'), i);
            const qsizetype end = semi < 0 ? n : semi;
            value = connStr.mid(i, end - i).trimmed();
            if (value.contains(QLatin1Char('=')) || value.contains(QLatin1Char('{')) ||
                value.contains(QLatin1Char('}')))
                throw bad(QStringLiteral("项“%1”的值须写在“{}”中").arg(key));
            i = end;
        }
        if (i < n && connStr[i] == QLatin1Char(';')) ++i;
        if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            throw bad(QStringLiteral("连接字符串中不允许含有口令"));
        static const QStringList known{QStringLiteral("driver"), QStringLiteral("database"),
                                       QStringLiteral("host"), QStringLiteral("port"),
                                       QStringLiteral("user")};
        if (!known.contains(key)) throw bad(QStringLiteral("无法识别的项“%1”").arg(key));
        if (items.contains(key)) throw bad(QStringLiteral("项“%1”重复").arg(key));
        items.insert(key, value);
    }
    db::ConnectionSpec spec;
    const QString driver = items.value(QStringLiteral("driver")).toUpper();
    if (driver == QLatin1String("QSQLITE"))
        spec.kind = db::DbKind::SQLite;
    else if (driver == QLatin1String("QPSQL"))
        spec.kind = db::DbKind::PostgreSQL;
    else
        throw bad(QStringLiteral("未知的数据库驱动“%1”").arg(items.value(QStringLiteral("driver"))));
    spec.database = items.value(QStringLiteral("database"));
    if (spec.database.isEmpty()) throw bad(QStringLiteral("没有指定数据库"));
    if (spec.kind == db::DbKind::PostgreSQL) {
        spec.host = items.value(QStringLiteral("host"));
        spec.user = items.value(QStringLiteral("user"));
        const QString port = items.value(QStringLiteral("port"));
        if (!port.isEmpty()) {
            bool ok = false;
            spec.port = port.toInt(&ok);
            if (!ok || spec.port < 1 || spec.port > 65535)
                throw bad(QStringLiteral("端口号“%1”无效").arg(port));
        }
    } else if (items.contains(QStringLiteral("host")) || items.contains(QStringLiteral("port")) ||
               items.contains(QStringLiteral("user"))) {
        throw bad(QStringLiteral("数据库文件的连接不需要服务器、端口或用户"));
    }
    return spec;
}

std::unique_ptr<db::Connection> openConnStr(const QString& connStr) {
    const db::ConnectionSpec spec = specFromConnStr(connStr);
    if (spec.kind == db::DbKind::SQLite && !QFileInfo(spec.database).isFile())
        throw db::DbError(QStringLiteral("数据库文件“%1”不存在。").arg(spec.database));
    if (spec.kind == db::DbKind::SQLite)
        if (const QString refusal = emptyDatabaseFileRefusal(spec.database); !refusal.isEmpty())
            throw db::DbError(refusal);
    return db::Connection::open(spec);
}

QString emptyDatabaseFileRefusal(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > 0) return {};
    return QStringLiteral("数据库文件“%1”是空文件（0 字节），不是有效的数据库，程序不会使用或写入它。\n"
                          "请用备份恢复该文件；若要重新建立数据库，请删除该文件后重新启动程序。")
        .arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
}

} // namespace tavu
