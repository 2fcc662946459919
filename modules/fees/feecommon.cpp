#include "modules/fees/feecommon.h"

namespace tavu::fees {

QString twoDecimals(qint64 fen) {
    const bool negative = fen < 0;
    const quint64 abs = negative ? quint64(0) - quint64(fen) : quint64(fen);
    const QString text = QStringLiteral("%1.%2").arg(abs / 100).arg(int(abs % 100), 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString shortYuan(qint64 fen) {
    QString text = twoDecimals(fen);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace tavu::fees
