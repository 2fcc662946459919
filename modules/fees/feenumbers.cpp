/*
 * Implements the shared fee helpers: number padding, a class's department, document numbers built
 * from serials, approval toggling of fee documents and the draw of paper receipt numbers. The
 * document number builders take a serial drawn by GetNextTableNo inside the caller's transaction.
 * drawTicketNumber runs a whole ticket draw in its own transaction and reports a typed outcome,
 * which GetNextTicketNumber flattens into strings. Failures are shown through ErrMsg where they
 * occur, so callers only act on the returned value.
 */
#include "modules/fees/feenumbers.h"

#include "common/core/maintenance.h"
#include "common/core/tableno.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

namespace tavu::fees {

// A negative width counts as zero and the number is never cut: ZeroPad(42, 5) gives "00042" and
// ZeroPad(123456, 3) gives "123456".
QString ZeroPad(qint64 number, int width) {
    return QString::number(number).rightJustified(std::max(width, 0), QLatin1Char('0'));
}

// A missing class yields a null scalar whose text is empty; trimming on both sides keeps stray
// spaces out of the lookup and the result.
QString GetClassDepartNO(db::Connection& conn, const QString& classNo) {
    return conn
        .scalar(QStringLiteral("select DepartNO from bs_Class where ClassNO = :ClassNO"),
                {{QStringLiteral("ClassNO"), classNo.trimmed()}})
        .toString()
        .trimmed();
}

QString GetNextTableNo(db::Connection& conn, const QString& tableName, const QDate& today) {
    return core::drawSerial(conn, tableName, today);
}

namespace {
// Drops the serial's first two characters and keeps at most the next fifteen, trimmed; the
// appended blanks never survive the trim. For a serial "AB1234" the tail is "1234".
QString tail(const QString& serial, int blanks) {
    return (serial + QString(blanks, QLatin1Char(' '))).mid(2, 15).trimmed();
}
} // namespace

QString taskNumber(const QString& serial) {
    return QStringLiteral("RW001/") + tail(serial, 11);
}

QString receiptNumber(const QString& serial, const QString& departNo) {
    return QStringLiteral("SK") + departNo.trimmed() + QLatin1Char('/') + tail(serial, 18);
}

QString reductionNumber(const QString& serial) {
    return QStringLiteral("JM") + serial;
}

QString refundNumber(const QString& serial) {
    return QStringLiteral("TK") + serial;
}

bool SetDocumentCheckState(db::Connection& conn, const QString& tableName, const QString& key,
                           const QString& currentCheckId, const QString& checkMan, const QDateTime& now) {
    // The table name goes into the statement: only the three approvable documents are accepted.
    QString table, keyColumn;
    // The match ignores letter case, but table takes the canonical spelling, which
    // documentKeyColumn's exact comparison with "fee_Task" relies on; any other name leaves table
    // empty.
    for (const char* t : {"fee_Task", "fee_Reduce", "fee_Refund"}) {
        if (tableName.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) table = QString::fromLatin1(t);
    }
    if (table.isEmpty()) {
        ErrMsg(QStringLiteral("审核/反审核失败！原因：\r不能审核的表。\r表：") + tableName);
        return false;
    }
    keyColumn = documentKeyColumn(table);
    QString sql;
    QVariantMap params{{QStringLiteral("Key"), key}};
    // An approved document ("T", spaces ignored) is revoked and its approver and date cleared; any
    // other state, including empty, is approved with the given user and time.
    if (currentCheckId.trimmed() == QLatin1String("T")) {
        sql = QStringLiteral(" Update %1 Set CheckMan=Null,CheckDate=Null,CheckID='F' where %2 = :Key")
                  .arg(table, keyColumn);
    } else {
        sql = QStringLiteral(
                  " Update %1 Set CheckMan=:CheckMan,CheckDate=:CheckDate,CheckID=:CheckID where %2 = :Key")
                  .arg(table, keyColumn);
        params.insert(QStringLiteral("CheckMan"), checkMan);
        params.insert(QStringLiteral("CheckDate"), now);
        params.insert(QStringLiteral("CheckID"), QStringLiteral("T"));
    }
    // The commit is reached only when the update does not throw; an exception skips it and reports
    // the table and the statement text.
    try {
        db::Transaction tx(conn);
        conn.exec(sql, params);
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("审核/反审核失败！原因：\r") + core::errorTextOf(e) + QStringLiteral("\r") +
               QStringLiteral("表：") + table + QStringLiteral("\r") + sql);
        return false;
    }
}

