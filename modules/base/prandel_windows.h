#pragma once

// The windows of the base data module and how the entry "Load_Prandel" finds them.
//
// Each window of this library has one opener: it creates the window on the program's connection,
// runs its initialisation and places it in the main window, or brings the open one to the front.
// The entry turns a function code into an opener through the table kept here. A window in a file
// of its own adds itself to the table from that file, with no change to the entry:
//
//   // prandel_student.cpp
//   namespace tavu::prandel {
//   QWidget* openStudentWindow(HostScreen* host, db::Connection* conn) { ... }
//   namespace {
//   const bool registered = registerWindow(105, &openStudentWindow);
//   }
//   }
//
// The record card (code 1051) is shown modally and gives no window back; it adds itself with
// registerRecordCard().

#include "common/moduleentry.h"

#include <QString>
#include <memory>

class QWidget;

namespace tavu::prandel {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);
using OpenRecordCardFn = void (*)(HostScreen* host, db::Connection* conn, const QString& studentNo);

// Adds an opener for a function code; a later registration of the same code replaces it.
// Returns true so that it can initialise a file-level constant.
bool registerWindow(int code, OpenWindowFn open);
bool registerRecordCard(OpenRecordCardFn open);
// The opener of a code; null when no window of this library serves it.
OpenWindowFn windowOpener(int code);
OpenRecordCardFn recordCardOpener();

// The windows of this file set.
QWidget* openDepartWindow(HostScreen* host, db::Connection* conn);    // 101 科系信息
QWidget* openMajorWindow(HostScreen* host, db::Connection* conn);     // 102 专业信息
QWidget* openClassWindow(HostScreen* host, db::Connection* conn);     // 103 班级信息
QWidget* openOtherCodeWindow(HostScreen* host, db::Connection* conn); // 110 其它代码

// Creates a window of class W (constructed without arguments), points it at the connection and runs
// its initialisation, or raises the open one of the same name. An exception while the window is
// made goes on to the entry, which reports it; the half-made window is freed.
template <class W> QWidget* openModuleWindow(HostScreen* host, db::Connection* conn, const QString& name) {
    return openChildWindow(host, name, [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        w->initSet();
        return w;
    });
}

} // namespace tavu::prandel
