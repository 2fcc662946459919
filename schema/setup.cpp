#include "schema/setup.h"

#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/edition.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"
#include "platform/settings/workfiles.h"
#include "platform/usercheck/password.h"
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

SetupStepHook g_stepHook;

void reached(const QString& step, const QString& database) {
    if (g_stepHook) g_stepHook(step, database);
}

// The system database gets the rows of the account sets when it has none at all (a database
// whose account sets were left out, or that a run stopped before they were added).
bool addAccountSetsIfNone(db::Connection& conn, const QStringList& accountDbNames) {
    if (conn.scalar(QStringLiteral("select count(*) from bs_AccInfo")).toInt() > 0) return false;
    ensureAccountSets(conn, accountDbNames.value(0), accountDbNames.value(1), accountDbNames.value(2));
    return true;
}

// How new standard and history databases name their class and term columns: as the edition of the
// installation does. The demonstration database holds a school's data and keeps the school's names.
db::ColumnNames columnNamesFor(const QString& programDir) {
    return editionTypeOf(programDir) == kSchoolEdition ? db::ColumnNames::School : db::ColumnNames::Bureau;
}

// A new database is brought up to date like an existing one, as one transaction: its schema with
// the seed rows and the demonstration data or the account sets are there together or not at all.
// An account database gets the column names given.
void fillNewDatabase(db::Connection& conn, Kind kind, const QStringList& accountDbNames,
                     db::ColumnNames names) {
    conn.inTransactionScope([&] {
        if (kind == Kind::System)
            ensureSchema(conn, DbRole::System);
        else
            ensureSchema(conn, DbRole::Account, kind == Kind::Account ? names : db::ColumnNames::School);
        reached(QStringLiteral("schema"), conn.spec().database);
        if (kind == Kind::Demo) ensureDemoData(conn);
        if (kind == Kind::System) addAccountSetsIfNone(conn, accountDbNames);
    });
}

db::ConnectionSpec sqliteSpec(const QString& path) {
    db::ConnectionSpec spec;
    spec.kind = db::DbKind::SQLite;
    spec.database = path;
    return spec;
}

// Creates a database file under a temporary name and gives it its real name only when it is
// complete, so that a failed first run leaves no half-made database behind.
void createDatabaseFile(const QString& path, Kind kind, const QStringList& accountDbNames,
                        db::ColumnNames names) {
    const QString temp = path + QStringLiteral(".tavu-new");
    // What a killed run left (the file and its journal) goes first: a journal must never meet a
    // new file of its name.
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(temp + QLatin1String(suffix));
    };
    removeTemp();
    try {
        auto conn = db::Connection::open(sqliteSpec(temp));
        fillNewDatabase(*conn, kind, accountDbNames, names);
    } catch (...) {
        removeTemp();
        throw;
    }
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        removeTemp();
        throw db::DbError(
            QStringLiteral("无法建立数据库文件“%1”（同名文件已存在或文件夹不可写）。").arg(path));
    }
}

// The settings files of a new installation other than "DBConFig.Ini", each written when missing.
// The data wipe's special password: kept as a salted hash in "SysConFig/SystemSet.ini" [Security]
// DataClearPassword, written once for the installation's initial value and never replaced.
void writeDataClearPassword(const QString& programDir, QStringList& errors) {
    writeIfMissing(programDir, QStringLiteral("SysConFig/SystemSet.ini"), QStringLiteral("[Security]\n"),
                   errors);
    const QString path = findFileNoCase(programDir, QStringLiteral("SysConFig/SystemSet.ini"));
    IniFile ini(path);
    if (!ini.exists() || ini.hasKey(QStringLiteral("Security"), QStringLiteral("DataClearPassword"))) return;
    ini.write(QStringLiteral("Security"), QStringLiteral("DataClearPassword"),
              hashPassword(QStringLiteral("plumtreeharborwinds")));
    if (!ini.save()) errors << QStringLiteral("写入配置文件“%1”失败。").arg(path);
}

void writeOtherSettingsFiles(const QString& programDir, QStringList& errors) {
    writeDataClearPassword(programDir, errors);
    writeIfMissing(programDir, QStringLiteral("Ver.ini"),
                   QStringLiteral("[ver]\nver=%1\n").arg(QLatin1String(TAVU_VERSION_TEXT)), errors);
    writeIfMissing(programDir, QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=901\n"),
                   errors);
    writeIfMissing(programDir, QStringLiteral("SysConFig/School.Ini"),
                   QStringLiteral("[School]\nName=%1\n").arg(QString::fromUtf8(kDemoSchoolName)), errors);
    writeIfMissing(programDir, QStringLiteral("Help/Tips.txt"), QString::fromUtf8(kDefaultTips), errors);
}

