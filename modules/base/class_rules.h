#pragma once

// The rules of the classes window (bs_Class), apart from its widgets.

#include "common/core/tabledesc.h"

#include <QString>
#include <QVariant>

namespace tavu::core {
class Maintenance;
}

namespace tavu::prandel {

// The tables, columns and wordings the classes window works with. The school build uses the
// defaults; the education-bureau build names its class code column ClassNO_L and its department
// "系/学部". Both limit their lists to the departments the user may see.
struct ClassWindowNames {
    QString classTable = QStringLiteral("bs_Class");
    QString majorTable = QStringLiteral("bs_Major");
    QString departTable = QStringLiteral("bs_Depart");
    QString codeTable = QStringLiteral("bs_OtherCode");
    QString classNo = QStringLiteral("ClassNO");
    QString treeRoot = QStringLiteral("所有科系");
    QString chooseDepart = QStringLiteral("请先选择科系！");
    QString departCaption = QStringLiteral("科系");

    // The class course plans and the score notes their delete clears: the plan table, the note table,
    // the term column of both with its two values and their captions, and what the school build has
    // beside (the major view and graduated filter of the tree and sorting by a column title; copying
    // a plan).
    QString planTable = QStringLiteral("bs_ClassCourse");
    QString noteTable = QStringLiteral("ks_CJNote");
    QString termColumn = QStringLiteral("TheTerm");
    QVariant term1 = 1;
    QVariant term2 = 2;
    QString term1Caption = QStringLiteral("第1学期");
    QString term2Caption = QStringLiteral("第2学期");
    bool planViews = true;
    bool planCopy = true;
};
ClassWindowNames schoolClassNames();
ClassWindowNames bureauClassNames();

// The description of the class table under these names: the school's bs_Class, or the one of a
// database made for the education-bureau edition (class code ClassNO_L).
core::TableDesc classTableDesc(const ClassWindowNames& names = schoolClassNames());

// Code, name, date of entry and length of study are required ("班级代码、名称、入学时间、学制不可为空!"),
// the department must exist and be one the user may see, and a class code may not be used twice in
// the table nor among the loaded rows ("班级代码"). Length, code, number and date rules come from the
// table's description.
void applyClassRules(core::Maintenance& m, const ClassWindowNames& names = schoolClassNames());

} // namespace tavu::prandel
