#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"

class QLineEdit;
class QToolButton;

namespace tavu::hulvane {

// 房间与床位信息: the rooms of bs_Room per building (code, name, sex, beds, department, telephone).
// Room codes are unique in the whole school. A deleted room takes its resident rows (rm_RoomMan)
// along; the students' own room fields stay.
class TfmRm_RoomInfo : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmRm_RoomInfo";
    static constexpr const char* kRightsKey = "RoomInfo";
    explicit TfmRm_RoomInfo(QWidget* parent = nullptr);
    bool initOk() const { return m_initOk; }

    QLineEdit* edtRoomBuildNO = nullptr;
    QLineEdit* edtRoomBuildName = nullptr;
    QToolButton* btnUpdateTelNO = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void openRooms();
    void updateTelNOClick();
    QVector<db::ColumnSpec> roomColumns();
    bool m_initOk = false;
};

} // namespace tavu::hulvane
