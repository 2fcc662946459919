/*
 * Finds typed codes that name no row of the table their column refers to. typedCodes collects the
 * codes of the given rows that are new to them. unknownCodes groups those by referenced table and
 * key, asks each table once and keeps the codes it did not return. refuseUnknownCode words the
 * first one, and checkTypedCodes runs the three in that order. Every comparison of codes goes
 * through codeKey.
 */
#include "common/core/references.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QHash>
#include <QSet>

namespace tavu::core {

namespace {

// Codes are compared as stored: trimmed, without regard to letter case.
QString codeKey(const QString& code) {
    // So " ab01" and "AB01" give the same key.
    return code.trimmed().toUpper();
}

// The codes of a value: the value itself, or the parts of a list.
QStringList codesOf(const Reference& ref, const QVariant& value) {
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    // A null or blank value has no codes. With a separator each part is trimmed and empty parts
    // are dropped, so "A01, ,B02" split on a comma gives A01 and B02.
    if (text.isEmpty()) return {};
    if (ref.separator.isEmpty()) return {text};
    QStringList out;
    for (const QString& part : text.split(ref.separator))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

bool isNewRow(const db::DataSet& ds, int row) {
    // The row being inserted counts as new while the data set is in insert state on it, before its
    // row state says so.
    if (row == ds.recNo() && ds.state() == db::DataSetState::Insert) return true;
    return ds.rowState(row) == db::RowState::New;
}

// Beyond this many codes for one table its whole column is read instead (one statement either way;
// the statement's bound values stay well below what either database takes).
constexpr int kMostBoundCodes = 500;

} // namespace

QVector<TypedCode> typedCodes(const TableDesc& table, const db::DataSet& ds, const QVector<int>& rows) {
    QVector<TypedCode> out;
    if (table.references.isEmpty() || !ds.isOpen()) return out;
    struct Column {
        const Reference* ref;
        int index;
    };
    QVector<Column> columns;
    for (const Reference& r : table.references)
        if (const int i = ds.fieldIndex(r.column); i >= 0) columns.append({&r, i});
    for (const int row : rows) {
        const bool fresh = isNewRow(ds, row);
        for (const Column& c : columns) {
            const QStringList now = codesOf(*c.ref, ds.value(row, c.index));
            if (now.isEmpty()) continue;
            QSet<QString> loaded;
            // A loaded row skips the codes it already held: loaded A;B and now a;C, with ; as
            // separator, gives only C.
            if (!fresh)
                for (const QString& code : codesOf(*c.ref, ds.originalValue(row, c.index)))
                    loaded.insert(codeKey(code));
            for (const QString& code : now)
                if (!loaded.contains(codeKey(code))) out.append({row, c.ref->column, code});
        }
    }
    return out;
}

QVector<TypedCode> unknownCodes(db::Connection& conn, const TableDesc& table,
                                const QVector<TypedCode>& codes) {
    // The distinct codes of each table named, then one statement per table.
    struct Named {
        QString table, key;
        QStringList codes;
        QSet<QString> seen, found;
    };
    QVector<Named> named;
    const auto namedOf = [&](const Reference& ref) -> Named& {
        for (Named& n : named)
            if (n.table.compare(ref.table, Qt::CaseInsensitive) == 0 &&
                n.key.compare(ref.key, Qt::CaseInsensitive) == 0)
                return n;
        named.append({ref.table, ref.key, {}, {}, {}});
        return named.last();
    };
    for (const TypedCode& c : codes) {
        const Reference* ref = table.referenceOf(c.column);
        if (!ref) continue;
        Named& n = namedOf(*ref);
        const QString key = codeKey(c.code);
        // Each code is looked up once per table, by its key, but bound in its first typed
        // spelling, trimmed.
        if (!n.seen.contains(key)) {
            n.seen.insert(key);
            n.codes << c.code.trimmed();
        }
    }
    for (Named& n : named) {
        // Above 500 distinct codes the whole key column is read with no bound values, so 501 codes
        // give one select without a where.
        const bool whole = n.codes.size() > kMostBoundCodes;
        QString sql = QStringLiteral("select %1 from %2").arg(n.key, n.table);
        if (!whole) {
            QStringList marks;
            for (qsizetype i = 0; i < n.codes.size(); ++i)
                marks << QStringLiteral("?");
            sql += QStringLiteral(" where %1 in (%2)").arg(n.key, marks.join(QLatin1Char(',')));
        }
        db::Command q(conn, sql, db::Command::Marks::Positional);
        if (!whole)
            for (qsizetype i = 0; i < n.codes.size(); ++i)
                q.bindAt(int(i), n.codes[i]);
        q.exec();
        while (q.next())
            n.found.insert(codeKey(q.value(0).toString()));
    }
    QVector<TypedCode> out;
    for (const TypedCode& c : codes) {
        const Reference* ref = table.referenceOf(c.column);
        // The output keeps the input order. Every referenced column was grouped above, so namedOf
        // finds an existing group here.
        if (ref && !namedOf(*ref).found.contains(codeKey(c.code))) out.append(c);
    }
    return out;
}

Refusal refuseUnknownCode(const TableDesc& table, const TypedCode& code) {
    const Reference* ref = table.referenceOf(code.column);
    const TableDesc* named = ref ? findTable(ref->table) : nullptr;
    // The caption of the named table when it is described and has one, else the table name from
    // the reference.
    const QString where = named && !named->caption.isEmpty() ? named->caption : ref ? ref->table : QString();
    // The row is counted from 1, so row index 4 is shown as row 5.
    return refuse(QStringLiteral("第%1行[%2]“%3”在[%4]中不存在！\n请更正后再保存。")
                      .arg(code.row + 1)
                      .arg(table.captionOf(code.column), code.code.trimmed(), where),
                  code.row, code.column);
}

Refusal checkTypedCodes(db::Connection& conn, const TableDesc& table, const db::DataSet& ds,
                        const QVector<int>& rows) {
    const QVector<TypedCode> unknown = unknownCodes(conn, table, typedCodes(table, ds, rows));
    // Only the first unknown code is refused, though all of them were looked up.
    return unknown.isEmpty() ? Refusal{} : refuseUnknownCode(table, unknown.first());
}

} // namespace tavu::core
