#pragma once

#include "platform/db/connection.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The database manager's work on a PostgreSQL server, apart from its window.
namespace tavu::kestrane {

// What the start page holds. The password lives only in this object while the program runs.
struct ServerLogin {
    QString server = QStringLiteral("(local)"); // "(local)" or empty: the local server; "host" or "host:port"
    QString user = QStringLiteral("postgres");
    QString password;
};

// The maintenance database that stands for the server's own catalog, and the databases a restore
// may never overwrite.
inline const QString kMaintenanceDb = QStringLiteral("postgres");
bool isProtectedDatabase(const QString& name);

// The connection spec of one database of the login's server (never holding the password).
db::ConnectionSpec specFor(const ServerLogin& login, const QString& database);
// The libpq connection text of one database, for pg_dump and pg_restore: every value quoted, so a
// database name is always taken as a name; never holds the password.
QString conninfoFor(const ServerLogin& login, const QString& database);

// Keeps the login's password in a private temporary password file (folder and file readable by
// this user only) named by PGPASSFILE for this process and the programs it starts, so that no
// password is ever put on a command line or into a connection text. An empty password leaves
// PGPASSFILE as the user had it. The file goes when the object does.
class PasswordFile {
public:
    PasswordFile();
    ~PasswordFile();
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;
    // Writes (or withdraws) the password of the login; false when the file cannot be written.
    bool apply(const ServerLogin& login);
    QString path() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldValue;
    bool m_hadOld = false;
    bool m_set = false;
};

// Opens a database of the login's server; throws db::DbError (texts never hold the password).
std::unique_ptr<db::Connection> openDatabase(const ServerLogin& login, const QString& database);

// The databases of the server, templates left out, in name order.
QStringList databaseList(const ServerLogin& login);

// Why a database name is refused for creation; empty when it may be used. Any text of at most 63
// bytes without control characters is a name; it is always quoted as an identifier.
QString databaseNameRefusal(const QString& name);
// The creation statement for a name (quoted as an identifier).
QString createStatement(const QString& name);
// Creates an empty database and gives it the account schema (no demonstration data). A database that
// could not get its schema is dropped again. Throws db::DbError.
void createDatabase(const ServerLogin& login, const QString& name);
// Drops a database (quoted); throws db::DbError.
void dropDatabase(const ServerLogin& login, const QString& name);

// One run of an outside program: what ran (program and arguments, never a password) and how it
// ended.
struct ToolRun {
    bool ok = false;
    QString command; // shown in reports
    QString output;  // what the program wrote to its error output
};
// The program that runs a tool: "pg_dump" or "pg_restore" found on the PATH; empty when missing.
QString toolPath(const QString& name);
// The version line of a tool ("pg_dump (PostgreSQL) 15.18"); empty when it cannot be run.
QString toolVersion(const QString& name);

// pg_dump in its custom format into file: written to a temporary file beside it and renamed over
// it only when pg_dump succeeded.
ToolRun backupDatabase(const ServerLogin& login, const QString& database, const QString& file);

// A restore of a backup file into a database of the server.
struct RestoreResult {
    bool ok = false;
    QString command; // the pg_restore command, for the status report
    QString error;   // why it failed
};
// Restores file into target. A target that does not exist is created and filled; one that exists is
// replaced only after the backup was restored in full into a new database, which then takes the
// target's name (the old database is dropped). A failure leaves every existing database as it was.
// The caller has refused protected targets and asked before an existing one is replaced.
RestoreResult restoreDatabase(const ServerLogin& login, const QString& file, const QString& target);

// The result of one run of the SQL page: rows when the statement gave any.
struct SqlResult {
    bool ok = false;
    bool hasRows = false;
    QStringList columns;
    QVector<QVariantList> rows;
    QString error;
};
// Runs the text exactly once on an open connection.
SqlResult runSql(db::Connection& conn, const QString& text);

} // namespace tavu::kestrane
