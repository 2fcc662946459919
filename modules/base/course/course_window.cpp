/*
 * Shows the course catalogue by department. The constructor attaches the bs_Course rules, the grid
 * and the new-row default. btnInitSetClick checks rights, lists every course of the visible
 * departments, opens the KHFS code list and builds the department tree. A choice in the tree then
 * reloads the list, narrowed to the department when one is picked.
 */
#include "modules/base/course/course_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "modules/base/basedata_common.h"
#include "modules/base/course/course_rules.h"
#include "platform/db/dataset.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace tavu::prandel {

Tfmbs_Course::Tfmbs_Course(const DepartListWording& wording, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("课程名称设置"), parent),
      m_w(wording) {
    addDepartBand(this, edtDepartNO, edtDepartName);

    applyCourseRules(useTable(core::table(QStringLiteral("bs_Course"))));
    createMainGrid(describedColumns({
        QStringLiteral("DepartNO"),
        QStringLiteral("CourseNO=课程代码**"),
        QStringLiteral("CourseName=课程名称**"),
        QStringLiteral("DefKCKSType"),
        QStringLiteral("CourseTimes"),
        QStringLiteral("XueFen"),
        QStringLiteral("CourseTypeID"),
        QStringLiteral("Remark"),
    }));
    // Columns are hidden by position, so 3 and 6 are DefKCKSType and CourseTypeID only while the
    // column list above keeps its order.
    DBGridEhMain->setTitleSort(m_w.titleSort);
    // The default category and the course type are kept but not shown here.
    DBGridEhMain->setColumnShown(3, false);
    DBGridEhMain->setColumnShown(6, false);

    adoKHFS = new db::DataSet(nullptr, this);
    adoKHFS->setObjectName(QStringLiteral("adoKHFS"));

    // A new row takes the department code the band shows at that moment, trimmed.
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        ds.setValue(QStringLiteral("DepartNO"), edtDepartNO->text().trimmed());
    };
}

void Tfmbs_Course::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    DBGridEhMain->setAccessibleName(windowTitle());
    initRights(QStringLiteral("A006"));
    // Before any choice in the tree: the courses of the departments the user may see.
    openDepartList(adoMain, QStringLiteral("Select * from bs_Course Where 1=1 "), std::nullopt,
                   QStringLiteral("DepartNO,CourseNO"));
    // The code list is rebuilt on every init: it is closed and its parameters are cleared before
    // TypeID is bound to "KHFS" and it is opened, ordered by Code.
    adoKHFS->setConnection(connection());
    adoKHFS->close();
    adoKHFS->clearParams();
    adoKHFS->setCommandText(QStringLiteral("Select * from bs_OtherCode Where TypeID=:TypeID Order by Code"));
    adoKHFS->setParam(QStringLiteral("TypeID"), QStringLiteral("KHFS"));
    adoKHFS->open();
    btnSetBtns->click();
    BuildDeptTree(TreeView1, connection(), 1, m_w.treeRoot, false, 2);
}

void Tfmbs_Course::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    // Only department nodes have a parent. The root has none, so choosing it passes no code and
    // lists the courses of every visible department.
    const bool onDepart = node->parent() != nullptr;
    const QString code = showChosenDepart(node, edtDepartNO, edtDepartName);
    openDepartList(adoMain, QStringLiteral("select *  from bs_Course where 1=1 "),
                   onDepart ? std::optional<QString>(code) : std::nullopt,
                   QStringLiteral("DepartNO,CourseNO"));
    btnSetBtns->click();
}

void Tfmbs_Course::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(this);
}

void Tfmbs_Course::btnSaveClick() {
    saveMain();
}

void Tfmbs_Course::btnDeleteClick() {
    // Deleting needs a browsed list with a current row; while a row is being edited, or when the
    // list is empty, the click does nothing.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(QStringLiteral("确认删除当前选定的课程吗？"), QStringLiteral("删除时出错！原因：\n"));
}

} // namespace tavu::prandel
