#pragma once

// Amounts in Chinese capital numerals, as printed on receipts and cheques. Amounts are exact fen.

#include <QString>
#include <QtGlobal>

namespace tavu {

// The amount in standard financial capitals: 壹贰叁…, 拾佰仟, 万 and 亿 groups with one 零 for a
// run of zeros, then 元, 角 and 分; "整" after an amount of whole 元; "负" in front of a negative
// amount. 0 reads "零元整"; 1005.50 yuan reads "壹仟零伍元伍角".
QString MoneyNumToChar(qint64 fen);

} // namespace tavu
