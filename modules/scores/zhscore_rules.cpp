#include "modules/scores/zhscore_rules.h"

#include "common/core/scorerules.h"
#include "modules/scores/zhscore_window.h"
#include "platform/db/dataset.h"

#include <cmath>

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

// A stored or typed score: empty, a special value, or a mark from 0 to the grading system's top.
bool scoreFits(const QVariant& v, const QString& gradingSystem) {
    if (v.isNull() || !v.isValid()) return true;
    double x = 0;
    if (heldNumber(v, &x)) return std::isfinite(x) && scores::fitsGradingSystem(x, gradingSystem);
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

void applyZHScoreRules(core::Maintenance& m, std::function<QVector<SheetCourse>()> courses) {
    m.duplicateKeyField.clear(); // the key is two columns; the database holds it
    m.requiredCheck = [courses](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const auto student = [&ds, row] {
            const int col = ds.fieldIndex(QStringLiteral("StudentNO"));
            return col < 0 ? QString() : ds.value(row, col).toString().trimmed();
        };
        const QVector<SheetCourse> list = courses(); // shared, not copied: read through a const list
        for (const SheetCourse& c : list) {
            const int col = ds.fieldIndex(c.column);
            if (col < 0) continue;
            const QVariant v = ds.value(row, col);
            if (c.audited && !sameScore(v, ds.originalValue(row, col)))
                return core::refuse(scores::auditedText(c.courseName), row, c.column);
            if (!scoreFits(v, c.gradingSystem))
                return core::refuse(badScoreText(c.courseName, student(), v.toString(), c.gradingSystem), row,
                                    c.column);
        }
        const int zh = ds.fieldIndex(QStringLiteral("ZongHeCPScore"));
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
