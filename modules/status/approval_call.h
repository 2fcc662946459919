#pragma once

// The status windows' one way into the approval library.

#include <QString>

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// Applies (mode 1) or revokes (any other mode; drop-outs and suspensions only) the student's pending
// or approved document of the window's kind on the connection, inside the caller's open transaction.
// False when the library refused or failed; it has shown why and written nothing that stays.
bool callApproval(db::Connection& conn, const QString& userCode, const QString& windowName,
                  const QString& studentNo, const QString& opDate, int mode, const QString& realName);

} // namespace tavu::vardosi
