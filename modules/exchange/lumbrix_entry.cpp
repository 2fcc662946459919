// The entry of the import and export module: "Load_Lumbrix" opens the window of a function code.

#include "modules/exchange/lumbrix_windows.h"

#include "common/moduleentry.h"
#include "platform/db/dberror.h"

namespace tavu::lumbrix {

namespace {

struct WindowEntry {
    int code;
    OpenWindowFn open; // null: not in this build (no window, no message)
};

// Every window of the module, by function code (the data menu's items 701 to 706).
const WindowEntry kWindows[] = {
    {11, &openImportWizard}, // 学生信息导入
    {22, &openImportWizard}, // 教师信息导入
    {33, &openImportWizard}, // 宿舍基本信息导入
    {44, &openImportWizard}, // 宿舍入住人员信息导入
    {55, &openDeptExchange}, // 数据导出(上报数据)
    {56, &openDeptExchange}, // 数据导入(接收数据)
};

const WindowEntry* entryOf(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return &w;
    return nullptr;
}

} // namespace

} // namespace tavu::lumbrix

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the window opened or found; null for an unknown code (no message),
// when the rights refused and after an error.
TAVU_MODULE_ENTRY QWidget* Load_Lumbrix(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    using namespace tavu;
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        const lumbrix::WindowEntry* entry = lumbrix::entryOf(code);
        if (!entry || !entry->open) return nullptr;
        if (!conn) throw db::DbError(QStringLiteral("没有打开的数据库连接。"));
        return entry->open(host, conn, code);
    });
}
