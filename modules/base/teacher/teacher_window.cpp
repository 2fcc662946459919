/*
 * Builds and runs the teachers window. It adds a department band with a hint, puts the rules from
 * applyTeacherRules on bs_Teacher, and shows its described columns in a browsing grid and an
 * editing grid. Initialisation opens every teacher the user may see and builds the department
 * tree. Each change in the tree reopens the list for the chosen department, or for all departments
 * at the root, then clicks btnSetBtns. That click locks the tree while changes wait and switches
 * between the two grids.
 */
#include "modules/base/teacher/teacher_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "modules/base/basedata_common.h"
#include "modules/base/teacher/teacher_rules.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace tavu::prandel {

Tfmbs_Teacher::Tfmbs_Teacher(const DepartListWording& wording, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("教师信息"), parent), m_w(wording) {
    // addDepartBand may return no layout, and then no hint label is made.
    if (QBoxLayout* top = addDepartBand(this, edtDepartNO, edtDepartName)) {
        auto* hint =
            new QLabel(QStringLiteral("用户可通过[数据]－[Excel数据导入]导入以前的数据。"), pnRight_TopBand);
        hint->setObjectName(QStringLiteral("lbHint"));
        top->addWidget(hint);
    }

    // useTable ties the window to bs_Teacher and hands back its maintenance, which takes the
    // teachers' rules.
    applyTeacherRules(useTable(core::table(QStringLiteral("bs_Teacher"))));
    // The online query password is masked by its description: kept, never shown or exported.
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("TeacherNO=教师代码**"),
        QStringLiteral("DepartNO=科系代码"),
        QStringLiteral("TeacherName=姓名**"),
        QStringLiteral("Sex"),
        QStringLiteral("BirthDay"),
        QStringLiteral("WorkType"),
        QStringLiteral("MobileNO"),
        QStringLiteral("TelNO"),
        QStringLiteral("EMail"),
        QStringLiteral("Address"),
        QStringLiteral("ZipCode"),
        QStringLiteral("WebPassWord"),
        QStringLiteral("AtPOS"),
        QStringLiteral("Remark"),
    });
    // Only two described columns are changed: BirthDay becomes a date, and WorkType becomes a
    // fixed pick list whose stored value is its own text.
    for (db::ColumnSpec& c : cols) {
        if (c.field == QLatin1String("BirthDay")) {
            c.kind = db::ColumnSpec::Kind::Date; // a date of birth has no time of day
        } else if (c.field == QLatin1String("WorkType")) {
            c.kind = db::ColumnSpec::Kind::LookUp;
            for (const QString& v : {QStringLiteral("专职"), QStringLiteral("兼职"), QStringLiteral("其它")})
                c.lookUp.append({QVariant(v), v});
        }
    }
    createMainGrid(cols);
    DBGridEhMain->setTitleSort(m_w.titleSort);
    setEditingGrid(wwDBGridMain, m_gridHost, m_gridHostLayout, adoMain, cols, QStringLiteral("教师信息编辑"));

    // Every new row takes the department code in the band, trimmed, so a row added while the root
    // is chosen gets whatever the band shows. AtPOS is set to 1 only when the wording asks for it
    // and the set is inserting.
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        if (m_w.atPosDefault && ds.state() == db::DataSetState::Insert)
            ds.setValue(QStringLiteral("AtPOS"), 1);
        ds.setValue(QStringLiteral("DepartNO"), edtDepartNO->text().trimmed());
    };
}

void Tfmbs_Teacher::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    DBGridEhMain->setAccessibleName(windowTitle());
    initRights(QStringLiteral("A004"));
    // Before any choice in the tree: every teacher of the departments the user may see.
    openDepartList(adoMain, QStringLiteral("Select * from bs_Teacher where 1=1 "), std::nullopt,
                   QStringLiteral("DepartNO, TeacherNO "));
    // The click runs btnSetBtnsClick, which refreshes the buttons, the tree lock and the choice of
    // grid for the list just opened.
    btnSetBtns->click();
    BuildDeptTree(TreeView1, connection(), 1, m_w.treeRoot, false, 2);
}

void Tfmbs_Teacher::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    // Only the root has no parent, and choosing it lists every department instead of filtering by
    // the code.
    const bool onDepart = node->parent() != nullptr;
    const QString code = showChosenDepart(node, edtDepartNO, edtDepartName);
    openDepartList(adoMain, QStringLiteral("Select * from bs_Teacher where 1=1 "),
                   onDepart ? std::optional<QString>(code) : std::nullopt,
                   QStringLiteral("DepartNO,TeacherNO"));
    btnSetBtns->click();
}

void Tfmbs_Teacher::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(this);
    showGridFor(adoMain->isEditing(), DBGridEhMain, wwDBGridMain);
}

void Tfmbs_Teacher::btnSaveClick() {
    saveMain();
}

void Tfmbs_Teacher::btnDeleteClick() {
    // Delete does nothing while a row is being edited or when the list is empty.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"));
}

} // namespace tavu::prandel
