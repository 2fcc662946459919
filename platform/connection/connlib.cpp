/*
 * Turns a database index and "DBConFig.Ini" into a connection text, parses such a text back into a
 * connection spec, and opens connections from it. getConnStr chooses between a SQLite file under
 * "Data" and a PostgreSQL server database, checks each value, and builds the text through
 * connStrFromSpec. specFromConnStr is its strict inverse, and openConnStr chains it with a file
 * check or with openServerDatabase. When a server open fails, openServerDatabase probes in stages
 * to name the cause. getConnStr reports failure as an empty ConnStr with ErrText; the other
 * functions throw db::DbError.
 */
#include "platform/connection/connlib.h"

#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTcpSocket>
#include <algorithm>

namespace tavu {

namespace {

// One row of the fixed table that maps a public database index to its display name, its INI key
// and its defaults; it is read only through findIndex.
struct IndexInfo {
    int index;
    const char* dbName;   // shown to the user
    const char* key;      // key of [OtherDB] and [SQLServer]
    const char* fileName; // default file name of the file installation
    // In the table only the system database has a server default, so the other three need their
    // own [SQLServer] key.
    const char* serverDb; // default database name of the server installation (empty: must be set)
};

const IndexInfo kIndexes[] = {
    {kDbStandard, "标准数据库", "NormalDB", "XueJi.DB", ""},
    {kDbHistory, "历史数据库", "SchoolTestDB", "XJ_SchTest.DB", ""},
    {kDbDemo, "系统演示数据库(系统自带测试数据)", "TAVUTestDB", "XJ_TAVUTest.DB", ""},
    {kDbSystem, "系统公共数据库", "SystemDB", "TavuSystem.DB", "TavuSystem"},
};

// Linear search over the table; an index that is not in it, such as 3, gives nullptr, which
// getConnStr reports as an invalid index.
const IndexInfo* findIndex(int index) {
    for (const IndexInfo& i : kIndexes)
        if (i.index == index) return &i;
    return nullptr;
}

// Refuses code points below 0x20, DEL and any other Unicode control character. It runs on the INI
// values before they enter a spec, and on the whole text in specFromConnStr.
bool hasControlChars(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return true;
    return false;
}

// Writes a value so that specFromConnStr reads it back unchanged. A value with ';', '=', braces,
// or blanks at either end is wrapped in braces with each '}' doubled, e.g. "a}b" becomes "{a}}b}",
// which the parser turns back into "a}b". Other values go out as they stand. The outer-blank case
// matters because unbraced values are trimmed on reading.
QString encodeValue(const QString& v) {
    const bool plain = !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('=')) &&
                       !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) && v.trimmed() == v;
    if (plain) return v;
    QString e = v;
    e.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

QString plainNameRule() {
    return QStringLiteral("数据库名只能由英文字母、数字和下划线组成，以字母或下划线开头，最长 63 个字符。");
}

// Port used whenever a spec gives 0 or less, both in the reachability probe and in serverAddress.
constexpr int kDefaultServerPort = 5432;

QString serverHost(const db::ConnectionSpec& spec) {
    return spec.host.isEmpty() ? QStringLiteral("localhost") : spec.host;
}

// Quotes the spec's user for messages. Without one it shows the environment user, marked as the
// operating system's, or only that phrase when no variable is set.
QString userShown(const db::ConnectionSpec& spec) {
    if (!spec.user.isEmpty()) return QStringLiteral("“%1”").arg(spec.user);
    // libpq's own default: PGUSER, else the login user of the operating system.
    QString user = qEnvironmentVariable("PGUSER");
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return user.isEmpty() ? QStringLiteral("（当前操作系统用户）")
                          : QStringLiteral("“%1”（当前操作系统用户）").arg(user);
}

// What the server's refusal of a login says, in plain words where it is one of the usual causes.
QString loginRefusalCause(const QString& serverText) {
    // Matches the lower-cased server text in a fixed order, so a text mentioning both "password"
    // and "pg_hba.conf" is reported as a password problem. Text that matches none gets the
    // combined guess.
    const QString t = serverText.toLower();
    if (t.contains(QLatin1String("password"))) return QStringLiteral("口令错误或没有提供口令");
    if (t.contains(QLatin1String("pg_hba.conf")))
        return QStringLiteral("服务器的访问规则（pg_hba.conf）不允许该用户从这台电脑登录");
    if (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist")))
        return QStringLiteral("服务器上没有这个用户");
    return QStringLiteral("可能是口令错误或没有提供口令、服务器的访问规则（pg_hba.conf）不允许该用户登录，"
                          "或者该地址上运行的不是 PostgreSQL");
}

// Why no network connection to the server can be made; empty when one can (or when the host is a
// Unix socket folder, which has no network to check).
QString unreachableReason(const db::ConnectionSpec& spec) {
    const QString host = serverHost(spec);
    if (host.startsWith(QLatin1Char('/'))) return {};
    const int port = spec.port > 0 ? spec.port : kDefaultServerPort;
    // The probe waits between 1 and 10 seconds whatever the spec asks: a time-out of 0 becomes 1
    // second and 30 becomes 10. The same number is quoted in the time-out message.
    const int seconds = std::clamp(spec.connectTimeoutSeconds, 1, 10);
    QTcpSocket socket;
    socket.connectToHost(host, static_cast<quint16>(port));
    // The socket is only a probe. On success it is dropped at once, and the empty result tells
    // openServerDatabase to look further.
    if (socket.waitForConnected(seconds * 1000)) {
        socket.abort();
        return {};
    }
    // The error is read before the socket is aborted, then mapped to a message naming host and
    // port.
    const auto error = socket.error();
    socket.abort();
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到数据库服务器“%1”（端口 %2）：请检查“DBConFig.Ini”中 [SQLServer] Host "
                              "的服务器名是否写对，以及这台电脑的网络设置能否找到它。")
            .arg(host)
            .arg(port);
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("数据库服务器“%1”的端口 %2 拒绝连接：该端口上没有运行 PostgreSQL，"
                              "或服务器只接受本机的连接（postgresql.conf 中的 listen_addresses）。")
            .arg(host)
            .arg(port);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("数据库服务器“%1”（端口 %2）在 %3 秒内没有应答：请检查网络是否通畅、"
                              "服务器是否开机，以及防火墙是否放行该端口。")
            .arg(host)
            .arg(port)
            .arg(seconds);
    default:
        return QStringLiteral("无法通过网络连接数据库服务器“%1”（端口 %2）：请检查网络是否通畅。")
            .arg(host)
            .arg(port);
    }
}

