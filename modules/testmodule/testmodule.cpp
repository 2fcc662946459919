// A module library that records how the program called its entries, for the launcher's tests.
//   code 1: opens (or raises) the child window "fmTestModule" on the program's connection
//   code 2: fails with a database error inside the entry
//   code 3: shows a message box through the program's prompter
#include "common/moduleentry.h"
#include "platform/db/connection.h"

#include <QLabel>
#include <string>

namespace {

std::string g_record;
int g_calls = 0;

QString pointerText(const void* p) {
    return QString::number(reinterpret_cast<quintptr>(p), 16);
}

QWidget* run(QApplication* app, tavu::HostScreen* host, int code, const char* userCode, const char* windowKey,
             tavu::db::Connection* conn, const char* studentNo) {
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        ++g_calls;
        QStringList r;
        r << QStringLiteral("calls=%1").arg(g_calls)
          << QStringLiteral("app=%1").arg(app == qApp && app ? 1 : 0)
          << QStringLiteral("host=%1").arg(pointerText(host)) << QStringLiteral("code=%1").arg(code)
          << QStringLiteral("user=") + tavu::entryText(userCode)
          << QStringLiteral("key=") + tavu::entryText(windowKey)
          << QStringLiteral("conn=%1").arg(pointerText(conn))
          << QStringLiteral("connOpen=%1").arg(conn && conn->isOpen() ? 1 : 0)
          << QStringLiteral("gUserID=") + tavu::gUserID;
        if (studentNo) r << QStringLiteral("studentNo=[%1]").arg(tavu::entryText(studentNo));
        g_record = r.join(QLatin1Char(';')).toStdString();
        switch (code) {
        case 1:
            return tavu::openChildWindow(host, QStringLiteral("fmTestModule"), [&] {
                auto w = std::make_unique<QLabel>(conn ? conn->describe() : QString());
                w->setWindowTitle(QStringLiteral("测试模块"));
                return w;
            });
        case 2:
            throw tavu::db::DbError(QStringLiteral("模块内部错误"));
        case 3:
            tavu::MsgBox(QStringLiteral("来自测试模块的消息"));
            return nullptr;
        default:
            return nullptr;
        }
    });
}

} // namespace

TAVU_MODULE_ENTRY QWidget* Load_TestModule(QApplication* app, tavu::HostScreen* host, int code,
                                           const char* userCode, const char* windowKey,
                                           tavu::db::Connection* conn) {
    return run(app, host, code, userCode, windowKey, conn, nullptr);
}

// The seven-argument form, as the base data module has it.
TAVU_MODULE_ENTRY QWidget* Load_Prandel(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn, const char* studentNo) {
    return run(app, host, code, userCode, windowKey, conn, studentNo ? studentNo : "(null)");
}

// What the last call received, as "name=value" pairs separated by ";".
TAVU_MODULE_ENTRY const char* TestModule_Record() {
    return g_record.c_str();
}

// Type checks of the entries against the convention.
static_assert(std::is_same_v<decltype(&Load_TestModule), tavu::LoadModuleFn>);
static_assert(std::is_same_v<decltype(&Load_Prandel), tavu::LoadPrandelFn>);
