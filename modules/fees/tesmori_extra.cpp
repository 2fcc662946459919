/*
 * Maps the function codes 505, 507 and 510 to 513 to openExtra for TfmFee_TaskInfo, TfmFee_FeeDesk
 * and the four TfmFee_Seek windows; windowOpener falls back to extraWindowOpener for any code
 * missing from its own table.
 */
#include "modules/fees/feedesk_window.h"
#include "modules/fees/feeseek_window.h"
#include "modules/fees/taskinfo_window.h"
#include "modules/fees/tesmori_windows.h"

namespace tavu::fees {

namespace {
// The factory given to openChildWindow hands each new window the connection and then initialises
// it.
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
    case 510:
        return &openExtra<TfmFee_SeekIncomeDetail>; // 已交费用查询
    case 511:
        return &openExtra<TfmFee_SeekReduceDetail>; // 减免明细表
    case 512:
        return &openExtra<TfmFee_SeekRefundDetail>; // 退款明细
    case 513:
        return &openExtra<TfmFee_SeekArrearDetail>; // 欠款明细
    default:
        return nullptr;
    }
}

} // namespace tavu::fees
