#include "modules/bureau/school_window.h"

#include "common/core/maintenance.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

namespace tavu::zentaro {

namespace {
// The bureau's copies of a school's rows, in the order they are removed.
const char* const kSchoolTables[] = {"bs_EduStudent", "bs_EduClass", "bs_EduMajor", "bs_EduDepart"};
} // namespace

void applySchoolRules(core::Maintenance& m) {
    m.duplicateKeyField = QStringLiteral("SchoolNO");
    m.duplicateKeyCaption = QStringLiteral("学校代码");
    m.cascade = [](db::Connection& conn, const db::DataSet& ds, int row) {
        const QVariant school = ds.originalValue(row, ds.fieldIndex(QStringLiteral("SchoolNO")));
        for (const char* table : kSchoolTables)
            conn.exec(QStringLiteral("delete from %1 where SchoolNO = :SchoolNO").arg(QLatin1String(table)),
                      {{QStringLiteral("SchoolNO"), school}});
    };
}

SchoolRows schoolRows(db::Connection& conn, const QString& schoolNo) {
    const auto rows = [&](const char* table) {
        return conn
            .scalar(QStringLiteral("select count(*) from %1 where SchoolNO = :SchoolNO")
                        .arg(QLatin1String(table)),
                    {{QStringLiteral("SchoolNO"), schoolNo}})
            .toInt();
    };
    return {rows("bs_EduDepart"), rows("bs_EduMajor"), rows("bs_EduClass"), rows("bs_EduStudent")};
}

QString schoolDeleteQuestion(const QString& schoolNo, const QString& schoolName, const SchoolRows& rows) {
    if (!rows.any()) return QStringLiteral("确认删除吗？");
    const QString school = schoolName.trimmed().isEmpty()
                               ? schoolNo
                               : schoolName.trimmed() + QLatin1Char('[') + schoolNo + QLatin1Char(']');
    return QStringLiteral("学校“%1”还有导入的数据：系/学部 %2 个，专业 %3 个，班级 %4 个，学生 %5 名。\n"
                          "删除这所学校将同时删除这些数据，确认删除吗？")
        .arg(school)
        .arg(rows.departs)
        .arg(rows.majors)
        .arg(rows.classes)
        .arg(rows.students);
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
    // another user changed meanwhile is reported, not deleted. Its imported rows go with it, and the
    // question says how many there are.
    QString question = QStringLiteral("确认删除吗？");
    try {
        const QString code = adoMain->value(QStringLiteral("SchoolNO")).toString();
        question = schoolDeleteQuestion(code, adoMain->value(QStringLiteral("SchoolName")).toString(),
                                        schoolRows(*adoMain->connection(), code));
    } catch (const db::DbError& e) {
        ErrMsg(kSchoolDeleteFailed + e.text());
        return;
    }
    deleteCurrent(question, kSchoolDeleteFailed);
}

} // namespace tavu::zentaro
