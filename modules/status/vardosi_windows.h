#pragma once

// How the entry "Load_Vardosi" opens the windows of the status module.
//
// Each window class names its window key once (kWindowKey, also its object name); the entry's one
// table (vardosi_entry.cpp) turns a function code into openWindow<W>, which creates the window on the
// program's connection, runs its initialisation and places it in the main window, or brings the open
// one to the front. A window whose initialisation refuses to open (no right) is freed silently.

#include "common/moduleentry.h"

#include <QString>
#include <exception>
#include <memory>

class QWidget;

namespace tavu::vardosi {

// Thrown by a window's initialisation that has told the user why it cannot open (no right): the
// window is freed and the entry returns null without another message.
class InitRefused : public std::exception {
public:
    const char* what() const noexcept override { return "window refused to open"; }
};

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);

// The host screen the entry was last called with (the record card is shown on it); null before the
// first call.
HostScreen*& moduleHost();

// The opener of a code; null when no window of this library serves it.
OpenWindowFn windowOpener(int code);

// Creates a window of class W (default-constructible, kWindowKey) or raises the open one.
template <class W> QWidget* openWindow(HostScreen* host, db::Connection* conn) {
    return openChildWindow(host, QString::fromLatin1(W::kWindowKey), [&] {
        auto w = std::make_unique<W>();
        w->setConnection(conn);
        try {
            w->initSet();
        } catch (const InitRefused&) {
            return std::unique_ptr<W>();
        }
        return w;
    });
}

} // namespace tavu::vardosi