// ---------------------------------------------------------------------------------------------
// Server installation.

struct ServerDb {
    int index; // database index of the connection library
    const char* key;
    const char* defaultName;
    Kind kind;
    const char* label;
};

// The account sets (bs_AccInfo) keep an account database's name in 50 characters.
constexpr int kAccountDbNameLength = 50;

// In the order they are set up: the account sets of the system database name the other three.
const ServerDb kServerDbs[] = {
    {kDbSystem, "SystemDB", kDefaultServerSystemDb, Kind::System, "系统公共数据库"},
    {kDbStandard, "NormalDB", kDefaultServerNormalDb, Kind::Account, "标准数据库"},
    {kDbHistory, "SchoolTestDB", kDefaultServerSchoolTestDb, Kind::Account, "历史数据库"},
    {kDbDemo, "TAVUTestDB", kDefaultServerTavuTestDb, Kind::Demo, "演示数据库"},
};

DbRole roleOf(Kind kind) {
    return kind == Kind::System ? DbRole::System : DbRole::Account;
}

// The schema versions of a database, as shown to the user.
QString versionOf(db::Connection& conn, Kind kind) {
    const QString v = QString::number(storedVersion(conn, roleOf(kind)));
    if (kind != Kind::Demo) return v;
    return QStringLiteral("%1，演示数据版本 %2").arg(v).arg(storedDemoVersion(conn));
}

// The mark a database carries from its creation by the setup until its schema and data are
// complete (a comment on the database). A database that carries it was made by a run of the setup
// that stopped half-way; the next run finishes it.
constexpr const char* kUnfinishedMark = "TavuServerSetup: unfinished";

bool carriesUnfinishedMark(db::Connection& conn) {
    return conn.scalar(QStringLiteral("select shobj_description(oid, 'pg_database') from pg_database "
                                      "where datname = current_database()"))
               .toString() == QLatin1String(kUnfinishedMark);
}

// Sets or clears the mark; the text is the constant above, never outside input.
void markUnfinished(db::Connection& conn, const QString& name, bool unfinished) {
    conn.exec(QStringLiteral("comment on database %1 is %2")
                  .arg(conn.dialect().quoteIdentifier(name),
                       unfinished ? QStringLiteral("'%1'").arg(QLatin1String(kUnfinishedMark))
                                  : QStringLiteral("null")));
}

// An account database that holds nothing but what its schema steps seeded: no department beyond
// the seeded one, no class, no student. What an earlier run left when it stopped after the schema
// of the demonstration database and before its data.
bool holdsOnlySeedRows(db::Connection& conn) {
    if (conn.scalar(QStringLiteral("select count(*) from bs_Depart where DepartNO <> '000'")).toInt() > 0)
        return false;
    for (const char* table : {"bs_Class", "bs_Student"})
        if (conn.hasTable(QLatin1String(table)) &&
            conn.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt() > 0)
            return false;
    return true;
}