// Takes info by value, so fields already set (DBName, DBType) stay in the returned record. Every
// failure of getConnStr has this shape: empty ConnStr plus ErrText.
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
    // Without iniPath, the INI is looked up in the program folder by findFileNoCase. With iniPath,
    // that file is used and its own folder becomes the base for "Data".
    const QString folder = iniPath.isEmpty() ? programDir() : QFileInfo(iniPath).absolutePath();
    const QString ini = iniPath.isEmpty() ? findFileNoCase(folder, QStringLiteral("DBConFig.Ini")) : iniPath;

    // Anything but a trimmed "1" selects the file installation, including a missing INI or key,
    // which read as the default "0".
    const bool server =
        ReadIniStr(ini, QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"), QStringLiteral("0"))
            .trimmed() == QLatin1String("1");
    db::ConnectionSpec spec;
    if (!server) {
        info.DBType = 128;
        QString name = ReadIniStr(ini, QStringLiteral("OtherDB"), key, QString()).trimmed();
        if (name.isEmpty()) name = QLatin1String(idx->fileName);
        // The name is checked before it is joined to the Data folder; the refusal text lists
        // slashes, ".." and control characters as the causes.
        if (!isSafeFileNamePart(name))
            return failed(info,
                          QStringLiteral("配置文件“DBConFig.Ini”中 [OtherDB] %1 的数据库文件名“%2”不可用："
                                         "文件名中不能含有“/”、“\\”、“..”或控制字符。")
                              .arg(key, name));
        const QString path = findFileNoCase(findFileNoCase(folder, QStringLiteral("Data")), name);
        // The file must exist and must not be empty, so getConnStr never yields a connection text
        // for a file that would have to be created.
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
        // The name must be a plain identifier even when it comes from the default; "Tavu-System",
        // for example, is refused with the naming rule.
        if (!isPlainDatabaseName(database))
            return failed(info,
                          QStringLiteral("配置文件“DBConFig.Ini”的 [SQLServer] %1 的数据库名“%2”不可用：%3")
                              .arg(key, database, plainNameRule()));
        QString host = ReadIniStr(ini, section, QStringLiteral("Host"), QString()).trimmed();
        if (host.isEmpty()) host = QStringLiteral("localhost");
        const QString portText = ReadIniStr(ini, section, QStringLiteral("Port"), QString()).trimmed();
        // An empty Port keeps 5432. Values such as "0", "70000" or "54a" fail, and the text is
        // quoted back to the user.
        int port = 5432;
        if (!portText.isEmpty()) {
            bool ok = false;
            port = portText.toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return failed(
                    info, QStringLiteral("配置文件“DBConFig.Ini”的 [SQLServer] Port 不是有效的端口号：“%1”。")
                              .arg(portText));
        }
        // User may stay empty. connStrFromSpec then omits it, and userShown later reports the
        // environment user.
        const QString user = ReadIniStr(ini, section, QStringLiteral("User"), QString()).trimmed();
        // Only database, host and user reach the spec as text, so only they are checked for
        // control characters; the port is already a number.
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
    // ErrText is cleared on success and ConnStr on failure, so the record carries one or the
    // other.
    info.ConnStr = connStrFromSpec(spec);
    info.ErrText.clear();
    return info;
}

// Items come in a fixed order: Driver, Host, Port, Database, User. Host, Port and User appear only
// for PostgreSQL and only when set. For example, host "db1", port 0, database "XueJi" and no user
// give "Driver=QPSQL;Host=db1;Database=XueJi".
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

// Reads ';'-separated "key=value" items. Keys are trimmed and lower-cased. Unbraced values run to
// the next ';' and are trimmed; braced values run to the first single '}', with "}}" read as '}'.
// Any irregularity throws rather than being skipped, so a text that parses yields only the five
// known items, each at most once.
db::ConnectionSpec specFromConnStr(const QString& connStr) {
    auto bad = [](const QString& why) { return db::DbError(QStringLiteral("连接字符串无效：") + why); };
    if (hasControlChars(connStr)) throw bad(QStringLiteral("含有控制字符"));
    QMap<QString, QString> items;
    qsizetype i = 0;
    const qsizetype n = connStr.size();
    while (i < n) {
        const qsizetype eq = connStr.indexOf(QLatin1Char('='), i);
        if (eq < 0) {
            // Trailing blanks or a trailing ';' end the loop; leftover text with no '=' is an
            // error.
            if (connStr.mid(i).trimmed().isEmpty()) break;
            throw bad(QStringLiteral("“%1”缺少“=”").arg(connStr.mid(i)));
        }
        const QString key = connStr.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        // Only spaces are skipped before a value; tabs never get here because control characters
        // were refused above.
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
            // After the closing brace only spaces may follow before a ';' or the end, so
            // "Database={a b}x" is refused.
            if (i < n && connStr[i] != QLatin1Char(';')) throw bad(QStringLiteral("“}”之后应为“;”"));
        } else {
            const qsizetype semi = connStr.indexOf(QLatin1Char(';'), i);
            const qsizetype end = semi < 0 ? n : semi;
            value = connStr.mid(i, end - i).trimmed();
            // An unbraced value may not hold '=' or braces, which would make it unclear where the
            // item ends; such values must use the braced form.
            if (value.contains(QLatin1Char('=')) || value.contains(QLatin1Char('{')) ||
                value.contains(QLatin1Char('}')))
                throw bad(QStringLiteral("项“%1”的值须写在“{}”中").arg(key));
            i = end;
        }
        if (i < n && connStr[i] == QLatin1Char(';')) ++i;
        // The password check comes before the known-key check, so a password item gets its own
        // message rather than "unknown item".
        if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            throw bad(QStringLiteral("连接字符串中不允许含有口令"));
        static const QStringList known{QStringLiteral("driver"), QStringLiteral("database"),
                                       QStringLiteral("host"), QStringLiteral("port"),
                                       QStringLiteral("user")};
        if (!known.contains(key)) throw bad(QStringLiteral("无法识别的项“%1”").arg(key));
        // Keys are compared lower-cased, so "Host=a;host=b" counts as a repeat.
        if (items.contains(key)) throw bad(QStringLiteral("项“%1”重复").arg(key));
        items.insert(key, value);
    }
    db::ConnectionSpec spec;
    // The driver name is compared upper-cased. A missing Driver gives an empty name and falls into
    // the unknown-driver error.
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
        // A file connection that carries a server item is refused rather than having the item
        // silently ignored.
        throw bad(QStringLiteral("数据库文件的连接不需要服务器、端口或用户"));
    }
    return spec;
}

