#include "modules/base/teacher/teacher_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "modules/base/basedata_common.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

namespace {

const QString kTable = QStringLiteral("bs_Teacher");

QVector<db::ColumnSpec> teacherColumns() {
    using Kind = db::ColumnSpec::Kind;
    db::ColumnSpec workType =
        gridColumn(QStringLiteral("WorkType"), QStringLiteral("工作性质"), Kind::LookUp);
    for (const QString& v : {QStringLiteral("专职"), QStringLiteral("兼职"), QStringLiteral("其它")})
        workType.lookUp.append({QVariant(v), v});
    return {
        gridColumn(QStringLiteral("TeacherNO"), QStringLiteral("教师代码**")),
        gridColumn(QStringLiteral("DepartNO"), QStringLiteral("科系代码")),
        gridColumn(QStringLiteral("TeacherName"), QStringLiteral("姓名**")),
        gridColumn(QStringLiteral("Sex"), QStringLiteral("性别")),
        gridColumn(QStringLiteral("BirthDay"), QStringLiteral("出生日期"), Kind::Date),
        workType,
        gridColumn(QStringLiteral("MobileNO"), QStringLiteral("移动电话")),
        gridColumn(QStringLiteral("TelNO"), QStringLiteral("固定电话")),
        gridColumn(QStringLiteral("EMail"), QStringLiteral("电子邮箱")),
        gridColumn(QStringLiteral("Address"), QStringLiteral("地址")),
        gridColumn(QStringLiteral("ZipCode"), QStringLiteral("邮编")),
        // The online query password is kept but never shown or exported.
        gridColumn(QStringLiteral("WebPassWord"), QStringLiteral("网上查分密码"), Kind::Masked),
        gridColumn(QStringLiteral("AtPOS"), QStringLiteral("在职否"), Kind::Check),
        gridColumn(QStringLiteral("Remark"), QStringLiteral("备注")),
    };
}

const QVector<FieldRule>& teacherRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("TeacherNO"), QStringLiteral("教师代码"), FieldRule::Kind::Code, 10},
        {QStringLiteral("DepartNO"), QStringLiteral("科系代码"), FieldRule::Kind::Code, 3},
        {QStringLiteral("TeacherName"), QStringLiteral("姓名"), FieldRule::Kind::Text, 20},
        {QStringLiteral("Sex"), QStringLiteral("性别"), FieldRule::Kind::Text, 2},
        {QStringLiteral("BirthDay"), QStringLiteral("出生日期"), FieldRule::Kind::Date, 0},
        {QStringLiteral("WorkType"), QStringLiteral("工作性质"), FieldRule::Kind::Text, 10},
        {QStringLiteral("MobileNO"), QStringLiteral("移动电话"), FieldRule::Kind::Text, 15},
        {QStringLiteral("TelNO"), QStringLiteral("固定电话"), FieldRule::Kind::Text, 15},
        {QStringLiteral("EMail"), QStringLiteral("电子邮箱"), FieldRule::Kind::Text, 20},
        {QStringLiteral("Address"), QStringLiteral("地址"), FieldRule::Kind::Text, 50},
        {QStringLiteral("ZipCode"), QStringLiteral("邮编"), FieldRule::Kind::Text, 6},
        {QStringLiteral("WebPassWord"), QStringLiteral("网上查分密码"), FieldRule::Kind::Text, 15},
        {QStringLiteral("AtPOS"), QStringLiteral("在职否"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("Remark"), QStringLiteral("备注"), FieldRule::Kind::Text, 255},
    };
    return rules;
}

} // namespace

Tfmbs_Teacher::Tfmbs_Teacher(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("教师信息"), parent) {
    if (QBoxLayout* top = addDepartBand(this, edtDepartNO, edtDepartName)) {
        auto* hint =
            new QLabel(QStringLiteral("用户可通过[数据]－[Excel数据导入]导入以前的数据。"), pnRight_TopBand);
        hint->setObjectName(QStringLiteral("lbHint"));
        top->addWidget(hint);
    }

    const QVector<db::ColumnSpec> cols = teacherColumns();
    createMainGrid(cols);
    setEditingGrid(wwDBGridMain, m_gridHost, m_gridHostLayout, adoMain, cols, QStringLiteral("教师信息编辑"));

    adoMain->setUpdateTable(kTable, {QStringLiteral("TeacherNO")});
    adoMain->setTrimColumns({QStringLiteral("TeacherNO"), QStringLiteral("DepartNO")});
    installRecordCheck(
        adoMain, [this](db::DataSet& ds, int row, bool inserting) { return checkRow(ds, row, inserting); });
    adoMain->onNewRecord = [this](db::DataSet& ds) {
        if (ds.state() == db::DataSetState::Insert) ds.setValue(QStringLiteral("AtPOS"), 1);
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
    btnSetBtns->click();
    BuildDeptTree(TreeView1, connection(), 1, QStringLiteral("所有科系"), false, 2);
}

void Tfmbs_Teacher::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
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

QString Tfmbs_Teacher::checkRow(db::DataSet& ds, int row, bool inserting) {
    const QString code = rowText(ds, row, QStringLiteral("TeacherNO"));
    if (code.isEmpty() || rowText(ds, row, QStringLiteral("TeacherName")).isEmpty())
        return QStringLiteral("教师代码、姓名不可为空 ！");
    const QString bad = checkFieldRules(ds, row, teacherRules());
    if (!bad.isEmpty()) return bad;
    const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
    if (!depart.isEmpty() && !isUserDepart(*connection(), QStringLiteral("bs_Depart"), depart))
        return QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart);
    if (isKeyTaken(*connection(), kTable, QStringLiteral("TeacherNO"), code, inserting))
        return QStringLiteral("当前教师代码已经存在!\n重复的代码:") + code;
    return {};
}

void Tfmbs_Teacher::btnSaveClick() {
    SaveSpec s;
    s.undoFile = QStringLiteral("Course.Dat");
    s.keyField = QStringLiteral("TeacherNO");
    s.keyCaption = QStringLiteral("教师代码");
    s.successText = QStringLiteral("数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存Main表数据时失败！原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) {
        return checkRow(ds, row, ds.rowState(row) == db::RowState::New);
    };
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_Teacher::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrentRow(this, adoMain, QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"),
                     QStringLiteral("Delete from bs_Teacher where TeacherNO=:TeacherNO"),
                     QStringLiteral("TeacherNO"));
}

} // namespace tavu::prandel
