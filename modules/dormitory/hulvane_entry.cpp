// The entry of the dormitory module: "Load_Hulvane" opens the window of a function code.

#include "common/globals.h"
#include "common/msg.h"
#include "modules/dormitory/hulvane_windows.h"
#include "platform/db/dberror.h"
#include "platform/rights/rights.h"

namespace tavu::hulvane {

namespace {

struct WindowEntry {
    int code;
    OpenWindowFn open;
    const char* entryRightsKey; // the entry asks for the rights itself (window key, rights "R001")
};

// Every window of the module, by function code.
const WindowEntry kWindows[] = {
    {300, &openRoomParaSet, "fmrm_RoomParaSet"}, // 宿舍管理参数设置 (dialog)
    {301, &openRoomBuild, nullptr},              // 宿舍楼宇资料
    {302, &openRoomInfo, nullptr},               // 房间与床位信息
    {303, &openClassBookBed, nullptr},           // 班级宿舍预留
    {304, &openRoomMan, nullptr},                // 宿舍入住人员信息
    {305, &openRoomManStyle2, nullptr},          // 房间入住人员信息(风格2) (not brought forward)
    {306, &openAdjustRoom, nullptr},             // 宿舍调整 (not brought forward)
    {307, &openPrintBedCard, nullptr},           // 床位卡打印 (dialog)
    {308, &openFreeBed, nullptr},                // 空闲床位统计
    {309, &openGetbackRoom, nullptr},            // 房间床位收回
    {310, &openGroupStatus, nullptr},            // 房间状态分组 (not brought forward)
};

const WindowEntry* entryOf(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return &w;
    return nullptr;
}

} // namespace

QWidget* notBuilt(int code) {
    ErrMsg(QStringLiteral("没有找到传入参数所引用的功能模块!\n传入参数代码: ") + QString::number(code));
    return nullptr;
}

} // namespace tavu::hulvane

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the child window opened or brought forward; null for the dialogs
// (300, 307: freed when they close), for an unknown code, when the rights refused and after an error.
TAVU_MODULE_ENTRY QWidget* Load_Hulvane(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    using namespace tavu;
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        const hulvane::WindowEntry* entry = hulvane::entryOf(code);
        if (!entry) return hulvane::notBuilt(code);
        if (!conn) throw db::DbError(QStringLiteral("没有打开的数据库连接。"));
        if (entry->entryRightsKey) {
            const QString key = QString::fromLatin1(entry->entryRightsKey);
            gUserFlag.FormName = key;
            TmyUserFlag flag = myGetThisUserFlag(gUserID, key, QStringLiteral("R001"), 1, conn);
            flag.FormName = key;
            gUserFlag = flag;
            if (flag.NoRight != 0) {
                ErrMsg(QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
                return nullptr;
            }
        }
        return entry->open(host, conn);
    });
}
