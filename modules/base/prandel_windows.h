#pragma once

// How the entry "Load_Prandel" opens the windows of the base data module.
//
// Each window class names its window key once (kWindowKey, also its object name and the key of its
// rights); the entry's one table (prandel_entry.cpp) turns a function code into openWindow<W>, which
// creates the window on the program's connection, starts it and places it in the main window, or
// brings the open one to the front. A window that fails to start is freed and the entry reports why.

#include "common/moduleentry.h"

#include <QString>
#include <memory>

class QWidget;

namespace tavu::prandel {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);
using OpenRecordCardFn = void (*)(HostScreen* host, db::Connection* conn, const QString& studentNo);

// The opener of a code; null when no window of this library serves it.
OpenWindowFn windowOpener(int code);
// The record card (code 1051), shown modally; null until it is built.
OpenRecordCardFn recordCardOpener();

template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        w->initSet();
        return w;
    });
}

} // namespace tavu::prandel
