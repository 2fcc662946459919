#pragma once

#include "common/globals.h"
#include "platform/db/connection.h"

#include <memory>

namespace tavu {

// Database indexes of the connection library.
constexpr int kDbStandard = 0;
constexpr int kDbHistory = 1;
constexpr int kDbDemo = 2;
constexpr int kDbSystem = -999;

// Fills the database information for an index from "DBConFig.Ini" (full path). ConnStr is a
// connection text of our own ("Driver=QSQLITE;Database=..." or "Driver=QPSQL;Host=...;Port=...;
// Database=...;User=..."); it never holds a password. Empty ConnStr and ErrText on failure.
TmyDBInfo getConnStr(int index, const QString& iniPath);

// The connection spec a connection text describes; throws db::DbError on a malformed text.
db::ConnectionSpec specFromConnStr(const QString& connStr);
QString connStrFromSpec(const db::ConnectionSpec& spec);
// Opens a connection from a connection text; throws db::DbError.
std::unique_ptr<db::Connection> openConnStr(const QString& connStr);

} // namespace tavu
