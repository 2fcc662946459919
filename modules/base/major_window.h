#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

class QLineEdit;

namespace tavu::prandel {

// The wordings of the majors window; the education-bureau build uses its own.
struct MajorWording {
    QString treeRoot = QStringLiteral("所有科系");
    QString chooseDepart = QStringLiteral("请先选择科系！");
};
MajorWording schoolMajorWording();
MajorWording bureauMajorWording();

// 专业信息: the majors of the departments (bs_Major), by the department chosen in the tree.
class Tfmbs_Major : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmbs_Major";
    explicit Tfmbs_Major(const MajorWording& wording = schoolMajorWording(), QWidget* parent = nullptr);

    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtDepartName = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void applyColumnRules();
    MajorWording m_w;
    bool m_onDepart = false; // a department node is chosen
    bool m_hasMajor = true;  // HasMajor of the chosen department is 1
    int m_columnRules = -1;  // the read-only flags last given to the grid
};

} // namespace tavu::prandel
