#pragma once

// The residents every test of moves, take-back, bookings, free beds, groups and bed cards starts
// from, on the school of HulvaneTest:
//   rm_RoomMan  A101: S01 bed 1, S02 bed 2, S05 without a bed, S04 bed 2 (same bed as S02)
//               A102: S03 bed 1, S06 bed 3        B201: S08 bed 2        B202: S07 bed 21
//   bs_Student  S01, S02, S05 in A101; S03, S06 in A102; S07 in B202; S08 in B201 (with beds and
//               the rooms' telephones); S04 in no room; S09 (002, M2501) in B202 without a
//               rm_RoomMan row
//   bed columns A101 NO1=S01 NO2=S02; A102 NO1=S03 NO3=S06; B201 NO2=S08 NO5="OLD" (stale);
//               room leaders of A101 and B201 set

#include "tests/modules/dormitory/hulvanefixture.h"

namespace tavu::test {

class ResidenceTest : public HulvaneTest {
protected:
    void SetUp() override;
    // Puts the residents back as above.
    void placeResidents();
    // Every rm_RoomMan row of a student, "building|room|bed" (bed "~" when NULL).
    QStringList roomManOf(const QString& studentNo);
    // A bed column of a room ("" when NULL).
    QString bedColumn(const QString& roomNo, int bed);
};

} // namespace tavu::test
