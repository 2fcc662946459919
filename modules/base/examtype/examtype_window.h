#pragma once

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu {
struct HostScreen;
}

namespace tavu::prandel {

// 考试类型: the kinds of examination (bs_ExamType) with their share of the overall mark, in the
// order the scores module lists them (SortIndex, then code).
class Tfmbs_ExamType : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    explicit Tfmbs_ExamType(QWidget* parent = nullptr);
    void initSet() { btnInitSetClick(); }

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;

private:
    QString checkRow(db::DataSet& ds, int row, bool inserting);
};

QWidget* openExamTypeWindow(HostScreen* host, db::Connection* conn); // 108

} // namespace tavu::prandel
