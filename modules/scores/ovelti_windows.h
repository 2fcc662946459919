#pragma once

// How the entry "Load_Ovelti" opens the windows of the scores module.
//
// Each window class names its window key once (kWindowKey, also its object name); the entry's one
// table (ovelti_entry.cpp) turns a function code into openWindow<W>, which creates the window on the
// program's connection, runs its initialisation and places it in the main window, or brings the open
// one to the front. A window whose initialisation fails is freed and the entry reports why.

#include "common/moduleentry.h"

class QWidget;

namespace tavu::ovelti {

using tavu::InitRefused;

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);

// The host screen the entry was last called with (the import window of the exam-scores library is
// placed in it); null before the first call.
HostScreen*& moduleHost();

// The opener of a code; null when no window of this library serves it.
OpenWindowFn windowOpener(int code);

// Creates a window of class W or raises the open one (openModuleWindow of the module entry).
template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openModuleWindow<W>(host, conn);
}

} // namespace tavu::ovelti
