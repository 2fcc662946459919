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
        if (m_timeout > 0 && m_conn.dialect().isPostgres()) {
            QSqlQuery t(m_conn.db());
            t.exec(QStringLiteral("set statement_timeout = %1").arg(m_timeout * 1000));
        }
        const bool ok = m_query.exec(m_sql);
        // Inside a transaction a setting outlives the statement once the transaction commits; after a
        // failure the transaction is rolled back and takes the setting with it.
        if (m_timeout > 0 && m_conn.dialect().isPostgres() && (ok || !m_conn.inTransaction())) {
            QSqlQuery t(m_conn.db());
            t.exec(QStringLiteral("set statement_timeout = 0"));
        }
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
    if (m_timeout > 0 && m_conn.dialect().isPostgres()) {
        QSqlQuery t(m_conn.db());
        t.exec(QStringLiteral("set statement_timeout = %1").arg(m_timeout * 1000));
    }
    const bool ok = m_query.exec();
    if (m_timeout > 0 && m_conn.dialect().isPostgres() && (ok || !m_conn.inTransaction())) {
        QSqlQuery t(m_conn.db());
        t.exec(QStringLiteral("set statement_timeout = 0"));
    }
    if (!ok) throw DbError(m_conn.failureText(m_query.lastError()));
    m_rowsAffected = m_query.numRowsAffected();
}

QVariant Command::scalar() {
    exec();
    if (m_query.next()) return m_query.value(0);
    return {};
}

} // namespace tavu::db
