#pragma once

#include "platform/records.h"

#include <QString>

namespace tavu {

// Error codes of the user check (TmyAccountInfo::ErrCode).
constexpr int kUserCheckNoUser = -1;      // user code empty or unknown
constexpr int kUserCheckBadPassword = -2; // password does not match
constexpr int kUserCheckRefused = -3;     // user disabled, or a code that cannot be a user code
constexpr int kUserCheckNoDatabase = -4;  // the account database cannot be reached

// Checks a user code and password against sy_Users of the database the connection text names.
// The code is trimmed and matched without regard to letter case; the password is checked against
// the stored salted hash. A disabled user (IsEnabled other than 1; never "admin") is refused, and
// so is a code holding "/", "\\", "..", or control characters (it becomes a folder name). On
// success IsOK is 1 and UserCode and RealName are the stored ones.
TmyAccountInfo myWendrakInfo(const QString& connStr, const QString& userCode, const QString& password);

// 0 when the network can be reached (some interface other than the loopback is up and holds an
// address), 1 otherwise. Never waits.
int CanAccessNet();

} // namespace tavu
