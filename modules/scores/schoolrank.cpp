/*
 * Provides the database steps of a ranking across several score sheets. departmentSheets lists the
 * sheets of a department, year and term, and commonCourses finds the courses shared by the chosen
 * sheets. writeCourseSums stores each student's sum of those courses in TempSumScore, and
 * rankCourseSums ranks all stored sums together and writes TempMingCi. The last two must run in
 * that order, since the ranking reads the sums the first one wrote, and each runs in its own
 * transaction. Sheet numbers are always bound as parameters through sheetList.
 */
#include "modules/scores/schoolrank.h"

#include "common/core/scorerules.h"
#include "common/depttree.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QHash>
#include <optional>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

void bindAll(db::Command& cmd, const QVariantMap& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        cmd.bind(it.key(), it.value());
}

// Trims each entry, drops empty ones and keeps only the first of entries that differ only in case;
// for example A, " a ", B gives A, B.
QStringList distinctSheets(const QStringList& sheets) {
    QStringList out;
    for (const QString& s : sheets) {
        const QString k = s.trimmed();
        if (!k.isEmpty() && !out.contains(k, Qt::CaseInsensitive)) out << k;
    }
    return out;
}

} // namespace

SheetList sheetList(const QStringList& sheets) {
    SheetList out;
    // KSNO0 is always present so the list is never empty, even with no sheets. Real sheets start
    // at KSNO1, giving (:KSNO0, :KSNO1, :KSNO2) for two sheets.
    QStringList names{QStringLiteral(":KSNO0")};
    out.params.insert(QStringLiteral("KSNO0"), QString());
    int i = 1;
    for (const QString& s : distinctSheets(sheets)) {
        const QString name = QStringLiteral("KSNO%1").arg(i++);
        names << QLatin1Char(':') + name;
        out.params.insert(name, s);
    }
    out.sql = QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    return out;
}

QVector<RankSheet> departmentSheets(db::Connection& conn, const QString& departNo, int year, int term) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    db::Command cmd(conn, QStringLiteral("Select ClassNO, KSNO, ExamTypeNO, ExamName from ks_CJMain "
                                         "Where DepartNO=:DepartNO and TheYear=:TheYear and TheTerm=:TheTerm "
                                         "and DepartNO in") +
                              rights.sql + QStringLiteral("Order by ClassNO, KSNO"));
    cmd.bind(QStringLiteral("DepartNO"), departNo.trimmed());
    cmd.bind(QStringLiteral("TheYear"), year);
    cmd.bind(QStringLiteral("TheTerm"), term);
    // The SQL of the rights filter is appended to the query text, and its own parameters are bound
    // here next to the department, year and term.
    rights.bindTo(cmd);
    cmd.exec();
    QVector<RankSheet> out;
    while (cmd.next())
        out.push_back({cmd.value(0).toString().trimmed(), cmd.value(1).toString().trimmed(),
                       cmd.value(2).toString().trimmed(), cmd.value(3).toString().trimmed()});
    return out;
}

QVector<RankCourse> commonCourses(db::Connection& conn, const QStringList& sheets) {
    const QStringList distinct = distinctSheets(sheets);
    const SheetList list = sheetList(distinct);
    db::Command cmd(conn, QStringLiteral("SELECT a.CourseNO, b.CourseName FROM ks_CJNote a "
                                         "LEFT JOIN bs_Course b ON a.CourseNO = b.CourseNO "
                                         "Where a.KSNO in ") +
                              list.sql +
                              QStringLiteral(" GROUP BY a.CourseNO, b.CourseName "
                                             "Having count(a.CourseNO)>=:Num ORDER BY a.CourseNO"));
    bindAll(cmd, list.params);
    // A course passes when it has at least as many ks_CJNote rows as there are distinct sheets;
    // with three sheets it needs three rows.
    cmd.bind(QStringLiteral("Num"), distinct.size());
    cmd.exec();
    QVector<RankCourse> out;
    while (cmd.next())
        out.push_back({cmd.value(0).toString().trimmed(), cmd.value(1).toString().trimmed()});
    return out;
}

