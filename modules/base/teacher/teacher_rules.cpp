#include "modules/base/teacher/teacher_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

void applyTeacherRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("教师代码");
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, QStringLiteral("TeacherNO")).isEmpty();
        if (noCode || rowText(ds, row, QStringLiteral("TeacherName")).isEmpty())
            return core::refuse(QStringLiteral("教师代码、姓名不可为空 ！"), row,
                                noCode ? QStringLiteral("TeacherNO") : QStringLiteral("TeacherName"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (!ds.connection()) return {};
        db::Connection& conn = *ds.connection();
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        if (!depart.isEmpty() && !isUserDepart(conn, QStringLiteral("bs_Depart"), depart))
            return core::refuse(QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart), row,
                                QStringLiteral("DepartNO"));
        const QString code = rowText(ds, row, QStringLiteral("TeacherNO"));
        if (isKeyTaken(conn, QStringLiteral("bs_Teacher"), QStringLiteral("TeacherNO"), code, inserting))
            return core::refuse(QStringLiteral("当前教师代码已经存在!\n重复的代码:") + code, row,
                                QStringLiteral("TeacherNO"));
        return {};
    };
}

} // namespace tavu::prandel
