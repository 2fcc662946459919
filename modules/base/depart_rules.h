#pragma once

// The rules of the departments window (bs_Depart), apart from its widgets.

#include <QString>

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// The wordings the departments window shows; the education-bureau build uses its own.
struct DepartWording {
    QString notEmpty = QStringLiteral("代码和名称不可为空！");
    QString exists = QStringLiteral("当前科系代码已经存在！");
    QString keyCaption = QStringLiteral("科系代码");
    QString hasClasses = QStringLiteral("该科系已经建立了班级，请先删除相关班级后再删除此科系！");
    QString exportName = QStringLiteral("系_学部资料");
};
DepartWording schoolDepartWording();
DepartWording bureauDepartWording();

// Code and name are required (notEmpty), a code may not be used twice in the table (exists and the
// code) nor among the loaded rows (keyCaption), and a department that still has classes is not
// deleted (hasClasses). Length and code rules come from the table's description.
void applyDepartRules(core::Maintenance& m, const DepartWording& wording = schoolDepartWording());

} // namespace tavu::prandel
