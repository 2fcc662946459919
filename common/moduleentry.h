#pragma once

// The module-entry convention between the program Orbalis and its module libraries.
//
// A module library is "lib<Name>.so" in the program folder. The program loads it by absolute path,
// never unloads it, looks its entry up by exact name ("Load_<Name>") and calls it with, in this
// order: the application, the host screen (main window, MDI area, message boxes), the function
// code, the user code, the window key and the program's open connection; "Load_Prandel" takes the
// student number as a seventh argument (the empty text from the menus).
//
// Writing an entry:
//
//   TAVU_MODULE_ENTRY QWidget* Load_Example(QApplication* app, tavu::HostScreen* host, int code,
//                                          const char* userCode, const char* windowKey,
//                                          tavu::db::Connection* conn)
//   {
//       return tavu::guardEntry(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"), [&]() -> QWidget* {
//           tavu::adoptHost(host, userCode);
//           switch (code) {
//           case 101:
//               return tavu::openChildWindow(host, QStringLiteral("fmbs_Depart"), [&] {
//                   auto w = std::make_unique<Tfmbs_Depart>();
//                   w->attach(conn);   // data sets and commands on the program's connection
//                   w->initSet();      // the window's own initialisation
//                   return w;
//               });
//           default:
//               return nullptr;
//           }
//       });
//   }
//
// Each library links its own copy of the foundation (globals, prompter): adoptHost() copies the user
// code into this library's gUserID, rebuilds its user paths and routes its message boxes through
// the program's prompter, so every box of every library is shown (and scripted in tests) in one
// place.

#include "common/fieldlabels.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "platform/db/dberror.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QWidget>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavu {

namespace db {
class Connection;
}

// What the program hands a module so that its windows can live in the main window.
struct HostScreen {
    QWidget* mainWindow = nullptr;     // the program's main window (parent of dialogs)
    QMdiArea* mdiArea = nullptr;       // where module windows are placed; null: top-level windows
    Prompter& (*prompter)() = nullptr; // the program's message boxes; null: this library's own
};

// The six-argument entry of every module library but one.
using LoadModuleFn = QWidget* (*)(QApplication* app, HostScreen* host, int code, const char* userCode,
                                  const char* windowKey, db::Connection* conn);
// The seven-argument entry "Load_Prandel": the student number (UTF-8, may be empty) comes last.
using LoadPrandelFn = QWidget* (*)(QApplication* app, HostScreen* host, int code, const char* userCode,
                                   const char* windowKey, db::Connection* conn, const char* studentNo);

// Marks a module entry: a C name, exported from the library (everything else stays hidden).
#define TAVU_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

// Texts crossing the library boundary are null-terminated UTF-8; a null pointer is the empty text.
inline QString entryText(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

namespace detail {
// Forwards this library's message boxes to the program's prompter, looked up at every call so a
// prompter the program installs later (tests do) is used as well.
class HostPrompter final : public Prompter {
public:
    explicit HostPrompter(Prompter& (*host)()) : m_host(host) {}
    void show(const QString& text, const QString& caption, MsgIcon icon) override {
        m_host().show(text, caption, icon);
    }
    bool ask(const QString& text, const QString& caption, MsgIcon icon) override {
        return m_host().ask(text, caption, icon);
    }
    int choose(const QString& text, const QString& caption, const QStringList& buttons) override {
        return m_host().choose(text, caption, buttons);
    }

private:
    Prompter& (*m_host)();
};
} // namespace detail

// First step of an entry: the user code becomes this library's gUserID, its user paths are rebuilt
// and its message boxes go through the program's prompter.
inline void adoptHost(HostScreen* host, const char* userCode) {
    gUserID = entryText(userCode);
    InitUserPaths();
    // Inside the program itself (tests calling an entry directly) the prompter is already the
    // program's; forwarding it to itself would loop.
    if (host && host->prompter && &host->prompter() != &prompter())
        setPrompter(std::make_shared<detail::HostPrompter>(host->prompter));
}

// The open module window with this object name (letter case ignored), brought to the front; null
// when there is none.
inline QWidget* raiseChildWindow(HostScreen* host, const QString& name) {
    if (host && host->mdiArea) {
        for (QMdiSubWindow* sub : host->mdiArea->subWindowList()) {
            QWidget* w = sub->widget();
            if (w && w->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                if (sub->isMinimized()) sub->showNormal();
                sub->show();
                host->mdiArea->setActiveSubWindow(sub);
                focusOnOpen(w, false);
                return w;
            }
        }
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0 && w->isVisible()) {
            w->raise();
            w->activateWindow();
            focusOnOpen(w, false);
            return w;
        }
    }
    return nullptr;
}

// Places a new module window as a child window of the main window (or as a top-level window when the
// host has no MDI area) and shows it. The window is freed when it is closed.
// Puts a window into the MDI area: maximised when the window asks for it, and a window that closes
// itself (its own "关闭" button) takes its frame along.
inline QMdiSubWindow* placeInMdiArea(QMdiArea* area, QWidget* w) {
    QMdiSubWindow* sub = area->addSubWindow(w); // the sub-window owns it now
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Queued: when the frame itself is being closed and freed, the pending call is dropped with it.
    QObject::connect(w, &QObject::destroyed, sub, &QWidget::close, Qt::QueuedConnection);
    if (w->windowState() & Qt::WindowMaximized)
        sub->showMaximized();
    else
        sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}

inline QWidget* showChildWindow(HostScreen* host, std::unique_ptr<QWidget> window) {
    QWidget* w = window.release();
    linkFieldLabels(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (host && host->mdiArea) {
        placeInMdiArea(host->mdiArea, w);
    } else {
        w->show();
    }
    focusOnOpen(w);
    return w;
}

// Create-or-raise: the open window of this name is brought forward and returned; otherwise create()
// makes a new one (returning std::unique_ptr<W>, W derived from QWidget, already initialised), which
// gets the name and is placed as showChildWindow() does. Nothing is left half-open when create()
// throws: the new window is freed and the exception goes on to guardEntry().
template <class Create> QWidget* openChildWindow(HostScreen* host, const QString& name, Create&& create) {
    if (QWidget* open = raiseChildWindow(host, name)) return open;
    std::unique_ptr<QWidget> w(create().release());
    if (!w) return nullptr;
    w->setObjectName(name);
    return showChildWindow(host, std::move(w));
}

// Thrown by a window's initialisation that has told the user why it cannot open (no right): the
// window is freed and the entry returns null without another message.
class InitRefused : public std::exception {
public:
    const char* what() const noexcept override { return "window refused to open"; }
};

// Creates a window of class W on the program's connection (W is default-constructible, names its
// window key once as kWindowKey and has setConnection() and initSet()), or raises the open one.
template <class W> QWidget* openModuleWindow(HostScreen* host, db::Connection* conn) {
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

// Runs the body of an entry; no exception leaves it. An exception is shown through ErrMsg as the
// prefix followed by its text, and the entry returns null.
template <class Body> QWidget* guardEntry(const QString& errPrefix, Body&& body) noexcept {
    try {
        return body();
    } catch (const db::DbError& e) {
        try {
            ErrMsg(errPrefix + e.text());
        } catch (...) {
        }
    } catch (const std::exception& e) {
        try {
            ErrMsg(errPrefix + QString::fromLocal8Bit(e.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            ErrMsg(errPrefix + QStringLiteral("未知错误"));
        } catch (...) {
        }
    }
    return nullptr;
}

} // namespace tavu
