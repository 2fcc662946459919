/*
 * Makes a described table the connection's own. Every column name is checked, each column kind
 * becomes the dialect's type, and one create statement for a temporary table runs; its
 * if-not-exists clause makes a repeated call do nothing.
 */
#include "common/core/owntable.h"

#include "common/core/tabledesc.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QStringList>

namespace tavu::core {

namespace {

// Text with a length of 0 or less becomes the memo type. A Decimal column's length is its scale,
// so length 2 gives numeric(18,2). A kind outside the switch falls through to memo.
QString columnType(const db::Dialect& d, const ColumnDesc& c) {
    switch (c.kind) {
    case ColumnKind::Code:
        return d.codeType(c.length);
    case ColumnKind::Text:
        return c.length > 0 ? d.textType(c.length) : d.memoType();
    case ColumnKind::Memo:
        return d.memoType();
    case ColumnKind::Integer:
        return QStringLiteral("integer");
    case ColumnKind::Real:
        return d.floatType();
    case ColumnKind::Decimal:
        return QStringLiteral("numeric(18,%1)").arg(c.length);
    case ColumnKind::Money:
        return QStringLiteral("bigint");
    case ColumnKind::Date:
        return d.dateType();
    case ColumnKind::DateTime:
        return d.dateTimeType();
    case ColumnKind::Blob:
        return d.blobType();
    case ColumnKind::Identity:
        return d.identityType();
    }
    return d.memoType();
}

} // namespace

void useOwnTable(db::Connection& conn, const TableDesc& desc) {
    // Names go into the statement as plain text, so a name that is not a plain identifier throws
    // before anything runs.
    if (!db::isPlainIdentifier(desc.name)) throw db::DbError(QStringLiteral("无效的表名：%1").arg(desc.name));
    const db::Dialect& d = conn.dialect();
    QStringList columns;
    for (const ColumnDesc& c : desc.columns) {
        if (!db::isPlainIdentifier(c.name)) throw db::DbError(QStringLiteral("无效的字段名：%1").arg(c.name));
        columns << c.name + QLatin1Char(' ') + columnType(d, c);
    }
    // Unquoted, so that the statements over the shared table find this one by the same name.
    conn.exec(QStringLiteral("create temporary table if not exists %1 (%2)")
                  .arg(desc.name, columns.join(QStringLiteral(", "))));
}

} // namespace tavu::core
