#pragma once

#include <QString>

namespace tavu::db {

class Connection;

// One unit of work on a connection that knows whether it owns the transaction.
//
// Made on a connection without an open transaction it begins one; made inside an open transaction
// (another window's or a library's) it sets a savepoint instead. commit() is explicit: it commits
// the transaction it began, or releases its savepoint. Leaving the scope without commit() rolls
// back only what this scope began (the whole transaction, or back to its savepoint), never the
// caller's own work.
//
//     db::Transaction tx(conn);
//     ds.applyUpdates();
//     writeStamps(conn);
//     tx.commit();
class Transaction {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when this scope began the transaction (false: it is a savepoint inside another).
    bool ownsTransaction() const { return m_owns; }
    bool isActive() const { return m_active; }
    Connection& connection() const { return m_conn; }

    // Makes the work of this scope stay. Throws DbError when the database refuses; the scope is then
    // rolled back.
    void commit();
    // Undoes the work of this scope now (the destructor does the same when commit() was not called).
    void rollback() noexcept;

private:
    Connection& m_conn;
    QString m_savepoint; // empty when the scope owns the transaction
    bool m_owns = false;
    bool m_active = false;
};

} // namespace tavu::db
