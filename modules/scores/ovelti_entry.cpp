// The entry of the scores module: "Load_Ovelti" opens the window of a function code.

#include "modules/scores/biyescore_window.h"
#include "modules/scores/cetjsj_window.h"
#include "modules/scores/deletescore_window.h"
#include "modules/scores/makeup_list_window.h"
#include "modules/scores/makeup_score_window.h"
#include "modules/scores/mccompare_window.h"
#include "modules/scores/onescore_window.h"
#include "modules/scores/ovelti_windows.h"
#include "modules/scores/prtcjboard_window.h"
#include "modules/scores/schoolsort_window.h"
#include "modules/scores/scorechk_window.h"
#include "modules/scores/zhscore_window.h"

namespace tavu::ovelti {

namespace {

struct WindowEntry {
    int code;
    OpenWindowFn open;
};

// Every window of the module, by function code. A new window adds its include above and one row.
const WindowEntry kWindows[] = {
    {401, &openWindow<Tfmcj_PrtCjBoard>},     // 成绩册/花名册
    {402, &openWindow<TfmCJ_OneScore>},       // 单科成绩
    {403, &openWindow<TfmCJ_ZHScore>},        // 总成绩
    {404, &openWindow<TfmCJ_BuKaoList>},      // 补考学生名单分析/查询
    {405, &openWindow<TfmCJ_BuKaoScore>},     // 补考成绩输入/查询
    {406, &openWindow<TfmCJ_CET_JSJ>},        // 计算机/英语等级考试
    {407, &openWindow<TfmCJ_BiYeScore>},      // 学生毕业成绩
    {408, &openWindow<TfmCJ_MCCompare>},      // 名次比较
    {409, &openWindow<TfmCJ_SchoolSort>},     // 全校指定课程总分排名
    {410, &openWindow<TfmCJ_ScoreCHK_UnCHK>}, // 成绩审核/反审核
    {411, &openWindow<TfmCJ_DeleteScore>},    // 删除考试
};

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

} // namespace tavu::ovelti

// Arguments: application, host screen, function code, user code, window key (not read), the
// program's connection. Result: the window opened, or null for a code without a window and after an
// error (a window whose initialisation failed is closed again).
TAVU_MODULE_ENTRY QWidget* Load_Ovelti(QApplication* app, tavu::HostScreen* host, int code,
                                       const char* userCode, const char* windowKey,
                                       tavu::db::Connection* conn) {
    Q_UNUSED(app);
    Q_UNUSED(windowKey);
    return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
        tavu::adoptHost(host, userCode);
        tavu::ovelti::moduleHost() = host;
        tavu::ovelti::OpenWindowFn open = tavu::ovelti::windowOpener(code);
        if (!open) return nullptr;
        if (!conn) throw tavu::db::DbError(QStringLiteral("没有打开的数据库连接。"));
        return open(host, conn);
    });
}
