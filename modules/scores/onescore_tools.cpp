/*
 * Computes what the sheet-page tools of a single course need: the statistics of one score column,
 * the class ranks, credits and grade points, and the printed score list. The writers read each
 * student's stored score through storedScores and then update one row per student inside a single
 * db::Transaction, reporting progress after every row. courseStatistics runs only count and
 * aggregate queries and returns plain rows for the caller to show. The printed list is built in
 * three steps: oneScorePrintRows pads the students to whole pages, buildOneScoreReport lays them
 * out, and showOneScorePreview hands the document to the function kept in a static slot, or to
 * report::previewReport when that slot is empty.
 */
#include "modules/scores/onescore_tools.h"

#include "common/core/scorerules.h"
#include "common/report/reportoutput.h"
#include "modules/scores/scoresheet_store.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QtMath>
#include <cmath>

namespace tavu::ovelti {

namespace sc = core::scores;

double RoundHalfUp(int count, double value) {
    if (!std::isfinite(value)) return value;
    // Negative counts are treated like 0, so the value is rounded to a whole number.
    if (count < 1) count = 0;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15) return value; // no decimals left to round at this size
    // The number as written: 15 significant digits in fixed notation.
    const int intDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    // The precision 15 - intDigits keeps the written digits at about 15. For example, 123.4 gets
    // 12 decimals, and any value below 1 gets 14.
    const QString text = QString::number(magnitude, 'f', qMax(0, 15 - intDigits));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // When count is at least the number of written decimals, the input comes back unchanged, with
    // no further rounding.
    if (fraction.size() <= count) return value; // nothing beyond the kept decimals
    // Joining the whole part and the kept decimals gives value × 10^count as an integer. Because
    // count is smaller than fraction.size(), the string holds at most 15 digits, which fits in
    // qint64.
    QString digits = whole + fraction.left(count);
    qint64 scaled = digits.toLongLong();
    // Half up for positive values; a negative value is only cut.
    if (!negative && fraction.at(count) >= QLatin1Char('5')) ++scaled;
    // Dividing by 10^count moves the decimal point back to its place.
    const double result = double(scaled) / std::pow(10.0, count);
    return negative ? -result : result;
}

