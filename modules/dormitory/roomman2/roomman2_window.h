#pragma once

#include "common/basewin/mbfm_treebaseinfo.h"
#include "modules/dormitory/roomsettings.h"

class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tavu::hulvane {

// 房间入住人员信息(风格2,含用电管理): every room as one row with its beds as columns NO1 .. NO20,
// each showing the name of the student on that bed; the room leader and the electricity readings
// are the only values typed here. The bed columns are filled by "更新数据...".
class Tfmrm_RoomManStyle2 : public TMBFM_TreeBaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmrm_RoomManStyle2";
    static constexpr const char* kRightsKey = "fmrm_RoomManStyle2";
    explicit Tfmrm_RoomManStyle2(QWidget* parent = nullptr);
    bool initOk() const { return m_initOk; }

    // The commands of "宿舍用电处理>>".
    void calcFactElec();
    void rollElecOver();
    void clearFactElec();
    // "更新数据...": the copy into the bed columns, then the list read again.
    void updateBedColumns();
    // Stores the bed-column width (leaving the width box does the same).
    void storeBedWidth();

    QLineEdit* edtRoomBuildNO = nullptr;
    QLineEdit* edtRoomBuildName = nullptr;
    QSpinBox* spinBedWidth = nullptr;
    QToolButton* btnUpdateData = nullptr;
    QToolButton* btnElec = nullptr;

protected:
    void btnInitSetClick() override;
    void btnSetBtnsClick() override;
    void btnSaveClick() override;
    void TreeView1Change(QTreeWidgetItem* node) override;

private:
    void openRooms();
    void applyColumns();
    void applyBedWidth(int width);
    void clearWorkTable();
    RoomSettings m_settings;
    QString m_lastRoom;
    bool m_initOk = false;
};

} // namespace tavu::hulvane
