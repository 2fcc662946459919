/*
 * Shows the exam types in one flat list. The constructor attaches the rules and five described
 * columns, and init loads every row ordered by SortIndex, then code. Delete asks first and works
 * only on a current row of a browsed list.
 */
#include "modules/base/examtype/examtype_window.h"

#include "modules/base/examtype/examtype_rules.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

Tfmbs_ExamType::Tfmbs_ExamType(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("考试类型"), parent) {
    applyExamTypeRules(useTable(core::table(QStringLiteral("bs_ExamType"))));
    createMainGrid(describedColumns({
        QStringLiteral("ExamTypeNO=代码"),
        QStringLiteral("ExamName=名称"),
        QStringLiteral("IsDefForBYCJ=毕业成绩默认考试"),
        QStringLiteral("ScorePercent=占总评百比分比(%)"),
        QStringLiteral("SortIndex=排序优先级"),
    }));
}

void Tfmbs_ExamType::btnInitSetClick() {
    // Here initRights' result is not checked, and the list is loaded anyway.
    initRights(QStringLiteral("A008"));
    TMBFM_BaseInfo::btnInitSetClick();
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("Select  * from bs_ExamType Order by SortIndex, ExamTypeNO "));
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_ExamType::btnSaveClick() {
    saveMain();
}

void Tfmbs_ExamType::btnDeleteClick() {
    // Deleting needs a browsed list with at least one row; otherwise the click is ignored.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"));
}

} // namespace tavu::prandel
