/*
 * Carries out the score rules: it picks the score columns of a table, turns stored values into the
 * text a grid shows and typed text back into stored values, checks marks against a grading system,
 * and derives the counted value, credit and grade point of a score. Stored values are read through
 * numberOf, so a number, its text and a null are judged the same way by displayScore,
 * countedValue, passMark, creditEarned and gradePoint. The two auditedCoursesOf functions read
 * ks_CJNote with a share lock and belong inside the transaction of the write they guard. ranks
 * sorts the values once and gives competition or dense ranks from that order.
 */
#include "common/core/scorerules.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

namespace tavu::core::scores {

QString specialLegend() {
    return QStringLiteral("     异常成绩：  -901＝缺考  -902＝缓考  -903＝作弊");
}

bool isScoreColumn(const QString& name) {
    // Padding to five characters first means a shorter name does not match as a prefix: "Sco"
    // becomes "SCO  " and is no score column, while "Score12" becomes "SCORE" and is one.
    return name.leftJustified(5, QLatin1Char(' ')).left(5).toUpper() == QLatin1String("SCORE");
}

QStringList scoreColumns(db::Connection& conn, const QString& table) {
    QStringList out;
    // The server folds unquoted table names to lower case and its driver looks the name up as given.
    QSqlRecord rec = conn.db().record(table);
    // An empty record means the table was not found under the name as given, so the lower-cased
    // name is tried once; a table found under neither gives no columns.
    if (rec.isEmpty()) rec = conn.db().record(table.toLower());
    for (int i = 0; i < rec.count(); ++i)
        if (isScoreColumn(rec.fieldName(i))) out << rec.fieldName(i);
    return out;
}

QString quotedScoreColumn(db::Connection& conn, const QString& table, const QString& name) {
    for (const QString& c : scoreColumns(conn, table))
        if (c.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return conn.dialect().quoteIdentifier(c);
    throw db::DbError(QStringLiteral("“%1”不是表 %2 的成绩列！").arg(name, table));
}

namespace {
QString valueOf(const QVariantMap& row, const QString& column) {
    // The exact key is tried first; only when it is missing are the keys scanned without letter
    // case, and the first such key wins.
    auto it = row.constFind(column);
    if (it == row.constEnd()) {
        for (auto j = row.constBegin(); j != row.constEnd(); ++j)
            if (j.key().compare(column, Qt::CaseInsensitive) == 0) return j.value().toString().trimmed();
        // A column missing from the row reads as empty, as does a null value, so freeColumn takes
        // such a column as free.
        return QString();
    }
    return it.value().toString().trimmed();
}
} // namespace

QString courseColumn(const QStringList& order, const QVariantMap& sheetRow, const QString& courseNo) {
    const QString code = courseNo.trimmed();
    // Without this an empty code would match the first free column, whose value also reads as
    // empty.
    if (code.isEmpty()) return QString();
    for (const QString& c : order)
        if (valueOf(sheetRow, c).compare(code, Qt::CaseInsensitive) == 0) return c;
    return QString();
}

QString freeColumn(const QStringList& order, const QVariantMap& sheetRow) {
    for (const QString& c : order)
        if (valueOf(sheetRow, c).isEmpty()) return c;
    return QString();
}

QString specialWord(double value) {
    // Compared exactly with the whole constants, so a value such as -901.5 has no word.
    if (value == kAbsent) return QStringLiteral("缺考");
    if (value == kDeferred) return QStringLiteral("缓考");
    if (value == kCheating) return QStringLiteral("作弊");
    return QString();
}

QString gradeWord(double value) {
    const QString special = specialWord(value);
    if (!special.isEmpty()) return special;
    // The bounds are inclusive: 89.99 gets the 80 word, and 59.5 the word for 0 and up.
    if (value >= 90) return QStringLiteral("优");
    if (value >= 80) return QStringLiteral("良");
    if (value >= 70) return QStringLiteral("中");
    if (value >= 60) return QStringLiteral("及格");
    if (value >= 0) return QStringLiteral("不及格");
    // A negative value that is not special, such as -5, has no word.
    return QString();
}

namespace {
std::optional<double> numberOf(const QVariant& v) {
    // An invalid or null value is no number; displayScore then shows nothing and countedValue
    // counts 0.
    if (!v.isValid() || v.isNull()) return std::nullopt;
    // A number read from the database is taken as it is: its text would read back as the same value.
    switch (v.typeId()) {
    case QMetaType::Double:
        return *static_cast<const double*>(v.constData());
    case QMetaType::Int:
        return double(*static_cast<const int*>(v.constData()));
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong*>(v.constData()));
    default:
        break;
    }
    // Any other type, such as a text column, is parsed from its trimmed text; text that is not a
    // number gives no number.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

QString plainNumber(double d) {
    // Two decimals, then trailing zeros and a bare point are removed: 85.5 gives "85.50" and then
    // "85.5", 90 gives "90.00" and then "90".
    return QString::number(d, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}
} // namespace

QString displayScore(const QVariant& stored, bool levels, const QString& gradingSystem) {
    const auto n = numberOf(stored);
    if (!n) return QString();
    const QString special = specialWord(*n);
    if (!special.isEmpty()) return special;
    // Grade words apply only outside grading system "L": there 85 is shown as "85". When gradeWord
    // gives nothing (a non-special negative) the number is shown, so -5 gives "-5".
    if (levels && gradingSystem.trimmed().compare(QLatin1String("L"), Qt::CaseInsensitive) != 0) {
        const QString w = gradeWord(*n);
        if (!w.isEmpty()) return w;
    }
    return plainNumber(*n);
}

const QVector<ScoreWord>& scoreWords() {
    static const QVector<ScoreWord> words = {{QStringLiteral("缺考"), kAbsent},
                                             {QStringLiteral("旷考"), kAbsent},
                                             {QStringLiteral("缓考"), kDeferred},
                                             {QStringLiteral("作弊"), kCheating},
                                             {QStringLiteral("舞弊"), kCheating}};
    return words;
}

QString scoreWordsText() {
    // the word shown for each value first, the other words of the value in brackets
    QStringList parts;
    // The loop fixes the order absent, deferred, cheating; each value's shown word comes from
    // specialWord and any other words of that value follow in brackets, joined by "/".
    for (int value : {kAbsent, kDeferred, kCheating}) {
        QStringList others;
        for (const ScoreWord& w : scoreWords())
            if (w.value == value && w.word != specialWord(value)) others << w.word;
        parts << specialWord(value) +
                     (others.isEmpty() ? QString()
                                       : QLatin1Char('(') + others.join(QLatin1Char('/')) + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral("、"));
}

std::optional<QVariant> parseScore(const QString& text) {
    const QString t = text.trimmed();
    // Empty text gives an invalid QVariant, an accepted answer meaning no score, unlike nullopt,
    // which refuses the text.
    if (t.isEmpty()) return QVariant();
    // A word must match the whole trimmed text exactly.
    for (const ScoreWord& w : scoreWords())
        if (t == w.word) return QVariant(double(w.value));
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Text that parses as infinity or NaN is refused here; the range of a mark is not checked here
    // but by fitsGradingSystem.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return QVariant(d);
}

double maxMark(const QString& gradingSystem) {
    // asked for every score of a sheet: read in place, without a copy of the text
    const QStringView g = QStringView(gradingSystem).trimmed();
    if (g.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0) return 120;
    if (g.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0) return 150;
    return 100;
}

bool fitsGradingSystem(double value, const QString& gradingSystem) {
    return fitsMaxMark(value, maxMark(gradingSystem));
}

bool fitsMaxMark(double value, double topMark) {
    // Special values fit any system; any other value must lie in the inclusive range, so 120 fits
    // "B" (top 120) but not the default top of 100.
    if (value == kAbsent || value == kDeferred || value == kCheating) return true;
    return value >= 0 && value <= topMark;
}

QString scoreRuleText(const QString& gradingSystem) {
    return QStringLiteral("成绩必须是0到%1之间的数字，或者填写%2（-901、-902、-903）。")
        .arg(maxMark(gradingSystem))
        .arg(scoreWordsText());
}

double countedValue(const QVariant& stored) {
    const auto n = numberOf(stored);
    // The special values are negative, so they count 0 just like no score.
    if (!n || *n < 0) return 0;
    return *n;
}

double passMark(const QVariant& stored) {
    const auto n = numberOf(stored);
    // Any number stored, 0 included, is taken as the pass mark; only a null or text that is not a
    // number gives 60.
    return n ? *n : 60.0;
}

double creditEarned(const QVariant& stored, double courseCredit) {
    const auto n = numberOf(stored);
    // The threshold is fixed at 60 whatever passMark gives; special values and no score earn 0.
    return (n && *n >= 60) ? courseCredit : 0.0;
}

double gradePoint(const QVariant& stored, const QMap<int, double>& table) {
    const auto n = numberOf(stored);
    if (!n || *n < 0) return 0;
    // The score is truncated before the lookup, so 89.9 takes the row for 89; a whole score
    // without a row gives 0.
    return table.value(int(std::trunc(*n)), 0.0);
}

QMap<int, double> gradePointTable(db::Connection& conn) {
    QMap<int, double> out;
    db::Command q(conn, QStringLiteral("select Score, JiDian from bs_ScoreJiDian"));
    q.exec();
    while (q.next())
        out.insert(int(std::trunc(q.value(0).toDouble())), q.value(1).toDouble());
    return out;
}

QString auditedText(const QString& courseName) {
    return QStringLiteral("课程[%1]的成绩已审核，已审核成绩不能修改！").arg(courseName);
}

QStringList auditedCoursesOf(db::Connection& conn, const QString& ksno) {
    // Every note of the sheet is read (and locked), audited or not: an audit set later has to wait.
    QStringList out;
    db::Command q(conn, QStringLiteral("select CourseNO, CHK_ID from ks_CJNote where KSNO = :KSNO "
                                       "order by CourseNO") +
                            conn.dialect().lockForShare());
    q.bind(QStringLiteral("KSNO"), ksno.trimmed());
    q.exec();
    while (q.next())
        if (q.value(1).toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            out << q.value(0).toString().trimmed();
    return out;
}

QStringList auditedCoursesOf(db::Connection& conn, const QString& ksno, const QStringList& columns) {
    // These early returns skip reading the sheet when no course can be audited.
    if (columns.isEmpty()) return {};
    const QStringList audited = auditedCoursesOf(conn, ksno);
    if (audited.isEmpty()) return {};
    // the courses the columns carry on the sheet now
    QVariantMap sheet;
    {
        db::Command q(conn, QStringLiteral("select * from ks_CJMain where KSNO = :KSNO"));
        q.bind(QStringLiteral("KSNO"), ksno.trimmed());
        q.exec();
        // With no sheet row the map stays empty, every column reads empty and no course is
        // reported.
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                sheet.insert(rec.fieldName(i), q.value(i));
        }
    }
    QStringList out;
    for (const QString& column : columns) {
        const QString course = valueOf(sheet, column);
        // A column without a course is skipped, and a course carried by two columns is reported
        // once, in the place of its first column.
        if (course.isEmpty() || out.contains(course, Qt::CaseInsensitive)) continue;
        if (audited.contains(course, Qt::CaseInsensitive)) out << course;
    }
    return out;
}

RankStyle rankStyleOf(const QString& mingCiStyle) {
    // Only "2" after trimming ranks densely; empty or any other text ranks by competition.
    return mingCiStyle.trimmed() == QLatin1String("2") ? RankStyle::Dense : RankStyle::Competition;
}

QVector<int> ranks(const QVector<std::optional<double>>& values, RankStyle style) {
    // compared in hundredths, as the score columns keep them: a total that is a hair below its
    // value in binary (77.3 + 66.35) ranks with the same total written exactly
    QVector<std::optional<qint64>> keys;
    keys.reserve(values.size());
    for (const auto& v : values)
        keys << (v && std::isfinite(*v) ? std::optional<qint64>(std::llround(*v * 100.0)) : std::nullopt);
    QVector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    auto greater = [&](int a, int b) {
        const auto& x = keys[a];
        const auto& y = keys[b];
        // A value with a number is greater than one without; two values without a number are never
        // greater than each other, so they tie.
        if (x.has_value() != y.has_value()) return x.has_value();
        return x.has_value() && *x > *y;
    };
    // The stable sort keeps equal values in input order; the ranks given depend only on the keys.
    std::stable_sort(order.begin(), order.end(), greater);
    QVector<int> out(values.size(), 0);
    int rank = 0;
    int distinct = 0;
    for (int i = 0; i < order.size(); ++i) {
        // Two neighbours are the same when neither is greater: equal hundredths, or both without a
        // number.
        const bool same = i > 0 && !greater(order[i - 1], order[i]) && !greater(order[i], order[i - 1]);
        if (!same) {
            ++distinct;
            // Example: 90, 85, 85, 80 and a missing value give competition ranks 1, 2, 2, 4, 5 and
            // dense ranks 1, 2, 2, 3, 4.
            rank = style == RankStyle::Dense ? distinct : i + 1;
        }
        out[order[i]] = rank;
    }
    return out;
}

} // namespace tavu::core::scores
