/*
 * Answers questions about the table descriptions: a column, key, reference or caption by name with
 * letter case ignored, and the lookup of a whole description by table name. Descriptions are found
 * through a hash of lower-cased table names, built once for each column naming on first use; the
 * forms without a naming use the school's naming.
 */
#include "common/core/tabledesc.h"

#include "platform/db/dberror.h"

#include <QHash>

namespace tavu::core {

const ColumnDesc* TableDesc::column(const QString& name) const {
    // The first match without letter case wins; the pointer is into this description's own
    // columns.
    for (const ColumnDesc& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

bool TableDesc::isKey(const QString& column) const {
    return key.contains(column, Qt::CaseInsensitive);
}

QStringList TableDesc::codeColumns() const {
    QStringList out;
    for (const ColumnDesc& c : columns)
        if (c.kind == ColumnKind::Code || (isKey(c.name) && c.isTextual())) out << c.name;
    return out;
}

QStringList TableDesc::maskedColumns() const {
    QStringList out;
    for (const ColumnDesc& c : columns)
        if (c.has(Masked)) out << c.name;
    return out;
}

QString TableDesc::identityColumn() const {
    for (const ColumnDesc& c : columns)
        if (c.kind == ColumnKind::Identity) return c.name;
    return {};
}

const Reference* TableDesc::referenceOf(const QString& column) const {
    for (const Reference& r : references)
        if (r.column.compare(column, Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

QString TableDesc::captionOf(const QString& column) const {
    const ColumnDesc* c = this->column(column);
    // Falling back to the name keeps a message readable for a column the table does not describe.
    return c ? c->caption : column;
}

TableDesc TableDesc::renamed(const QString& table, const QString& column, const QString& as) const {
    // Works on a copy, leaving this description as it is; every match of the column without letter
    // case, in the columns, the key and the references, takes the new name.
    TableDesc t = *this;
    t.name = table;
    for (ColumnDesc& c : t.columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) c.name = as;
    for (QString& k : t.key)
        if (k.compare(column, Qt::CaseInsensitive) == 0) k = as;
    for (Reference& r : t.references)
        if (r.column.compare(column, Qt::CaseInsensitive) == 0) r.column = as;
    return t;
}

namespace {

QHash<QString, int> indexOf(const QVector<TableDesc>& all) {
    QHash<QString, int> h;
    for (int i = 0; i < all.size(); ++i)
        h.insert(all[i].name.toLower(), i);
    return h;
}

const QHash<QString, int>& tableIndex(db::ColumnNames names) {
    // Function-local statics: both hashes are built together on the first call and kept for every
    // later lookup.
    static const QHash<QString, int> school = indexOf(allTables(db::ColumnNames::School));
    static const QHash<QString, int> bureau = indexOf(allTables(db::ColumnNames::Bureau));
    return names == db::ColumnNames::Bureau ? bureau : school;
}

} // namespace

const TableDesc* findTable(const QString& name) {
    return findTable(name, db::ColumnNames::School);
}

const TableDesc& table(const QString& name) {
    return table(name, db::ColumnNames::School);
}

const QVector<TableDesc>& allTables() {
    return allTables(db::ColumnNames::School);
}

const TableDesc* findTable(const QString& name, db::ColumnNames names) {
    const int i = tableIndex(names).value(name.toLower(), -1);
    // A name not in the hash gives -1 and so a null result.
    return i < 0 ? nullptr : &allTables(names)[i];
}

const TableDesc& table(const QString& name, db::ColumnNames names) {
    if (const TableDesc* t = findTable(name, names)) return *t;
    throw db::DbError(QStringLiteral("数据表“%1”没有说明。").arg(name));
}

} // namespace tavu::core
