// The system management module: users and rights, settings, preferences, the system log and the
// user's own rights. "Load_Sidrane" opens the window of a function code from the one table below.
#include "common/globals.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/system/myflag.h"
#include "modules/system/syslog.h"
#include "modules/system/systemset.h"
#include "modules/system/userflagset.h"
#include "modules/system/userset.h"
#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <memory>

namespace tavu::sys {

namespace {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);

// Creates a child window on the program's connection, starts it and places it in the main window,
// or brings the open one to the front. A window whose start refused (initOk() false: the user has no
// right, the start has said so) does not open.
template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        w->initSet();
        if constexpr (requires { w->initOk(); }) {
            if (!w->initOk()) w.reset();
        }
        return w;
    });
}

QWidget* mainWindowOf(HostScreen* host) {
    return host ? host->mainWindow : nullptr;
}

// Ends the program in order after the settings were saved: the main window closes (its closing
// closes the child windows and stamps the log-out), then the application leaves its event loop.
void endProgram(HostScreen* host) {
    if (host && host->mainWindow && !host->mainWindow->close()) return; // the user chose to stay
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

// The system log is the administrator's alone.
QWidget* openSysLog(HostScreen* host, db::Connection* conn) {
    if (!isAdminUser(gUserID)) {
        MsgBox(QStringLiteral("系统日志管理模块仅管理员可以访问。") + QLatin1Char('\n') +
                   QStringLiteral("请以名为 admin 的用户登录系统再访问！"),
               kCaptionNotice, true);
        return nullptr;
    }
    return openWindow<TfmSy_SysLog>(host, conn);
}

QWidget* runSystemSet(HostScreen* host, db::Connection* conn) {
    bool restart = false;
    {
        TfmSy_SystemSet dlg(conn, mainWindowOf(host));
        if (dlg.start()) dlg.exec();
        restart = dlg.restartRequested();
    }
    if (restart) endProgram(host);
    return nullptr;
}

QWidget* runUserSet(HostScreen* host, db::Connection*) {
    TfmSy_UserSet dlg(mainWindowOf(host));
    dlg.start();
    dlg.exec();
    return nullptr;
}

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

// Every window of the module, by function code.
const WindowEntry kWindows[] = {
    {801, &openWindow<Tfmsy_UserFlagSet>}, // 用户与权限设置 (child window)
    {8012, &openWindow<TfmSy_MyFlag>},     // 查看当前用户权限 (child window)
    {802, &openSysLog},                    // 系统日志管理 (child window, administrator only)
    {803, &runSystemSet},                  // 系统参数设置 (dialog)
    {804, &runUserSet},                    // 用户个性化设置 (dialog)
};

OpenWindowFn windowOpener(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return w.open;
    return nullptr;
}

} // namespace

} // namespace tavu::sys

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the child window opened (801, 8012, 802); null for the dialogs, for
// any other code, when the start refused and after an error.
TAVU_MODULE_ENTRY QWidget* Load_Sidrane(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        const auto open = tavu::sys::windowOpener(code);
        if (!open) return nullptr;
        return open(host, conn);
    });
}
