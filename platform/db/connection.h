#pragma once

#include "platform/db/dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct pg_conn;

namespace tavu::db {

class Command;

// How to reach one database. No password is ever kept here: PostgreSQL finds it through its own
// means (PGPASSFILE, .pgpass, peer or trust rules).
struct ConnectionSpec {
    DbKind kind = DbKind::SQLite;
    QString database; // SQLite: file path; PostgreSQL: database name
    QString host;     // PostgreSQL only
    int port = 0;     // PostgreSQL only, 0 = default
    QString user;     // PostgreSQL only, empty = the login user
    QString options;  // extra driver options
    int connectTimeoutSeconds = 60;
    // SQLite: how long a statement waits for the file while another program holds it, before it
    // gives up with "database is locked".
    int busyTimeoutSeconds = 5;

    // Text that names the database for messages and logs; never holds a password.
    QString describe() const;
};

// One open database connection. It knows its kind, its dialect and whether a transaction is open,
// so "start one unless one is open" works across windows and libraries that share it.
class Connection {
public:
    // Opens the database; throws DbError with a readable text when that is not possible.
    static std::unique_ptr<Connection> open(const ConnectionSpec& spec);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectionSpec& spec() const { return m_spec; }
    const Dialect& dialect() const { return m_dialect; }
    DbKind kind() const { return m_dialect.kind(); }
    int dbType() const { return m_dialect.dbType(); }
    // Qt's handle, for statements the data layer does not run itself. A read of the data layer still
    // stepping through its rows on this connection is read into memory first.
    QSqlDatabase& db() {
        settleReads();
        return m_db;
    }
    // False once the server has dropped the connection (a restart, a killed session).
    bool isOpen() const { return m_db.isOpen(); }

    // Reopens the database in place, so that every window holding this object keeps working after
    // the server dropped the connection. Throws DbError when the server cannot be reached.
    void reconnect();
    // Called before each statement: reopens a dropped connection, unless a transaction died with it
    // (then throws until the owner of the transaction has rolled it back).
    void ensureOpen();
    // The text of a failed statement's error. Notices a session the server has ended: the
    // connection is closed (the next statement reopens it) and a transaction that was open is over
    // (inTransaction() turns false; its owner's rollback() clears what is left of it).
    QString failureText(const QSqlError& e);
    // True when an error text of this connection tells that another program held the database file
    // past the busy wait (the failure is told as the file being in use, so the user tries again).
    bool toldBusy(const QString& errorText) const;
    QString describe() const { return m_spec.describe(); }

    // Transactions. Nesting is not counted: begin() on an open transaction is an error.
    bool inTransaction() const { return m_inTransaction; }
    void begin();
    void commit();
    void rollback();        // does nothing when none is open
    bool beginUnlessOpen(); // true when this call started the transaction

    // Savepoints inside an open transaction.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // A savepoint name not in use on this connection (named by its depth inside the transaction).
    QString nextSavepointName();

    // Runs fn in a db::Transaction: on any exception rolls back what fn did (a savepoint inside a
    // transaction, the whole transaction started here otherwise) and rethrows; commits otherwise.
    void inTransactionScope(const std::function<void()>& fn);
    // Runs a statement that may fail without aborting the surrounding transaction; true on success.
    bool tryInSavepoint(const std::function<void()>& fn);

    // Shortcuts for one statement with named parameters.
    int exec(const QString& sql, const QVariantMap& params = {});
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    // The server's current local time; falls back to the local clock on any error.
    QDateTime serverNow();

    // The user tables of the database (names as stored).
    QStringList tables();
    bool hasTable(const QString& name);

private:
    friend class Command;
    friend class SqliteStatement;
    Connection(ConnectionSpec spec, QSqlDatabase db);
    void startSession();

    // The one place where a read still stepping through its rows and the next statement meet: every
    // statement of the data layer (and db()) comes here first, and a read not yet at its end is read
    // into memory before the statement runs.
    void settleReads();
    void openRead(Command* read) { m_openReads.push_back(read); }
    void forgetRead(Command* read);
    // PostgreSQL: the client library's handle for a statement of the data layer's own path.
    pg_conn* statementHandle();
    // Database file: statements of the data layer prepared once, kept (at rest, holding nothing of
    // the file) for the next Command of the same text; the most recently used first.
    std::optional<QSqlQuery> takePrepared(const QString& sql);
    void keepPrepared(const QString& sql, QSqlQuery&& query);
    void dropPrepared();

    ConnectionSpec m_spec;
    Dialect m_dialect;
    QSqlDatabase m_db;
    QString m_name;
    std::vector<Command*> m_openReads; // reads of this connection not yet at their end
    bool m_inTransaction = false;
    bool m_transactionLost = false; // the transaction died with the connection, not yet rolled back
    int m_savepointSerial = 0;      // savepoints set inside the open transaction
    std::vector<std::pair<QString, QSqlQuery>> m_prepared;
    // Lives as long as the connection: a Command that outlives it leaves it alone.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

// Turns a QSqlError into the text shown after "原因：" (driver and database messages, no connection
// text). Qt gives no text at all for a statement on a connection that is no longer open: that case
// reads "与数据库服务器的连接已断开".
QString errorText(const class QSqlError& e);

} // namespace tavu::db
