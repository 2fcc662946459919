#include "modules/base/examtype/examtype_window.h"

#include "common/grid/datagrid.h"
#include "modules/base/basedata_common.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QToolButton>

namespace tavu::prandel {

namespace {

const QVector<FieldRule>& examTypeRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("ExamTypeNO"), QStringLiteral("代码"), FieldRule::Kind::Code, 5},
        {QStringLiteral("ExamName"), QStringLiteral("名称"), FieldRule::Kind::Text, 20},
        {QStringLiteral("IsDefForBYCJ"), QStringLiteral("毕业成绩默认考试"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("ScorePercent"), QStringLiteral("占总评百比分比(%)"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("SortIndex"), QStringLiteral("排序优先级"), FieldRule::Kind::Integer, 0},
    };
    return rules;
}

} // namespace

Tfmbs_ExamType::Tfmbs_ExamType(QWidget* parent)
    : TMBFM_BaseInfo(QStringLiteral("fmbs_ExamType"), QStringLiteral("考试类型"), parent) {
    createMainGrid({
        gridColumn(QStringLiteral("ExamTypeNO"), QStringLiteral("代码")),
        gridColumn(QStringLiteral("ExamName"), QStringLiteral("名称")),
        gridColumn(QStringLiteral("IsDefForBYCJ"), QStringLiteral("毕业成绩默认考试"),
                   db::ColumnSpec::Kind::Check),
        gridColumn(QStringLiteral("ScorePercent"), QStringLiteral("占总评百比分比(%)")),
        gridColumn(QStringLiteral("SortIndex"), QStringLiteral("排序优先级")),
    });
    adoMain->setUpdateTable(QStringLiteral("bs_ExamType"), {QStringLiteral("ExamTypeNO")});
    adoMain->setTrimColumns({QStringLiteral("ExamTypeNO")});
    installRecordCheck(
        adoMain, [this](db::DataSet& ds, int row, bool inserting) { return checkRow(ds, row, inserting); });
}

void Tfmbs_ExamType::btnInitSetClick() {
    initRights(QStringLiteral("fmbs_ExamType"), QStringLiteral("A008"));
    TMBFM_BaseInfo::btnInitSetClick();
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("Select  * from bs_ExamType Order by SortIndex, ExamTypeNO "));
    adoMain->open();
    btnSetBtns->click();
}

QString Tfmbs_ExamType::checkRow(db::DataSet& ds, int row, bool inserting) {
    const QString code = rowText(ds, row, QStringLiteral("ExamTypeNO"));
    if (code.isEmpty() || rowText(ds, row, QStringLiteral("ExamName")).isEmpty())
        return QStringLiteral("考试代码、名称不可为空!");
    const QString bad = checkFieldRules(ds, row, examTypeRules());
    if (!bad.isEmpty()) return bad;
    const QString percent = rowText(ds, row, QStringLiteral("ScorePercent"));
    if (!percent.isEmpty() && (percent.toInt() < 0 || percent.toInt() > 100))
        return QStringLiteral("[占总评百比分比(%)]必须在0到100之间！\n错误的内容:%1").arg(percent);
    if (isKeyTaken(*connection(), QStringLiteral("bs_ExamType"), QStringLiteral("ExamTypeNO"), code,
                   inserting))
        return QStringLiteral("当前考试代码已经存在!\n重复的代码:") + code;
    return {};
}

void Tfmbs_ExamType::btnSaveClick() {
    SaveSpec s;
    s.undoFile = QStringLiteral("Course.Dat");
    s.keyField = QStringLiteral("ExamTypeNO");
    s.keyCaption = QStringLiteral("考试类型代码");
    s.successText = QStringLiteral("数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存Main表数据时失败！原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) {
        return checkRow(ds, row, ds.rowState(row) == db::RowState::New);
    };
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_ExamType::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrentRow(this, adoMain, QStringLiteral("确认删除吗？ "), QStringLiteral("删除失败!原因如下:\n"),
                     QStringLiteral("Delete from bs_ExamType where ExamTypeNO=:ExamTypeNO"),
                     QStringLiteral("ExamTypeNO"));
}

QWidget* openExamTypeWindow(HostScreen* host, db::Connection* conn) {
    return openModuleWindow<Tfmbs_ExamType>(host, conn, QStringLiteral("fmbs_ExamType"));
}

namespace {
const bool registered = registerWindow(108, &openExamTypeWindow);
}

} // namespace tavu::prandel
