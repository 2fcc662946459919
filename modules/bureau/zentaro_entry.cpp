// The entry of the education-bureau module: "Load_Zentaro" opens the window of a function code.
// The school edition reaches only its report to the bureau (702) for now.

#include "modules/bureau/schoolreport_window.h"

#include "common/moduleentry.h"
#include "platform/db/dberror.h"

namespace tavu::zentaro {

namespace {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn, int code);

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

const WindowEntry kWindows[] = {
    {702, &openSchoolReport}, // 导出本校学籍信息到教委
};

} // namespace

} // namespace tavu::zentaro

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the window opened or found; null for a code without a window here
// (no message), when the rights refused and after an error.
TAVU_MODULE_ENTRY QWidget* Load_Zentaro(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    using namespace tavu;
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        for (const zentaro::WindowEntry& w : zentaro::kWindows)
            if (w.code == code) {
                if (!conn) throw db::DbError(QStringLiteral("没有打开的数据库连接。"));
                return w.open(host, conn, code);
            }
        return nullptr;
    });
}
