#pragma once

// Sheet totals and ranks, and the sheet look-up by year, season, class and exam type. Linked
// statically by the scores module and exported by libNoxtel.so.

#include <QString>

namespace tavu::db {
class Connection;
}

namespace tavu::examscores {

// Mode 11 writes the total of every score column of each student row of the sheet into SumScore
// (and with doRank the competition rank into ZMingCi); mode 22 into TempSumScore and TempMingCi.
// Negative and empty scores count as 0. Everything runs in one transaction (a savepoint inside the
// caller's): on any failure all is rolled back, the failure is shown and the result is false.
// A sheet without a row or without student rows gives false. `reserved` is not read.
bool myCountSumScore(const QString& ksno, int reserved, int mode, bool doRank, db::Connection* conn);

// The first sheet number of ks_CJMain with that year, season code, class and exam type, or
// "NotFound" (also after a failure, which is shown).
QString myGetKSNO(int theYear, const QString& theJiDu, const QString& classNo, const QString& examTypeNo,
                  db::Connection* conn);

} // namespace tavu::examscores
