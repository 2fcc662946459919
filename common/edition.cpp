#include "common/edition.h"

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

namespace tavu {

int GetEditionType() {
    const QString v = ReadIniStr(programFile(QStringLiteral("SoftVerType.ini")), QStringLiteral("Style"),
                                 QStringLiteral("VerType"), QStringLiteral("901"));
    return v == QLatin1String("901") ? kSchoolEdition : kBureauEdition;
}

} // namespace tavu
