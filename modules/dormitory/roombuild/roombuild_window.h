#pragma once

#include "common/basewin/mbfm_baseinfo.h"

namespace tavu::hulvane {

// 宿舍楼宇资料: the dormitory buildings (bs_RoomBuild). Deleting a building leaves its rooms.
class TfmRM_RoomBuild : public TMBFM_BaseInfo {
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "fmRM_RoomBuild";
    static constexpr const char* kRightsKey = "fmrm_RoomBuild";
    explicit TfmRM_RoomBuild(QWidget* parent = nullptr);
    bool initOk() const { return m_initOk; }

protected:
    void btnInitSetClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;

private:
    bool m_initOk = false;
};

} // namespace tavu::hulvane
