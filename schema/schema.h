#pragma once

#include <QString>

namespace tavu::db {
class Connection;
}

namespace tavu::schema {

// Which schema a database carries: an account database (standard, history, demonstration) or the
// common system database (account-set list and logs).
enum class DbRole { Account, System };

int currentVersion(DbRole role);
// Version stored in the database; 0 for an empty database; -1 when it holds tables that are not ours.
int storedVersion(db::Connection& conn, DbRole role);
// Creates the schema in an empty database or runs the missing upgrade steps, in one transaction.
// Throws DbError (with a Chinese text) for a database of a newer version or one that is not ours,
// leaving it untouched.
void ensureSchema(db::Connection& conn, DbRole role);

} // namespace tavu::schema
