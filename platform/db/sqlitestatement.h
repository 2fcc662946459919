#pragma once

#include <QByteArray>
#include <QString>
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

// Binds one value to a mark (from 1) of an engine statement and gives the engine's answer: texts,
// numbers and binary data as they are, dates (and anything else) as text the way the data layer
// writes them. Texts are bound from `keep`, and binary data from the value: both must live until
// the statement has run.
int bindSqliteValue(sqlite3_stmt* st, int mark, const QVariant& v, QByteArray& keep, const Dialect& d);

// A statement that returns no rows, run straight on the engine of a connection to a database file.
// A batch that runs one statement a thousand times binds its values without Qt's driver in between,
// which names and copies every value anew. Fails as a Command does: DbError with the connection's
// failure text.
class SqliteWrite {
public:
    SqliteWrite(Connection& conn, const QString& sql); // "?" marks
    ~SqliteWrite();
    SqliteWrite(const SqliteWrite&) = delete;
    SqliteWrite& operator=(const SqliteWrite&) = delete;

    // The value of the "?" mark at this place (from 0).
    void bindAt(int mark, const QVariant& value);
    void exec();
    int numRowsAffected() const { return m_rowsAffected; }
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    Connection& m_conn;
    sqlite3_stmt* m_statement = nullptr;
    QVector<QVariant> m_values;
    QVector<bool> m_bound;
    QVector<QByteArray> m_texts; // texts as bound, until the statement has run
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
};

} // namespace tavu::db