void writeCourseSums(db::Connection& conn, const QStringList& sheets, const QStringList& courses) {
    db::Transaction tx(conn);
    // The score column order of ks_CJMain is read once and reused for every sheet.
    const QStringList mainOrder = scores::scoreColumns(conn, QStringLiteral("ks_CJMain"));
    QHash<QString, QString> quoted; // score column (upper case) -> checked and quoted detail column
    for (const QString& ksno : distinctSheets(sheets)) {
        const QVariantMap row = SheetRow(conn, ksno);
        QStringList terms;
        QStringList used;
        for (const QString& course : courses) {
            // A sheet without a main row maps no course to a column, so its sum is set to 0.
            const QString column = row.isEmpty() ? QString() : scores::courseColumn(mainOrder, row, course);
            // Courses without a column in this sheet are skipped, and a column is added only once
            // even if two courses map to it.
            if (column.isEmpty() || used.contains(column, Qt::CaseInsensitive)) continue;
            used << column;
            const QString key = column.toUpper();
            // The checked and quoted name is looked up only once per column across all sheets.
            if (!quoted.contains(key))
                quoted.insert(key, scores::quotedScoreColumn(conn, kDetailTable, column));
            const QString q = quoted.value(key);
            // special values (-901 ...) and no score count 0
            terms << QStringLiteral("(CASE WHEN %1 > 0 THEN %1 ELSE 0 END)").arg(q);
        }
        // in hundredths, as the column keeps them: a sum of binary fractions (77.3 + 66.35) is
        // rounded, not left a hair below its value
        db::Command update(conn,
                           QStringLiteral("Update ks_CJDetail set TempSumScore=") +
                               (terms.isEmpty()
                                    ? QStringLiteral("0")
                                    : QStringLiteral("ROUND(%1, 2)").arg(terms.join(QStringLiteral(" + ")))) +
                               QStringLiteral(" Where KSNO=:KSNO"));
        // Each sheet's update touches only that sheet's detail rows.
        update.bind(QStringLiteral("KSNO"), ksno);
        update.exec();
    }
    tx.commit();
}

int rankCourseSums(db::Connection& conn, const QStringList& sheets,
                   const std::function<void(int, int)>& progress) {
    db::Transaction tx(conn);
    const SheetList list = sheetList(sheets);
    db::Command read(conn,
                     QStringLiteral("Select KSNO, StudentNO, TempSumScore from ks_CJDetail Where KSNO in ") +
                         list.sql + QStringLiteral(" Order by KSNO, StudentNO"));
    bindAll(read, list.params);
    read.exec();
    QStringList ksnos;
    QStringList students;
    QVector<std::optional<double>> sums;
    while (read.next()) {
        ksnos << read.value(0).toString();
        students << read.value(1).toString();
        const QVariant v = read.value(2);
        bool ok = false;
        // A null sum leaves ok false, as does text that is not a number; both reach the ranking as
        // no value.
        const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
        sums << (ok ? std::optional<double>(d) : std::nullopt);
    }
    // All rows of all sheets are ranked as one list in competition style, where tied sums share a
    // rank and the next rank is skipped, as in 1, 2, 2, 4.
    const QVector<int> rankOf = scores::ranks(sums, scores::RankStyle::Competition);
    db::Command write(conn, QStringLiteral("Update ks_CJDetail set TempMingCi=:Rank "
                                           "Where KSNO=:KSNO and StudentNO=:StudentNO"));
    const int total = int(students.size());
    for (int i = 0; i < total; ++i) {
        write.bind(QStringLiteral("Rank"), rankOf[i]);
        write.bind(QStringLiteral("KSNO"), ksnos[i]);
        write.bind(QStringLiteral("StudentNO"), students[i]);
        write.exec();
        // When a progress function is given, it receives the number of rows written so far and the
        // total after each row.
        if (progress) progress(i + 1, total);
    }
    tx.commit();
    // Returns the number of detail rows ranked. An error thrown by any update ends the function
    // before commit is reached.
    return total;
}

} // namespace tavu::ovelti
