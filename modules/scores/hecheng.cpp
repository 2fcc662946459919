/*
 * Merges scores from other exams of the same class, year and term into chosen score columns of a
 * grid data set that the caller already has open. mergeRefusal decides whether a run may start.
 * mergeScores then works through each source exam type in order. It finds that exam's sheet and
 * the column that holds each target course on it, then reads that column from ks_CJDetail. For
 * each student it writes the percent-weighted value into the grid row found by StudentNO. A set of
 * "student/column" marks is kept for the whole run and decides whether a write replaces the grid
 * value or adds to it. Log and progress callbacks report the run as it goes.
 */
#include "modules/scores/hecheng.h"

#include "common/core/scorerules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QSet>
#include <cmath>

namespace tavu::ovelti {

namespace sc = core::scores;

// The course number stands in for the name when the name is empty.
QString auditedTargetText(const MergeTarget& target) {
    const QString name = target.courseName.isEmpty() ? target.courseNo : target.courseName;
    return QStringLiteral("科目[%1]的成绩已审核，不能合成！").arg(name);
}

// An empty list is refused before any audit is checked. Otherwise the first audited target in list
// order gives the message.
QString mergeRefusal(const QVector<MergeTarget>& targets) {
    if (targets.isEmpty()) return kNoTargetChosen;
    for (const MergeTarget& t : targets)
        if (t.audited) return auditedTargetText(t);
    return QString();
}

namespace {

// Rounds half away from zero to two decimals, e.g. 78.126 → 7812.6 → 7813 → 78.13.
double roundCents(double v) {
    return std::round(v * 100.0) / 100.0;
}

} // namespace

int mergeScores(db::Connection& conn, db::DataSet& grid, const SheetKey& key,
                const QVector<MergeSource>& sources, const QVector<MergeTarget>& targets,
                const MergeOptions& options) {
    // Every report line goes through this, so a caller that passes no log callback gets a silent
    // run.
    const auto log = [&](const QString& line) {
        if (options.log) options.log(line);
    };
    // A refused run returns 0 and leaves the grid untouched. Callers that want the reason call
    // mergeRefusal themselves.
    if (!mergeRefusal(targets).isEmpty()) return 0;
    // An edit in progress is posted first, because the loop below moves the grid's current record
    // on every locate.
    if (grid.isEditing()) grid.post();

    // the grid's columns of the targets
    if (grid.fieldIndex(QStringLiteral("StudentNO")) < 0)
        throw db::DbError(QStringLiteral("成绩表中没有学号栏目。"));
    // targetCol runs in parallel with targets, so targetCol[ti] is the grid column of targets[ti].
    // A missing column throws before anything is written.
    QVector<int> targetCol;
    for (const MergeTarget& t : targets) {
        const int c = grid.fieldIndex(t.column);
        if (c < 0) throw db::DbError(QStringLiteral("成绩表中没有栏目 %1。").arg(t.column));
        targetCol << c;
    }

    // Read once for the whole run. A source column that ks_CJDetail lacks is skipped at each
    // source instead of failing the query.
    const QStringList detailColumns = ScoreColumnsOf(conn, kDetailTable);
    // The key uses the upper-cased student number and the grid column index. So "s01" and "S01" in
    // the same column share one mark, across every source.
    QSet<QString> started; // "student/column" given a contribution in this run
    int found = 0;
    int done = 0;
    for (const MergeSource& source : sources) {
        // Reports how many sources are done before each one starts. The final call after the loop
        // reports all of them.
        if (options.progress) options.progress(done, int(sources.size()));
        ++done;
        log((options.multi ? QStringLiteral("●正在查找考试：") : QStringLiteral("正在查找考试：")) +
            source.examName);
        // The sheet is looked up with the key's class, year and term but the source's own exam
        // type.
        const QString ksno = FindSheetNumber(conn, {key.classNo, key.year, key.term, source.examTypeNo});
        // A missing sheet is logged and skipped, and is not counted in found.
        if (ksno == kNotFound) {
            log(QStringLiteral("未找到相关成绩 "));
            continue;
        }
        ++found;
        log(QStringLiteral("找到成绩，流水号：") + ksno);
        const QVariantMap sheet = SheetRow(conn, ksno);
        const QStringList order = ScoreColumnsOf(conn, QStringLiteral("ks_CJMain"));
        for (int ti = 0; ti < targets.size(); ++ti) {
            const MergeTarget& target = targets[ti];
            if (options.multi) {
                log(QStringLiteral("[当前目标表]  科目名称：") + target.courseName +
                    QStringLiteral("  科目代码：") + target.courseNo +
                    QStringLiteral("  数据库成绩字段名：") + target.column);
                for (const QString& col : order)
                    log(QStringLiteral("Ss1=") + RowValue(sheet, col).toString().trimmed() +
                        QStringLiteral(">>ss2=") + target.courseNo);
            }
            // An empty result means the sheet has no column for this course, so this target gets
            // nothing from this source.
            const QString sourceColumn = sc::courseColumn(order, sheet, target.courseNo);
            if (sourceColumn.isEmpty()) continue; // the source sheet does not hold the course
            if (options.multi) log(QStringLiteral("[来源表]  数据库成绩字段名：") + sourceColumn);
            if (!detailColumns.contains(sourceColumn, Qt::CaseInsensitive)) continue;
            const QString quoted = sc::quotedScoreColumn(conn, kDetailTable, sourceColumn);
            db::Command read(conn, QStringLiteral("select KSNO, StudentNO, ") + quoted +
                                       QStringLiteral(" from ks_CJDetail where KSNO=:KSNO"));
            read.bind(QStringLiteral("KSNO"), ksno);
            read.exec();
            // All rows of the source column are read into memory before any grid write.
            QVector<QPair<QString, QVariant>> rows;
            while (read.next())
                rows.append({read.value(1).toString().trimmed(), read.value(2)});
            int n = 0;
            // Students missing from the grid are logged and skipped, so they get no mark and keep
            // their value.
            for (const auto& [student, stored] : rows) {
                if (options.subProgress) options.subProgress(n++, int(rows.size()));
                const double value = sc::countedValue(stored);
                log(QStringLiteral("查找学号：") + student);
                // found by number each time: a grid sorted by score may reorder as values change
                if (!grid.locate(QStringLiteral("StudentNO"), student)) {
                    log(QStringLiteral("查找学号，失败"));
                    continue;
                }
                const int col = targetCol[ti];
                // Example with targets ti: source A at 40% with a stored 80 gives part 32. It is
                // the student's first contribution, so 32 replaces the grid value. Source B at 60%
                // with 90 gives 54, and since the mark now exists the result is 32 + 54 = 86.
                const double part = source.percent * value * 0.01;
                const QString mark = student.toUpper() + QLatin1Char('/') + QString::number(col);
                double result = part;
                // The current value is read from the row just located, which is the grid's current
                // record after locate.
                if (started.contains(mark)) result = sc::countedValue(grid.value(grid.recNo(), col)) + part;
                started.insert(mark);
                grid.setValue(grid.recNo(), col, roundCents(result));
                // Posted per student, so the next locate starts from a committed row.
                grid.post();
                // The logged number is the source's stored value, not the merged result.
                log(QStringLiteral("查找学号成功，已更新成绩==>") + QString::number(value));
            }
            if (options.subProgress) options.subProgress(int(rows.size()), int(rows.size()));
        }
        log(QStringLiteral("------------------------"));
    }
    if (options.progress) options.progress(int(sources.size()), int(sources.size()));
    // Leaves the cursor on the first row after the scan.
    if (grid.rowCount() > 0) grid.first();
    // The count is of source sheets found, not of rows written. A run where every student was
    // missing from the grid still counts its sheets.
    return found;
}

} // namespace tavu::ovelti
