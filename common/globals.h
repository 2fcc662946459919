#pragma once

#include "platform/records.h"

#include <QString>

namespace tavu {

// The variables of the running deliverable. Each deliverable (the program and every module
// library) has its own copy: the foundation is linked statically and exports nothing.
extern QString gMyConfigFile;
extern QString gPrgPath;
extern QString gUserPath;
extern QString gImeName;
extern QString gUserID;
extern QString gUserRealName;
extern TmyUserFlag gUserFlag;
extern TmyDBInfo gDBInfo;

// Save-control flags set by the pre-save checks of the windows.
extern bool gCheckPassed;
extern bool gCheckFailed;
extern bool gErrShown;
extern int gSaveRecNo;

} // namespace tavu