// `total` comes from the caller (the number of grid rows) and is never counted here. Stored values
// below 0 are treated as the special ones. Example: with total 40 and 3 negative scores, satCount
// is 37, and the average is the sum over the 37 students who sat divided by 37, with empty scores
// adding 0.
QVector<StatRow> courseStatistics(db::Connection& conn, const QString& ksno, const QString& column,
                                  int total) {
    // The column name is quoted against kDetailTable, which matches the ks_CJDetail table written
    // into every statement below.
    const QString col = sc::quotedScoreColumn(conn, kDetailTable, column);
    const QVariantMap key{{QStringLiteral("KSNO"), ksno}};
    const auto countWhere = [&](const QString& condition) {
        return conn
            .scalar(QStringLiteral("select count(*) from ks_CJDetail where KSNO = :KSNO and ") + condition,
                    key)
            .toInt();
    };
    // Highest, lowest and average are over the students who sat: the special values (absent,
    // deferred, cheating) are left out; no score counts as 0.
    const QString sat = QStringLiteral("(%1 >= 0 or %1 is null)").arg(col);
    // Because of coalesce, a student who sat with no score counts as 0, so the lowest mark can be
    // 0. A NULL result (no matching rows) is turned into 0.0.
    const auto aggregate = [&](const char* fn) {
        const QVariant v = conn.scalar(
            QStringLiteral("select %1(coalesce(%2, 0)) from ks_CJDetail where KSNO = :KSNO and %3")
                .arg(QLatin1String(fn), col, sat),
            key);
        return v.isNull() ? 0.0 : v.toDouble();
    };
    // No query runs without students. satCount is then total - 0, and it is only used when total >
    // 0.
    const int special = total > 0 ? countWhere(QStringLiteral("%1 < 0").arg(col)) : 0;
    const int satCount = total - special;
    // The percentage of each band is taken over every student shown, not only those who sat.
    // Example: 7 of 35 gives 20.0. When total is 0, percent stays empty.
    const auto band = [&](const QString& item, const QString& condition) {
        const int n = countWhere(condition);
        StatRow r{item, double(n), std::nullopt};
        if (total > 0) r.percent = double(n) / double(total) * 100.0;
        return r;
    };
    QVector<StatRow> rows;
    rows << StatRow{QStringLiteral("总人数"), double(total), std::nullopt};
    // The row with an empty caption serves as the blank separator line on the statistics page.
    rows << StatRow{};
    rows << band(QStringLiteral("90-100分"), QStringLiteral("%1 >= 90 and %1 <= 100").arg(col));
    rows << band(QStringLiteral("80-89分"), QStringLiteral("%1 >= 80 and %1 < 90").arg(col));
    rows << band(QStringLiteral("70-79分"), QStringLiteral("%1 >= 70 and %1 < 80").arg(col));
    rows << band(QStringLiteral("60-69分"), QStringLiteral("%1 >= 60 and %1 < 70").arg(col));
    // Empty scores and negative special values meet this condition, so they are counted in the
    // lowest band.
    rows << band(QStringLiteral("60分以下"), QStringLiteral("(%1 < 60 or %1 is null)").arg(col));
    rows << StatRow{};
    StatRow highest{QStringLiteral("最高分"), std::nullopt, std::nullopt};
    StatRow lowest{QStringLiteral("最低分"), std::nullopt, std::nullopt};
    StatRow average{QStringLiteral("平均分"), std::nullopt, std::nullopt};
    // Without students, highest and lowest show 0 and average stays empty. When total > 0 but
    // every row is special, all three stay empty.
    if (total <= 0) {
        highest.num = 0.0;
        lowest.num = 0.0;
    } else if (satCount > 0) {
        highest.num = aggregate("max");
        lowest.num = aggregate("min");
        // Example: a sum of 251 over 3 students is 83.666…, which RoundHalfUp turns into 83.67.
        average.num = RoundHalfUp(2, aggregate("sum") / double(satCount));
    }
    rows << highest << lowest << average;
    return rows;
}

namespace {

// One student's number paired with the raw stored value of the column, which is left as a QVariant
// so NULL and special values survive.
struct StoredScore {
    QString studentNo;
    QVariant score;
};

// Rows come back in whatever order the database returns them, since the query has no order by.
// `quotedColumn` must already be quoted, because it is pasted straight into the SQL.
QVector<StoredScore> storedScores(db::Connection& conn, const QString& ksno, const QString& quotedColumn) {
    db::Command q(
        conn, QStringLiteral("select StudentNO, %1 from ks_CJDetail where KSNO = :KSNO").arg(quotedColumn));
    q.bind(QStringLiteral("KSNO"), ksno);
    q.exec();
    QVector<StoredScore> out;
    while (q.next())
        out << StoredScore{q.value(0).toString(), q.value(1)};
    return out;
}

// Writes one value per student into the course's column of a detail table, in one transaction.
int writeColumn(db::Connection& conn, const QString& table, const OpenCourse& course,
                const std::function<double(const QVariant& score)>& valueOf, const RowProgress& progress) {
    // The same course column is quoted twice: once for the table the scores are read from, and
    // once for the table being written.
    const QString scoreCol = sc::quotedScoreColumn(conn, kDetailTable, course.column);
    const QString target = sc::quotedScoreColumn(conn, table, course.column);
    // The transaction is opened before the read, so the scores and every update share it. commit
    // is reached only after the last row has been updated.
    db::Transaction tx(conn);
    const QVector<StoredScore> scores = storedScores(conn, course.ksno, scoreCol);
    int written = 0;
    for (int i = 0; i < scores.size(); ++i) {
        const StoredScore& s = scores[i];
        // `written` adds up what each exec returns for its update, so the total returned is the
        // sum over all students.
        written +=
            conn.exec(QStringLiteral("update %1 set %2 = :v where KSNO = :KSNO and StudentNO = :StudentNO")
                          .arg(table, target),
                      {{QStringLiteral("v"), valueOf(s.score)},
                       {QStringLiteral("KSNO"), course.ksno},
                       {QStringLiteral("StudentNO"), s.studentNo}});
        // Progress is reported as rows done so far out of all rows, for example (1, 35) up to (35,
        // 35).
        if (progress) progress(i + 1, int(scores.size()));
    }
    tx.commit();
    return written;
}

} // namespace