TicketDraw drawTicketNumber(db::Connection& conn, const QString& ticketNo) {
    TicketDraw out;
    try {
        db::Transaction tx(conn);
        const QVariantMap key{{QStringLiteral("TicketNO"), ticketNo}};
        // The row's write lock first: a second drawer waits until this draw is committed.
        const int held = conn.exec(
            QStringLiteral(
                "update fee_TicketStore set NextWillUseNum = NextWillUseNum where TicketNO = :TicketNO"),
            key);
        if (held > 1) {
            // Only a table without its key holds one batch number twice: which row to count on is
            // anyone's guess, so nothing is drawn.
            tx.rollback();
            ErrMsg(QStringLiteral(
                       "子过程中获取单据号码出错(TesmoriFunc)！可能是数据库未正确设置主键。原因：\r") +
                   QStringLiteral("票据识别码[%1]在票据表(fee_TicketStore)中有%2条记录。")
                       .arg(ticketNo)
                       .arg(held));
            out.outcome = TicketDraw::Outcome::Failed;
            return out;
        }
        // When the lock touched no row this read finds nothing too, and the branch below handles
        // the missing batch.
        db::Command read(conn, QStringLiteral("select HeadChar, StartNum, EndNum, NextWillUseNum, WholeLen "
                                              "from fee_TicketStore where TicketNO = :TicketNO"));
        read.bind(QStringLiteral("TicketNO"), ticketNo);
        read.exec();
        // With no row the lock changed nothing, so the commit writes nothing; NoBatch is returned.
        if (!read.next()) {
            tx.commit();
            out.outcome = TicketDraw::Outcome::NoBatch;
            return out;
        }
        const QString head = read.value(0).toString();
        const qint64 start = read.value(1).toLongLong();
        const qint64 end = read.value(2).toLongLong();
        qint64 n = read.value(3).toLongLong();
        const int width = read.value(4).toInt();
        // A null or non-positive next number is treated as a fresh batch, so the draw starts at
        // StartNum.
        if (read.value(3).isNull() || n <= 0) n = start;
        // EndNum is inclusive: with StartNum 1, EndNum 500 and NextWillUseNum 500 the draw gives
        // 500 and stores 501; the next draw sees 501 > 500 and returns Overflow without writing.
        if (end < n) {
            tx.rollback();
            ErrMsg(
                QStringLiteral("发票/收据号码可用数字已用完或溢出！以下是您设置的信息:\r发票结束数字为：") +
                QString::number(end) + QStringLiteral("\r") + QStringLiteral("当前使用数字为：") +
                QString::number(n));
            out.outcome = TicketDraw::Outcome::Overflow;
            return out;
        }
        conn.exec(
            QStringLiteral("update fee_TicketStore set NextWillUseNum = :Next where TicketNO = :TicketNO"),
            {{QStringLiteral("Next"), n + 1}, {QStringLiteral("TicketNO"), ticketNo}});
        tx.commit();
        out.outcome = TicketDraw::Outcome::Drawn;
        // Prefix plus the number padded to WholeLen: prefix "NO", number 37 and width 6 give
        // "NO000037".
        out.number = head + ZeroPad(n, width);
        return out;
    } catch (const std::exception& e) {
        const QString why = core::errorTextOf(e);
        // A busy database gets a message suggesting a retry or manual entry; every other error
        // gets the plain reason. Either way the outcome is Failed.
        if (conn.toldBusy(why))
            ErrMsg(
                QStringLiteral("子过程中获取单据号码出错(TesmoriFunc)！数据库正忙，号码没有取出。原因：\r") +
                why + QStringLiteral("\r请稍等片刻后重新选择票据取号；也可以直接输入发票/收据号码。"));
        else
            ErrMsg(QStringLiteral("子过程中获取单据号码出错(TesmoriFunc)！原因：\r") + why);
        out.outcome = TicketDraw::Outcome::Failed;
        return out;
    }
}

// Only Failed breaks out of the switch, so it alone reaches the empty return.
QString GetNextTicketNumber(db::Connection& conn, const QString& ticketNo) {
    const TicketDraw d = drawTicketNumber(conn, ticketNo);
    switch (d.outcome) {
    case TicketDraw::Outcome::Drawn:
        return d.number;
    case TicketDraw::Outcome::Overflow:
        return kTicketOverflow;
    case TicketDraw::Outcome::NoBatch:
        return QStringLiteral("0");
    case TicketDraw::Outcome::Failed:
        break;
    }
    return QString();
}

} // namespace tavu::fees
