#pragma once

#include <QString>
#include <QVariant>

namespace tavu::db {

enum class DbKind { SQLite, PostgreSQL };

// Every difference between the two SQL dialects lives here.
class Dialect {
public:
    explicit Dialect(DbKind kind) : m_kind(kind) {}

    DbKind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == DbKind::PostgreSQL; }

    // Database kind numbers the rest of the system knows: 64 server installation, 128 file installation.
    int dbType() const { return isPostgres() ? 64 : 128; }

    // The Qt driver name.
    QString driverName() const { return isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"); }

    // SELECT that yields the server's current local time as column NowDateTime.
    QString serverNowSql() const;

    // Column types of the portable schema language.
    QString codeType(int length) const;  // case-insensitive code or key text
    QString textType(int length) const;  // plain text of a given length
    QString memoType() const;            // text without limit
    QString dateTimeType() const;
    QString dateType() const;
    QString floatType() const;
    QString blobType() const;
    QString identityType() const;        // integer key numbered by the database

    // Null-safe equality of a column with a bound value: "col IS ?" / "col IS NOT DISTINCT FROM ?".
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const;

    // Quote a table or column name taken from data (after it has been checked against the known ones).
    QString quoteIdentifier(const QString& name) const;

    // Case-insensitive comparison of a plain text expression with a bound value.
    QString ciEquals(const QString& expr, const QString& placeholder) const;

    // "CREATE TABLE t AS SELECT ..." is the same on both; kept here so callers do not write SELECT INTO.
    QString createTableAs(const QString& table, const QString& select) const;

    // Upsert of one row by its key columns.
    QString upsert(const QString& table, const QStringList& columns, const QStringList& keyColumns) const;

    // Whether the dialect returns a generated key with "RETURNING".
    bool supportsReturning() const { return true; }

    // Turn a value into what the driver should bind (dates as text: "yyyy-MM-dd HH:mm:ss" on SQLite,
    // with milliseconds and without a zone on PostgreSQL).
    QVariant toBindValue(const QVariant& v) const;

    // Statement that lists the user tables.
    QString listTablesSql() const;

private:
    DbKind m_kind;
};

} // namespace tavu::db
