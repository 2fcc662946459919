/*
 * Draws document numbers from the counter rows of bs_TableNo and composes score-sheet numbers from
 * them. drawSerial moves one row's counter on with a single update that also returns the row,
 * restarts the counter when the stored change date lies in an earlier month, and joins the
 * caller's transaction when one is open. drawSheetNumber wraps repeated draws in one transaction
 * until a composed number is free in ks_CJMain.
 */
#include "common/core/tableno.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <optional>

namespace tavu::core {

CounterMissing::CounterMissing(const QString& tableName)
    : db::DbError(
          QStringLiteral(
              "编号计数表（bs_TableNo）中没有“%1”的记录，无法生成新的单据编号！\n请与系统管理员联系。")
              .arg(tableName)),
      m_table(tableName) {}

QString drawSerial(db::Connection& conn, const QString& tableName, const QDate& today) {
    // Inside the caller's transaction the draw belongs to it; without one it is a transaction of its own.
    std::optional<db::Transaction> own;
    if (!conn.inTransaction()) own.emplace(conn);
    // Moving the counter on takes the row's write lock (a second drawer waits until this transaction
    // ends) and reads the row back, in one statement.
    db::Command draw(
        conn,
        QStringLiteral("update bs_TableNo set NowNo = coalesce(NowNo, 0) + 1 where TableName = :TableName "
                       "returning ChangeDate, NowNo, MaxLength"));
    draw.bind(QStringLiteral("TableName"), tableName);
    draw.exec();
    if (!draw.next()) throw CounterMissing(tableName);
    const QDate changed = draw.value(0).toDateTime().date();
    // After the update NowNo holds the number the next draw gives, so the number given now is one
    // less: a stored 7 becomes 8 and this draw gives 7.
    const qlonglong nowNo = draw.value(1).toLongLong() - 1;
    const int maxLength = draw.value(2).toInt();
    while (draw.next()) {
    }

    const QString prefix = QStringLiteral("%1%2")
                               .arg(today.year(), 4, 10, QLatin1Char('0'))
                               .arg(today.month(), 2, 10, QLatin1Char('0'));
    QString serial;
    // A row never dated, or dated in an earlier month, restarts: the serial ends in "0001" and
    // NowNo is set to 2, so the next draw gives 2.
    if (!changed.isValid() || changed.month() < today.month() || changed.year() < today.year()) {
        serial = prefix + QStringLiteral("0001");
        conn.exec(
            QStringLiteral(
                "update bs_TableNo set ChangeDate = :ChangeDate, NowNo = 2 where TableName = :TableName"),
            {{QStringLiteral("ChangeDate"), QDateTime(today, QTime(0, 0))},
             {QStringLiteral("TableName"), tableName}});
    } else {
        // The padding width is never below 0; a counter of 7 with MaxLength 4 gives the prefix
        // followed by "0007".
        serial = prefix + QString::number(nowNo).rightJustified(std::max(maxLength, 0), QLatin1Char('0'));
    }
    if (own) own->commit();
    return serial;
}

QString composeSheetNumber(const QString& serial, const QString& departNo) {
    // The spaces keep the cut defined for a short serial; the first two characters are dropped, so
    // serial "AB12345" with department "001" gives "KS001/12345".
    const QString tail = (serial + QString(11, QLatin1Char(' '))).mid(2, 15).trimmed();
    return QStringLiteral("KS") + departNo + QLatin1Char('/') + tail;
}

QString drawSheetNumber(db::Connection& conn, const QString& departNo, const QDate& today) {
    db::Transaction tx(conn);
    for (;;) {
        const QString number =
            composeSheetNumber(drawSerial(conn, QStringLiteral("ks_CJMain"), today), departNo);
        const QVariant taken =
            conn.scalar(QStringLiteral("select count(*) from ks_CJMain where KSNO = :KSNO"),
                        {{QStringLiteral("KSNO"), number}});
        // A taken number leaves the counter moved on, so the next turn draws the following serial;
        // every draw runs in this one transaction, so the counter row stays locked until the free
        // number is committed.
        if (taken.toInt() == 0) {
            tx.commit();
            return number;
        }
    }
}

} // namespace tavu::core
