#pragma once

#include "common/globals.h"

namespace tavu {

namespace db {
class Connection;
}

// The rights of a user on one module window, derived from sy_Users, sy_PrgMod and
// sy_UsersFlagList. "admin" in any letter case has every right; a disabled or unknown user, or a
// window the user holds no row for, gives NoRight. Window keys match without regard to case.
TmyUserFlag myGetThisUserFlag(const QString& userCode, const QString& windowKey, const QString& rightsCode,
                              int mode, db::Connection* conn);

} // namespace tavu
