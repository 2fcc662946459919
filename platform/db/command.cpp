#include "platform/db/command.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/pgstatement.h"
#include "platform/db/sqlparams.h"

#include <QSqlError>
#include <utility>

namespace tavu::db {

Command::Command(Connection& conn, const QString& sql, Marks marks)
    : m_conn(conn), m_connLife(conn.m_life), m_ownPath(conn.dialect().sendsOwnStatements()) {
    const bool positional = marks == Marks::Positional;
    ParsedSql p = parseNamedParams(sql, positional);
    m_sql = std::move(p.sql);
    m_markArg.reserve(p.names.size());
    for (int i = 0; i < p.names.size(); ++i) {
        if (positional) {
            m_markArg << i;
            m_argNames << p.names[i];
            if (!p.names[i].isEmpty()) m_argOf.insert(p.names[i].toLower(), i);
            continue;
        }
        const QString key = p.names[i].toLower();
        auto it = m_argOf.constFind(key);
        if (it == m_argOf.constEnd()) {
            it = m_argOf.insert(key, int(m_argNames.size()));
            m_argNames << p.names[i];
        }
        m_markArg << *it;
    }
    m_args.resize(m_argNames.size());
    m_bound.resize(m_argNames.size(), false);
    if (m_ownPath) {
        // A statement without values is sent as it stands: the server then also takes statements that
        // cannot have parameters (CREATE DATABASE, SAVEPOINT and the like) and several at once.
        m_serverSql = m_markArg.isEmpty() ? m_sql.toUtf8() : numberedMarks(m_sql, p.marks);
    } else if ((m_query = conn.takePrepared(m_sql))) {
        // The same statement prepared by an earlier Command: its values are bound anew on exec().
        m_prepared = true;
    } else {
        m_query.emplace(conn.m_db);
        m_query->setForwardOnly(true);
    }
}

Command::~Command() {
    forgetRead();
    // A prepared statement goes back to its connection at rest, for the next Command of its text.
    if (m_query && m_prepared && !m_connLife.expired()) {
        m_query->finish();
        m_conn.keepPrepared(m_sql, std::move(*m_query));
    }
}

void Command::forgetRead() {
    if (!m_openRead) return;
    m_openRead = false;
    m_conn.forgetRead(this);
}

void Command::detach() {
    m_openRead = false;
    m_streaming = false;
    if (m_stream) m_stream->detach();
}

void Command::fetchRest() {
    forgetRead();
    if (m_fetchedWhole) return;
    const bool streamed = m_streaming && m_stream;
    if (!streamed && (!m_query || !m_query->isActive())) return;
    m_record = record();
    m_record.clearValues();
    const int columns = int(m_record.count());
    QVector<QVariant> rows;
    int n = 0;
    auto take = [&] {
        for (int c = 0; c < columns; ++c)
            rows << (streamed ? m_stream->value(c) : m_query->value(c));
        ++n;
    };
    bool onRow = false;
    QSqlError failure;
    if (streamed) {
        onRow = m_stream->onRow();
        if (onRow) take(); // the row the caller stands on
        while (m_stream->next(failure))
            take();
        m_stream->finish();
        m_streaming = false;
    } else {
        onRow = m_query->isValid();
        if (onRow) take();
        while (m_query->next())
            take();
        // SQLite ends a read it cannot go on with (a damaged page, a lock) as if the rows were all there
        if (m_query->lastError().isValid()) failure = m_query->lastError();
        m_query->finish();
    }
    m_fetched = std::move(rows);
    m_fetchedRows = n;
    m_fetchedWhole = true;
    // next() moves on from the current row, or to the first one when none was stepped to yet
    m_row = onRow ? 0 : -1;
    // a failure on the way shows where the caller's loop reaches it
    if (failure.isValid()) m_failedAfterFetched = m_conn.failureText(failure);
}

bool Command::usesTimeout() const {
    return m_timeout > 0 && m_ownPath;
}

void Command::applyTimeout() {
    if (!usesTimeout()) return;
    m_conn.exec(QStringLiteral("set statement_timeout = %1").arg(m_timeout * 1000));
}

void Command::resetTimeout() {
    try {
        m_conn.exec(QStringLiteral("set statement_timeout = 0"));
    } catch (const DbError&) {
        // the session is gone, and the setting with it
    }
}

Command& Command::bind(const QString& name, const QVariant& value) {
    const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
    const auto it = m_argOf.constFind(key);
    if (it == m_argOf.constEnd()) return *this; // not a parameter of this statement
    m_args[*it] = value;
    m_bound[*it] = true;
    return *this;
}

Command& Command::bindAt(int mark, const QVariant& value) {
    if (mark < 0 || mark >= m_markArg.size())
        throw DbError(QStringLiteral("参数位置 %1 超出语句的参数个数 %2").arg(mark).arg(m_markArg.size()));
    const int arg = m_markArg[mark];
    m_args[arg] = value;
    m_bound[arg] = true;
    return *this;
}

QVector<QVariant> Command::markValues() const {
    QVector<QVariant> out;
    out.reserve(m_markArg.size());
    const Dialect& dialect = m_conn.dialect();
    for (const int arg : m_markArg) {
        if (!m_bound[arg]) {
            const QString& name = m_argNames[arg];
            throw DbError(
                QStringLiteral("参数 %1 没有赋值").arg(name.isEmpty() ? QString::number(arg + 1) : name));
        }
        out << dialect.toBindValue(m_args[arg]);
    }
    return out;
}

void Command::exec() {
    run(false);
}

void Command::execStreamed() {
    run(true);
}

void Command::run(bool streamed) {
    forgetRead();
    m_conn.settleReads();
    m_conn.ensureOpen();
    m_row = -1;
    m_fetchedWhole = false;
    m_fetched.clear();
    m_fetchedRows = 0;
    m_failedAfterFetched.clear();
    m_streaming = false;
    if (m_stream) m_stream->finish();
    const QVector<QVariant> values = markValues();
    if (m_ownPath) {
        applyTimeout();
        QSqlError error;
        bool ok = false;
        if (streamed) {
            if (!m_stream) m_stream = std::make_unique<PgRowStream>();
            if (m_rows) m_rows->clear();
            ok = m_stream->start(m_conn.statementHandle(), m_serverSql, values, error);
            m_streaming = ok;
        } else {
            if (!m_rows) m_rows = std::make_unique<PgRows>();
            ok = runPgStatement(m_conn.statementHandle(), m_serverSql, values, *m_rows, error);
        }
        // Inside a transaction a setting outlives the statement once the transaction commits; after a
        // failure the transaction is rolled back and takes the setting with it. A streamed read is
        // still on the connection: it keeps the setting (its time-out is not asked for).
        if (usesTimeout() && !m_streaming && (ok || !m_conn.inTransaction())) resetTimeout();
        if (!ok) throw DbError(m_conn.failureText(error));
        m_rowsAffected = m_streaming ? 0 : m_rows->rowsAffected();
        if (m_streaming) {
            m_openRead = true;
            m_conn.openRead(this);
        }
        return;
    }
    if (!m_prepared) {
        if (!m_query->prepare(m_sql)) throw DbError(m_conn.failureText(m_query->lastError()));
        m_prepared = true;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query->bindValue(i, values[i]);
    const bool ok = m_query->exec();
    if (!ok) throw DbError(m_conn.failureText(m_query->lastError()));
    m_rowsAffected = m_query->numRowsAffected();
    if (m_query->isSelect()) {
        m_openRead = true;
        m_conn.openRead(this);
    }
}

QVariant Command::scalar() {
    exec();
    QVariant v;
    if (next()) v = value(0);
    // the file is let go at once, not when the command goes
    if (m_query && m_query->isActive()) {
        forgetRead();
        m_query->finish();
    }
    return v;
}

QSqlRecord Command::record() const {
    if (!m_fetchedWhole && !m_streaming && !m_ownPath) return m_query->record(); // values of the row
    QSqlRecord r = m_fetchedWhole ? m_record
                   : m_streaming  ? m_stream->record()
                   : m_rows       ? m_rows->record()
                                  : QSqlRecord();
    // Standing on a row, the record carries its values, as Qt's driver gives them.
    const bool onRow = m_fetchedWhole ? (m_row >= 0 && m_row < m_fetchedRows)
                       : m_streaming  ? m_stream->onRow()
                                      : (m_rows && m_row >= 0 && m_row < m_rows->rowCount());
    if (onRow)
        for (int i = 0; i < r.count(); ++i)
            r.setValue(i, value(i));
    return r;
}

bool Command::next() {
    if (m_fetchedWhole) {
        if (m_row < m_fetchedRows && ++m_row < m_fetchedRows) return true;
        if (!m_failedAfterFetched.isEmpty()) throw DbError(std::exchange(m_failedAfterFetched, QString()));
        return false;
    }
    if (m_streaming) {
        QSqlError failure;
        if (m_stream->next(failure)) return true;
        m_streaming = false;
        forgetRead();
        if (failure.isValid()) throw DbError(m_conn.failureText(failure));
        return false;
    }
    if (m_ownPath) {
        if (!m_rows || m_row >= m_rows->rowCount()) return false;
        return ++m_row < m_rows->rowCount();
    }
    if (m_query->next()) return true;
    forgetRead(); // at its end the driver has let the statement go
    // The driver ends a read that fails on the way (a damaged page of the file) as if it had come to
    // its last row: only its error tells the two apart.
    if (const QSqlError failure = m_query->lastError(); failure.isValid()) {
        m_query->finish();
        throw DbError(m_conn.failureText(failure));
    }
    return false;
}

QVariant Command::value(int i) const {
    if (m_fetchedWhole) {
        const int columns = int(m_record.count());
        if (m_row < 0 || m_row >= m_fetchedRows || i < 0 || i >= columns) return {};
        return m_fetched[m_row * columns + i];
    }
    if (m_streaming) return m_stream->value(i);
    if (m_ownPath) return m_rows ? m_rows->value(m_row, i) : QVariant();
    return m_query->value(i);
}

void Command::finish() {
    forgetRead();
    m_streaming = false;
    if (m_stream) m_stream->finish();
    if (m_query) m_query->finish();
    m_rows.reset();
    m_fetchedWhole = false;
    m_fetched.clear();
    m_fetchedRows = 0;
    m_failedAfterFetched.clear();
    m_row = -1;
}

QVariant Command::value(const QString& name) const {
    return value(int(record().indexOf(name)));
}

QVariant Command::lastInsertId() const {
    return m_ownPath ? QVariant() : m_query->lastInsertId();
}

} // namespace tavu::db
