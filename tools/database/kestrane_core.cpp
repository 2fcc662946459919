/*
 * Carries out the database manager's work on a PostgreSQL server: reading the server field,
 * building connection specs and quoted libpq connection texts, keeping the password in a private
 * password file, listing, creating and dropping databases, and running pg_dump and pg_restore as
 * child processes. SQL statements go through db::Connection, opened on the maintenance database or
 * on the target. The outside tools get the same login as a connection text and find the password
 * through PGPASSFILE, so PasswordFile::apply has to run before either path is used. A backup is
 * written to a work file and then renamed; a restore fills a fresh database and then swaps names.
 */
#include "tools/database/kestrane_core.h"

#include "platform/db/dberror.h"
#include "platform/settings/workfiles.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>

namespace tavu::kestrane {

namespace {

// Host and port taken from the server field; an empty host and port 0 mean that neither is given,
// so the connection falls back to its defaults.
struct HostPort {
    QString host;
    int port = 0;
};

// "(local)" or a blank field gives an empty host and port 0, and "db1:5433" gives host "db1" and
// port 5433. A colon counts as a port separator only when it is the single colon and not the first
// character, so "fe80::1" stays a whole host. "db1:abc" and "db1:70000" fail the number check, so
// the whole text becomes the host with port 0.
HostPort parseServer(const QString& server) {
    const QString s = server.trimmed();
    if (s.isEmpty() || s.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0) return {};
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && s.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const int port = s.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) return {s.left(colon), port};
    }
    return {s, 0};
}

// A libpq connection value in single quotes, backslash and quote escaped.
QString quoted(const QString& v) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: a'b\c becomes 'a\'b\\c'.
    QString e = v;
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    e.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// A password file field: backslash and colon escaped.
QByteArray pgpassField(const QString& v) {
    // Same order as in quoted, so "ad:min" becomes "ad\:min" and the added backslash stays single.
    QString e = v;
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    e.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return e.toUtf8();
}

// True for any character below U+0020 or equal to DEL (U+007F); used to refuse database names.
bool hasControl(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// Builds the text shown in reports: only the program's file name, then each argument, wrapped in
// double quotes when it holds a space or a single quote, which every quoted --dbname argument
// does. The process itself gets its arguments as a list, not this text.
QString commandText(const QString& program, const QStringList& args) {
    QStringList parts{QFileInfo(program).fileName()};
    for (const QString& a : args)
        parts << (a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('\''))
                      ? QLatin1Char('"') + a + QLatin1Char('"')
                      : a);
    return parts.join(QLatin1Char(' '));
}

// Runs one tool found on the PATH and keeps its error output. The result is ok only for a normal
// exit with code 0. A missing program, or one that fails to start within 30 seconds, gives ok
// false with a message, and command is filled in every case so that reports can show it.
ToolRun runTool(const QString& name, const QStringList& args) {
    ToolRun r;
    const QString program = toolPath(name);
    // When the program is missing, its bare name stands in the command text.
    r.command = commandText(program.isEmpty() ? name : program, args);
    if (program.isEmpty()) {
        r.output = QStringLiteral(
                       "找不到程序 %1：请安装 PostgreSQL 的客户端程序（Debian 软件包 postgresql-client）。")
                       .arg(name);
        return r;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice()); // never waits for a typed password
    p.start();
    if (!p.waitForStarted(30000)) {
        r.output = QStringLiteral("无法启动 %1：%2").arg(name, p.errorString());
        return r;
    }
    // The window keeps painting while a long dump or restore runs; typed input waits.
    while (!p.waitForFinished(100))
        if (p.state() == QProcess::NotRunning)
            break;
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Only standard error is kept: pg_dump writes to its --file, and pg_restore writes into the
    // database.
    r.output = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // A failure with no error text still gets a message that names the exit code.
    if (!r.ok && r.output.isEmpty())
        r.output = QStringLiteral("%1 执行失败（退出码 %2）。").arg(name).arg(p.exitCode());
    return r;
}

bool exists(const QStringList& list, const QString& name) {
    return list.contains(name);
}

