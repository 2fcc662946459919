#include "common/core/tabledesc.h"

#include "platform/db/dberror.h"

#include <QHash>

namespace tavu::core {

const ColumnDesc* TableDesc::column(const QString& name) const {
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

QString TableDesc::captionOf(const QString& column) const {
    const ColumnDesc* c = this->column(column);
    return c ? c->caption : column;
}

TableDesc TableDesc::renamed(const QString& table, const QString& column, const QString& as) const {
    TableDesc t = *this;
    t.name = table;
    for (ColumnDesc& c : t.columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) c.name = as;
    for (QString& k : t.key)
        if (k.compare(column, Qt::CaseInsensitive) == 0) k = as;
    return t;
}

namespace {

const QHash<QString, int>& tableIndex() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QVector<TableDesc>& all = allTables();
        for (int i = 0; i < all.size(); ++i)
            h.insert(all[i].name.toLower(), i);
        return h;
    }();
    return index;
}

} // namespace

const TableDesc* findTable(const QString& name) {
    const int i = tableIndex().value(name.toLower(), -1);
    return i < 0 ? nullptr : &allTables()[i];
}

const TableDesc& table(const QString& name) {
    if (const TableDesc* t = findTable(name)) return *t;
    throw db::DbError(QStringLiteral("数据表“%1”没有说明。").arg(name));
}

} // namespace tavu::core
