#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/base/basedata_common.h"

class QLineEdit;

namespace tavu {
class DataGrid;
}

namespace tavu::prandel {

// 教师信息: the school's teachers (bs_Teacher), by the department chosen in the tree. A browsing grid
// while browsing, an editing grid while a row is edited.
class Tfmbs_Teacher : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Teacher";
    explicit Tfmbs_Teacher(const DepartListWording& wording = schoolDepartListWording(),
                           QWidget* parent = nullptr);

    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;
    DataGrid* wwDBGridMain = nullptr;

private:
    DepartListWording m_w;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;
};

} // namespace tavu::prandel
