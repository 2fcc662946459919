#pragma once

// How the entry "Load_Lumbrix" opens the windows of the import and export module.
//
// The entry's one table (lumbrix_entry.cpp) turns a function code into one opener of this header.
// An opener gets the host screen, the program's connection and the function code (the import wizard
// serves four kinds, chosen by the code) and returns the window opened or found, or null.

#include "common/moduleentry.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

class QWidget;

namespace tavu::lumbrix {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn, int code);

// 11 学生信息导入, 22 教师信息导入, 33 宿舍基本信息导入, 44 宿舍入住人员信息导入: the one import
// wizard; while it is open every one of these codes returns it (code 11 brings it forward).
QWidget* openImportWizard(HostScreen* host, db::Connection* conn, int code);
// 55 数据导出(上报数据), 56 数据导入(接收数据): the department exchange window in its two modes.
QWidget* openDeptExchange(HostScreen* host, db::Connection* conn, int code);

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

} // namespace tavu::lumbrix
