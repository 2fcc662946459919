#pragma once

#include "platform/db/connection.h"
#include "platform/records.h"

#include <memory>

namespace tavu {

// Database indexes of the connection library.
constexpr int kDbStandard = 0;
constexpr int kDbHistory = 1;
constexpr int kDbDemo = 2;
constexpr int kDbSystem = -999;

// Fills the database information for an index from "DBConFig.Ini" (full path; its folder is the
// program folder). File installation (IsSQLServer other than 1, DBType 128): the SQLite file of
// [OtherDB] NormalDB, SchoolTestDB, TAVUTestDB or SystemDB in the folder "Data" (defaults
// "XueJi.DB", "XJ_SchTest.DB", "XJ_TAVUTest.DB", "TavuSystem.DB"); a missing file is an error, so
// that no empty database is made at login. Server installation (IsSQLServer=1, DBType 64): the
// PostgreSQL database named by the same keys of [SQLServer] (SystemDB defaults to "TavuSystem"),
// on Host (default "localhost") and Port (default 5432) as User (default: the login user).
// ConnStr is a connection text of our own ("Driver=QSQLITE;Database=..." or "Driver=QPSQL;
// Host=...;Port=...;Database=...;User=..."); it never holds a password. DBName is the database's
// name as the user knows it ("标准数据库", ...). Empty ConnStr and a Chinese ErrText on failure.
TmyDBInfo getConnStr(int index, const QString& iniPath);

// The connection spec a connection text describes. Only the items Driver, Database, Host, Port and
// User are known; any other item (a password among them), a repeated item or a control character
// is refused with db::DbError. Values holding ";", "=", braces or outer blanks are written in braces.
db::ConnectionSpec specFromConnStr(const QString& connStr);
QString connStrFromSpec(const db::ConnectionSpec& spec);
// Opens a connection from a connection text; throws db::DbError. A database file that does not
// exist is refused (it is never created here); a server database is opened by openServerDatabase.
std::unique_ptr<db::Connection> openConnStr(const QString& connStr);
// A database file of 0 bytes is not a database of ours (a failed copy or a truncated file): it is
// refused, never opened and never written into. The refusal text names the file; empty when the
// file is not an empty one.
QString emptyDatabaseFileRefusal(const QString& path);

// True for a database name of the server installation that is a plain identifier: a letter or "_"
// first, then letters, digits and "_" (ASCII), at most 63 characters. Only such names are used;
// where one is written into SQL it is still quoted as an identifier.
bool isPlainDatabaseName(const QString& name);

// Why a server database could not be opened.
enum class ServerFailure { None, Unreachable, LoginRefused, NoDatabase, Other };

// Opens a PostgreSQL database. When that fails, the DbError tells in plain words what is wrong,
// naming host and port: the server cannot be found, does not answer or refuses the connection; the
// server refuses the user (wrong or missing password, no access rule); the database does not exist.
// The cause is also given in *why when asked.
std::unique_ptr<db::Connection> openServerDatabase(const db::ConnectionSpec& spec,
                                                   ServerFailure* why = nullptr);
// "host:port" of a server spec as shown in messages (defaults filled in).
QString serverAddress(const db::ConnectionSpec& spec);

} // namespace tavu
