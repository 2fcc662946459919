#include "modules/base/course/course_window.h"

#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "modules/base/basedata_common.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

namespace {

const QVector<FieldRule>& courseRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("CourseNO"), QStringLiteral("课程代码"), FieldRule::Kind::Code, 5},
        {QStringLiteral("CourseName"), QStringLiteral("课程名称"), FieldRule::Kind::Text, 20},
        {QStringLiteral("DepartNO"), QStringLiteral("科系"), FieldRule::Kind::Code, 3},
        {QStringLiteral("DefKCKSType"), QStringLiteral("默认课程类别"), FieldRule::Kind::Text, 1},
        {QStringLiteral("CourseTypeID"), QStringLiteral("课程类别"), FieldRule::Kind::Text, 1},
        {QStringLiteral("CourseTimes"), QStringLiteral("课时数"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("Remark"), QStringLiteral("备注"), FieldRule::Kind::Text, 50},
    };
    return rules;
}

} // namespace

Tfmbs_Course::Tfmbs_Course(QWidget* parent)
    : TMBFM_TreeBaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("课程名称设置"), parent) {
    addDepartBand(this, edtDepartNO, edtDepartName);

    db::ColumnSpec kcks = gridColumn(QStringLiteral("DefKCKSType"), QStringLiteral("默认课程类别"));
    db::ColumnSpec type = gridColumn(QStringLiteral("CourseTypeID"), QStringLiteral("课程类别"));
    createMainGrid({
        gridColumn(QStringLiteral("DepartNO"), QStringLiteral("科系")),
        gridColumn(QStringLiteral("CourseNO"), QStringLiteral("课程代码**")),
        gridColumn(QStringLiteral("CourseName"), QStringLiteral("课程名称**")),
        kcks,
        gridColumn(QStringLiteral("CourseTimes"), QStringLiteral("课时数")),
        gridColumn(QStringLiteral("XueFen"), QStringLiteral("学分")),
        type,
        gridColumn(QStringLiteral("Remark"), QStringLiteral("备注")),
    });
    // The default category and the course type are kept but not shown here.
    DBGridEhMain->setColumnShown(3, false);
    DBGridEhMain->setColumnShown(6, false);

    adoKHFS = new db::DataSet(nullptr, this);
    adoKHFS->setObjectName(QStringLiteral("adoKHFS"));

    adoMain->setUpdateTable(QStringLiteral("bs_Course"), {QStringLiteral("CourseNO")});
    adoMain->setTrimColumns({QStringLiteral("CourseNO"), QStringLiteral("DepartNO")});
    installRecordCheck(
        adoMain, [this](db::DataSet& ds, int row, bool inserting) { return checkRow(ds, row, inserting); });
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
    adoKHFS->setConnection(connection());
    adoKHFS->close();
    adoKHFS->clearParams();
    adoKHFS->setCommandText(QStringLiteral("Select * from bs_OtherCode Where TypeID=:TypeID Order by Code"));
    adoKHFS->setParam(QStringLiteral("TypeID"), QStringLiteral("KHFS"));
    adoKHFS->open();
    btnSetBtns->click();
    BuildDeptTree(TreeView1, connection(), 1, QStringLiteral("所有科系"), false, 2);
}

void Tfmbs_Course::TreeView1Change(QTreeWidgetItem* node) {
    TMBFM_TreeBaseInfo::TreeView1Change(node);
    if (!node) return;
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

QString Tfmbs_Course::checkRow(db::DataSet& ds, int row, bool inserting) {
    const QString code = rowText(ds, row, QStringLiteral("CourseNO"));
    if (code.isEmpty() || rowText(ds, row, QStringLiteral("CourseName")).isEmpty())
        return QStringLiteral("课程代码和名称不可为空!");
    const QString bad = checkFieldRules(ds, row, courseRules());
    if (!bad.isEmpty()) return bad;
    const QVariant credit = ds.value(row, ds.fieldIndex(QStringLiteral("XueFen")));
    if (!credit.isNull() && !credit.toString().trimmed().isEmpty()) {
        bool ok = false;
        credit.toString().trimmed().toDouble(&ok);
        if (!ok) return QStringLiteral("[学分]必须是数字！\n错误的内容:%1").arg(credit.toString());
    }
    const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
    if (!depart.isEmpty() && !isUserDepart(*connection(), QStringLiteral("bs_Depart"), depart))
        return QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart);
    if (isKeyTaken(*connection(), QStringLiteral("bs_Course"), QStringLiteral("CourseNO"), code, inserting))
        return QStringLiteral("当前课程代码已经存在!\n重复的代码:") + code;
    return {};
}

void Tfmbs_Course::btnSaveClick() {
    SaveSpec s;
    s.undoFile = QStringLiteral("Course.Dat");
    s.keyField = QStringLiteral("CourseNO");
    s.keyCaption = QStringLiteral("课程代码");
    s.successText = QStringLiteral("数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存Main表数据时失败！原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) {
        return checkRow(ds, row, ds.rowState(row) == db::RowState::New);
    };
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_Course::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrentRow(
        this, adoMain, QStringLiteral("确认删除当前选定的课程吗？"), QStringLiteral("删除时出错！原因：\n"),
        QStringLiteral("Delete from bs_Course Where CourseNO=:CourseNO "), QStringLiteral("CourseNO"));
}

} // namespace tavu::prandel
