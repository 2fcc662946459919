// The system management module: users and rights, settings, preferences, the system log and the
// user's own rights.
//   801  users and rights (child window)      8012 my rights (child window)
//   802  system log (child window)            803  system settings (dialog)
//   804  user preferences (dialog)
#include "common/globals.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/system/myflag.h"
#include "modules/system/syslog.h"
#include "modules/system/systemset.h"
#include "modules/system/userflagset.h"
#include "modules/system/userset.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QPointer<QWidget> g_userFlagSet;
QPointer<QWidget> g_myFlag;
QPointer<QWidget> g_sysLog;

// Ends the program in order after the settings were saved: the main window closes (its closing
// closes the child windows and stamps the log-out), then the application leaves its event loop.
void endProgram(tavu::HostScreen* host) {
    if (host && host->mainWindow && !host->mainWindow->close()) return; // the user chose to stay
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

QWidget* remember(QPointer<QWidget>& slot, QWidget* w) {
    slot = w;
    return w;
}

} // namespace

TAVU_MODULE_ENTRY QWidget* Load_Sidrane(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    using namespace tavu;
    return guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        adoptHost(host, userCode);
        QWidget* mainWindow = host ? host->mainWindow : nullptr;
        switch (code) {
        case 801:
            return remember(g_userFlagSet, openChildWindow(host, QStringLiteral("fmsy_UserFlagSet"), [&] {
                                auto w = std::make_unique<Tfmsy_UserFlagSet>();
                                w->setConnection(conn);
                                w->btnInitSet->click();
                                if (!w->initOk()) w.reset(); // refused: the window does not open
                                return w;
                            }));
        case 8012:
            return remember(g_myFlag, openChildWindow(host, QStringLiteral("fmSy_MyFlag"), [&] {
                                auto w = std::make_unique<TfmSy_MyFlag>();
                                w->setConnection(conn);
                                w->btnInitSetClick();
                                return w;
                            }));
        case 802:
            if (!isAdminUser(gUserID)) {
                MsgBox(QStringLiteral("系统日志管理模块仅管理员可以访问。") + QLatin1Char('\n') +
                           QStringLiteral("请以名为 admin 的用户登录系统再访问！"),
                       kCaptionNotice, true);
                return nullptr;
            }
            return remember(g_sysLog, openChildWindow(host, QStringLiteral("fmSy_SysLog"), [&] {
                                auto w = std::make_unique<TfmSy_SysLog>();
                                w->setConnection(conn);
                                w->btnInitSet->click();
                                return w;
                            }));
        case 803: {
            bool restart = false;
            {
                TfmSy_SystemSet dlg(conn, mainWindow);
                dlg.loadSettings();
                dlg.btnInitSetClick();
                if (dlg.initOk()) dlg.exec();
                restart = dlg.restartRequested();
            }
            if (restart) endProgram(host);
            return nullptr;
        }
        case 804: {
            TfmSy_UserSet dlg(mainWindow);
            dlg.btnInitSetClick();
            dlg.exec();
            return nullptr;
        }
        default:
            return nullptr;
        }
    });
}
