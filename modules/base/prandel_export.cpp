// The exported entry of libPrandel.so. Kept apart from the module's code so that another library
// (the education bureau's libZentaro.so, which runs its own build of these windows) can link the code
// without exporting this entry a second time.

#include "modules/base/prandel_windows.h"

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection, the student number (code 1051 only; UTF-8, may be empty or null).
// Result: the window opened for the codes 101 to 110; null for 1051, for any other code and after
// an error.
TAVU_MODULE_ENTRY QWidget* Load_Prandel(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn, const char* studentNo) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        if (code == 1051) {
            if (tavu::prandel::OpenRecordCardFn open = tavu::prandel::recordCardOpener())
                open(host, conn, tavu::entryText(studentNo));
            return nullptr;
        }
        tavu::prandel::OpenWindowFn open = tavu::prandel::windowOpener(code);
        if (!open) return nullptr;
        if (!conn) throw tavu::db::DbError(QStringLiteral("没有打开的数据库连接。"));
        return open(host, conn);
    });
}
