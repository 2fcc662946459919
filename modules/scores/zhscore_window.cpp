#include "modules/scores/zhscore_window.h"

#include "common/msg.h"
#include "modules/scores/ovelti_windows.h"

namespace tavu::ovelti {

TfmCJ_ZHScore::TfmCJ_ZHScore(QWidget* parent)
    : TMBFMScore(QString::fromLatin1(kWindowKey), QStringLiteral("总成绩"), parent) {}

void TfmCJ_ZHScore::btnInitSetClick() {
    initRights(QStringLiteral("D002"));
    if (!userFlag().CanNew) {
        ErrMsg(QStringLiteral("在当前模块中您没有足够执行权限！"));
        throw InitRefused();
    }
    TMBFMScore::btnInitSetClick();
}

} // namespace tavu::ovelti
