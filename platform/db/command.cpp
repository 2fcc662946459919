#include "platform/db/command.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlparams.h"

#include <QSqlError>

namespace tavu::db {

Command::Command(Connection& conn, const QString& sql) : m_conn(conn), m_query(conn.db()) {
    ParsedSql p = parseNamedParams(sql);
    m_sql = p.sql;
    m_names = p.names;
    m_query.setForwardOnly(true);
}

Command::~Command() {
    if (m_resetPending) {
        m_query.finish();
        resetTimeout();
    }
}

bool Command::usesTimeout() const {
    return m_timeout > 0 && m_conn.dialect().isPostgres();
}

void Command::applyTimeout() {
    if (m_resetPending) { // the rows of the previous run are given up
        m_query.finish();
        m_resetPending = false;
    }
    if (!usesTimeout()) return;
    QSqlQuery t(m_conn.db());
    t.exec(QStringLiteral("set statement_timeout = %1").arg(m_timeout * 1000));
}

void Command::resetTimeout() {
    QSqlQuery t(m_conn.db());
    t.exec(QStringLiteral("set statement_timeout = 0"));
}

void Command::afterRun(bool ok) {
    if (!usesTimeout()) return;
    // Inside a transaction a setting outlives the statement once the transaction commits; after a
    // failure the transaction is rolled back and takes the setting with it.
    if (!ok && m_conn.inTransaction()) return;
    // The rows of a read are still being fetched from the server: another statement on the
    // connection now would end the fetch, so the setting is put back once the rows are done with.
    if (ok && m_query.isSelect()) {
        m_resetPending = true;
        return;
    }
    resetTimeout();
}

Command& Command::bind(const QString& name, const QVariant& value) {
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    m_values.insert(key.toLower(), value);
    return *this;
}

void Command::exec() {
    m_conn.ensureOpen();
    // A statement without parameters runs as it stands: PostgreSQL prepares only queries and data
    // changes, not CREATE DATABASE, SAVEPOINT and the like.
    if (m_names.isEmpty()) {
        applyTimeout();
        const bool ok = m_query.exec(m_sql);
        afterRun(ok);
        if (!ok) throw DbError(m_conn.failureText(m_query.lastError()));
        m_rowsAffected = m_query.numRowsAffected();
        return;
    }
    if (!m_prepared) {
        if (!m_query.prepare(m_sql)) throw DbError(m_conn.failureText(m_query.lastError()));
        m_prepared = true;
    }
    for (int i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toLower();
        auto it = m_values.constFind(key);
        if (it == m_values.constEnd()) throw DbError(QStringLiteral("参数 %1 没有赋值").arg(m_names[i]));
        m_query.bindValue(i, m_conn.dialect().toBindValue(*it));
    }
    applyTimeout();
    const bool ok = m_query.exec();
    afterRun(ok);
    if (!ok) throw DbError(m_conn.failureText(m_query.lastError()));
    m_rowsAffected = m_query.numRowsAffected();
}

QVariant Command::scalar() {
    exec();
    if (m_query.next()) return m_query.value(0);
    return {};
}

} // namespace tavu::db
