#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/base/basedata_common.h"

class QLineEdit;

namespace tavu::prandel {

// 课程名称设置: the course catalogue (bs_Course), by the department chosen in the tree. Courses of
// department "000" are public courses that every department may use.
class Tfmbs_Course : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Course";
    explicit Tfmbs_Course(const DepartListWording& wording = schoolDepartListWording(),
                          QWidget* parent = nullptr);

    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    db::DataSet* adoKHFS = nullptr; // the code list "KHFS"

private:
    DepartListWording m_w;

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;
    void btnSetBtnsClick() override;
};

} // namespace tavu::prandel
