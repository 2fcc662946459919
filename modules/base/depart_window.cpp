#include "modules/base/depart_window.h"

#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "modules/base/basedata_common.h"
#include "modules/base/prandel_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QToolButton>

namespace tavu::prandel {

namespace {

const QVector<FieldRule>& departRules() {
    static const QVector<FieldRule> rules{
        {QStringLiteral("DepartNO"), QStringLiteral("代码"), FieldRule::Kind::Code, 3},
        {QStringLiteral("DepartName"), QStringLiteral("名称"), FieldRule::Kind::Text, 50},
        {QStringLiteral("HasMajor"), QStringLiteral("是否有专业设置"), FieldRule::Kind::Integer, 0},
        {QStringLiteral("Remark"), QStringLiteral("备注"), FieldRule::Kind::Text, 50},
    };
    return rules;
}

} // namespace

DepartWording schoolDepartWording() {
    return {};
}

DepartWording bureauDepartWording() {
    DepartWording w;
    w.keyCaption = QStringLiteral("系/学部代码");
    w.hasClasses = QStringLiteral("该系/学部已经建立了班级，请先删除相关班级后再删除此系/学部！");
    return w;
}

Tfmbs_Depart::Tfmbs_Depart(const DepartWording& wording, QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("科系信息"), parent), m_w(wording) {
    createMainGrid({
        gridColumn(QStringLiteral("DepartNO"), QStringLiteral("代码")),
        gridColumn(QStringLiteral("DepartName"), QStringLiteral("名称")),
        gridColumn(QStringLiteral("HasMajor"), QStringLiteral("是否有专业设置"), db::ColumnSpec::Kind::Check),
        gridColumn(QStringLiteral("Remark"), QStringLiteral("备注")),
    });
    adoMain->setUpdateTable(QStringLiteral("bs_Depart"), {QStringLiteral("DepartNO")});
    adoMain->setTrimColumns({QStringLiteral("DepartNO")});
    adoMain->beforePost = [this](db::DataSet& ds) { recordCheck(ds); };
    adoMain->onNewRecord = [](db::DataSet& ds) { ds.setValue(QStringLiteral("HasMajor"), 0); };
}

void Tfmbs_Depart::btnInitSetClick() {
    if (!initRights(QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
        btnSetBtns->click(); // nothing to do without data
        return;
    }
    TMBFM_BaseInfo::btnInitSetClick();
    // The user sees the departments granted to him.
    const DeptRightsFilter rights = DepartRightsSQL(false);
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("select * from bs_Depart where DepartNO in ") + rights.sql +
                            QStringLiteral(" order by DepartNO"));
    rights.bindTo(*adoMain);
    adoMain->open();
    btnSetBtns->click();
}

QString Tfmbs_Depart::checkRow(db::DataSet& ds, int row, bool inserting, QString* emptyField) {
    const QString code = rowText(ds, row, QStringLiteral("DepartNO"));
    const QString name = rowText(ds, row, QStringLiteral("DepartName"));
    if (code.isEmpty() || name.isEmpty()) {
        if (emptyField)
            *emptyField = code.isEmpty() ? QStringLiteral("DepartNO") : QStringLiteral("DepartName");
        return m_w.notEmpty;
    }
    const QString bad = checkFieldRules(ds, row, departRules());
    if (!bad.isEmpty()) return bad;
    if (isKeyTaken(*connection(), QStringLiteral("bs_Depart"), QStringLiteral("DepartNO"), code, inserting))
        return m_w.exists + QStringLiteral("\n重复的代码:") + code;
    return {};
}

void Tfmbs_Depart::recordCheck(db::DataSet& ds) {
    gSaveRecNo = ds.recNo();
    gErrShown = gCheckFailed = gCheckPassed = false;
    QString emptyField;
    const QString why = checkRow(ds, ds.recNo(), ds.state() == db::DataSetState::Insert, &emptyField);
    if (!why.isEmpty()) {
        ErrMsg(why);
        if (!emptyField.isEmpty() && DBGridEhMain) {
            const int col = DBGridEhMain->columnOfField(emptyField);
            if (col >= 0 && ds.recNo() >= 0)
                DBGridEhMain->setCurrentIndex(DBGridEhMain->model()->index(ds.recNo(), col));
        }
        gErrShown = gCheckFailed = true;
        throw db::AbortPost();
    }
    gCheckPassed = true;
}

void Tfmbs_Depart::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick();
    if (!adoMain->isEditing()) return;
    DBGridEhMain->setFocus();
    const int col = DBGridEhMain->columnOfField(QStringLiteral("DepartNO"));
    if (col >= 0 && adoMain->recNo() >= 0)
        DBGridEhMain->setCurrentIndex(DBGridEhMain->model()->index(adoMain->recNo(), col));
}

void Tfmbs_Depart::btnSaveClick() {
    SaveSpec s;
    s.undoFile = QStringLiteral("Depart.Dat");
    s.keyField = QStringLiteral("DepartNO");
    s.keyCaption = m_w.keyCaption;
    s.successText = QStringLiteral("恭喜您！数据已成功保存！");
    s.failurePrefix = QStringLiteral("保存数据时失败!原因:\n");
    s.checkPendingRow = [this](db::DataSet& ds, int row) {
        return checkRow(ds, row, ds.rowState(row) == db::RowState::New, nullptr);
    };
    saveMainDataSet(this, adoMain, s);
}

void Tfmbs_Depart::btnDeleteClick() {
    if (!adoMain->isOpen() || adoMain->isEmpty()) return;
    if (refuseWhilePending(adoMain)) return;
    const QString code = adoMain->value(QStringLiteral("DepartNO")).toString().trimmed();
    db::Command guard(*connection(),
                      QStringLiteral("SElect count(*) as NUM from bs_Class Where DepartNO=:DepartNO"));
    guard.bind(QStringLiteral("DepartNO"), code);
    if (guard.scalar().toInt() > 0) {
        ErrMsg(m_w.hasClasses);
        return;
    }
    if (!Ask(QStringLiteral("确认删除吗？"), QStringLiteral("删除"))) return;
    const int recNo = adoMain->recNo();
    try {
        db::Command del(*connection(), QStringLiteral("Delete from bs_Depart where DepartNO=:DepartNO"));
        del.bind(QStringLiteral("DepartNO"), code);
        del.exec();
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("删除失败!原因:\n") + exceptionText(e));
        return;
    }
    rereadKeepingRow(adoMain, recNo);
    btnSetBtns->click();
}

void Tfmbs_Depart::btnExportClick() {
    setFocus();
    if (!adoMain->isOpen()) return;
    ExportGrid(DBGridEhMain, m_w.exportName, true, true);
}

} // namespace tavu::prandel