// Whether an existing database may be brought up to date: empty when it may (*empty tells whether
// it holds no table at all; *unfinished whether an earlier run of the setup made it and stopped
// half-way), otherwise why not.
QString refusalOf(db::Connection& conn, Kind kind, const QString& name, bool* empty, bool* unfinished) {
    *empty = false;
    *unfinished = carriesUnfinishedMark(conn);
    const DbRole role = roleOf(kind);
    const int stored = storedVersion(conn, role);
    if (stored < 0)
        return QStringLiteral("数据库“%1”中已有不属于本系统的数据表（或它是本系统另一种用途的数据库）。")
            .arg(name);
    if (stored > currentVersion(role))
        return QStringLiteral(
                   "数据库“%1”的数据结构版本为 %2，高于本程序能识别的版本 %3，请使用新版本的程序。")
            .arg(name)
            .arg(stored)
            .arg(currentVersion(role));
    if (kind == Kind::Demo) {
        const int demo = storedDemoVersion(conn);
        if (demo > currentDemoVersion())
            return QStringLiteral(
                       "数据库“%1”的演示数据版本为 %2，高于本程序能识别的版本 %3，请使用新版本的程序。")
                .arg(name)
                .arg(demo)
                .arg(currentDemoVersion());
        // A school's own account database named as the demonstration database gets no demonstration
        // data; one that holds only the seed rows is what a stopped run left, and is finished.
        if (demo == 0 && stored > 0 && !*unfinished && holdsOnlySeedRows(conn)) *unfinished = true;
        if (demo == 0 && stored > 0 && !*unfinished &&
            conn.scalar(QStringLiteral("select count(*) from bs_Depart")).toInt() > 0)
            return QStringLiteral("数据库“%1”是本系统的账套数据库，其中已有科系等数据，但它不是演示数据库："
                                  "系统不会把演示数据加进去。")
                .arg(name);
    }
    // Empty only when no schema holds anything: another program may keep its tables outside ours.
    if (stored == 0 &&
        conn.scalar(
                QStringLiteral("select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                               "on n.oid = c.relnamespace where c.relkind in ('r', 'p', 'v', 'm', 'f') "
                               "and n.nspname not in ('pg_catalog', 'information_schema') "
                               "and n.nspname not like 'pg\\_%'"))
                .toInt() > 0)
        return QStringLiteral("数据库“%1”中已有不属于本系统的数据表或视图。").arg(name);
    *empty = stored == 0;
    return {};
}

QString createdWhat(Kind kind) {
    switch (kind) {
    case Kind::System:
        return QStringLiteral("账套列表（标准、历史、演示数据库）");
    case Kind::Account:
        return QStringLiteral("数据结构和管理员 admin");
    case Kind::Demo:
        return QStringLiteral("数据结构、管理员 admin 和演示数据");
    }
    return {};
}

[[noreturn]] void refuseSetup(const QStringList& problems) {
    throw db::DbError(QStringLiteral("服务器安装没有进行：\n") + problems.join(QLatin1Char('\n')) +
                      QStringLiteral("\n服务器上和程序目录中都没有任何改动。"));
}

// A connection to the server's maintenance database ("postgres", or "template1" where that is gone).
std::unique_ptr<db::Connection> openMaintenance(const db::ConnectionSpec& base) {
    db::ConnectionSpec spec = base;
    spec.database = QStringLiteral("postgres");
    ServerFailure why = ServerFailure::None;
    try {
        return openServerDatabase(spec, &why);
    } catch (const db::DbError& e) {
        if (why != ServerFailure::NoDatabase) refuseSetup({e.text()});
    }
    spec.database = QStringLiteral("template1");
    try {
        return openServerDatabase(spec);
    } catch (const db::DbError& e) {
        refuseSetup({e.text()});
    }
}

// Writes the server installation's keys into "DBConFig.Ini" (made from the default when missing).
void writeServerConfig(const QString& programDir, const db::ConnectionSpec& base, const QStringList& names,
                       QStringList& errors) {
    writeIfMissing(programDir, QStringLiteral("DBConFig.Ini"), defaultDbConfig(), errors);
    const QString path = findFileNoCase(programDir, QStringLiteral("DBConFig.Ini"));
    IniFile ini(path);
    const QString section = QStringLiteral("SQLServer");
    ini.write(QStringLiteral("DataBaseType"), QStringLiteral("IsSQLServer"), QStringLiteral("1"));
    ini.write(section, QStringLiteral("Host"), base.host);
    ini.write(section, QStringLiteral("Port"), QString::number(base.port));
    ini.write(section, QStringLiteral("User"), base.user);
    for (int i = 0; i < 4; ++i)
        ini.write(section, QLatin1String(kServerDbs[i].key), names[i]);
    // No password is kept here, not even one left by hand.
    ini.removeKey(section, QStringLiteral("Password"));
    if (!ini.save()) errors << QStringLiteral("无法写入配置文件“%1”。").arg(path);
}

// An existing server database made ready: an empty one filled, one that a stopped run left
// half-made finished (and its mark cleared once it is complete), any other brought up to date. A
// system database without account sets gets them (*addedAccountSets tells).
void prepareExisting(db::Connection& conn, Kind kind, const QString& name, bool empty, bool unfinished,
                     const QStringList& accountNames, db::ColumnNames names,
                     bool* addedAccountSets = nullptr) {
    if (empty) {
        fillNewDatabase(conn, kind, accountNames, names);
    } else {
        conn.inTransactionScope([&] {
            bringUpToDate(conn, kind);
            if (kind == Kind::System && addAccountSetsIfNone(conn, accountNames) && addedAccountSets)
                *addedAccountSets = true;
        });
    }
    if (unfinished) markUnfinished(conn, name, false);
}

} // namespace

