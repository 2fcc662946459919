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

bool isAdminUser(const QString& userCode)
{
    return userCode.trimmed().compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
}

} // namespace tavu
