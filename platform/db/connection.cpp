#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include "platform/db/command.h"
#include "platform/db/dberror.h"
#include "platform/db/filecheck.h"
#include "platform/db/pgstatement.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <libpq-fe.h>

namespace tavu::db {

namespace {
QAtomicInt g_serial;

// SQLite's result code of a failed statement, -1 for none.
int sqliteCode(const QSqlError& e) {
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

QString lostText() {
    return QStringLiteral("与数据库服务器的连接已断开");
}

// A file another office's program holds past the busy wait: said so, not as the driver's English.
QString busyText(const ConnectionSpec& spec) {
    return QStringLiteral(
               "数据库文件 %1 正被其他办公室或其他程序使用（已等待 %2 秒），本次操作没有完成，请稍后再试。")
        .arg(spec.database)
        .arg(std::max(0, spec.busyTimeoutSeconds));
}
} // namespace

QString errorText(const QSqlError& e) {
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    if (db.isEmpty() && drv.isEmpty()) return lostText();
    if (db.isEmpty()) return drv;
    if (drv.isEmpty() || db.contains(drv)) return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}

QString ConnectionSpec::describe() const {
    if (kind == DbKind::SQLite) return QStringLiteral("SQLite: %1").arg(database);
    QString s = QStringLiteral("PostgreSQL: %1").arg(database);
    if (!host.isEmpty()) s += QStringLiteral(" @ %1").arg(host);
    if (port > 0) s += QStringLiteral(":%1").arg(port);
    return s;
}

Connection::Connection(ConnectionSpec spec, QSqlDatabase db)
    : m_spec(std::move(spec)), m_dialect(m_spec.kind), m_db(std::move(db)) {
    m_name = m_db.connectionName();
}

Connection::~Connection() {
    for (Command* read : m_openReads)
        read->detach();
    m_openReads.clear();
    dropPrepared();
    if (m_db.isOpen()) {
        if (m_inTransaction) m_db.rollback();
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<Connection> Connection::open(const ConnectionSpec& spec) {
    const Dialect dialect(spec.kind);
    // Connection names are process-wide in Qt while every deliverable has its own counter: make them unique.
    const QString name = QStringLiteral("tavu-%1-%2")
                             .arg(g_serial.fetchAndAddRelaxed(1) + 1)
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), name);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("缺少数据库驱动 %1").arg(dialect.driverName()));
    }
    db.setDatabaseName(spec.database);
    QString options = spec.options;
    if (spec.kind == DbKind::PostgreSQL) {
        if (!spec.host.isEmpty()) db.setHostName(spec.host);
        if (spec.port > 0) db.setPort(spec.port);
        if (!spec.user.isEmpty()) db.setUserName(spec.user);
        if (spec.connectTimeoutSeconds > 0) {
            if (!options.isEmpty()) options += QLatin1Char(';');
            options += QStringLiteral("connect_timeout=%1").arg(spec.connectTimeoutSeconds);
        }
    } else {
        if (!options.isEmpty()) options += QLatin1Char(';');
        options += QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(0, spec.busyTimeoutSeconds) * 1000);
    }
    db.setConnectOptions(options);
    std::unique_ptr<Connection> conn(new Connection(spec, db));
    // The connection holds the only handle from here, so that a failure below removes it cleanly.
    db = QSqlDatabase();
    if (!conn->m_db.open())
        throw DbError(
            QStringLiteral("无法连接数据库 %1：%2").arg(spec.describe(), errorText(conn->m_db.lastError())));
    conn->startSession();
    return conn;
}

