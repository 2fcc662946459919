#pragma once

#include "platform/db/columnnames.h"

#include <QString>
#include <QStringList>

namespace tavu::db {
class Connection;
class Dialect;
} // namespace tavu::db

namespace tavu::schema {

// Which schema a database carries: an account database (standard, history, demonstration) or the
// common system database (account-set list and logs).
enum class DbRole { Account, System };

// The newest schema version this program knows for a role.
int currentVersion(DbRole role);
// Version stored in the database; 0 for an empty database; -1 when it holds tables that are not
// ours (or is a database of the other role).
int storedVersion(db::Connection& conn, DbRole role);
// Creates the schema with its seed rows in an empty database, or runs the missing upgrade steps of
// an older one, all in one transaction (on PostgreSQL the citext extension is enabled first). A
// database at the current version is left as it is. Throws db::DbError (with a Chinese text) for a
// database of a newer version or one that is not ours, leaving it untouched.
// An account database created here names its class and term columns as `names` says (the first run
// and the server installation choose by the installation's edition); one that exists keeps its own.
void ensureSchema(db::Connection& conn, DbRole role, db::ColumnNames names = db::ColumnNames::School);
// How an account database names its class and term columns.
db::ColumnNames storedColumnNames(db::Connection& conn);

// The demonstration data set of the demonstration database, kept as its own ordered steps on top
// of the account schema (which ensureDemoData brings up to date first).
int currentDemoVersion();
int storedDemoVersion(db::Connection& conn);
void ensureDemoData(db::Connection& conn);

// The three account sets of the common system database (bs_AccInfo rows ACC001, ACCHistory and
// ACCDEMO), with the database names given; rows that exist are left as they are.
void ensureAccountSets(db::Connection& conn, const QString& normalDb, const QString& historyDb,
                       const QString& demoDb);

// The administrator's initial password: "SysConFig/SystemSet.ini" of the program folder, section
// [Security], key AdminInitPassword; empty when the file or key is missing.
QString adminInitialPassword();

// The portable schema language: {CODE(n)} case-insensitive code or key text, {TEXT(n)} text,
// {MEMO}, {DATETIME}, {DATE}, {FLOAT}, {BLOB}, {IDENTITY} (numbered integer key), {MONEY} (exact
// integer fen), each expanded through the dialect. Throws db::DbError on an unknown placeholder.
QString expandTypes(const QString& sql, const db::Dialect& dialect);
// A script cut into statements: each ends with ";" at the end of a line; "--" comment lines are
// dropped.
QStringList splitStatements(const QString& script);

} // namespace tavu::schema
