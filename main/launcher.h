#pragma once

#include "common/moduleentry.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace tavu {

namespace db {
class Connection;
}

// The menu handlers of the main window that hand commands to module libraries.
enum class MenuHandler {
    MenuFunc,
    XJMenuFunc,
    CJMenuFunc,
    RoomMenuFunc,
    FeeMenuFunc,
    DataMenuFunc,
    SysMenuFunc
};

// One row of the function-code table: what a menu item of a handler starts.
struct ModuleCommand {
    MenuHandler handler;
    int tag;           // the menu item's tag
    QString library;   // module name: the library file is "lib" + library + ".so"
    QString entry;     // entry function, exact letter case
    QString windowKey; // rights key, also passed to the entry
    int code;          // function code passed to the entry
    QString caption;   // menu caption
    bool enabled = true;
};

// The whole function-code table, in menu order.
const std::vector<ModuleCommand>& moduleCommands();
// The row a handler picks for a tag; none for a tag the handler does not know.
std::optional<ModuleCommand> moduleCommand(MenuHandler handler, int tag);
// "Prandel" → "libPrandel.so".
QString moduleFileName(const QString& library);

// Why the windows of an edition (kSchoolEdition or kBureauEdition) cannot work on a database whose
// class and term columns were named for the other edition, in the clerk's words; empty when they
// fit.
QString editionMismatch(int edition, db::Connection& conn);
// "学校版" or "教委版".
QString editionCaption(int edition);

// Loads module libraries from the program folder and calls their entries. A library is loaded once
// and kept until the program ends.
class ModuleLauncher {
public:
    // conn gives the program's open connection at the time of a command (it changes at login).
    ModuleLauncher(HostScreen host, std::function<db::Connection*()> conn);

    // Checks the user's rights on the window (gUserFlag is set from the answer), loads the library
    // and calls its entry. Every refusal and failure is reported through ErrMsg; true when the
    // entry was called and returned.
    bool LoadModule(const QString& libraryFile, const QString& entryName, const QString& windowKey, int code);
    // The launcher for one row of the table.
    bool run(const ModuleCommand& cmd);

    HostScreen& host() { return m_host; }
    // Whether a library file has been loaded by this launcher (tests).
    bool isLoaded(const QString& libraryFile) const;

private:
    HostScreen m_host;
    std::function<db::Connection*()> m_conn;
    QHash<QString, void*> m_handles; // absolute path → handle, never closed
};

} // namespace tavu