// Each score is turned into a number by countedValue, and those numbers are ranked in competition
// style. rank[i] belongs to scores[i], so every update writes the rank of the student read at the
// same position. The function returns the number of students read, not the rows affected.
int rankCourse(db::Connection& conn, const QString& ksno, const QString& column,
               const RowProgress& progress) {
    const QString col = sc::quotedScoreColumn(conn, kDetailTable, column);
    db::Transaction tx(conn);
    const QVector<StoredScore> scores = storedScores(conn, ksno, col);
    QVector<std::optional<double>> values;
    values.reserve(scores.size());
    for (const StoredScore& s : scores)
        values << std::optional<double>(sc::countedValue(s.score));
    const QVector<int> rank = sc::ranks(values, sc::RankStyle::Competition);
    for (int i = 0; i < scores.size(); ++i) {
        conn.exec(
            QStringLiteral(
                "update ks_CJDetail set DKMingCi = :DKMingCi where KSNO = :KSNO and StudentNO = :StudentNO"),
            {{QStringLiteral("DKMingCi"), rank[i]},
             {QStringLiteral("KSNO"), ksno},
             {QStringLiteral("StudentNO"), scores[i].studentNo}});
        if (progress) progress(i + 1, int(scores.size()));
    }
    tx.commit();
    return int(scores.size());
}

// The course credit is copied into the lambda. creditEarned decides, for each stored score, what
// is written into the credit table.
int writeCredits(db::Connection& conn, const OpenCourse& course, const RowProgress& progress) {
    const double credit = course.credit;
    return writeColumn(
        conn, kCreditTable, course,
        [credit](const QVariant& score) { return sc::creditEarned(score, credit); }, progress);
}

int writeGradePoints(db::Connection& conn, const OpenCourse& course, const RowProgress& progress) {
    // The grade-point table is read once, before the loop. The lambda holds it by reference, and
    // this is valid because writeColumn returns before `table` goes out of scope.
    const QMap<int, double> table = sc::gradePointTable(conn);
    return writeColumn(
        conn, kGradePointTable, course,
        [&table](const QVariant& score) { return sc::gradePoint(score, table); }, progress);
}

// --- the printed score list

std::vector<QVariantMap> oneScorePrintRows(const QString& ksno, const QVector<OneScoreLine>& lines) {
    std::vector<QVariantMap> rows;
    // The reserve is enough for the students plus the most filler rows one page could need.
    rows.reserve(size_t(lines.size()) + kOneScoreRowsPerPage);
    for (const OneScoreLine& l : lines)
        rows.push_back({{QStringLiteral("KSNO"), ksno},
                        {QStringLiteral("StudentNO"), l.studentNo},
                        {QStringLiteral("StudentName"), l.studentName},
                        {QStringLiteral("Score"), l.score},
                        {QStringLiteral("MingCi"), l.rank},
                        {QStringLiteral("IsPrintID"), QVariant()}});
    // Filler rows are numbered from 1. Example: 40 students give 30 fillers, "*.*1" to "*.*30",
    // for 70 rows. An empty list stays empty, because 0 is already a whole number of pages.
    int filler = 0;
    while (rows.size() % kOneScoreRowsPerPage != 0)
        rows.push_back({{QStringLiteral("KSNO"), ksno},
                        {QStringLiteral("StudentNO"), QStringLiteral("*.*") + QString::number(++filler)},
                        {QStringLiteral("StudentName"), QVariant()},
                        {QStringLiteral("Score"), QVariant()},
                        {QStringLiteral("MingCi"), QVariant()},
                        {QStringLiteral("IsPrintID"), QStringLiteral("F")}});
    return rows;
}

