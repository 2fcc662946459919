#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

namespace tavu::db {

class Connection;
class PgRows;
class PgRowStream;

// One statement with ":Name" parameters bound by name (or "?" marks bound by place). Values always
// travel as bound parameters.
//
// A read's rows stay whole while another statement runs on the same connection during the loop over
// them (a signal handler, a nested look-up, a helper called from the loop). On PostgreSQL the
// statement goes to the server in one round trip and every row has arrived when exec() returns. On
// SQLite the rows are read from the file as they are stepped through; when another statement comes
// to the connection first, the rest of them is read into memory and the file let go (a read still
// open on the file would keep the other statement from waiting for a lock another program holds).
class Command {
public:
    enum class Marks { Named, Positional }; // ":Name" placeholders, or "?" marks
    Command(Connection& conn, const QString& sql, Marks marks = Marks::Named);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    Command& bind(const QString& name, const QVariant& value);
    // The value of the "?" mark at this place (from 0) of a statement written with positional marks.
    Command& bindAt(int mark, const QVariant& value);
    // Command time-out in seconds (PostgreSQL statement_timeout).
    void setTimeout(int seconds) { m_timeout = seconds; }

    // Runs the statement; throws DbError on failure.
    void exec();
    // Runs a read whose rows the caller steps through to the end before it runs anything else on the
    // connection (a data set's open): on PostgreSQL they then come from the server one by one as they
    // are stepped through, holding the memory of one row instead of all. A statement that comes to
    // the connection before the end all the same gets the rest read into memory first. next() throws
    // DbError when the server fails the read on the way.
    void execStreamed();
    // Runs a SELECT and returns the first column of the first row (null when no row).
    QVariant scalar();
    int numRowsAffected() const { return m_rowsAffected; }
    // After exec() of a SELECT: its columns (names and types, with the values of the row it stands
    // on), and the rows one by one.
    QSqlRecord record() const;
    bool next();
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    // Ends a read before its last row: the rows not stepped through are let go and next() gives none.
    void finish();
    // The key an insert was given by the database, where the database tells it without "returning".
    QVariant lastInsertId() const;

    Connection& connection() { return m_conn; }

private:
    friend class Connection;
    void run(bool streamed);
    // The rows not yet stepped through (the current one included) read into memory; the statement
    // lets go of the file.
    void fetchRest();
    void forgetRead();
    // The connection is going: the read ends without another word to it.
    void detach();
    void applyTimeout();
    void resetTimeout();
    bool usesTimeout() const;
    QVector<QVariant> markValues() const;

    Connection& m_conn;
    std::weak_ptr<int> m_connLife; // expired once the connection has gone
    QString m_sql;                 // with "?" marks
    QByteArray m_serverSql;        // PostgreSQL: the text as sent ("$1".."$n" for the marks)
    QStringList m_argNames;        // each distinct parameter's name; one per mark when positional
    QHash<QString, int> m_argOf;   // lower-case name → its place in m_argNames
    QVector<int> m_markArg;        // mark → its parameter
    QVector<QVariant> m_args;      // value of each parameter
    QVector<bool> m_bound;
    bool m_ownPath = false;                // the statement runs through the data layer's own path
    std::optional<QSqlQuery> m_query;      // Qt's driver (SQLite)
    std::unique_ptr<PgRows> m_rows;        // the own path's outcome
    std::unique_ptr<PgRowStream> m_stream; // the own path's read stepped through row by row
    bool m_streaming = false;              // the rows come from m_stream
    int m_row = -1;
    QSqlRecord m_record;         // columns of a read fetched into memory
    QVector<QVariant> m_fetched; // its values, row after row
    int m_fetchedRows = 0;
    bool m_fetchedWhole = false;  // the read is served from m_fetched
    QString m_failedAfterFetched; // the server failed a streamed read after the rows fetched
    bool m_openRead = false;      // the connection knows this read as not yet at its end
    bool m_prepared = false;
    int m_timeout = 0;
    int m_rowsAffected = 0;
};

} // namespace tavu::db
