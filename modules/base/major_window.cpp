/*
 * Builds the majors window on the tree base window. A department tree chooses which bs_Major rows
 * are loaded, and the chosen department fills the band above the grid and the department of each
 * new row. TreeView1Change records whether a department is chosen and whether it takes majors, and
 * btnSetBtnsClick turns those flags into read-only columns and the state of 新增. The grid columns
 * are rebuilt only when the editing state or the lock changes. The wording supplies the tree
 * root's text and the prompt shown when no department is chosen.
 */
#include "modules/base/major_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
#include "modules/base/major_rules.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

// The school build uses the struct's defaults.
MajorWording schoolMajorWording() {
    return {};
}

MajorWording bureauMajorWording() {
    MajorWording w;
    w.treeRoot = QStringLiteral("所有系/学部");
    w.chooseDepart = QStringLiteral("请先选择系部/学部！");
    return w;
}

Tfmbs_Major::Tfmbs_Major(const MajorWording& wording, QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("专业信息"), parent), m_w(wording) {
    // The chosen department and the two hints, in the band above the grid.
    if (QBoxLayout* top = addDepartBand(this, edtDepartNO, edtDepartName)) {
        auto* hints = new QLabel(
            QStringLiteral("如果是普通中小学,一般不需设置专业信息。\n专业代码前建议加上系部/学部 代码  "),
            pnRight_TopBand);
        hints->setObjectName(QStringLiteral("lbHints"));
        top->addWidget(hints);
    }

    applyMajorRules(useTable(core::table(QStringLiteral("bs_Major")), QStringLiteral("Major.Dat")));
    // A new row takes the chosen department's trimmed code; with an empty code, DepartNO is left
    // as it is.
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        if (!edtDepartNO->text().trimmed().isEmpty())
            ds.setValue(QStringLiteral("DepartNO"), edtDepartNO->text().trimmed());
    };
    applyColumnRules();
}

void Tfmbs_Major::applyColumnRules() {
    const bool editRow = adoMain->state() == db::DataSetState::Edit;
    const bool namesLocked = m_onDepart && !m_hasMajor;
    // The two flags are packed into one number, e.g. an edited row under a locked department gives
    // 3. Because m_columnRules starts at -1, the first call always builds the grid.
    const int rules = (editRow ? 1 : 0) | (namesLocked ? 2 : 0);
    if (rules == m_columnRules) return;
    m_columnRules = rules;
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("DepartNO=科系"),
        QStringLiteral("MajorNO=专业代码"),
        QStringLiteral("MajorName=专业名称"),
        QStringLiteral("StudyYears=学制(年)"),
        QStringLiteral("Remark=备注"),
    });
    cols[0].readOnly = !editRow; // only an edited row may move to another department
    // Under a department whose HasMajor is not 1, the code and name columns are read-only.
    cols[1].readOnly = cols[2].readOnly = namesLocked;
    createMainGrid(cols);
}

void Tfmbs_Major::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A002"));
    BuildDeptTree(TreeView1, connection(), 1, m_w.treeRoot, false, 2);
    // The majors of the user's departments, as the root node lists them; the buttons then follow the
    // rules of an open list (a closed one would leave 保存, 删除 and 取消 as they are).
    if (TreeView1->topLevelItemCount() > 0) TreeView1Change(TreeView1->topLevelItem(0));
    // When no tree node loaded the list, a query that never matches (1=2) still opens the data
    // set, so the grid has its columns.
    if (!adoMain->isOpen()) {
        adoMain->setCommandText(QStringLiteral("select * from bs_Major where 1=2"));
        adoMain->open();
    }
    btnSetBtns->click();
}

void Tfmbs_Major::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    QString sql = QStringLiteral("select *  from bs_Major where 1=1 ");
    // A node with a parent is a department, and its code and name are taken from its text. The
    // root gives an empty code, so only the rights filter limits the rows.
    const bool onDepart = node->parent() != nullptr;
    const QString code = onDepart ? BracketPart(node->text(0), 1).trimmed() : QString();
    const QString name = onDepart ? BracketPart(node->text(0), 2).trimmed() : node->text(0);
    try {
        // The parameters are cleared before the new text is set, so a DepartNO bound for an
        // earlier department does not carry over into the root's query.
        adoMain->close();
        adoMain->clearParams();
        edtDepartNO->setText(code);
        edtDepartName->setText(name);
        if (onDepart) {
            sql += QStringLiteral(" and  DepartNO=:DepartNO ");
            adoMain->setParam(QStringLiteral("DepartNO"), code);
        }
        {
            // Every query, for the root or for a department, is limited to the departments the
            // rights filter allows, and the filter binds its own parameters.
            const DeptRightsFilter rights = DepartRightsSQL(false);
            sql += QStringLiteral(" And DepartNO in ") + rights.sql;
            rights.bindTo(*adoMain);
        }
        sql += QStringLiteral(" order by DepartNO,MajorNO");
        adoMain->setCommandText(sql);
        adoMain->open();
    } catch (const std::exception& e) {
        // The text of the query and the reason; never the connection's text.
        ErrMsg(QStringLiteral("错误发生在事件 TreeView1Change 中.\n adoMain.CommandText=") + sql +
               QStringLiteral("\n") + exceptionText(e));
    }
    // The flags are set even when the query failed. m_hasMajor stays true for the root and when
    // the HasMajor lookup fails, so new majors stay allowed in those cases.
    m_onDepart = onDepart;
    m_hasMajor = true;
    if (onDepart) {
        try {
            db::Command c(*connection(),
                          QStringLiteral("Select  HasMajor   from bs_depart where DepartNO=:DepartNO"));
            c.bind(QStringLiteral("DepartNO"), code);
            // Only a HasMajor of exactly 1 allows majors; a null or a 0 gives false.
            m_hasMajor = c.scalar().toInt() == 1;
        } catch (const std::exception& e) {
            ErrMsg(QStringLiteral(
                       "错误发生在事件 TreeView1Change 中.\n adoMyTemp.CommandText=Select  HasMajor   from "
                       "bs_depart where DepartNO=:DepartNO\n") +
                   exceptionText(e));
        }
    }
    btnSetBtns->click();
}

void Tfmbs_Major::btnSetBtnsClick() {
    TMBFM_TreeBaseInfo::btnSetBtnsClick();
    lockTreeWhilePending(this);
    // The column rules follow the data set's state as the base call has left it.
    applyColumnRules();
    // A department without majors takes no new ones.
    if (m_onDepart && !m_hasMajor) btnNew->setEnabled(false);
}

void Tfmbs_Major::btnNewClick() {
    // On the root node no department is chosen, so the wording's prompt is shown and the base
    // window adds no row.
    if (edtDepartNO->text().trimmed().isEmpty()) {
        ErrMsg(m_w.chooseDepart);
        return;
    }
    TMBFM_TreeBaseInfo::btnNewClick();
}

void Tfmbs_Major::btnSaveClick() {
    SaveTexts texts;
    texts.success = QStringLiteral("[专业设置]数据已成功保存！");
    texts.failurePrefix = QStringLiteral("保存数据时失败！原因:\n");
    saveMain(texts);
}

void Tfmbs_Major::btnDeleteClick() {
    deleteCurrent(QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"));
}

} // namespace tavu::prandel
