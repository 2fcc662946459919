/*
 * Shows the departments window. Its rules come from depart_rules with the wording given at
 * construction. Init lists only the departments the rights filter grants. Save and delete use the
 * base window's routines with this window's texts, and export writes the grid under the wording's
 * export name.
 */
#include "modules/base/depart_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/msg.h"
#include "platform/db/dataset.h"

#include <QToolButton>

namespace tavu::prandel {

Tfmbs_Depart::Tfmbs_Depart(const DepartWording& wording, QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("科系信息"), parent), m_w(wording) {
    // Besides the table, useTable is given "Depart.Dat" here.
    applyDepartRules(useTable(core::table(QStringLiteral("bs_Depart")), QStringLiteral("Depart.Dat")), m_w);
    createMainGrid(describedColumns({
        QStringLiteral("DepartNO=代码"),
        QStringLiteral("DepartName=名称"),
        QStringLiteral("HasMajor=是否有专业设置"),
        QStringLiteral("Remark=备注"),
    }));
    // A new department starts with HasMajor set to 0.
    adoMain->onNewRecord = [](db::DataSet& ds) { ds.setValue(QStringLiteral("HasMajor"), 0); };
}

void Tfmbs_Depart::btnInitSetClick() {
    // Without rights, the base init is skipped, and the list is opened on a condition that is
    // never true.
    if (!initRights(QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        // An empty list, so that the buttons follow the rules of an open list without rows.
        adoMain->close();
        adoMain->clearParams();
        adoMain->setCommandText(QStringLiteral("select * from bs_Depart where 1=2"));
        adoMain->open();
        btnSetBtns->click();
        return;
    }
    TMBFM_BaseInfo::btnInitSetClick();
    // The user sees the departments granted to him.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // Parameters are cleared before the rights filter's SQL is appended as the IN list, and its
    // values are bound after the text is set and before opening, so no earlier bindings stay.
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("select * from bs_Depart where DepartNO in ") + rights.sql +
                            QStringLiteral(" order by DepartNO"));
    rights.bindTo(*adoMain);
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_Depart::btnSaveClick() {
    SaveTexts texts;
    texts.success = QStringLiteral("恭喜您！数据已成功保存！");
    texts.failurePrefix = QStringLiteral("保存数据时失败!原因:\n");
    saveMain(texts);
}

void Tfmbs_Depart::btnDeleteClick() {
    deleteCurrent(QStringLiteral("确认删除吗？"), QStringLiteral("删除失败!原因:\n"));
}

void Tfmbs_Depart::btnExportClick() {
    setFocus();
    // Nothing is exported while the list is closed.
    if (!adoMain->isOpen()) return;
    ExportGrid(DBGridEhMain, m_w.exportName, true, true);
}

} // namespace tavu::prandel
