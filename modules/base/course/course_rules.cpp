/*
 * Sets up the bs_Course maintenance through the shared department code-list rules, passing the
 * table, code and name fields, the code caption and both refusal texts.
 */
#include "modules/base/course/course_rules.h"

#include "modules/base/basedata_common.h"

namespace tavu::prandel {

void applyCourseRules(core::Maintenance& m) {
    applyDepartCodeListRules(m, {QStringLiteral("bs_Course"), QStringLiteral("CourseNO"),
                                 QStringLiteral("CourseName"), QStringLiteral("课程代码"),
                                 QStringLiteral("课程代码和名称不可为空!"),
                                 QStringLiteral("当前课程代码已经存在!")});
}

} // namespace tavu::prandel
