#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tavu::db {

class Connection;

// One statement with ":Name" parameters bound by name. Values always travel as bound parameters.
class Command {
public:
    Command(Connection& conn, const QString& sql);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    Command& bind(const QString& name, const QVariant& value);
    // Command time-out in seconds (PostgreSQL statement_timeout; SQLite waits on locks that long).
    void setTimeout(int seconds) { m_timeout = seconds; }

    // Runs the statement; throws DbError on failure.
    void exec();
    // Runs a SELECT and returns the first column of the first row (null when no row).
    QVariant scalar();
    int numRowsAffected() const { return m_rowsAffected; }
    // After exec() of a SELECT: step through the rows.
    QSqlQuery& query() { return m_query; }
    bool next() { return m_query.next(); }
    QVariant value(int i) const { return m_query.value(i); }
    QVariant value(const QString& name) const { return m_query.value(name); }

    Connection& connection() { return m_conn; }

private:
    bool usesTimeout() const;
    void applyTimeout();
    void resetTimeout();
    void afterRun(bool ok);

    Connection& m_conn;
    QString m_sql;
    QStringList m_names;
    QVariantMap m_values;
    QSqlQuery m_query;
    bool m_prepared = false;
    int m_timeout = 0;
    int m_rowsAffected = 0;
    bool m_resetPending = false; // the time-out is put back once the read's rows are done with
};

} // namespace tavu::db
