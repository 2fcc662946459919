#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlDatabase;
class QSqlError;

namespace tavu::db {

enum class DbKind { SQLite, PostgreSQL };

// A name that may stand in a statement as it is: letters, digits and "_", not starting with a digit.
bool isPlainIdentifier(const QString& name);

// Every difference between the two SQL dialects lives here.
class Dialect {
public:
    explicit Dialect(DbKind kind) : m_kind(kind) {}

    DbKind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == DbKind::PostgreSQL; }

    // Statements go to the server through its client library (one round trip each, a read's rows
    // received whole before the statement returns) instead of through Qt's driver.
    bool sendsOwnStatements() const { return isPostgres(); }

    // What starts a transaction. A file database takes its write lock at the start, so two programs
    // that read and then write in their transactions wait for each other instead of one of them
    // being refused at once (the file cannot let a reader become a writer while another writer
    // waits for that reader to finish).
    QString beginSql() const {
        return isPostgres() ? QStringLiteral("begin") : QStringLiteral("begin immediate");
    }

    // Commits the transaction open on the connection; false with the error when the database
    // refuses. On a file the commit runs as a statement, so that the error keeps the engine's code
    // (a file held by another program tells itself as busy; Qt's own commit drops the code).
    bool commit(QSqlDatabase& db, QSqlError& error) const;

    // Database kind numbers the rest of the system knows: 64 server installation, 128 file installation.
    int dbType() const { return isPostgres() ? 64 : 128; }

    // The Qt driver name.
    QString driverName() const { return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"); }

    // SELECT that yields the server's current local time as column NowDateTime.
    QString serverNowSql() const;

    // Column types of the portable schema language.
    QString codeType(int length) const; // case-insensitive code or key text
    QString textType(int length) const; // plain text of a given length
    QString memoType() const;           // text without limit
    QString dateTimeType() const;
    QString dateType() const;
    QString floatType() const;
    QString blobType() const;
    QString identityType() const; // integer key numbered by the database

    // Null-safe equality of a column with a bound value: "col IS ?" / "col IS NOT DISTINCT FROM ?".
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const;

    // Exact comparison of a column with a bound value that is not null, for finding a row by the
    // values another user may have changed: letter case counts whatever the column's collation, and a
    // time stamp stored with microseconds matches the millisecond value the program read from it.
    // "?" stands for the value, bound `binds` times in a row.
    struct ExactMatch {
        QString sql;
        int binds = 1;
    };
    ExactMatch exactEquals(const QString& quotedColumn, QMetaType::Type fieldType) const;

    // Bulk load through the server's copy protocol (PostgreSQL), inside whatever transaction is open
    // on the connection. value(row, column) gives the values in the order of the columns. Returns
    // false when the connection offers no such protocol (the caller then inserts row by row); throws
    // DbError when the server refuses the rows.
    bool copyIn(QSqlDatabase& db, const QString& quotedTable, const QStringList& quotedColumns, int rowCount,
                const std::function<QVariant(int row, int column)>& value) const;

    // After a failed statement: true when the server has ended the session (it said so, or the
    // connection is found closed without waiting for the server). The session cannot be used again.
    bool sessionEnded(QSqlDatabase& db, const QSqlError& error) const;

    // After a failed statement on a file database: true when another program holds the file (it was
    // waited for as long as the busy time-out allows).
    bool isBusy(const QSqlError& error) const;
    // After a failed statement on a file database: true when a page of the file is no page of a
    // database (a damaged file).
    bool isDamaged(const QSqlError& error) const;

    // Quote a table or column name taken from data (after it has been checked against the known ones).
    QString quoteIdentifier(const QString& name) const;

    // Case-insensitive comparison of a plain text expression with a bound value.
    QString ciEquals(const QString& expr, const QString& placeholder) const;

    // A search for a part of a text: "<expr> like <placeholder> escape '\'", bound to the value that
    // containsPattern makes of the typed text, so that "%" and "_" typed by a user match only
    // themselves. The same text on both databases.
    static QString containsText(const QString& expr, const QString& placeholder);
    static QString containsPattern(const QString& text);

    // "CREATE TABLE t AS SELECT ..." is the same on both; kept here so callers do not write SELECT INTO.
    // Throws DbError unless the name is a plain identifier (letters, digits, "_").
    QString createTableAs(const QString& table, const QString& select) const;

    // What "SELECT ... INTO work table" makes: a table of this connection alone, filled from the
    // select and dropped when the connection closes. Throws DbError unless the name is a plain
    // identifier (letters, digits, "_").
    QString selectIntoTemp(const QString& table, const QString& select) const;
    // Drops this connection's work table of that name when it exists (never a shared table).
    QString dropTempTable(const QString& table) const;

    // Upsert of one row by its key columns.
    QString upsert(const QString& table, const QStringList& columns, const QStringList& keyColumns) const;

    // Whether the dialect returns a generated key with "RETURNING".
    bool supportsReturning() const { return true; }

    // Ending of a SELECT of one table whose rows must not change until the transaction ends: the
    // server locks them for share (another transaction's update of them waits); a file database
    // admits one writing transaction at a time, so nothing is added there.
    QString lockForShare() const { return isPostgres() ? QStringLiteral(" for share") : QString(); }

    // Statement that makes other transactions asking for the same key (bound as :LockKey) wait
    // until this one ends, so that a check and the insert it decides on cannot interleave: an
    // advisory lock on the server. A file database has one writer at a time already: empty there.
    QString keyLockSql() const;

    // Turn a value into what the driver should bind (dates as text: "yyyy-MM-dd HH:mm:ss" on SQLite,
    // with milliseconds and without a zone on PostgreSQL).
    QVariant toBindValue(const QVariant& v) const;

    // Statement that lists the user tables.
    QString listTablesSql() const;

private:
    DbKind m_kind;
};

} // namespace tavu::db
