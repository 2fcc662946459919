#include "modules/bureau/school_window.h"

#include "common/core/maintenance.h"
#include "common/grid/datagrid.h"
#include "platform/db/dataset.h"

namespace tavu::zentaro {

void applySchoolRules(core::Maintenance& m) {
    m.duplicateKeyField = QStringLiteral("SchoolNO");
    m.duplicateKeyCaption = QStringLiteral("学校代码");
}

Tfmbs_School::Tfmbs_School(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("下属学校信息"), parent) {
    // The window's own undo copy: a save here never overwrites the departments window's one.
    applySchoolRules(useTable(core::table(QStringLiteral("bs_EduSchool")), QStringLiteral("School.Dat")));
    QVector<db::ColumnSpec> cols = describedColumns({
        QStringLiteral("SchoolNO"),
        QStringLiteral("SchoolName"),
        QStringLiteral("LinkMan"),
        QStringLiteral("TelNO"),
        QStringLiteral("EMail"),
        QStringLiteral("Remark"),
    });
    cols[0].titleColor = Qt::red; // the code, which must be given
    createMainGrid(cols);
}

void Tfmbs_School::btnInitSetClick() {
    if (!initRightsOrStop(QStringLiteral("A001"))) return;
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("select * from bs_EduSchool\r\n order by SchoolNO"));
    adoMain->open();
    btnSetBtns->click();
}

void Tfmbs_School::btnNewClick() {
    TMBFM_BaseInfo::btnNewClick();
    // The cursor on the school's code of the new row.
    const int col = DBGridEhMain->columnOfField(QStringLiteral("SchoolNO"));
    if (adoMain->state() == db::DataSetState::Insert && col >= 0)
        DBGridEhMain->setCurrentIndex(DBGridEhMain->model()->index(adoMain->recNo(), col));
}

void Tfmbs_School::btnSaveClick() {
    saveMain(SaveTexts{kSchoolSaved, QStringLiteral("保存"), kSchoolSaveFailed});
}

void Tfmbs_School::btnDeleteClick() {
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    // The core's delete: the row is found by its key and the values it was read with, so a school
    // another user changed meanwhile is reported, not deleted.
    deleteCurrent(QStringLiteral("确认删除吗？"), kSchoolDeleteFailed);
}

} // namespace tavu::zentaro
