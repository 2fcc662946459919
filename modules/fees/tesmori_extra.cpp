#include "modules/fees/feedesk_window.h"
#include "modules/fees/taskinfo_window.h"
#include "modules/fees/tesmori_windows.h"

namespace tavu::fees {

namespace {
template <class W> QWidget* openExtra(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        w->initSet();
        return w;
    });
}
} // namespace

OpenWindowFn extraWindowOpener(int code) {
    switch (code) {
    case 505:
        return &openExtra<TfmFee_TaskInfo>; // 收费任务
    case 507:
        return &openExtra<TfmFee_FeeDesk>; // 收款台
    default:
        return nullptr;
    }
}

} // namespace tavu::fees
