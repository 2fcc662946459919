#pragma once

// How the entry "Load_Hulvane" opens the windows of the dormitory module.
//
// The entry's one table (hulvane_entry.cpp) turns a function code into one opener of this header;
// each window's own file defines its opener with one of the templates below:
// - openWindow<W>: a child window of the main window; an open one is brought forward;
// - openWindowInPlace<W>: a child window that shows itself when created; an open one is returned as
//   it stands, not brought forward;
// - runDialog<D>: a dialog shown modally; freed when it closes, so the entry returns null.
// A child window class W names its object name once (kWindowKey; window keys are compared without
// regard to letter case) and offers setConnection(conn), initSet() and initOk() (false when its
// start refused, the user having no right: the start has said so and the window does not open).
// A dialog class D is made as D(conn, parent) and offers start() (false: do not show).

#include "common/moduleentry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <memory>

class QWidget;

namespace tavu::hulvane {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);

// The openers, one per function code.
QWidget* openRoomParaSet(HostScreen* host, db::Connection* conn);   // 300 宿舍管理参数设置
QWidget* openRoomBuild(HostScreen* host, db::Connection* conn);     // 301 宿舍楼宇资料
QWidget* openRoomInfo(HostScreen* host, db::Connection* conn);      // 302 房间与床位信息
QWidget* openClassBookBed(HostScreen* host, db::Connection* conn);  // 303 班级宿舍预留
QWidget* openRoomMan(HostScreen* host, db::Connection* conn);       // 304 宿舍入住人员信息
QWidget* openRoomManStyle2(HostScreen* host, db::Connection* conn); // 305 风格2
QWidget* openAdjustRoom(HostScreen* host, db::Connection* conn);    // 306 宿舍调整
QWidget* openPrintBedCard(HostScreen* host, db::Connection* conn);  // 307 床位卡打印
QWidget* openFreeBed(HostScreen* host, db::Connection* conn);       // 308 空闲床位统计
QWidget* openGetbackRoom(HostScreen* host, db::Connection* conn);   // 309 房间床位收回
QWidget* openGroupStatus(HostScreen* host, db::Connection* conn);   // 310 房间状态分组

// 更新风格2之数据: the dialog that copies the residents of rm_RoomMan into the bed columns of their
// rooms, shown modally from the style-2 window on its connection.
void runUpdateRoomStyle2(QWidget* parent, db::Connection* conn);

// A code whose window this build does not have: shown as an unknown code.
QWidget* notBuilt(int code);

// The open module window of this object name (letter case ignored), untouched; null when none.
inline QWidget* findChildWindow(HostScreen* host, const QString& name) {
    if (host && host->mdiArea) {
        for (QMdiSubWindow* sub : host->mdiArea->subWindowList()) {
            QWidget* w = sub->widget();
            if (w && w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
        }
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0 && w->isVisible()) return w;
    return nullptr;
}

template <class W> std::unique_ptr<W> startWindow(db::Connection* conn) {
    auto w = std::make_unique<W>();
    w->setConnection(conn);
    w->initSet();
    if (!w->initOk()) w.reset();
    return w;
}

template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] { return startWindow<W>(conn); });
}

template <class W> QWidget* openWindowInPlace(HostScreen* host, db::Connection* conn) {
    if (QWidget* open = findChildWindow(host, QString::fromLatin1(W::kWindowKey))) return open;
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] { return startWindow<W>(conn); });
}

template <class D> QWidget* runDialog(HostScreen* host, db::Connection* conn) {
    D dlg(conn, host ? host->mainWindow : nullptr);
    if (dlg.start()) dlg.exec();
    return nullptr;
}

} // namespace tavu::hulvane
