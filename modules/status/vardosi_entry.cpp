// The entry of the student status module: "Load_Vardosi" opens the window of a function code.

#include "common/globals.h"
#include "common/moduleentry.h"
#include "modules/status/award/award_window.h"
#include "modules/status/graduate/graduate_window.h"
#include "modules/status/returns/return_window.h"
#include "modules/status/vardosi_windows.h"
#include "modules/status/xjkind_window.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

namespace tavu::vardosi {

namespace {

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

// Every window of the module, by function code. A new window adds its include above and one row.
const WindowEntry kWindows[] = {
    {201, &openKindWindow<201>}, // 外校转入本校
    {202, &openKindWindow<202>}, // 本校转出
    {203, &openKindWindow<203>}, // 转科系/转班
    {204, &openKindWindow<204>}, // 外校学生来本校借读
    {205, &openKindWindow<205>}, // 本校学生到外校借读
    {207, &openKindWindow<207>}, // 学生留级
    {208, &openKindWindow<208>}, // 退学/开除/流失/伤亡
    {209, &openKindWindow<209>}, // 休学
    // 学生奖励/处分
    {200, &openWindow<Tfmxj_Award_Punish>},
    // 休学学生复学
    {210, &openWindow<Tfmxj_Resume>},
    // 班级毕业
    {211, &openWindow<TfmXj_Graduate>},
    // 退学/开除/流失/伤亡学生复学
    {2081, &openWindow<Tfmxj_DropOutBack>},
};

// The user's name as the status windows stamp it (OPMan, CheckMan); empty for an unknown user.
void readUserRealName(db::Connection& conn, const QString& userId) {
    db::Command c(conn, QStringLiteral("Select RealName from sy_Users Where UserID=:UserID"));
    c.bind(QStringLiteral("UserID"), userId);
    c.exec();
    gUserRealName = c.next() ? c.value(0).toString().trimmed() : QString();
}

} // namespace

HostScreen*& moduleHost() {
    static HostScreen* host = nullptr;
    return host;
}

OpenWindowFn windowOpener(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return w.open;
    return nullptr;
}

} // namespace tavu::vardosi

// Arguments: application, host screen, function code, user code, window key (not read: the program
// checked the rights with it), the program's connection. Result: the window opened, or null for a
// code without a window and after an error (shown).
TAVU_MODULE_ENTRY QWidget* Load_Vardosi(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        tavu::vardosi::moduleHost() = host;
        if (!conn) throw tavu::db::DbError(QStringLiteral("没有打开的数据库连接。"));
        tavu::vardosi::readUserRealName(*conn, tavu::gUserID);
        tavu::vardosi::OpenWindowFn open = tavu::vardosi::windowOpener(code);
        if (!open) {
            tavu::ErrMsg(QStringLiteral("学籍模块中没有找到对应的功能模块！"));
            return nullptr;
        }
        return open(host, conn);
    });
}

static_assert(std::is_same_v<decltype(&Load_Vardosi), tavu::LoadModuleFn>);
