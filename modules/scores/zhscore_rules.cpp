#include "modules/scores/zhscore_rules.h"

#include "common/core/scorerules.h"
#include "modules/scores/zhscore_window.h"
#include "platform/db/dataset.h"

#include <cmath>

namespace tavu::ovelti {

namespace scores = core::scores;

namespace {

// A stored or typed score: empty, a special value, or a mark from 0 to the grading system's top.
bool scoreFits(const QVariant& v, const QString& gradingSystem) {
    if (v.isNull() || !v.isValid()) return true;
    if (v.typeId() == QMetaType::Double) {
        // a stored number: what its text would be read as
        const double x = *static_cast<const double*>(v.constData());
        return std::isfinite(x) && scores::fitsGradingSystem(x, gradingSystem);
    }
    std::optional<QVariant> parsed = scores::parseScore(v.toString());
    if (!parsed) return false;
    if (parsed->isNull() || parsed->toString().trimmed().isEmpty()) return true;
    bool ok = false;
    const double x = parsed->toDouble(&ok);
    return ok && scores::fitsGradingSystem(x, gradingSystem);
}

} // namespace

bool sameScore(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && !a.isNull() && !b.isNull())
        return std::abs(*static_cast<const double*>(a.constData()) -
                        *static_cast<const double*>(b.constData())) < 0.005;
    const bool an = a.isNull() || a.toString().trimmed().isEmpty();
    const bool bn = b.isNull() || b.toString().trimmed().isEmpty();
    if (an || bn) return an == bn;
    bool oka = false, okb = false;
    const double x = a.toDouble(&oka), y = b.toDouble(&okb);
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
        const int studentCol = ds.fieldIndex(QStringLiteral("StudentNO"));
        const QString student = studentCol < 0 ? QString() : ds.value(row, studentCol).toString().trimmed();
        for (const SheetCourse& c : courses()) {
            const int col = ds.fieldIndex(c.column);
            if (col < 0) continue;
            const QVariant v = ds.value(row, col);
            if (c.audited && !sameScore(v, ds.originalValue(row, col)))
                return core::refuse(scores::auditedText(c.courseName), row, c.column);
            if (!scoreFits(v, c.gradingSystem))
                return core::refuse(badScoreText(c.courseName, student, v.toString(), c.gradingSystem), row,
                                    c.column);
        }
        const int zh = ds.fieldIndex(QStringLiteral("ZongHeCPScore"));
        if (zh >= 0) {
            const QVariant v = ds.value(row, zh);
            bool ok = true;
            if (!v.isNull() && !v.toString().trimmed().isEmpty()) v.toString().trimmed().toDouble(&ok);
            if (!ok)
                return core::refuse(QStringLiteral("学生[%1]的综合测评分必须是数字！\n错误的内容:%2")
                                        .arg(student, v.toString()),
                                    row, QStringLiteral("ZongHeCPScore"));
        }
        return {};
    };
}

} // namespace tavu::ovelti
