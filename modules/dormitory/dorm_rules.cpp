/*
 * Small dormitory rules: bed column names, how room sex is shown and typed, whether a bed column
 * fits a room, and the allowed bed numbers.
 */
#include "modules/dormitory/dorm_rules.h"

namespace tavu::hulvane {

QString bedColumnName(int bed) {
    return QStringLiteral("NO%1").arg(bed);
}

QString roomSexText(const QString& stored) {
    const QString v = stored.trimmed().toUpper();
    if (v == QLatin1String("T")) return QStringLiteral("男");
    if (v == QLatin1String("F")) return QStringLiteral("女");
    return stored;
}

QString typedRoomSex(const QString& typed, const QString& stored) {
    const QString v = typed.trimmed().toUpper();
    if (v.isEmpty()) return QString();
    if (v == QLatin1String("T") || v == QStringLiteral("男")) return QStringLiteral("男");
    if (v == QLatin1String("F") || v == QStringLiteral("女")) return QStringLiteral("女");
    return stored;
}

bool BedColumnValid(const QString& fieldName, int bedNum) {
    // Two blanks pad short names so mid(2, 2) always has text: "NO3" reads "3 ", giving 3; "NO12"
    // gives 12.
    const QString padded = fieldName + QStringLiteral("  ");
    bool ok = false;
    const int k = padded.mid(2, 2).trimmed().toInt(&ok);
    return ok && k > 0 && k <= bedNum;
}

bool bedNumberInRange(int bedNO) {
    return bedNO >= 0 && bedNO <= kMaxBedNO;
}

} // namespace tavu::hulvane