// "kestrane_restore_" plus 16 hex digits of a random UUID, 33 bytes in all, well under the 63-byte
// name limit.
QString newDatabaseName() {
    return QStringLiteral("kestrane_restore_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

} // namespace

// Compared after trimming and lowering case, so " Postgres" counts as protected.
bool isProtectedDatabase(const QString& name) {
    const QString n = name.trimmed().toLower();
    return n == QLatin1String("master") || n == QLatin1String("postgres") ||
           n == QLatin1String("template0") || n == QLatin1String("template1");
}

// The spec holds database, host, port and user with a 15-second connect timeout; no password is
// set here.
db::ConnectionSpec specFor(const ServerLogin& login, const QString& database) {
    const HostPort hp = parseServer(login.server);
    db::ConnectionSpec spec;
    spec.kind = db::DbKind::PostgreSQL;
    spec.database = database;
    spec.host = hp.host;
    spec.port = hp.port;
    spec.user = login.user.trimmed();
    spec.connectTimeoutSeconds = 15;
    return spec;
}

// For server "db1:5433", user "admin" and database "acc" this gives dbname='acc' host='db1'
// port='5433' user='admin' connect_timeout='15'. Host, port and user are left out when empty or 0,
// so libpq uses its defaults.
QString conninfoFor(const ServerLogin& login, const QString& database) {
    const HostPort hp = parseServer(login.server);
    QStringList parts{QStringLiteral("dbname=") + quoted(database)};
    if (!hp.host.isEmpty()) parts << QStringLiteral("host=") + quoted(hp.host);
    if (hp.port > 0) parts << QStringLiteral("port=") + quoted(QString::number(hp.port));
    if (!login.user.trimmed().isEmpty()) parts << QStringLiteral("user=") + quoted(login.user.trimmed());
    parts << QStringLiteral("connect_timeout='15'");
    return parts.join(QLatin1Char(' '));
}

// Records whether PGPASSFILE was set, and to what, so that the destructor and apply can put it
// back; the temporary folder is then limited to its owner.
PasswordFile::PasswordFile() {
    m_hadOld = qEnvironmentVariableIsSet("PGPASSFILE");
    m_oldValue = qgetenv("PGPASSFILE");
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// PGPASSFILE is restored only when this object set it, so the user's own setting is otherwise left
// alone; the file is removed in every case.
PasswordFile::~PasswordFile() {
    if (m_set) {
        if (m_hadOld)
            qputenv("PGPASSFILE", m_oldValue);
        else
            qunsetenv("PGPASSFILE");
    }
    QFile::remove(path());
}

QString PasswordFile::path() const {
    return m_dir.filePath(QStringLiteral("pgpass"));
}

// An empty password removes the file and restores PGPASSFILE, so a later login without a password
// does not reuse an old one. Otherwise the file is rewritten whole with a single wildcard line
// "*:*:*:user:password", which matches every host, port and database. A failed open, a short write
// or a failed flush returns false before PGPASSFILE is pointed at the file.
bool PasswordFile::apply(const ServerLogin& login) {
    if (login.password.isEmpty()) {
        QFile::remove(path());
        if (m_set) {
            if (m_hadOld)
                qputenv("PGPASSFILE", m_oldValue);
            else
                qunsetenv("PGPASSFILE");
            m_set = false;
        }
        return true;
    }
    if (!m_dir.isValid()) return false;
    QFile f(path());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // libpq ignores a file others can read
    const QByteArray line =
        "*:*:*:" + pgpassField(login.user.trimmed()) + ':' + pgpassField(login.password) + '\n';
    if (f.write(line) != line.size() || !f.flush()) return false;
    f.close();
    qputenv("PGPASSFILE", QFile::encodeName(path()));
    m_set = true;
    return true;
}

std::unique_ptr<db::Connection> openDatabase(const ServerLogin& login, const QString& database) {
    return db::Connection::open(specFor(login, database));
}

// Opens the maintenance database; a failed open or query throws db::DbError.
QStringList databaseList(const ServerLogin& login) {
    auto conn = openDatabase(login, kMaintenanceDb);
    QSqlQuery q(conn->db());
    if (!q.exec(QStringLiteral("select datname from pg_database where not datistemplate order by datname")))
        throw db::DbError(db::errorText(q.lastError()));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Length is counted in UTF-8 bytes: 21 Chinese characters take 63 bytes and pass, while 22 take 66
// and are refused.
QString databaseNameRefusal(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("请输入数据库名！");
    if (hasControl(name)) return QStringLiteral("数据库名中不能含有控制字符。");
    if (name.toUtf8().size() > 63)
        return QStringLiteral("数据库名太长：最多 63 个字节（一个汉字占 3 个字节）。");
    return {};
}

QString createStatement(const QString& name) {
    return QStringLiteral("CREATE DATABASE ") + db::Dialect(db::DbKind::PostgreSQL).quoteIdentifier(name);
}

// The name is checked first. CREATE DATABASE runs on a maintenance connection inside its own
// block, which ends before the new database is opened to receive its schema.
void createDatabase(const ServerLogin& login, const QString& name) {
    if (const QString refusal = databaseNameRefusal(name); !refusal.isEmpty()) throw db::DbError(refusal);
    {
        auto conn = openDatabase(login, kMaintenanceDb);
        QSqlQuery q(conn->db());
        if (!q.exec(createStatement(name))) throw db::DbError(db::errorText(q.lastError()));
    }
    try {
        auto conn = openDatabase(login, name);
        schema::ensureSchema(*conn, schema::DbRole::Account);
    } catch (const db::DbError& e) {
        try {
            dropDatabase(login, name);
        } catch (const db::DbError&) {
        }
        throw db::DbError(QStringLiteral("数据库已建立，但无法建立数据结构，已将其删除：") + e.text());
    }
}

void dropDatabase(const ServerLogin& login, const QString& name) {
    auto conn = openDatabase(login, kMaintenanceDb);
    QSqlQuery q(conn->db());
    if (!q.exec(QStringLiteral("DROP DATABASE ") + conn->dialect().quoteIdentifier(name)))
        throw db::DbError(db::errorText(q.lastError()));
}

QString toolPath(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Runs the tool with --version and a 10-second limit; a missing tool, a timeout or a nonzero exit
// gives an empty text.
QString toolVersion(const QString& name) {
    const QString program = toolPath(name);
    if (program.isEmpty()) return {};
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Example: file "/bak/BAK_Temp" gives a work file such as "/bak/.BAK_Temp.1a2b3c4d.tmp", which the
// pattern matches. The work file is created with NewOnly before pg_dump runs, so an existing file
// of that name makes the backup fail instead of being overwritten.
ToolRun backupDatabase(const ServerLogin& login, const QString& database, const QString& file) {
    const QFileInfo fi(file);
    // pg_dump writes into a work file of this program beside the backup, ".<name>.<8 hex digits>.tmp";
    // those of killed runs go first, and this one is held while pg_dump writes it.
    static const QRegularExpression workFile(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    removeLeftovers(fi.absolutePath(), workFile);
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".") +
                         QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".tmp");
    const QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp,
                           QStringLiteral("--no-password"),
                           QStringLiteral("--dbname=") + conninfoFor(login, database)};
    ToolRun r;
    if (QFile made(temp); !made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        r.command = commandText(QStringLiteral("pg_dump"), args);
        r.output =
            QStringLiteral("无法在文件夹“%1”中建立备份文件：%2").arg(fi.absolutePath(), made.errorString());
        r.command.replace(temp, file);
        return r;
    }
    const WorkFileHold hold(temp);
    r = runTool(QStringLiteral("pg_dump"), args);
    // The reported command names the backup file, not the work file.
    r.command.replace(temp, file);
    if (r.ok) {
        // std::rename moves the finished dump onto the backup's name; on POSIX it replaces an
        // existing backup in one step, so the old backup stays whole until the new one is
        // complete.
        if (std::rename(QFile::encodeName(temp).constData(),
                        QFile::encodeName(fi.absoluteFilePath()).constData()) != 0) {
            r.ok = false;
            r.output = QStringLiteral("无法写入备份文件“%1”。").arg(file);
        }
    }
    // After a successful rename the work file is already gone; otherwise this removes a partial or
    // failed dump.
    QFile::remove(temp);
    return r;
}

// A missing file returns early. databaseList and openDatabase may throw db::DbError, which reaches
// the caller. A target found in the list (exact, case-sensitive match) switches the restore to a
// fresh database name. The empty database is created first, and pg_restore then fills it.
RestoreResult restoreDatabase(const ServerLogin& login, const QString& file, const QString& target) {
    RestoreResult r;
    if (!QFileInfo(file).isFile()) {
        r.error = QStringLiteral("找不到备份文件“%1”。").arg(file);
        return r;
    }
    const QStringList existing = databaseList(login);
    const bool replace = exists(existing, target);
    const QString into = replace ? newDatabaseName() : target;
    {
        auto conn = openDatabase(login, kMaintenanceDb);
        QSqlQuery q(conn->db());
        if (!q.exec(createStatement(into))) {
            r.error = db::errorText(q.lastError());
            return r;
        }
    }
    // With --single-transaction and --exit-on-error, pg_restore stops at the first error and rolls
    // back the whole load. --no-owner and --no-privileges skip the ownership and grants stored in
    // the backup.
    const ToolRun run = runTool(QStringLiteral("pg_restore"),
                                {QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                                 QStringLiteral("--no-privileges"), QStringLiteral("--no-password"),
                                 QStringLiteral("--single-transaction"),
                                 QStringLiteral("--dbname=") + conninfoFor(login, into), file});
    r.command = run.command;
    if (!run.ok) {
        // The backup went into a database of its own: the target was never touched.
        r.error = run.output.trimmed();
        if (replace) r.error += QStringLiteral("\n原数据库“%1”保持原样，没有任何改动。").arg(target);
        try {
            // The database made for the restore is dropped; if that fails, its name is added to
            // the error.
            dropDatabase(login, into);
        } catch (const db::DbError& e) {
            r.error += QStringLiteral("\n还原用的临时数据库“%1”未能删除：%2").arg(into, e.text());
        }
        return r;
    }
    if (replace) {
        // The old database steps aside under a new name first, so that the target name is never
        // missing; it is dropped only after the new one has taken its name.
        const QString aside = newDatabaseName();
        auto conn = openDatabase(login, kMaintenanceDb);
        const db::Dialect& d = conn->dialect();
        QSqlQuery q(conn->db());
        if (!q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(d.quoteIdentifier(target), d.quoteIdentifier(aside)))) {
            r.error = QStringLiteral("无法替换原数据库（可能仍有用户连接着它）：") +
                      db::errorText(q.lastError()) +
                      QStringLiteral("\n原数据库“%1”保持原样，没有任何改动。").arg(target);
            // The new database is dropped; the result is not checked, because the error text is
            // already set.
            q.exec(QStringLiteral("DROP DATABASE ") + d.quoteIdentifier(into));
            return r;
        }
        if (!q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                        .arg(d.quoteIdentifier(into), d.quoteIdentifier(target)))) {
            r.error = db::errorText(q.lastError());
            // Tries to move the old database back under the target name; the message then says
            // which of the two outcomes happened.
            if (q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                           .arg(d.quoteIdentifier(aside), d.quoteIdentifier(target))))
                r.error += QStringLiteral("\n原数据库“%1”已放回原处，没有任何改动。").arg(target);
            else
                r.error += QStringLiteral("\n原数据库未能改回原名，它现在名为“%1”：请把它改名为“%2”。")
                               .arg(aside, target);
            q.exec(QStringLiteral("DROP DATABASE ") + d.quoteIdentifier(into));
            return r;
        }
        // The old data is dropped only after both renames have succeeded.
        q.exec(QStringLiteral("DROP DATABASE ") + d.quoteIdentifier(aside));
    }
    r.ok = true;
    return r;
}

// Runs the whole text in one exec. A statement that gives a result set, even an empty one, sets
// hasRows and records the column names; each row is a list of values in column order.
SqlResult runSql(db::Connection& conn, const QString& text) {
    SqlResult r;
    QSqlQuery q(conn.db());
    if (!q.exec(text)) {
        r.error = db::errorText(q.lastError());
        return r;
    }
    r.ok = true;
    if (q.isSelect()) {
        r.hasRows = true;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            r.rows << row;
        }
    }
    return r;
}

} // namespace tavu::kestrane
