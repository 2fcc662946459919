#pragma once

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu::prandel {

// 考试类型: the kinds of examination (bs_ExamType) with their share of the overall mark, in the
// order the scores module lists them (SortIndex, then code).
class Tfmbs_ExamType : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_ExamType";
    explicit Tfmbs_ExamType(QWidget* parent = nullptr);

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
};

} // namespace tavu::prandel