void setSetupStepHook(SetupStepHook hook) {
    g_stepHook = std::move(hook);
}

void prepareServerDatabases(const QString& iniPath) {
    QStringList errors;
    // The settings of every database first, so that each one wrongly set is told.
    std::vector<std::pair<const ServerDb*, db::ConnectionSpec>> todo;
    QStringList accountNames;
    for (const ServerDb& d : kServerDbs) {
        const TmyDBInfo info = getConnStr(d.index, iniPath);
        db::ConnectionSpec spec;
        if (info.ConnStr.isEmpty()) {
            errors << info.ErrText;
        } else {
            spec = specFromConnStr(info.ConnStr);
            spec.connectTimeoutSeconds = 15;
            todo.emplace_back(&d, spec);
        }
        if (d.kind != Kind::System) accountNames << spec.database;
    }
    for (const auto& [d, spec] : todo) {
        std::unique_ptr<db::Connection> conn;
        ServerFailure why = ServerFailure::None;
        try {
            conn = openServerDatabase(spec, &why);
        } catch (const db::DbError& e) {
            errors << e.text();
            // The same server answers for every database: say it once.
            if (why == ServerFailure::Unreachable || why == ServerFailure::LoginRefused) break;
            continue;
        }
        try {
            bool empty = false;
            bool unfinished = false;
            const QString refusal = refusalOf(*conn, d->kind, spec.database, &empty, &unfinished);
            if (!refusal.isEmpty()) {
                errors << refusal + QStringLiteral("系统没有改动其中任何内容。");
                continue;
            }
            prepareExisting(*conn, d->kind, spec.database, empty, unfinished, accountNames,
                            columnNamesFor(QFileInfo(iniPath).absolutePath()));
        } catch (const db::DbError& e) {
            errors << e.text();
        }
    }
    if (!errors.isEmpty())
        throw db::DbError(QStringLiteral("服务器上的数据库未能全部准备好：\n") +
                          errors.join(QStringLiteral("\n\n")));
}

