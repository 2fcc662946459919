/*
 * Window over bs_RoomBuild. The constructor binds the table, its rules and the grid columns.
 * btnInitSetClick checks rights and loads all buildings ordered by code. Save and delete go
 * through the base class's saveMain and deleteCurrent.
 */
#include "modules/dormitory/roombuild/roombuild_window.h"

#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "modules/dormitory/roombuild/roombuild_rules.h"
#include "platform/db/dataset.h"

namespace tavu::hulvane {

TfmRM_RoomBuild::TfmRM_RoomBuild(QWidget* parent)
    : TMBFM_BaseInfo(QString::fromLatin1(kWindowKey), QStringLiteral("宿舍楼宇资料"), parent) {
    applyRoomBuildRules(
        useTable(core::table(QStringLiteral("bs_RoomBuild")), QStringLiteral("RoomBuild.Dat")));
    createMainGrid(describedColumns({
        QStringLiteral("RoomBuildNO=建筑楼宇代码"),
        QStringLiteral("RoomBuildName=楼宇名称"),
        QStringLiteral("ManagerName=管理员姓名"),
        QStringLiteral("TelNO=联系电话"),
        QStringLiteral("MobileNO=联系手机"),
        QStringLiteral("Remark=备注"),
    }));
}

void TfmRM_RoomBuild::btnInitSetClick() {
    TMBFM_BaseInfo::btnInitSetClick();
    // Without rights the window stays marked as not initialised and loads no rows.
    if (!initRights(QString::fromLatin1(kRightsKey), QStringLiteral("A001"))) {
        ErrMsg(QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        m_initOk = false;
        return;
    }
    adoMain->close();
    adoMain->clearParams();
    adoMain->setCommandText(QStringLiteral("select * from bs_RoomBuild\n Order by RoomBuildNO"));
    adoMain->open();
    // Lets the base class set its buttons for the freshly opened data.
    btnSetBtns->click();
    m_initOk = true;
}

void TfmRM_RoomBuild::btnSaveClick() {
    saveMain();
}

void TfmRM_RoomBuild::btnDeleteClick() {
    // Deleting needs a current row and no pending edit.
    if (!adoMain->isBrowsing() || adoMain->isEmpty()) return;
    deleteCurrent(QStringLiteral("数据删除会将无法恢复,确认删除吗?"),
                  QStringLiteral("SQL 语句执行失败!出错原因：\n"));
}

QWidget* openRoomBuild(HostScreen* host, db::Connection* conn) {
    return openWindow<TfmRM_RoomBuild>(host, conn);
}

} // namespace tavu::hulvane
