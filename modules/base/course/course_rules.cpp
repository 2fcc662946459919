#include "modules/base/course/course_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

void applyCourseRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("课程代码");
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, QStringLiteral("CourseNO")).isEmpty();
        if (noCode || rowText(ds, row, QStringLiteral("CourseName")).isEmpty())
            return core::refuse(QStringLiteral("课程代码和名称不可为空!"), row,
                                noCode ? QStringLiteral("CourseNO") : QStringLiteral("CourseName"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (!ds.connection()) return {};
        db::Connection& conn = *ds.connection();
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        if (!depart.isEmpty() && !isUserDepart(conn, QStringLiteral("bs_Depart"), depart))
            return core::refuse(QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart), row,
                                QStringLiteral("DepartNO"));
        const QString code = rowText(ds, row, QStringLiteral("CourseNO"));
        if (isKeyTaken(conn, QStringLiteral("bs_Course"), QStringLiteral("CourseNO"), code, inserting))
            return core::refuse(QStringLiteral("当前课程代码已经存在!\n重复的代码:") + code, row,
                                QStringLiteral("CourseNO"));
        return {};
    };
}

} // namespace tavu::prandel
