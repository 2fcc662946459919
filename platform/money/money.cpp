/*
 * Spells an amount in fen in Chinese capital numerals. The magnitude is split into yuan, jiao and
 * fen. The yuan are cut into four-digit groups from the low end; each group is spelled by
 * fourDigits and followed by its group word. A 零 goes where zeros lie inside a group or between
 * groups.
 */
#include "platform/money/money.h"

namespace tavu {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kPlaces[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
const QString kGroups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿"),
                           QStringLiteral("亿亿")};

// d is 0..9 and picks one character of kDigits.
QString digit(int d) {
    return kDigits.mid(d, 1);
}

// One group of four digits (1..9999) without its leading zeros; a run of zeros inside reads 零 once.
QString fourDigits(int g) {
    QString out;
    bool started = false;
    bool zero = false;
    // Place 3 is the thousands. For g=1005, place 3 gives 1 and places 2 and 1 give 0, which sets
    // zero; place 0 gives 5 and writes 零 first, so the result is 壹仟零伍.
    for (int place = 3; place >= 0; --place) {
        int d = g;
        for (int i = 0; i < place; ++i)
            d /= 10;
        d %= 10;
        if (d == 0) {
            if (started) zero = true;
            continue;
        }
        if (zero) out += digit(0);
        zero = false;
        out += digit(d) + kPlaces[place];
        started = true;
    }
    return out;
}

QString wholeYuan(quint64 n) {
    int groups[5] = {0, 0, 0, 0, 0};
    int count = 0;
    // The yuan of a qint64 amount have at most 17 digits, so five groups always hold them.
    while (n > 0 && count < 5) {
        groups[count++] = int(n % 10000);
        n /= 10000;
    }
    QString out;
    bool gap = false;
    for (int k = count - 1; k >= 0; --k) {
        const int g = groups[k];
        if (g == 0) {
            if (!out.isEmpty()) gap = true;
            continue;
        }
        // A 零 goes before a group after an empty group or when the group is below 1000. For 10005,
        // groups [5,1] give 壹万, then 5<1000 adds 零伍.
        if (!out.isEmpty() && (gap || g < 1000)) out += digit(0);
        out += fourDigits(g) + kGroups[k];
        gap = false;
    }
    return out;
}

} // namespace

QString MoneyNumToChar(qint64 fen) {
    const bool negative = fen < 0;
    // The magnitude of the smallest qint64 does not fit a qint64; it fits an unsigned one.
    const quint64 abs = negative ? quint64(0) - quint64(fen) : quint64(fen);
    const quint64 yuan = abs / 100;
    const int jiao = int(abs % 100 / 10);
    const int cent = int(abs % 10);

    QString out;
    if (yuan > 0) out = wholeYuan(yuan) + QStringLiteral("元");
    if (jiao == 0 && cent == 0) {
        // Zero reads 零元整. An amount below one yuan with jiao or fen, such as 50 fen, reads 伍角 with
        // no 元.
        if (yuan == 0) out = digit(0) + QStringLiteral("元");
        out += QStringLiteral("整");
    } else {
        if (jiao > 0)
            out += digit(jiao) + QStringLiteral("角");
        else if (yuan > 0)
            out += digit(0);
        if (cent > 0) out += digit(cent) + QStringLiteral("分");
    }
    return negative ? QStringLiteral("负") + out : out;
}

} // namespace tavu
