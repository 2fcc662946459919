#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/dormitory/groupstatus/groupstatus_query.h"

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace tavu::hulvane {

// 房间分组查询/统计: the residents of rm_RoomMan and their count per room for the building, room,
// department, major or class chosen in the tree. Nothing is written.
class Tfmrm_GroupStatus : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_GroupStatus";
    explicit Tfmrm_GroupStatus(QWidget* parent = nullptr);

    bool initOk() const { return true; }

    QComboBox* cbView = nullptr; // 视图：
    QLineEdit* edtDepartNO = nullptr;
    QLineEdit* edtMajorNO = nullptr;
    QLineEdit* edtClassNO = nullptr;
    QTabWidget* pcPages = nullptr;
    DataGrid* gridGroup = nullptr;
    db::DataSet* adoGroup = nullptr;

    GroupView view() const;
    // The choice the node stands for in the current view.
    GroupChoice choiceOf(QTreeWidgetItem* node) const;

    void setConnection(db::Connection* conn) override;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnExportClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void buildTree();
};

} // namespace tavu::hulvane