QStringList setupServerInstallation(const QString& programDir, const ServerSetup& setup,
                                    const std::function<void(const QString&)>& progress) {
    auto say = [&](const QString& text) {
        if (progress) progress(text);
    };
    const QString section = QStringLiteral("SQLServer");
    const IniFile cfg(findFileNoCase(programDir, QStringLiteral("DBConFig.Ini")));
    QStringList problems;

    db::ConnectionSpec base;
    base.kind = db::DbKind::PostgreSQL;
    base.connectTimeoutSeconds = 15;
    base.host = setup.host.trimmed();
    if (base.host.isEmpty()) base.host = cfg.read(section, QStringLiteral("Host")).trimmed();
    if (base.host.isEmpty()) base.host = QStringLiteral("localhost");
    base.port = setup.port;
    if (base.port == 0) {
        const QString text = cfg.read(section, QStringLiteral("Port")).trimmed();
        bool ok = true;
        if (!text.isEmpty()) base.port = text.toInt(&ok);
        if (!ok || base.port < 0 || base.port > 65535)
            problems
                << QStringLiteral("“DBConFig.Ini”中 [SQLServer] Port 不是有效的端口号：“%1”。").arg(text);
    } else if (base.port < 1 || base.port > 65535) {
        problems << QStringLiteral("端口号 %1 无效：应在 1 到 65535 之间。").arg(base.port);
    }
    if (base.port <= 0) base.port = 5432;
    base.user = setup.user.trimmed();
    if (base.user.isEmpty()) base.user = cfg.read(section, QStringLiteral("User")).trimmed();
    for (const QString& v : {base.host, base.user})
        for (const QChar c : v)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                problems << QStringLiteral("服务器名或用户名中含有控制字符。");
                break;
            }

    QStringList names;
    for (const ServerDb& d : kServerDbs) {
        QString name = cfg.read(section, QLatin1String(d.key)).trimmed();
        if (name.isEmpty()) name = QLatin1String(d.defaultName);
        names << name;
        if (!isPlainDatabaseName(name)) {
            problems << QStringLiteral(
                            "“DBConFig.Ini”中 [SQLServer] %1 的数据库名“%2”不可用：数据库名只能由英文字母、"
                            "数字和下划线组成，以字母或下划线开头，最长 63 个字符。")
                            .arg(QLatin1String(d.key), name);
        } else if (d.kind != Kind::System && name.size() > kAccountDbNameLength) {
            problems << QStringLiteral(
                            "“DBConFig.Ini”中 [SQLServer] %1 的数据库名“%2”太长：账套数据库的名字要记入"
                            "账套表，最长 %3 个字符。")
                            .arg(QLatin1String(d.key), name)
                            .arg(kAccountDbNameLength);
        } else if (name.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 ||
                   name.startsWith(QLatin1String("template"), Qt::CaseInsensitive)) {
            problems << QStringLiteral(
                            "“DBConFig.Ini”中 [SQLServer] %1 的数据库名“%2”是 PostgreSQL 自用的数据库，"
                            "不能用作本系统的数据库。")
                            .arg(QLatin1String(d.key), name);
        }
    }
    for (int i = 0; i < names.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (names[i].compare(names[j], Qt::CaseInsensitive) == 0)
                problems
                    << QStringLiteral(
                           "“DBConFig.Ini”中 [SQLServer] %1 与 %2 是同一个数据库“%3”：四个数据库须各不相同。")
                           .arg(QLatin1String(kServerDbs[j].key), QLatin1String(kServerDbs[i].key), names[i]);
    if (!problems.isEmpty()) refuseSetup(problems);

    // Look at the server before changing anything on it.
    say(QStringLiteral("正在连接数据库服务器 %1 ……").arg(serverAddress(base)));
    std::unique_ptr<db::Connection> server = openMaintenance(base);
    const QString who = server->scalar(QStringLiteral("select current_user")).toString();

    struct Plan {
        const ServerDb* db;
        QString name;
        bool exists = false;
        bool empty = false;
        bool unfinished = false; // made by a run that stopped half-way
        std::unique_ptr<db::Connection> conn;
    };
    std::vector<Plan> plans;
    QStringList missing;
    for (int i = 0; i < 4; ++i) {
        Plan p;
        p.db = &kServerDbs[i];
        p.name = names[i];
        say(QStringLiteral("正在检查数据库“%1”（%2）……").arg(p.name, QString::fromUtf8(p.db->label)));
        p.exists = server
                       ->scalar(QStringLiteral("select count(*) from pg_database where datname = :name"),
                                {{QStringLiteral("name"), p.name}})
                       .toInt() > 0;
        if (!p.exists) {
            missing << p.name;
        } else {
            db::ConnectionSpec spec = base;
            spec.database = p.name;
            try {
                p.conn = openServerDatabase(spec);
                const QString refusal = refusalOf(*p.conn, p.db->kind, p.name, &p.empty, &p.unfinished);
                if (!refusal.isEmpty()) problems << refusal;
            } catch (const db::DbError& e) {
                problems << e.text();
            }
        }
        plans.push_back(std::move(p));
    }
    if (!missing.isEmpty() &&
        server->scalar(QStringLiteral("select count(*) from pg_roles where rolname = current_user and "
                                      "(rolcreatedb or rolsuper)"))
                .toInt() == 0)
        problems << QStringLiteral(
                        "用户“%1”没有建立数据库的权限（CREATEDB），无法建立数据库“%2”。请由数据库管理员执行"
                        "“alter role \"%1\" createdb”，或者以有此权限的用户（例如 postgres）运行本命令。")
                        .arg(who, missing.join(QStringLiteral("”、“")));
    if (!problems.isEmpty()) refuseSetup(problems);

    // A server whose template is not UTF-8 still gets UTF-8 databases.
    const bool utf8 =
        server
            ->scalar(QStringLiteral(
                "select pg_encoding_to_char(encoding) from pg_database where datname = 'template1'"))
            .toString()
            .compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
    const QString createOptions =
        utf8 ? QString() : QStringLiteral(" template template0 encoding 'UTF8' locale 'C.UTF-8'");

    QStringList report;
    QStringList created;
    QStringList completed; // created and complete, the mark cleared
    QString working;       // the database in hand, for the message when the server goes
    const QStringList accountNames{names[1], names[2], names[3]};
    try {
        for (Plan& p : plans) {
            const QString label = QString::fromUtf8(p.db->label);
            working = QStringLiteral("“%1”（%2）").arg(p.name, label);
            if (!p.exists) {
                say(QStringLiteral("正在建立数据库“%1”（%2）……").arg(p.name, label));
                server->exec(QStringLiteral("create database ") + server->dialect().quoteIdentifier(p.name) +
                             createOptions);
                created << p.name;
                // Marked until it is complete: a run stopped before that leaves a database the next
                // run knows as its own and finishes.
                markUnfinished(*server, p.name, true);
                reached(QStringLiteral("created"), p.name);
                db::ConnectionSpec spec = base;
                spec.database = p.name;
                p.conn = openServerDatabase(spec);
                fillNewDatabase(*p.conn, p.db->kind, accountNames, columnNamesFor(programDir));
                reached(QStringLiteral("filled"), p.name);
                markUnfinished(*p.conn, p.name, false);
                completed << p.name;
                report << QStringLiteral("已建立数据库“%1”（%2）：%3，数据结构版本 %4。")
                              .arg(p.name, label, createdWhat(p.db->kind), versionOf(*p.conn, p.db->kind));
            } else if (p.unfinished) {
                say(QStringLiteral("正在把上次未建完的数据库“%1”（%2）建完整……").arg(p.name, label));
                prepareExisting(*p.conn, p.db->kind, p.name, p.empty, true, accountNames,
                                columnNamesFor(programDir));
                report << QStringLiteral("已把上次未建完的数据库“%1”（%2）建完整：%3，数据结构版本 %4。")
                              .arg(p.name, label, createdWhat(p.db->kind), versionOf(*p.conn, p.db->kind));
            } else if (p.empty) {
                say(QStringLiteral("正在空数据库“%1”（%2）中建立数据结构……").arg(p.name, label));
                fillNewDatabase(*p.conn, p.db->kind, accountNames, columnNamesFor(programDir));
                report << QStringLiteral("已在原有的空数据库“%1”（%2）中建立%3，数据结构版本 %4。")
                              .arg(p.name, label, createdWhat(p.db->kind), versionOf(*p.conn, p.db->kind));
            } else {
                const QString before = versionOf(*p.conn, p.db->kind);
                say(QStringLiteral("正在检查数据库“%1”（%2）是否需要升级……").arg(p.name, label));
                bool addedAccountSets = false;
                prepareExisting(*p.conn, p.db->kind, p.name, false, false, accountNames,
                                columnNamesFor(programDir), &addedAccountSets);
                const QString after = versionOf(*p.conn, p.db->kind);
                report << (before == after
                               ? QStringLiteral("数据库“%1”（%2）已是最新版本（%3），未作改动。")
                                     .arg(p.name, label, after)
                               : QStringLiteral(
                                     "已把数据库“%1”（%2）从版本 %3 升级到 %4，其中的数据未作改动。")
                                     .arg(p.name, label, before, after));
                if (addedAccountSets)
                    report << QStringLiteral("数据库“%1”（%2）中原来没有账套，已补上%3。")
                                  .arg(p.name, label, createdWhat(Kind::System));
            }
            p.conn.reset();
        }
    } catch (const db::DbError& e) {
        for (Plan& p : plans)
            p.conn.reset();
        // The server may have gone: a new connection tells, in plain words, and does the drops.
        const db::ConnectionSpec maintenance = server->spec();
        server.reset();
        std::unique_ptr<db::Connection> again;
        QString gone;
        try {
            again = openServerDatabase(maintenance);
        } catch (const db::DbError& lost) {
            gone = lost.text();
        }
        QStringList dropped;
        QStringList keptWhole;
        QStringList keptUnfinished;
        QString keptWhy = gone.isEmpty() ? QString() : QStringLiteral("服务器已无法连接");
        for (const QString& name : created) {
            try {
                if (!again) throw db::DbError(keptWhy);
                reached(QStringLiteral("drop"), name);
                again->exec(QStringLiteral("drop database if exists %1 with (force)")
                                .arg(again->dialect().quoteIdentifier(name)));
                dropped << name;
            } catch (const db::DbError& dropError) {
                if (keptWhy.isEmpty()) keptWhy = dropError.text();
                (completed.contains(name) ? keptWhole : keptUnfinished) << name;
            }
        }
        QString text = QStringLiteral("服务器安装未能完成：\n");
        if (gone.isEmpty())
            text += e.text();
        else
            text += QStringLiteral("在处理数据库%1时与数据库服务器的连接断开了，且无法再连接：%2")
                        .arg(working, gone);
        if (!report.isEmpty()) text += QStringLiteral("\n已完成的部分：\n") + report.join(QLatin1Char('\n'));
        const auto quoted = [](const QStringList& list) {
            return QStringLiteral("“%1”").arg(list.join(QStringLiteral("”、“")));
        };
        if (!dropped.isEmpty()) text += QStringLiteral("\n本次新建的数据库已删除：%1。").arg(quoted(dropped));
        if (!keptWhole.isEmpty())
            text += QStringLiteral("\n本次已建好的数据库 %1 "
                                   "未能删除（%2）：它们完整可用，再次运行本命令时会保留并检查它们。")
                        .arg(quoted(keptWhole), keptWhy);
        if (!keptUnfinished.isEmpty())
            text += QStringLiteral(
                        "\n本次新建但未建完的数据库 %1 未能删除（%2）：它们带有“建立未完成”的标记"
                        "（数据库注释“%3”），其中没有任何数据；排除问题后再次运行本命令，会把它们建完整。")
                        .arg(quoted(keptUnfinished), keptWhy, QLatin1String(kUnfinishedMark));
        text += QStringLiteral("\n配置文件“DBConFig.Ini”没有改动。");
        throw db::DbError(text);
    }

    QStringList errors;
    QDir().mkpath(programDir);
    writeServerConfig(programDir, base, names, errors);
    writeOtherSettingsFiles(programDir, errors);
    if (!errors.isEmpty())
        throw db::DbError(QStringLiteral("服务器上的数据库已准备好：\n") + report.join(QLatin1Char('\n')) +
                          QStringLiteral("\n但程序目录中的配置文件未能写好：\n") +
                          errors.join(QLatin1Char('\n')));
    report << QStringLiteral("已写入配置文件“%1”：网络版（IsSQLServer=1），服务器 %2，用户 %3。")
                  .arg(findFileNoCase(programDir, QStringLiteral("DBConFig.Ini")), serverAddress(base),
                       base.user.isEmpty() ? QStringLiteral("当前操作系统用户") : base.user);
    return report;
}

