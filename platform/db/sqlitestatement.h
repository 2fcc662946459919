#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavu::db {

class Connection;
class Dialect;

// The engine under a connection to a database file, which Qt's driver and the data layer share.
// Throws DbError when the connection is not to an open database file.
sqlite3* sqliteHandle(Connection& conn);

// Binds one value to a mark (from 1) of an engine statement and gives the engine's answer, writing
// what Qt's driver writes: texts, numbers and binary data as they are, dates (and anything else) as
// text the way the data layer writes them, a null text, binary data or date as null. Texts are bound from `keep`, and binary data from the value: both must live until
// the statement has run.
int bindSqliteValue(sqlite3_stmt* st, int mark, const QVariant& v, QByteArray& keep, const Dialect& d);

// A statement run straight on the engine of a connection to a database file, its values bound by
// place. Fails as a Command does: DbError with the connection's failure text.
class SqliteStatement {
public:
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The value of the "?" mark at this place (from 0).
    void bindAt(int mark, const QVariant& value);

protected:
    SqliteStatement(Connection& conn, const QString& sql); // "?" marks
    ~SqliteStatement();
    // Reads still open on the connection are read into memory, and the values bound anew.
    void start();
    [[noreturn]] void fail(int rc);

    Connection& m_conn;
    sqlite3_stmt* m_statement = nullptr;

private:
    QVector<QVariant> m_values;
    QVector<bool> m_bound;
    QVector<QByteArray> m_texts; // texts as bound, until the statement has run
};

// A statement that returns no rows. A batch that runs one statement a thousand times binds its values
// without Qt's driver in between, which names and copies every value anew.
class SqliteWrite : public SqliteStatement {
public:
    SqliteWrite(Connection& conn, const QString& sql) : SqliteStatement(conn, sql) {}
    void exec();
    int numRowsAffected() const { return m_rowsAffected; }
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
};

// A read of many rows that the data layer steps through at once. Each value is the one a Command
// gives for the same row: whole numbers as qlonglong, fractions as double, texts as QString, binary
// data as QByteArray, and a null as a null QString, as Qt's driver gives it whatever the column's
// type. The caller steps through the rows before anything else runs on the connection, and the
// statement lets go of the file once its last row has been read (or on finish()).
class SqliteRead : public SqliteStatement {
public:
    SqliteRead(Connection& conn, const QString& sql);
    // Runs the read anew; next() steps to its first row.
    void exec();
    bool next();
    // Ends the read before its last row.
    void finish();

    int columnCount() const { return m_columns; }
    QVariant value(int column) const;
    // The row's value of a column as the engine holds it, read without a QVariant: its kind, a whole
    // number, or a text (valid until the read moves on).
    enum class Kind { Integer, Float, Text, Blob, Null };
    Kind kindAt(int column) const;
    qint64 integerAt(int column) const;
    QStringView textAt(int column) const;

private:
    int m_columns = 0;
    bool m_onRow = false;
};

} // namespace tavu::db