void Connection::startSession() {
    QSqlQuery q(m_db);
    if (kind() == DbKind::SQLite) {
        // A file that is not a database only shows itself at the first read; a file another program
        // holds is waited for (the busy time-out) and then named as in use, not as damaged.
        if (!q.exec(QStringLiteral("pragma foreign_keys = on")) ||
            !q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            if (m_dialect.isBusy(q.lastError())) throw DbError(busyText(m_spec));
            // SQLite's own words go to the log; the clerk reads what they mean.
            qWarning("database file %s: %s", qPrintable(m_spec.database),
                     qPrintable(errorText(q.lastError())));
            if (m_dialect.isDamaged(q.lastError()))
                throw DbError(
                    QStringLiteral("文件 %1 不是有效的数据库：文件已损坏或不是数据库文件，请从备份恢复。")
                        .arg(m_spec.database));
            throw DbError(QStringLiteral("文件 %1 不是有效的数据库：%2")
                              .arg(m_spec.database, sqliteCodeText(sqliteCode(q.lastError()))));
        }
    } else {
        q.exec(QStringLiteral("set client_min_messages = warning"));
        q.exec(QStringLiteral("set datestyle = 'ISO, YMD'"));
        // A connection's own tables (the import's staging rows: up to 100,000 rows of a sheet) are
        // kept in the session's memory up to this size (the server's default, 8 MB, holds some
        // 30,000 students); beyond it every pass over them goes through temporary files, and a long
        // sheet's checks grow faster than its rows. It can only be set before such a table is used.
        q.exec(QStringLiteral("set temp_buffers = '64MB'"));
    }
}

void Connection::settleReads() {
    while (!m_openReads.empty())
        m_openReads.back()->fetchRest(); // forgets the read
}

void Connection::forgetRead(Command* read) {
    const auto it = std::find(m_openReads.begin(), m_openReads.end(), read);
    if (it != m_openReads.end()) m_openReads.erase(it);
}

pg_conn* Connection::statementHandle() {
    pg_conn* pg = pgHandle(m_db);
    if (pg && PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        // A read through Qt's driver itself is still receiving its rows: the driver ends it, as it
        // does before a statement of its own (the read then says that its results were lost).
        QSqlQuery(m_db).exec(QStringLiteral("select 1"));
    }
    return pg;
}

namespace {
constexpr size_t kKeptStatements = 64;
} // namespace

std::optional<QSqlQuery> Connection::takePrepared(const QString& sql) {
    for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
        if (it->first != sql) continue;
        std::optional<QSqlQuery> out(std::move(it->second));
        m_prepared.erase(it);
        return out;
    }
    return std::nullopt;
}

void Connection::keepPrepared(const QString& sql, QSqlQuery&& query) {
    if (!m_db.isOpen()) return;
    for (const auto& kept : m_prepared)
        if (kept.first == sql) return; // one of the text is enough
    m_prepared.emplace(m_prepared.begin(), sql, std::move(query));
    if (m_prepared.size() > kKeptStatements) m_prepared.pop_back();
}

void Connection::dropPrepared() {
    m_prepared.clear();
}

void Connection::reconnect() {
    settleReads();
    // Whatever was open on the old session ended with it.
    m_inTransaction = false;
    m_transactionLost = false;
    dropPrepared();
    m_db.close();
    if (!m_db.open())
        throw DbError(QStringLiteral("无法连接数据库 %1：%2").arg(describe(), errorText(m_db.lastError())));
    startSession();
}

void Connection::ensureOpen() {
    if (m_db.isOpen() && !m_transactionLost) return;
    if (m_inTransaction || m_transactionLost) {
        // Nothing of the transaction is left on the server: no statement of it may run on a new
        // session as if it were still open.
        m_inTransaction = false;
        m_transactionLost = true;
        throw DbError(lostText() + QStringLiteral("，未完成的事务已撤销"));
    }
    reconnect();
}

bool Connection::toldBusy(const QString& errorText) const {
    return kind() == DbKind::SQLite && errorText.contains(busyText(m_spec));
}

QString Connection::failureText(const QSqlError& e) {
    if (m_dialect.isBusy(e)) return busyText(m_spec);
    if (m_dialect.isDamaged(e)) {
        qWarning("database file %s: %s", qPrintable(m_spec.database), qPrintable(errorText(e)));
        return QStringLiteral("数据库文件 %1 已损坏，请从备份恢复。").arg(m_spec.database);
    }
    const QString why = errorText(e);
    if (!m_dialect.sessionEnded(m_db, e)) return why;
    // The session is gone for good: the next statement opens a new one (see ensureOpen()).
    dropPrepared();
    m_db.close();
    if (m_inTransaction) {
        m_inTransaction = false;
        m_transactionLost = true;
    }
    return why == lostText() ? why : lostText() + QStringLiteral("：") + why;
}

