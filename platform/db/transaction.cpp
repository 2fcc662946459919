/*
 * Opens one scope of work on a connection: a real transaction when none is open, otherwise a named
 * savepoint. m_active makes the scope end exactly once, by commit() or by rollback(); the
 * destructor calls rollback(), which does nothing after a commit.
 */
#include "platform/db/transaction.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"

namespace tavu::db {

Transaction::Transaction(Connection& conn) : m_conn(conn) {
    if (!conn.inTransaction()) {
        conn.begin();
        m_owns = true;
    } else {
        m_savepoint = conn.nextSavepointName();
        conn.savepoint(m_savepoint);
    }
    m_active = true;
}

Transaction::~Transaction() {
    rollback();
}

void Transaction::commit() {
    if (!m_active) throw DbError(QStringLiteral("事务已经结束，不能再提交。"));
    try {
        if (m_owns)
            m_conn.commit();
        else
            m_conn.releaseSavepoint(m_savepoint);
        m_active = false;
    } catch (...) {
        // A refused commit rolls back this scope before rethrowing, so the scope never stays half
        // open.
        rollback();
        throw;
    }
}

void Transaction::rollback() noexcept {
    if (!m_active) return;
    // The flag is cleared before the work, so a failure inside cannot lead to a second attempt.
    m_active = false;
    try {
        if (m_owns) {
            m_conn.rollback();
        } else if (m_conn.inTransaction()) {
            m_conn.rollbackToSavepoint(m_savepoint);
            m_conn.releaseSavepoint(m_savepoint);
        }
    } catch (...) {
        // The connection is gone or the outer transaction has already ended: nothing of ours is left.
    }
}

} // namespace tavu::db