QString oneScorePrintText(const QVariant& score, bool levels, const QString& gradingSystem) {
    return sc::displayScore(score, levels, gradingSystem);
}

namespace {

// Band heights in millimetres. kColumnHeaderMm is used both as the height of the header band and
// as the height of its text boxes.
constexpr double kRowHeightMm = 6.8;
constexpr double kHeaderHeightMm = 24;
constexpr double kColumnHeaderMm = 7;
constexpr double kFooterMm = 8;

// Column positions inside one detail column (mm): number, name, score, rank.
struct Cells {
    // Left edges of the cells within one list column, plus the column's right edge in `end`.
    double no, name, score, rank, end;
};
Cells cellsFor(double width) {
    // The cells split the column width as 36% number, 30% name, 18% score and 16% rank.
    return {0, width * 0.36, width * 0.66, width * 0.84, width};
}

} // namespace

report::Document buildOneScoreReport(const OneScoreReportInfo& info, const std::vector<QVariantMap>& rows) {
    report::BandReport r;
    r.page = report::PageSetup::a4();
    r.page.marginsMm = {12, 10, 12, 10};
    r.title = info.courseName;
    r.columns = 2;
    r.columnSpacingMm = 6;
    // The column width is read only after the page, margins, column count and spacing are set,
    // because it depends on them.
    const double colWidth = r.columnWidthMm();
    const double spacing = r.columnSpacingMm;

    r.pageHeader.heightMm = kHeaderHeightMm;
    // info is captured by value, so the drawing code does not depend on the caller's object
    // staying alive.
    r.pageHeader.draw = [info](report::BandCanvas& c, const report::BandContext&) {
        report::FontSpec title;
        title.pointSize = 16;
        title.bold = true;
        c.addText({0, 0, c.width(), 10},
                  info.courseName.isEmpty() ? QStringLiteral("成绩单") : info.courseName, title,
                  Qt::AlignCenter);
        c.addText({0, 12, c.width() * 0.25, 6}, QStringLiteral("班级代码:"));
        c.addText({c.width() * 0.12, 12, c.width() * 0.2, 6}, info.classNo);
        c.addText({c.width() * 0.33, 12, c.width() * 0.15, 6}, QStringLiteral("班级名称:"));
        c.addText({c.width() * 0.45, 12, c.width() * 0.3, 6}, info.className);
        c.addText({0, 18, c.width(), 6}, info.yearTerm + info.examName + QStringLiteral("  成绩"));
    };
    r.columnHeader.heightMm = kColumnHeaderMm;
    // The header band spans both list columns. It draws the captions twice, shifting the second
    // set by one column width plus the spacing. The loop count of 2 matches r.columns.
    r.columnHeader.draw = [colWidth, spacing](report::BandCanvas& c, const report::BandContext&) {
        report::FontSpec bold;
        bold.bold = true;
        const Cells x = cellsFor(colWidth);
        for (int col = 0; col < 2; ++col) {
            const double left = col * (colWidth + spacing);
            c.addText({left + x.no, 0, x.name - x.no, kColumnHeaderMm}, QStringLiteral("学号"), bold);
            c.addText({left + x.name, 0, x.score - x.name, kColumnHeaderMm}, QStringLiteral("姓名"), bold);
            c.addText({left + x.score, 0, x.rank - x.score, kColumnHeaderMm}, QStringLiteral("成绩"), bold,
                      Qt::AlignRight | Qt::AlignVCenter);
            c.addText({left + x.rank, 0, x.end - x.rank, kColumnHeaderMm}, QStringLiteral("名次"), bold,
                      Qt::AlignRight | Qt::AlignVCenter);
            c.addLine({left, kColumnHeaderMm}, {left + colWidth, kColumnHeaderMm});
        }
    };
    r.detail.heightMm = kRowHeightMm;
    // Each detail call draws one row inside a single list column. Filler rows keep their number
    // cell empty, so "*.*n" never prints, and their name, score and rank fields are null.
    r.detail.draw = [info, colWidth](report::BandCanvas& c, const report::BandContext& ctx) {
        const Cells x = cellsFor(colWidth);
        const QString no = ctx.text(QStringLiteral("StudentNO"));
        const bool filler = no.startsWith(QLatin1String("*.*"));
        const QVariant score = ctx.value(QStringLiteral("Score"));
        const QVariant rank = ctx.value(QStringLiteral("MingCi"));
        const auto put = [&](double from, double to, const QString& text, Qt::Alignment align) {
            c.addText({from, 0, to - from, kRowHeightMm}, text, {}, align | Qt::AlignVCenter,
                      report::TextFit::Shrink);
        };
        put(x.no, x.name, filler ? QString() : no, Qt::AlignLeft);
        put(x.name, x.score, ctx.text(QStringLiteral("StudentName")), Qt::AlignLeft);
        put(x.score, x.rank, oneScorePrintText(score, info.levels, info.gradingSystem), Qt::AlignRight);
        QString rankText;
        // The rank is printed as a whole number, and only when ranks are wanted and the row has
        // one.
        if (info.printRanks && !rank.isNull()) rankText = QString::number(rank.toDouble(), 'f', 0);
        put(x.rank, x.end, rankText, Qt::AlignRight);
        c.addLine({0, kRowHeightMm}, {colWidth, kRowHeightMm}, 0);
    };
    r.pageFooter.heightMm = kFooterMm;
    r.pageFooter.draw = [](report::BandCanvas& c, const report::BandContext& ctx) {
        c.addText({0, 0, c.width(), kFooterMm},
                  QStringLiteral("第") + QString::number(ctx.pageNumber) + QStringLiteral("页(共") +
                      report::kPageCountField + QStringLiteral("页)"),
                  {}, Qt::AlignCenter);
    };

    // The engine fills a page across, then down; the list reads down the left column first.
    const auto sourceRow = [](int printed) {
        // Trace with 35 rows per column: printed 0, 1, 2, 3 take list rows 0, 35, 1, 36. Printed 5
        // takes 35 + 2 = 37. Printed 70 starts page 1 at list row 70.
        const int page = printed / kOneScoreRowsPerPage;
        const int onPage = printed % kOneScoreRowsPerPage;
        return page * kOneScoreRowsPerPage + (onPage % 2) * kOneScoreRowsPerColumn + onPage / 2;
    };
    const int count = int(rows.size());
    // rows is captured by reference, so the source is only valid within this call, during which
    // build runs.
    report::CallbackRecordSource source([count] { return count; },
                                        [&rows, sourceRow, count](int row, const QString& field) -> QVariant {
                                            const int s = sourceRow(row);
                                            // A printed position outside the list yields a null
                                            // value for every field.
                                            if (s < 0 || s >= count) return QVariant();
                                            // Field names are matched case-insensitively by
                                            // scanning the row's keys.
                                            for (auto it = rows[size_t(s)].cbegin();
                                                 it != rows[size_t(s)].cend(); ++it)
                                                if (it.key().compare(field, Qt::CaseInsensitive) == 0)
                                                    return it.value();
                                            return QVariant();
                                        });
    return r.build(source);
}

namespace {
// A function-local static, empty until setOneScorePreview stores a function.
OneScorePreviewFn& previewSlot() {
    static OneScorePreviewFn fn;
    return fn;
}
} // namespace

// The former function is returned so that the caller can put it back later.
OneScorePreviewFn setOneScorePreview(OneScorePreviewFn fn) {
    OneScorePreviewFn old = std::move(previewSlot());
    previewSlot() = std::move(fn);
    return old;
}

void showOneScorePreview(const report::Document& doc, QWidget* parent) {
    // When the slot is empty, the default report preview is used.
    if (previewSlot())
        previewSlot()(doc, parent);
    else
        report::previewReport(doc, parent);
}

} // namespace tavu::ovelti
