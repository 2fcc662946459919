#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

class QSqlDatabase;
struct pg_conn;
struct pg_result;

namespace tavu::db {

// The rows and outcome of one statement run on PostgreSQL through the client library (see
// runPgStatement). Values come out as Qt's driver makes them of the same columns: the same types
// (a bigint that is not negative as an unsigned number, an oid as text), date-times rounded to the
// millisecond in local time, typed nulls.
class PgRows {
public:
    PgRows() = default;
    ~PgRows();
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    bool isSelect() const { return m_select; }
    int rowCount() const { return m_rowCount; }
    int rowsAffected() const { return m_rowsAffected; }
    const QSqlRecord& record() const { return m_record; }
    QVariant value(int row, int col) const;
    void clear();

private:
    friend bool runPgStatement(pg_conn*, const QByteArray&, const QVector<QVariant>&, PgRows&, QSqlError&);
    pg_result* m_res = nullptr;
    bool m_select = false;
    int m_rowCount = 0;
    int m_rowsAffected = 0;
    QVector<QMetaType::Type> m_types;
    QSqlRecord m_record;
};

// A read whose rows come from the server one at a time as they are stepped through (the client
// library's single-row mode): the memory of one row instead of all of them, for a loop that steps to
// the end before anything else runs on the connection.
class PgRowStream {
public:
    PgRowStream() = default;
    ~PgRowStream(); // what is left of the rows is taken off the connection
    PgRowStream(const PgRowStream&) = delete;
    PgRowStream& operator=(const PgRowStream&) = delete;

    // Sends the statement (as runPgStatement does) and waits for its first row; false with the error
    // when it fails.
    bool start(pg_conn* conn, const QByteArray& sql, const QVector<QVariant>& values, QSqlError& error);
    // To the next row; false at the end, or on failure with error set (the rows read so far stand).
    bool next(QSqlError& error);
    bool onRow() const { return m_onRow; }
    const QSqlRecord& record() const { return m_record; }
    QVariant value(int col) const;
    // Ends the read, taking what is left of it off the connection.
    void finish();
    // Ends the read without touching the connection (it is being closed).
    void detach();

private:
    pg_conn* m_conn = nullptr;
    pg_result* m_row = nullptr; // the current row (or the first result, before next())
    int m_wholeAt = 0;          // the row within m_row (several only when the rows came whole)
    bool m_started = false;     // next() has not yet moved onto the first row
    bool m_onRow = false;
    bool m_active = false; // results of the read are still on the connection
    QVector<QMetaType::Type> m_types;
    QSqlRecord m_record;
};

// Runs one statement in a single round trip: with values, as the unnamed statement with "$1".."$n"
// standing for them (each value a real parameter, its type found by the server from its place);
// without, as a plain query (several statements allowed). Every row has arrived when it returns,
// so nothing is left on the connection that a later statement could throw away. On failure returns
// false with the error worded as Qt's driver words it (database text with the SQLSTATE, which is
// also the native error code).
bool runPgStatement(pg_conn* conn, const QByteArray& sql, const QVector<QVariant>& values, PgRows& out,
                    QSqlError& error);

// The text of a statement whose "?" marks (at the given places) are numbered "$1".."$n".
QByteArray numberedMarks(const QString& sql, const QVector<qsizetype>& marks);

// The client library's handle of an open Qt connection to PostgreSQL; null for any other.
pg_conn* pgHandle(const QSqlDatabase& db);

} // namespace tavu::db
