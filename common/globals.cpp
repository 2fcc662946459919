/*
 * Defines what the header declares; the three flags start false and gSaveRecNo starts at -1.
 */
#include "common/globals.h"

namespace tavu {

QString gMyConfigFile;
QString gPrgPath;
QString gUserPath;
QString gImeName;
QString gUserID;
QString gUserRealName;
TmyUserFlag gUserFlag;
TmyDBInfo gDBInfo;

bool gCheckPassed = false;
bool gCheckFailed = false;
bool gErrShown = false;
int gSaveRecNo = -1;

} // namespace tavu
