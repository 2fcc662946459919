/*
 * Reads [Style] VerType from the program folder's SoftVerType.ini: exactly "901", which is also
 * the default when the file or key is missing, gives the school edition, and anything else the
 * bureau edition.
 */
#include "platform/settings/edition.h"

#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

namespace tavu {

int editionTypeOf(const QString& programDir) {
    const QString v = ReadIniStr(findFileNoCase(programDir, QStringLiteral("SoftVerType.ini")),
                                 QStringLiteral("Style"), QStringLiteral("VerType"), QStringLiteral("901"));
    return v == QLatin1String("901") ? kSchoolEdition : kBureauEdition;
}

} // namespace tavu
