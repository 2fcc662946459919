/*
 * Declares the departments window, which overrides init, save, delete and export of the base-info
 * window and keeps its wording for the rules and the export file name.
 */
#pragma once

#include "common/basewin/mbfm_baseinfo.h"
#include "modules/base/depart_rules.h"

namespace tavu::prandel {

// 科系信息: the school's departments (bs_Depart).
class Tfmbs_Depart : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Depart";
    explicit Tfmbs_Depart(const DepartWording& wording = schoolDepartWording(), QWidget* parent = nullptr);

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnExportClick() override;

private:
    DepartWording m_w;
};

} // namespace tavu::prandel