QStringList writeMissingSettingsFiles(const QString& programDir) {
    QStringList errors;
    QDir().mkpath(programDir);
    writeIfMissing(programDir, QStringLiteral("DBConFig.Ini"), defaultDbConfig(), errors);
    writeOtherSettingsFiles(programDir, errors);
    return errors;
}

QStringList prepareFileInstallation(const QString& programDir) {
    QStringList errors = writeMissingSettingsFiles(programDir);
    QStringList notices;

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
            // A restore stopped part-way: its database goes back under its name before anything
            // else, and no new one is made beside it.
            if (const QString why = putBackSetAside(path); !why.isEmpty()) {
                errors << why;
                continue;
            }
            // The hidden copies a killed backup or restore left beside it go (a run going on now
            // keeps its own); a replaced database that a stopped restore left beside it is told.
            removeLeftovers(dataDir, workFilesOf(QFileInfo(path).fileName()));
            if (const QString notice = setAsideNotice(path); !notice.isEmpty()) notices << notice;
            try {
                if (!QFileInfo::exists(path)) {
                    createDatabaseFile(path, f.kind, names, columnNamesFor(programDir));
                } else if (const QString refusal = emptyDatabaseFileRefusal(path); !refusal.isEmpty()) {
                    errors << refusal; // left as it is: a 0-byte file is never filled
                } else {
                    auto conn = db::Connection::open(sqliteSpec(path));
                    bringUpToDate(*conn, f.kind);
                    if (f.kind == Kind::System) addAccountSetsIfNone(*conn, names);
                }
            } catch (const db::DbError& e) {
                errors << e.text();
            }
        }
    } else {
        try {
            prepareServerDatabases(ini);
        } catch (const db::DbError& e) {
            if (errors.isEmpty()) throw;
            errors << e.text();
        }
    }
    if (!errors.isEmpty())
        throw db::DbError(QStringLiteral("程序首次运行的准备工作未能全部完成：\n") +
                          (errors + notices).join(QStringLiteral("\n\n")));
    return notices;
}

} // namespace tavu::schema
