#pragma once

// The rows a save writes as a whole (the residents of a room, the lines of a document, the rights of
// a user, the results of a class): the window keeps them as it loaded them, and the save, inside its
// transaction and before it writes anything, holds them against what the database holds now. Rows
// another user added, removed or changed meanwhile refuse the save, in the words of a row changed by
// another user (conflictText): the table's caption and the captions of the columns that pick the rows
// with their values. Nothing is written then and the window keeps what was typed.

#include "common/core/refusal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace tavu::db {
class Connection;
}

namespace tavu::core {

// Which rows of a table form a set.
struct RowSet {
    QString table; // a described table: its caption and its columns' captions name the set
    // The columns that pick the rows, each equal to its value; they also name the set in the refusal.
    QStringList keyColumns;
    QVariantList keyValues;
    // Instead of the key columns, a condition of the window's own that picks the rows, with its
    // values bound by name (the rows of the students of a class).
    QString where;
    QVariantMap params;
    // The columns held against the database; empty: all of them.
    QStringList columns;
};

class RowSetGuard {
public:
    // Reads the rows of the sets now and keeps them, in place of what was kept before. Called as the
    // window loads its rows, before it reads them itself: a change made in between is then told at
    // the save instead of being written over.
    void remember(db::Connection& conn, const QVector<RowSet>& sets);
    void forget() { m_kept.clear(); }
    bool holdsAny() const { return !m_kept.isEmpty(); }

    // Inside the save's transaction, before its writes: other saves of the same sets wait until this
    // transaction ends (a lock on the server; a file database has one writer at a time), the sets are
    // read again, and the first that is no longer as kept is refused. Throws db::DbError when a read
    // fails.
    Refusal check(db::Connection& conn) const;
    // The same comparison without the lock, for a window that tells a changed set before its other
    // checks (which would judge the typed rows against rows it does not show); the save still checks.
    Refusal differs(db::Connection& conn) const;
    // After the save's statement that removed every row of the kept set of a table (its first write
    // there): on a server another program may have added a row between the check and that statement
    // without waiting for the lock. A count other than the rows kept is that, and is refused as a
    // changed set; the caller rolls its transaction back.
    Refusal removedAsKept(const QString& table, int removed) const;

private:
    struct Kept {
        RowSet set;
        QStringList rows; // each row's values as one text, sorted
    };
    static QStringList readRows(db::Connection& conn, const RowSet& set);
    QVector<Kept> m_kept;
};

} // namespace tavu::core
