#include "modules/scores/zhscore_rules.h"

#include "common/core/scorerules.h"
#include "modules/scores/zhscore_window.h"
#include "platform/db/dataset.h"

#include <cmath>
#include <memory>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

// The number a value holds when it is one already (read from the database, or typed and posted as a
// number): taken as it is, its text would read back as the same value.
bool heldNumber(const QVariant& v, double* out) {
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Double:
        *out = *static_cast<const double*>(v.constData());
        return true;
    case QMetaType::Int:
        *out = double(*static_cast<const int*>(v.constData()));
        return true;
    case QMetaType::LongLong:
        *out = double(*static_cast<const qlonglong*>(v.constData()));
        return true;
    default:
        return false;
    }
}

// A stored or typed score: empty, a special value, or a mark from 0 to the grading system's top
// (topMark: its maxMark).
bool scoreFits(const QVariant& v, const QString& gradingSystem, double topMark) {
    if (v.isNull() || !v.isValid()) return true;
    double x = 0;
    if (heldNumber(v, &x)) return std::isfinite(x) && scores::fitsMaxMark(x, topMark);
    std::optional<QVariant> parsed = scores::parseScore(v.toString());
    if (!parsed) return false;
    if (parsed->isNull() || parsed->toString().trimmed().isEmpty()) return true;
    bool ok = false;
    const double mark = parsed->toDouble(&ok);
    return ok && scores::fitsGradingSystem(mark, gradingSystem);
}

} // namespace

bool sameScore(const QVariant& a, const QVariant& b) {
    double x = 0, y = 0;
    if (heldNumber(a, &x) && heldNumber(b, &y)) return std::abs(x - y) < 0.005;
    const bool an = a.isNull() || a.toString().trimmed().isEmpty();
    const bool bn = b.isNull() || b.toString().trimmed().isEmpty();
    if (an || bn) return an == bn;
    bool oka = false, okb = false;
    x = a.toDouble(&oka);
    y = b.toDouble(&okb);
    if (oka && okb) return std::abs(x - y) < 0.005;
    return a.toString().trimmed() == b.toString().trimmed();
}

QString badScoreText(const QString& courseName, const QString& student, const QString& typed,
                     const QString& gradingSystem) {
    return QStringLiteral("学生[%1]的[%2]成绩不正确：%3\n").arg(student, courseName, typed) +
           scores::scoreRuleText(gradingSystem);
}

namespace {

// What the checks of a row read: the courses, their columns in the data set and their top marks.
struct SheetChecks {
    QVector<SheetCourse> courses;
    QVector<int> columns;
    QVector<double> topMarks;
    int student = -1;
    int evaluation = -1;
    bool ready = false;

    void fill(const db::DataSet& ds, QVector<SheetCourse> list) {
        courses = std::move(list);
        columns.clear();
        topMarks.clear();
        for (const SheetCourse& c : std::as_const(courses)) {
            columns << ds.fieldIndex(c.column);
            topMarks << scores::maxMark(c.gradingSystem);
        }
        student = ds.fieldIndex(QStringLiteral("StudentNO"));
        evaluation = ds.fieldIndex(QStringLiteral("ZongHeCPScore"));
        ready = true;
    }
};

} // namespace

void applyZHScoreRules(core::Maintenance& m, std::function<QVector<SheetCourse>()> courses) {
    m.duplicateKeyField.clear(); // the key is two columns; the database holds it
    // The rows of a save are checked with the columns found once; a single row finds them itself.
    auto many = std::make_shared<SheetChecks>();
    m.aroundRowChecks = [courses, many](const db::DataSet& ds, const QVector<int>& rows) {
        if (rows.isEmpty())
            *many = {};
        else
            many->fill(ds, courses());
    };
    m.requiredCheck = [courses, many](const db::DataSet& ds, int row, bool) -> core::Refusal {
        SheetChecks one;
        if (!many->ready) one.fill(ds, courses());
        const SheetChecks& checks = many->ready ? *many : one;
        const auto student = [&ds, row, &checks] {
            return checks.student < 0 ? QString() : ds.value(row, checks.student).toString().trimmed();
        };
        for (int i = 0; i < checks.courses.size(); ++i) {
            const SheetCourse& c = checks.courses[i];
            const int col = checks.columns[i];
            if (col < 0) continue;
            if (!c.audited) { // a score held as a number that fits is read without a variant
                qint64 n = 0;
                double d = 0;
                const db::DataSet::Held held = ds.heldNumber(row, col, n, d);
                if (held == db::DataSet::Held::Integer) d = double(n);
                if (held == db::DataSet::Held::Null ||
                    (held != db::DataSet::Held::Other && std::isfinite(d) &&
                     scores::fitsMaxMark(d, checks.topMarks[i])))
                    continue;
            }
            const QVariant v = ds.value(row, col);
            if (c.audited && !sameScore(v, ds.originalValue(row, col)))
                return core::refuse(scores::auditedText(c.courseName), row, c.column);
            if (!scoreFits(v, c.gradingSystem, checks.topMarks[i]))
                return core::refuse(badScoreText(c.courseName, student(), v.toString(), c.gradingSystem), row,
                                    c.column);
        }
        const int zh = checks.evaluation;
        if (zh >= 0) {
            const QVariant v = ds.value(row, zh);
            bool ok = true;
            double number = 0;
            if (!heldNumber(v, &number) && !v.isNull() && !v.toString().trimmed().isEmpty())
                v.toString().trimmed().toDouble(&ok);
            if (!ok)
                return core::refuse(QStringLiteral("学生[%1]的综合测评分必须是数字！\n错误的内容:%2")
                                        .arg(student(), v.toString()),
                                    row, QStringLiteral("ZongHeCPScore"));
        }
        return {};
    };
}

} // namespace tavu::ovelti
