#pragma once

// Work tables of one connection. The staging tables of the imports hold rows that one user is
// looking at and correcting; two offices importing at the same time must never see, replace or
// write each other's rows. Such a table is made the connection's own: a temporary table with the
// columns of its description, which hides the shared table of the same name from every statement
// of that connection and goes when the connection closes.

namespace tavu::db {
class Connection;
}

namespace tavu::core {

struct TableDesc;

// Makes the described table this connection's own (nothing happens when it is already). Call it
// before every use: a connection the server dropped and opened again has lost its own tables.
// Throws db::DbError when the table cannot be made.
void useOwnTable(db::Connection& conn, const TableDesc& desc);

} // namespace tavu::core