void Connection::begin() {
    if (m_inTransaction) throw DbError(QStringLiteral("事务已经开始"));
    ensureOpen();
    try {
        exec(m_dialect.beginSql());
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("无法开始事务：%1").arg(e.text()));
    }
    m_inTransaction = true;
    m_savepointSerial = 0;
    // The file's check (if one runs) lets go of it now, not when the commit waits for it.
    if (kind() == DbKind::SQLite) writerBegins(m_spec.database);
}

void Connection::commit() {
    if (m_transactionLost) {
        m_transactionLost = false;
        throw DbError(QStringLiteral("提交事务失败：%1，未完成的事务已撤销").arg(lostText()));
    }
    if (!m_inTransaction) return;
    settleReads();
    m_savepointSerial = 0;
    // The file's check (if one runs) has let go of it: the commit does not wait for it.
    if (kind() == DbKind::SQLite) writerCommits(m_spec.database);
    if (QSqlError failure; !m_dialect.commit(m_db, failure)) {
        const QString why = failureText(failure);
        if (m_db.isOpen()) m_db.rollback();
        m_inTransaction = false;
        m_transactionLost = false;
        throw DbError(QStringLiteral("提交事务失败：%1").arg(why));
    }
    m_inTransaction = false;
}

void Connection::rollback() {
    m_transactionLost = false;
    if (!m_inTransaction) return;
    settleReads();
    m_savepointSerial = 0;
    m_db.rollback();
    m_inTransaction = false;
}

bool Connection::beginUnlessOpen() {
    if (m_inTransaction) return false;
    begin();
    return true;
}

// Savepoints are named by their depth ("tavu_sp1" inside the transaction, "tavu_sp2" inside that
// one ...): the few texts come again and again, and their statements are prepared once.
namespace {
const QString kSavepointPrefix = QStringLiteral("tavu_sp");
int savepointDepth(const QString& name) {
    return name.startsWith(kSavepointPrefix) ? name.mid(kSavepointPrefix.size()).toInt() : 0;
}
} // namespace

void Connection::savepoint(const QString& name) {
    exec(QStringLiteral("savepoint ") + m_dialect.quoteIdentifier(name));
    m_savepointSerial = std::max(m_savepointSerial, savepointDepth(name));
}
void Connection::releaseSavepoint(const QString& name) {
    exec(QStringLiteral("release savepoint ") + m_dialect.quoteIdentifier(name));
    // It goes with every savepoint set after it.
    if (const int depth = savepointDepth(name); depth > 0) m_savepointSerial = depth - 1;
}
void Connection::rollbackToSavepoint(const QString& name) {
    exec(QStringLiteral("rollback to savepoint ") + m_dialect.quoteIdentifier(name));
}

QString Connection::nextSavepointName() {
    return kSavepointPrefix + QString::number(m_savepointSerial + 1);
}

void Connection::inTransactionScope(const std::function<void()>& fn) {
    Transaction tx(*this);
    fn();
    tx.commit();
}

bool Connection::tryInSavepoint(const std::function<void()>& fn) {
    if (!m_inTransaction) {
        try {
            fn();
            return true;
        } catch (const DbError&) {
            return false;
        }
    }
    const QString sp = nextSavepointName();
    savepoint(sp);
    try {
        fn();
        releaseSavepoint(sp);
        return true;
    } catch (const DbError&) {
        rollbackToSavepoint(sp);
        releaseSavepoint(sp);
        return false;
    }
}

int Connection::exec(const QString& sql, const QVariantMap& params) {
    Command cmd(*this, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    return cmd.numRowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) {
    Command cmd(*this, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        cmd.bind(it.key(), it.value());
    return cmd.scalar();
}

QDateTime Connection::serverNow() {
    const QDateTime fallback = QDateTime::currentDateTime();
    try {
        const QVariant v = scalar(m_dialect.serverNowSql());
        QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return t.isValid() ? t : fallback;
    } catch (const DbError&) {
        return fallback;
    }
}

QStringList Connection::tables() {
    QStringList out;
    Command q(*this, m_dialect.listTablesSql());
    try {
        q.exec();
    } catch (const DbError&) {
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Connection::hasTable(const QString& name) {
    for (const QString& t : tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace tavu::db
