#pragma once

// How the entry "Load_Tesmori" opens the windows of the fee module.

#include "common/moduleentry.h"

#include <QString>

class QWidget;

namespace tavu::fees {

using OpenWindowFn = QWidget* (*)(HostScreen* host, db::Connection* conn);

// The opener of a code; null when no window of this library serves it.
OpenWindowFn windowOpener(int code);
// The openers of the task window and the cashier desk.
OpenWindowFn extraWindowOpener(int code);

// The user's full name (RealName of sy_Users) into gUserRealName: empty for a user not in the
// table; a failure to read leaves it as it was.
void readUserRealName(db::Connection& conn, const QString& userId);

} // namespace tavu::fees
