#pragma once

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu::prandel {

// The wordings the departments window shows; the education-bureau build uses its own.
struct DepartWording {
    QString notEmpty = QStringLiteral("代码和名称不可为空！");
    QString exists = QStringLiteral("当前科系代码已经存在！");
    QString keyCaption = QStringLiteral("科系代码");
    QString hasClasses = QStringLiteral("该科系已经建立了班级，请先删除相关班级后再删除此科系！");
    QString exportName = QStringLiteral("系_学部资料");
};
DepartWording schoolDepartWording();
DepartWording bureauDepartWording();

// 科系信息: the school's departments (bs_Depart).
class Tfmbs_Depart : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Depart";
    explicit Tfmbs_Depart(const DepartWording& wording = schoolDepartWording(), QWidget* parent = nullptr);
    // Runs the initialisation (the hidden btnInitSet); errors reach the caller.

protected:
    void btnInitSetClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnExportClick() override;

private:
    void recordCheck(db::DataSet& ds);
    QString checkRow(db::DataSet& ds, int row, bool inserting, QString* emptyField);
    DepartWording m_w;
};

} // namespace tavu::prandel
