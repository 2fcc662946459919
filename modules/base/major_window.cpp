#include "modules/base/major_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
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

namespace {

const QVector<FieldRule>& majorRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("MajorNO"), QStringLiteral("专业代码"), FieldRule::Kind::Code, 7},
        {QStringLiteral("MajorName"), QStringLiteral("专业名称"), FieldRule::Kind::Text, 30},
        {QStringLiteral("DepartNO"), QStringLiteral("科系"), FieldRule::Kind::Code, 3},
        {QStringLiteral("StudyYears"), QStringLiteral("学制(年)"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("Remark"), QStringLiteral("备注"), FieldRule::Kind::Text, 50},
    };
    return rules;
}

} // namespace

MajorWording schoolMajorWording() {
    return {};
}

MajorWording bureauMajorWording() {
    MajorWording w;
    w.treeRoot = QStringLiteral("所有系/学部");
    w.chooseDepart = QStringLiteral("请先选择系部/学部！");
    w.limitRootToUserDeparts = false;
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

    adoMain->setUpdateTable(QStringLiteral("bs_Major"), {QStringLiteral("MajorNO")});
    adoMain->setTrimColumns({QStringLiteral("MajorNO"), QStringLiteral("DepartNO")});
    installRecordCheck(
        adoMain, [this](db::DataSet& ds, int row, bool inserting) { return checkRow(ds, row, inserting); });
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        if (!edtDepartNO->text().trimmed().isEmpty())
            ds.setValue(QStringLiteral("DepartNO"), edtDepartNO->text().trimmed());
    };
    applyColumnRules();
}

void Tfmbs_Major::applyColumnRules() {
    const bool editRow = adoMain->state() == db::DataSetState::Edit;
    const bool namesLocked = m_onDepart && !m_hasMajor;
    const int rules = (editRow ? 1 : 0) | (namesLocked ? 2 : 0);
    if (rules == m_columnRules) return;
    m_columnRules = rules;
    db::ColumnSpec depart = gridColumn(QStringLiteral("DepartNO"), QStringLiteral("科系"));
    depart.readOnly = !editRow; // only an edited row may move to another department
    db::ColumnSpec code = gridColumn(QStringLiteral("MajorNO"), QStringLiteral("专业代码"));
    db::ColumnSpec name = gridColumn(QStringLiteral("MajorName"), QStringLiteral("专业名称"));
    code.readOnly = name.readOnly = namesLocked;
    createMainGrid({depart, code, name, gridColumn(QStringLiteral("StudyYears"), QStringLiteral("学制(年)")),
                    gridColumn(QStringLiteral("Remark"), QStringLiteral("备注"))});
}

void Tfmbs_Major::btnInitSetClick() {
    TMBFM_TreeBaseInfo::btnInitSetClick();
    initRights(QStringLiteral("A002"));
    btnSetBtns->click();
    BuildDeptTree(TreeView1, connection(), 1, m_w.treeRoot, false, 2);
}

QString Tfmbs_Major::checkRow(db::DataSet& ds, int row, bool inserting) {
    const QString code = rowText(ds, row, QStringLiteral("MajorNO"));
    const QString name = rowText(ds, row, QStringLiteral("MajorName"));
    const QString years = rowText(ds, row, QStringLiteral("StudyYears"));
    if (code.isEmpty() || name.isEmpty() || years.isEmpty() || years.toLongLong() == 0) {
        const QString bad = checkFieldRules(ds, row, majorRules());
        return bad.isEmpty() ? QStringLiteral("专业代码、名称不可为空或学制不可为0！") : bad;
    }
    const QString bad = checkFieldRules(ds, row, majorRules());
    if (!bad.isEmpty()) return bad;
    const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
    if (!isUserDepart(*connection(), QStringLiteral("bs_Depart"), depart))
        return QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart);
    if (isKeyTaken(*connection(), QStringLiteral("bs_Major"), QStringLiteral("MajorNO"), code, inserting)) {
        if (connection()->inTransaction()) connection()->rollback();
        return QStringLiteral("当前专业代码已经存在!\n重复的代码:") + code;
    }
    return {};
}

void Tfmbs_Major::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
    QString sql = QStringLiteral("select *  from bs_Major where 1=1 ");
    const bool onDepart = node->parent() != nullptr;
    const QString code = onDepart ? BracketPart(node->text(0), 1).trimmed() : QString();
    const QString name = onDepart ? BracketPart(node->text(0), 2).trimmed() : node->text(0);
    try {
        adoMain->close();
        adoMain->clearParams();
        edtDepartNO->setText(code);
        edtDepartName->setText(name);
        if (onDepart) {
            sql += QStringLiteral(" and  DepartNO=:DepartNO ");
            adoMain->setParam(QStringLiteral("DepartNO"), code);
        }
        if (onDepart || m_w.limitRootToUserDeparts) {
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
    m_onDepart = onDepart;
    m_hasMajor = true;
    if (onDepart) {
        try {
            db::Command c(*connection(),
                          QStringLiteral("Select  HasMajor   from bs_depart where DepartNO=:DepartNO"));
            c.bind(QStringLiteral("DepartNO"), code);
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
    applyColumnRules();
    // A department without majors takes no new ones.
    if (m_onDepart && !m_hasMajor) btnNew->setEnabled(false);
}

void Tfmbs_Major::btnNewClick() {
    if (edtDepartNO->text().trimmed().isEmpty()) {
        ErrMsg(m_w.chooseDepart);
        return;
    }
    TMBFM_TreeBaseInfo::btnNewClick();
}

void Tfmbs_Major::btnSaveClick() {
    SaveSpec s;
    s.undoFile = QStringLiteral("Major.Dat");
    s.keyField = QStringLiteral("MajorNO");
    s.keyCaption = QStringLiteral("专业代码");
    s.successText = QStringLiteral("[专业设置]数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存数据时失败！原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) {
        return checkRow(ds, row, ds.rowState(row) == db::RowState::New);
    };
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_Major::btnDeleteClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    deleteCurrentRow(this, adoMain, QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"),
                     QStringLiteral("Delete from bs_Major where MajorNO=:MajorNO"),
                     QStringLiteral("MajorNO"));
}

} // namespace tavu::prandel
