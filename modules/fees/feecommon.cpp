#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"

#include "platform/db/command.h"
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

core::Refusal voucherTaskRefusal(db::Connection& conn, const QString& taskNo, const QString& classNo,
                                 int row) {
    const QString task = taskNo.trimmed();
    if (task.isEmpty()) return {};
    db::Command c(conn, QStringLiteral("select ClassNO from fee_Task where TaskNO=:TaskNO"));
    c.bind(QStringLiteral("TaskNO"), task).exec();
    if (!c.next())
        return core::refuse(QStringLiteral("收费任务[%1]不存在！请重新选择收费任务！").arg(task), row,
                            QStringLiteral("TaskNO"));
    const QString taskClass = c.value(0).isNull() ? QString() : c.value(0).toString().trimmed();
    const QString cls = classNo.trimmed();
    if (taskClass.isEmpty() || cls.isEmpty() || taskClass.compare(cls, Qt::CaseInsensitive) == 0) return {};
    return core::refuse(
        QStringLiteral("收费任务[%1]是班级[%2]的收费任务，不是本单据班级[%3]的收费任务！请重新选择收费任务！")
            .arg(task, taskClass, cls),
        row, QStringLiteral("TaskNO"));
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
