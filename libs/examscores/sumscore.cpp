/*
 * Computes each student's total over every score column of one exam sheet, optionally ranks the
 * totals, and writes both back into ks_CJDetail. myCountSumScore checks that the sheet exists in
 * ks_CJMain and has rows in ks_CJDetail. It then reads each student row, adds the counted column
 * values in hundredths, ranks the totals when asked, and updates the chosen column pair row by
 * row. All of this happens inside one db::Transaction, and a running failure message records which
 * step was reached. myGetKSNO is an independent look-up of a sheet number by year, season code,
 * class and exam type.
 */
#include "libs/examscores/sumscore.h"

#include "common/core/scorerules.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QVector>
#include <cmath>
#include <optional>

namespace tavu::examscores {

namespace {

// myGetKSNO returns this for a null connection, when no sheet matches, and after a failed query.
const QString kNotFound = QStringLiteral("NotFound");

// Runs sql with :KSNO bound to ksno and reports whether it yields at least one row. Database
// errors are not caught here; they reach the caller's handler.
bool hasRow(db::Connection& conn, const QString& sql, const QString& ksno) {
    db::Command c(conn, sql);
    c.bind(QStringLiteral("KSNO"), ksno);
    c.exec();
    return c.next();
}

} // namespace

// The mode is checked before the connection, so an unknown mode shows its message even when conn
// is null. 11 and 22 each choose a sum/rank column pair; any other value stops.
bool myCountSumScore(const QString& ksno, int /*reserved*/, int mode, bool doRank, db::Connection* conn) {
    QString sumColumn;
    QString rankColumn;
    if (mode == 11) {
        sumColumn = QStringLiteral("SumScore");
        rankColumn = QStringLiteral("ZMingCi");
    } else if (mode == 22) {
        sumColumn = QStringLiteral("TempSumScore");
        rankColumn = QStringLiteral("TempMingCi");
    } else {
        MsgBox(QStringLiteral("Dll中未指定要更新的成绩或名次字段名!\n函数提前退出!"));
        return false;
    }
    if (!conn) {
        ErrMsg(QStringLiteral("传入的adoConn是NIL"));
        return false;
    }

    // Which step failed decides the message.
    QString failure = QStringLiteral("Dll中查询流水号时出错,系统返回空值(FuncID=#1)!原因：\n");
    try {
        // Opened before the two existence checks, so every read and every update below runs inside
        // it. A return before commit() leaves it uncommitted.
        db::Transaction tx(*conn);
        // A sheet missing from ks_CJMain, or one with no student rows in ks_CJDetail, returns
        // false without any message.
        if (!hasRow(*conn, QStringLiteral("select KSNO from ks_CJMain where KSNO = :KSNO"), ksno))
            return false;
        if (!hasRow(*conn, QStringLiteral("select KSNO from ks_CJDetail where KSNO = :KSNO"), ksno))
            return false;

        // Totals in hundredths, as the columns keep them, so equal totals rank equal.
        failure = QStringLiteral("Dll中查询成绩字段时出错,系统返回空值(FuncID=#1)!原因：\n");
        // Every column that scoreColumns reports is read, each name quoted for the connection's
        // dialect. With no columns only StudentNO is selected, and every total stays 0.
        const QStringList columns = core::scores::scoreColumns(*conn, QStringLiteral("ks_CJDetail"));
        QStringList quoted;
        for (const QString& c : columns)
            quoted << conn->dialect().quoteIdentifier(c);
        db::Command read(
            *conn,
            QStringLiteral("select StudentNO") +
                (quoted.isEmpty() ? QString() : QStringLiteral(", ") + quoted.join(QStringLiteral(", "))) +
                QStringLiteral(" from ks_CJDetail where KSNO = :KSNO order by StudentNO"));
        read.bind(QStringLiteral("KSNO"), ksno);
        read.exec();
        QStringList students;
        QVector<qint64> totals;
        while (read.next()) {
            students << read.value(0).toString();
            qint64 cents = 0;
            for (int i = 0; i < columns.size(); ++i)
                cents += std::llround(core::scores::countedValue(read.value(i + 1)) * 100.0);
            totals << cents;
        }

        QVector<int> rankOf;
        if (doRank) {
            QVector<std::optional<double>> values;
            values.reserve(totals.size());
            for (qint64 t : totals)
                values << std::optional<double>(static_cast<double>(t));
            // ranks receives the totals in student order, and rankOf is read below by the same
            // index as students.
            rankOf = core::scores::ranks(values, core::scores::RankStyle::Competition);
        }

        failure = QStringLiteral("Dll中更新总分时出错(FuncID=#1)!原因：\n");
        // Prepared once and rebound for each student. The :Rank parameter and the rank column
        // appear only with doRank, matching the conditional bind in the loop.
        db::Command write(
            *conn, QStringLiteral("update ks_CJDetail set ") + sumColumn + QStringLiteral(" = :Total") +
                       (doRank ? QStringLiteral(", ") + rankColumn + QStringLiteral(" = :Rank") : QString()) +
                       QStringLiteral(" where KSNO = :KSNO and StudentNO = :StudentNO"));
        for (int i = 0; i < students.size(); ++i) {
            write.bind(QStringLiteral("Total"), static_cast<double>(totals[i]) / 100.0);
            if (doRank) write.bind(QStringLiteral("Rank"), rankOf[i]);
            write.bind(QStringLiteral("KSNO"), ksno);
            write.bind(QStringLiteral("StudentNO"), students[i]);
            write.exec();
        }
        // Set just before commit, so with ranking a failure while committing shows the ranking
        // message.
        if (doRank) failure = QStringLiteral("Dll中,排列名次时出错!原因:\n");
        tx.commit();
        return true;
    } catch (const db::DbError& e) {
        MsgBox(failure + e.text());
    } catch (const std::exception& e) {
        MsgBox(failure + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QString myGetKSNO(int theYear, const QString& theJiDu, const QString& classNo, const QString& examTypeNo,
                  db::Connection* conn) {
    if (!conn) return kNotFound;
    try {
        // A savepoint inside the caller's transaction, so a failing look-up leaves that usable.
        db::Transaction tx(*conn);
        db::Command c(*conn, QStringLiteral(
                                 "select KSNO from ks_CJMain where TheYear = :TheYear and TheJiDu = :TheJiDu "
                                 "and ClassNO = :ClassNO and ExamTypeNO = :ExamTypeNO order by KSNO"));
        c.bind(QStringLiteral("TheYear"), theYear);
        c.bind(QStringLiteral("TheJiDu"), theJiDu);
        c.bind(QStringLiteral("ClassNO"), classNo);
        c.bind(QStringLiteral("ExamTypeNO"), examTypeNo);
        c.exec();
        // When several sheets match, the first KSNO in sort order is returned. The stored value is
        // trimmed before it is returned.
        const QString found = c.next() ? c.value(0).toString().trimmed() : kNotFound;
        tx.commit();
        return found;
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("Dll中查询流水号时出错,系统返回空值(FuncID=#1)!原因：\n") + e.text());
    }
    return kNotFound;
}

} // namespace tavu::examscores