// The text is parsed first, so a malformed text throws before any file or server is touched.
std::unique_ptr<db::Connection> openConnStr(const QString& connStr) {
    const db::ConnectionSpec spec = specFromConnStr(connStr);
    if (spec.kind == db::DbKind::PostgreSQL) return openServerDatabase(spec);
    if (!QFileInfo(spec.database).isFile())
        throw db::DbError(QStringLiteral("数据库文件“%1”不存在。").arg(spec.database));
    if (spec.kind == db::DbKind::SQLite)
        if (const QString refusal = emptyDatabaseFileRefusal(spec.database); !refusal.isEmpty())
            throw db::DbError(refusal);
    return db::Connection::open(spec);
}

bool isPlainDatabaseName(const QString& name) {
    // For example, "_t1" passes, "1t" fails because digits are allowed only after the first
    // character, and any 64-character name fails on length.
    if (name.isEmpty() || name.size() > 63) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit))) return false;
    }
    return true;
}

QString serverAddress(const db::ConnectionSpec& spec) {
    // An empty host with port 0 gives "localhost:5432".
    return QStringLiteral("%1:%2").arg(serverHost(spec)).arg(spec.port > 0 ? spec.port : kDefaultServerPort);
}

// Only the first open uses the caller's spec. If it fails, a network probe, the server-state
// texts, a login to a maintenance database and a pg_database lookup run in turn. The first stage
// that explains the failure decides the thrown text and *why.
std::unique_ptr<db::Connection> openServerDatabase(const db::ConnectionSpec& spec, ServerFailure* why) {
    auto fail = [why](ServerFailure cause, const QString& text) {
        if (why) *why = cause;
        return db::DbError(text);
    };
    // *why is reset first, so a successful open reports None.
    if (why) *why = ServerFailure::None;
    QString firstError;
    try {
        return db::Connection::open(spec);
    } catch (const db::DbError& e) {
        firstError = e.text();
    }
    // Tell the user which of the usual causes it is.
    const QString unreachable = unreachableReason(spec);
    if (!unreachable.isEmpty()) throw fail(ServerFailure::Unreachable, unreachable);
    // A server on its way down or up answers, but lets nobody in yet.
    for (const char* state : {"the database system is shutting down", "the database system is starting up",
                              "the database system is in recovery mode"})
        if (firstError.contains(QLatin1String(state)))
            throw fail(ServerFailure::Unreachable,
                       QStringLiteral("数据库服务器 %1 正在停止或启动，暂时不接受连接，请稍后再试。")
                           .arg(serverAddress(spec)));

    // The server answers: does it let the user in at all, and does the database exist?
    db::ConnectionSpec maintenance = spec;
    // The maintenance database always differs from the target: "template1" when the target is
    // "postgres", otherwise "postgres". A login there tells a refused user apart from a missing
    // database.
    maintenance.database =
        spec.database == QLatin1String("postgres") ? QStringLiteral("template1") : QStringLiteral("postgres");
    std::unique_ptr<db::Connection> server;
    try {
        server = db::Connection::open(maintenance);
    } catch (const db::DbError&) {
    }
    // If the maintenance login fails too, the user is treated as refused. The message quotes the
    // error of the first open, not of this one.
    if (!server)
        throw fail(ServerFailure::LoginRefused,
                   QStringLiteral(
                       "数据库服务器 %1 没有让用户%2登录：%3。\n口令不写在“DBConFig.Ini”中，而由 "
                       "PostgreSQL 自身的方式提供：环境变量 PGPASSFILE 所指的文件、用户主目录下的 .pgpass "
                       "文件，或服务器的 peer、trust 规则。\n详细信息：%4")
                       .arg(serverAddress(spec), userShown(spec), loginRefusalCause(firstError), firstError));
    // exists starts true, so a failed lookup falls through to the generic rights message instead
    // of claiming the database is missing.
    bool exists = true;
    try {
        exists = server
                     ->scalar(QStringLiteral("select count(*) from pg_database where datname = :name"),
                              {{QStringLiteral("name"), spec.database}})
                     .toInt() > 0;
    } catch (const db::DbError&) {
    }
    if (!exists)
        throw fail(ServerFailure::NoDatabase,
                   QStringLiteral("数据库服务器 %1 上没有数据库“%2”。请先运行服务器安装命令"
                                  "（scripts/setup-server.sh）建立它，或检查“DBConFig.Ini”中 "
                                  "[SQLServer] 的数据库名。")
                       .arg(serverAddress(spec), spec.database));
    // Reached when the user gets into the server and the database exists or could not be checked;
    // the cause left to show is missing connect rights, with the first error attached.
    throw fail(ServerFailure::Other,
               QStringLiteral("无法打开数据库服务器 %1 上的数据库“%2”（用户%3）：该用户可能没有连接"
                              "这个数据库的权限。\n详细信息：%4")
                   .arg(serverAddress(spec), spec.database, userShown(spec), firstError));
}

// A path that is not a file, whether missing or a folder, gives an empty result. Only an existing
// 0-byte file is refused, and the message shows its absolute path with native separators.
QString emptyDatabaseFileRefusal(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > 0) return {};
    return QStringLiteral("数据库文件“%1”是空文件（0 字节），不是有效的数据库，程序不会使用或写入它。\n"
                          "请用备份恢复该文件；若要重新建立数据库，请删除该文件后重新启动程序。")
        .arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
}

} // namespace tavu
