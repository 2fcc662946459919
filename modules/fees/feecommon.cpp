#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"

namespace tavu::fees {

void refuseApprovedDocument(db::Connection& conn, const QString& table, const QString& key,
                            const QString& refusal) {
    // The table is one of the module's own names, never typed.
    const QString keyColumn = documentKeyColumn(table);
    const QVariantMap p{{QStringLiteral("Key"), key}};
    conn.exec(QStringLiteral("update %1 set CheckID = CheckID where %2 = :Key").arg(table, keyColumn), p);
    if (conn.scalar(QStringLiteral("select CheckID from %1 where %2 = :Key").arg(table, keyColumn), p)
            .toString()
            .trimmed() == QLatin1String("T"))
        throw db::DbError(refusal);
}

QString twoDecimals(qint64 fen) {
    const bool negative = fen < 0;
    const quint64 abs = negative ? quint64(0) - quint64(fen) : quint64(fen);
    const QString text = QStringLiteral("%1.%2").arg(abs / 100).arg(int(abs % 100), 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString shortYuan(qint64 fen) {
    QString text = twoDecimals(fen);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace tavu::fees
