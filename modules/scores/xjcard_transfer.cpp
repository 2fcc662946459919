/*
 * Moves one score sheet's per-student totals and evaluations into the record-card tables.
 * cardTermOf turns the class's entry year and the sheet's year and term into a card year 1..6 and
 * a term, or into a refusal text; cardQuestion phrases the confirmation from that result.
 * cardRowsOf copies the grid's relevant columns into CardRow values and marks a missing FailedNums
 * column. transferToCard then runs writeTable for xjCard_SumScore and then for xjCard_ZongHeCP
 * inside one outer transaction. Each student gets an update, or an insert when no row matched, in
 * its own inner transaction, and update, insert and failure counts add up in one CardResult across
 * both tables.
 */
#include "modules/scores/xjcard_transfer.h"

#include "common/core/maintenance.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

namespace tavu::ovelti {

CardTerm cardTermOf(db::Connection& conn, const QString& classNo, int sheetYear, const QVariant& sheetTerm) {
    CardTerm out;
    db::Command cmd(conn, QStringLiteral("select InDate, InYear from bs_Class where ClassNO=:ClassNO"));
    cmd.bind(QStringLiteral("ClassNO"), classNo);
    cmd.exec();
    int inYear = 0;
    if (cmd.next()) inYear = cmd.value(1).toInt();
    // A missing class row leaves inYear at 0, so it gets the same refusal as an entry year of 1990
    // or earlier; year and term stay 0.
    if (inYear <= 1990) {
        out.refusal = QStringLiteral("系统无法同步更新学籍卡中的成绩栏目。原因如下：\r当前班级") + classNo +
                      QStringLiteral(" 入学年份没有输入或输入的日期早于 1990 年。") + QStringLiteral("\r") +
                      QStringLiteral("解决办法：") + QStringLiteral("\r") +
                      QStringLiteral("更新当前班级的入学年份！");
        return out;
    }
    // The card year counts from 1 in the entry year: entry 2019 and sheet year 2021 give n = 3. A
    // sheet year before the entry year gives n <= 0 and is refused, just as n > 6 is.
    const int n = sheetYear - inYear + 1;
    if (n < 1 || n > 6) {
        out.refusal =
            QStringLiteral("系统无法同步更新学籍卡中的成绩栏目。原因如下：\r系统最多支持更新6年学制的成绩，"
                           "而系统分析出当前考试是此班入学以来的第") +
            QString::number(n) + QStringLiteral("个学年。") + QStringLiteral("\r") +
            QStringLiteral("--------------------------") + QStringLiteral("\r") + QStringLiteral("当前班级") +
            classNo + QStringLiteral("基本信息如下：") + QStringLiteral("\r") + QStringLiteral("入学年份：") +
            QString::number(inYear) + QStringLiteral("\r") + QStringLiteral("当前考试归属学年：") +
            QString::number(sheetYear) + QStringLiteral("\r") + QStringLiteral("解决办法：") +
            QStringLiteral("\r") + QStringLiteral("更新当前班级的入学年份！");
        return out;
    }
    bool ok = false;
    // The term is not range-checked here: a readable 3 is returned as it is and transferToCard
    // refuses it later. Unreadable text counts as term 1.
    int t = sheetTerm.toString().trimmed().toInt(&ok);
    if (!ok) t = 1;
    out.year = n;
    out.term = t;
    return out;
}

QString cardQuestion(const QString& classNo, const CardTerm& target) {
    return QStringLiteral("系统将用当前总成绩表的中[总成绩]，[名次]，[不及格课程数]更新 ") + classNo +
           QStringLiteral("班的相应信息。") + QStringLiteral("\r") +
           QStringLiteral("被更新的 [学年/学期] 为：") + QStringLiteral("\r") + QStringLiteral("第") +
           QString::number(target.year) + QStringLiteral("学年，") + QStringLiteral("\r") +
           QStringLiteral("第") + QString::number(target.term) + QStringLiteral("学期。") +
           QStringLiteral("\r") + QStringLiteral("---------------------------") + QStringLiteral("\r") +
           QStringLiteral("您是否确认更新？");
}

QVector<CardRow> cardRowsOf(const db::DataSet& grid) {
    QVector<CardRow> out;
    // Each column is looked up by name once. A name the grid lacks gives a negative index, and at
    // then yields an invalid QVariant for every row.
    const auto col = [&](const char* name) { return grid.fieldIndex(QString::fromLatin1(name)); };
    const int student = col("StudentNO"), sum = col("SumScore"), rank = col("ZMingCi"),
              failed = col("FailedNums"), eval = col("ZongHeCPScore"), evalRank = col("MingCiZongHeCP");
    const auto at = [&](int row, int c) { return c < 0 ? QVariant() : grid.value(row, c); };
    out.reserve(grid.rowCount());
    for (int r = 0; r < grid.rowCount(); ++r) {
        CardRow row;
        row.studentNo = at(r, student).toString().trimmed();
        row.sumScore = at(r, sum);
        row.rank = at(r, rank);
        row.failed = at(r, failed);
        // Only FailedNums is flagged when absent; other missing columns just give empty values,
        // which are bound as they are.
        row.hasFailed = failed >= 0;
        row.evaluation = at(r, eval);
        row.evaluationRank = at(r, evalRank);
        out << row;
    }
    return out;
}

namespace {

QString shown(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// One table's write. values must line up with columns by position, because writeTable names the
// placeholders v0, v1, … by index. When missing is empty, no row is refused.
struct TableWrite {
    QString table;
    QStringList columns; // target columns, in the order of the values
    std::function<QVariantList(const CardRow&)> values;
    std::function<QString(const CardRow&)> done;
    std::function<QString(const CardRow&)> missing; // a reason the row cannot be written, or empty
};

void writeTable(db::Connection& conn, const TableWrite& w, const QVector<CardRow>& rows, CardResult& result,
                const std::function<void(const QString&)>& log) {
    // The column names are made of fixed words and the checked year and term numbers only; left
    // unquoted, both databases find them whatever letter case they keep.
    QStringList sets, names, marks;
    // With suffix "21" this builds "Year21=:v0, MingCi21=:v1, FailNum21=:v2" for the update and
    // ":v0, :v1, :v2" for the insert.
    for (int i = 0; i < w.columns.size(); ++i) {
        sets << w.columns[i] + QStringLiteral("=:v%1").arg(i);
        names << w.columns[i];
        marks << QStringLiteral(":v%1").arg(i);
    }
    // Both commands are built once per table and rebound for each student.
    db::Command update(conn, QStringLiteral("update %1 set %2 where StudentNO=:StudentNO")
                                 .arg(w.table, sets.join(QStringLiteral(", "))));
    db::Command insert(conn,
                       QStringLiteral("insert into %1 (StudentNO, %2) values (:StudentNO, %3)")
                           .arg(w.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const CardRow& row : rows) {
        log(QStringLiteral("=>学号：") + row.studentNo);
        // A refused row is counted as failed and skipped without touching the database.
        const QString missing = w.missing ? w.missing(row) : QString();
        if (!missing.isEmpty()) {
            log(QStringLiteral("操作失败，原因：") + missing);
            log(QString());
            ++result.failed;
            continue;
        }
        const QVariantList values = w.values(row);
        const auto bindAll = [&](db::Command& cmd) {
            cmd.bind(QStringLiteral("StudentNO"), row.studentNo);
            for (int i = 0; i < values.size(); ++i)
                cmd.bind(QStringLiteral("v%1").arg(i), values[i]);
        };
        try {
            db::Transaction one(conn); // a savepoint: a failing student takes back only his own write
            bindAll(update);
            update.exec();
            // Update first and insert only when nothing matched: a student without a card row gets
            // one. A student with several rows has all of them updated but is counted once.
            if (update.numRowsAffected() > 0) {
                log(QStringLiteral("已有此学号记录，正在修改......"));
                ++result.updated;
            } else {
                log(QStringLiteral("新记录，正在加入......"));
                bindAll(insert);
                insert.exec();
                ++result.inserted;
            }
            one.commit();
            log(w.done(row));
        } catch (const std::exception& e) {
            log(QStringLiteral("操作失败，原因：") + core::errorTextOf(e));
            ++result.failed;
        }
        log(QString());
    }
}

} // namespace

CardResult transferToCard(db::Connection& conn, const CardTerm& target, const QVector<CardRow>& rows,
                          const std::function<void(const QString&)>& log) {
    CardResult result;
    // A refusal or an out-of-range year or term returns zero counts without opening a transaction
    // or writing to the log.
    if (!target.refusal.isEmpty() || target.year < 1 || target.year > 6 || target.term < 1 || target.term > 2)
        return result;
    // Column suffix: year 3 and term 2 give "32", so the sum columns become Year32, MingCi32 and
    // FailNum32.
    const QString nt = QString::number(target.year) + QString::number(target.term);

    // The outer transaction spans both tables and is committed only after the second writeTable
    // returns.
    db::Transaction tx(conn);
    log(QStringLiteral("****** 更新[学习总分]表(学籍专用表) *******"));
    TableWrite sums;
    sums.table = QStringLiteral("xjCard_SumScore");
    sums.columns = {QStringLiteral("Year") + nt, QStringLiteral("MingCi") + nt,
                    QStringLiteral("FailNum") + nt};
    sums.values = [](const CardRow& r) { return QVariantList{r.sumScore, r.rank, r.failed}; };
    // Only the sums table refuses rows. Without a FailedNums column every student fails there,
    // while the evaluation table has no check and still writes each student.
    sums.missing = [](const CardRow& r) {
        return r.hasFailed ? QString() : QStringLiteral("当前成绩表没有栏目 FailedNums。");
    };
    sums.done = [](const CardRow& r) {
        return QStringLiteral("操作成功。总成绩：") + shown(r.sumScore) + QStringLiteral("；总名次：") +
               shown(r.rank) + QStringLiteral("；不及格课程数：") + shown(r.failed) + QStringLiteral("  。");
    };
    writeTable(conn, sums, rows, result, log);
    log(QStringLiteral(">>更新[学习总分](学籍专用表) 完毕。"));
    for (int i = 0; i < 3; ++i)
        log(QStringLiteral("************************************************"));
    log(QString());
    log(QString());
    log(QStringLiteral("****** 更新[综合测评]表(学籍专用表) *******"));
    TableWrite eval;
    eval.table = QStringLiteral("xjCard_ZongHeCP");
    eval.columns = {QStringLiteral("Year") + nt, QStringLiteral("MingCi") + nt};
    eval.values = [](const CardRow& r) { return QVariantList{r.evaluation, r.evaluationRank}; };
    eval.done = [](const CardRow& r) {
        return QStringLiteral("操作成功。综合测评成绩：") + shown(r.evaluation) +
               QStringLiteral("；综合测评名次：") + shown(r.evaluationRank) + QStringLiteral("  。");
    };
    writeTable(conn, eval, rows, result, log);
    tx.commit();
    return result;
}

} // namespace tavu::ovelti
