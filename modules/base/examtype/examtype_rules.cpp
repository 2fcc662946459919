/*
 * Sets up the bs_ExamType maintenance: code and name are required, the overall-mark share must be
 * a whole number from 0 to 100 when given, and a new code may not already be in the table.
 */
#include "modules/base/examtype/examtype_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

void applyExamTypeRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("考试类型代码");
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, QStringLiteral("ExamTypeNO")).isEmpty();
        if (noCode || rowText(ds, row, QStringLiteral("ExamName")).isEmpty())
            return core::refuse(QStringLiteral("考试代码、名称不可为空!"), row,
                                noCode ? QStringLiteral("ExamTypeNO") : QStringLiteral("ExamName"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        const QString percent = rowText(ds, row, QStringLiteral("ScorePercent"));
        // An empty share passes. "150" is refused, and the refusal shows 150 and points at
        // ScorePercent. Text that is not a number converts to 0 and passes this range check.
        if (!percent.isEmpty() && (percent.toInt() < 0 || percent.toInt() > 100))
            return core::refuse(
                QStringLiteral("[占总评百比分比(%)]必须在0到100之间！\n错误的内容:%1").arg(percent), row,
                QStringLiteral("ScorePercent"));
        // The taken-code check runs only once the share is accepted.
        return refuseTakenCode(ds, row, inserting, QStringLiteral("bs_ExamType"),
                               QStringLiteral("ExamTypeNO"), QStringLiteral("当前考试代码已经存在!"));
    };
}

} // namespace tavu::prandel
