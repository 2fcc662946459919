// The entry of the fee module: "Load_Tesmori" opens the window of a function code (501 to 513).

#include "common/globals.h"
#include "common/moduleentry.h"
#include "modules/fees/dueorder_window.h"
#include "modules/fees/feebase_windows.h"
#include "modules/fees/reducefee_window.h"
#include "modules/fees/refundfee_window.h"
#include "modules/fees/tesmori_windows.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

namespace tavu::fees {

namespace {

template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        w->initSet();
        return w;
    });
}

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

// Every window of the module, by function code.
const WindowEntry kWindows[] = {
    {501, &openWindow<TfmFee_TicketStyle>},      // 票据类型
    {502, &openWindow<TfmFee_TicketStore>},      // 票据库存及领用
    {503, &openWindow<TfmFee_FeeRevertByStyle>}, // 费用归属种类
    {504, &openWindow<TfmFee_FeeItem>},          // 收费项目
    {506, &openWindow<TfmFee_DueOrder>},         // 应收款
    {508, &openWindow<TfmFee_ReduceFee>},        // 费用减免
    {509, &openWindow<TfmFee_MoreRefundFee>},    // 费用退回
};

} // namespace

OpenWindowFn windowOpener(int code) {
    for (const WindowEntry& w : kWindows)
        if (w.code == code) return w.open;
    return extraWindowOpener(code);
}

void readUserRealName(db::Connection& conn, const QString& userId) {
    try {
        db::Command c(conn, QStringLiteral("select UserID, RealName from sy_Users where UserID = :UserID"));
        c.bind(QStringLiteral("UserID"), userId);
        c.exec();
        gUserRealName = c.next() ? c.value(1).toString().trimmed() : QString();
    } catch (const std::exception&) {
        // The full name stays as it was.
    }
}

} // namespace tavu::fees

// Arguments: application, host screen, function code, user code, window key (not used here), the
// program's connection. Result: the window opened, or null for a code without a window and after
// an error (shown).
TAVU_MODULE_ENTRY QWidget* Load_Tesmori(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        tavu::fees::OpenWindowFn open = tavu::fees::windowOpener(code);
        if (!open) return nullptr;
        if (!conn) throw tavu::db::DbError(QStringLiteral("没有打开的数据库连接。"));
        tavu::fees::readUserRealName(*conn, tavu::gUserID);
        return open(host, conn);
    });
}
