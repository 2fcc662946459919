/*
 * Applies the shared department code-list rules to bs_Teacher, passing its code and name columns,
 * the duplicate check's label and both messages.
 */
#include "modules/base/teacher/teacher_rules.h"

#include "modules/base/basedata_common.h"

namespace tavu::prandel {

void applyTeacherRules(core::Maintenance& m) {
    applyDepartCodeListRules(m, {QStringLiteral("bs_Teacher"), QStringLiteral("TeacherNO"),
                                 QStringLiteral("TeacherName"), QStringLiteral("教师代码"),
                                 QStringLiteral("教师代码、姓名不可为空 ！"),
                                 QStringLiteral("当前教师代码已经存在!")});
}

} // namespace tavu::prandel
