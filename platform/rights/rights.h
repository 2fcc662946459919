#pragma once

#include "platform/records.h"

namespace tavu {

namespace db {
class Connection;
}

// The rights of a user on one module window, derived from sy_Users and sy_UsersFlagList:
// - "admin" in any letter case has every right (NoRight 0);
// - an unknown user, a user whose IsEnabled is not 1, no connection or a failing database give
//   NoRight 1 (a database failure's text goes to ExtraInfo);
// - otherwise the user's sy_UsersFlagList row whose PrgModName_EN matches the window key without
//   regard to letter case: each of the seven flags is 1 when stored above 0, else 0; no row, or all
//   seven 0, gives NoRight 1.
// The user code and the window key are trimmed and compared without regard to letter case, always
// as bound parameters. FormName is the window key, FlagCode the rights code; mode is not read.
TmyUserFlag myGetThisUserFlag(const QString& userCode, const QString& windowKey, const QString& rightsCode,
                              int mode, db::Connection* conn);

} // namespace tavu
