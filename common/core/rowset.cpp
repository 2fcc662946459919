/*
 * Guards sets of rows against changes other users make between load and save. remember reads each
 * set and keeps its rows as sorted value text. check first takes the dialect's key locks, in
 * sorted order, then reads every set again and refuses the first whose rows differ, worded as a
 * conflict. removedAsKept instead compares how many rows a delete removed with how many were kept.
 */
#include "common/core/rowset.h"

#include "common/core/maintenance.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/dialect.h"

#include <QSqlRecord>
#include <algorithm>

namespace tavu::core {

namespace {

// A value as text that tells every stored value apart: null from empty, the type's own text
// otherwise (the same statement on the same connection gives the same types both times).
QString valueText(const QVariant& v) {
    // Null and invalid values share one marker text that differs from any empty string, and byte
    // arrays become hex.
    if (v.isNull() || !v.isValid()) return QStringLiteral("\x01");
    if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

QString checkedName(const QString& name) {
    if (!db::isPlainIdentifier(name)) throw db::DbError(QStringLiteral("名称“%1”不可用于语句。").arg(name));
    return name;
}

// The key that makes other saves of the same set wait: the table and the values that pick the rows.
QString lockKey(const RowSet& set) {
    // Table and values are normalized, so the same set spelled in another case or with blanks
    // gives the same key. A QVariantMap yields its params in key order, so equal params give equal
    // keys.
    QStringList parts{set.table.toLower()};
    for (const QVariant& v : set.keyValues)
        parts << v.toString().trimmed().toUpper();
    if (!set.where.isEmpty()) {
        parts << set.where;
        for (auto it = set.params.cbegin(); it != set.params.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toString().trimmed().toUpper();
    }
    return QStringLiteral("rowset|") + parts.join(QLatin1Char('|'));
}

} // namespace

QStringList RowSetGuard::readRows(db::Connection& conn, const RowSet& set) {
    QStringList columns;
    for (const QString& c : set.columns)
        columns << checkedName(c);
    QString sql = QStringLiteral("select ") +
                  (columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "))) +
                  QStringLiteral(" from ") + checkedName(set.table) + QStringLiteral(" where ");
    QVariantMap params;
    // A given where is used as is, with its params. Otherwise each key column is matched to a
    // bound value, so keys DeptCode, ClassNo give DeptCode = :SetKey0 and ClassNo = :SetKey1, and
    // no key columns give 1=1, the whole table.
    if (!set.where.isEmpty()) {
        sql += set.where;
        params = set.params;
    } else {
        QStringList terms;
        for (qsizetype i = 0; i < set.keyColumns.size(); ++i) {
            const QString name = QStringLiteral("SetKey%1").arg(i);
            terms << checkedName(set.keyColumns[i]) + QStringLiteral(" = :") + name;
            params.insert(name, set.keyValues.value(i));
        }
        sql += terms.isEmpty() ? QStringLiteral("1=1") : terms.join(QStringLiteral(" and "));
    }
    db::Command q(conn, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    const int width = q.record().count();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        values.reserve(width);
        for (int i = 0; i < width; ++i)
            values << valueText(q.value(i));
        rows << values.join(QChar(0x1f));
    }
    // Sorted so that the order in which the database returns rows does not count when sets are
    // compared.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RowSetGuard::remember(db::Connection& conn, const QVector<RowSet>& sets) {
    // All sets are read before the kept rows are replaced, so a read that throws leaves the
    // earlier kept rows in place.
    QVector<Kept> kept;
    for (const RowSet& s : sets)
        kept.append({s, readRows(conn, s)});
    m_kept = std::move(kept);
}

Refusal RowSetGuard::check(db::Connection& conn) const {
    if (m_kept.isEmpty()) return {};
    const QString lockSql = conn.dialect().keyLockSql();
    // A dialect without a key lock statement skips the locks and only compares.
    if (!lockSql.isEmpty()) {
        // Always in the same order, so that two saves of overlapping sets cannot wait for each other.
        QStringList keys;
        for (const Kept& k : m_kept)
            keys << lockKey(k.set);
        keys.sort();
        keys.removeDuplicates();
        for (const QString& key : keys)
            conn.exec(lockSql, {{QStringLiteral("LockKey"), key}});
    }
    return differs(conn);
}

namespace {

Refusal refuseChanged(const RowSet& set) {
    QStringList values;
    for (const QVariant& v : set.keyValues)
        values << v.toString().trimmed();
    return refuse(conflictText(db::ConflictError(set.table, set.keyColumns, values)));
}

} // namespace

Refusal RowSetGuard::differs(db::Connection& conn) const {
    for (const Kept& k : m_kept)
        if (readRows(conn, k.set) != k.rows) return refuseChanged(k.set);
    return {};
}

Refusal RowSetGuard::removedAsKept(const QString& table, int removed) const {
    for (const Kept& k : m_kept)
        if (k.set.table.compare(table, Qt::CaseInsensitive) == 0 && removed != k.rows.size())
            return refuseChanged(k.set);
    return {};
}

} // namespace tavu::core
