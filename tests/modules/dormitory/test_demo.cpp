// The dormitories of the demonstration database.
#include "tests/modules/dormitory/hulvanefixture.h"

#include "platform/db/connection.h"
#include "schema/schema.h"

namespace tavu::test {
namespace {

// A plain fixture rather than HulvaneTest: the test builds its own TestDatabase and loads the
// demonstration data itself.
class DemoDormitories : public ::testing::TestWithParam<db::DbKind> {};

TEST_P(DemoDormitories, ResidentsAreRecordedAllThreeWaysInRoomsOfTheirSex) {
    TestDatabase database(GetParam());
    db::Connection& conn = database.conn();
    schema::ensureDemoData(conn);
    const auto count = [&](const char* sql) { return conn.scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(count("select count(*) from bs_RoomBuild"), 3);
    EXPECT_EQ(count("select count(*) from bs_Room"), 21);
    const int residents = count("select count(*) from rm_RoomMan");
    EXPECT_EQ(residents, 72); // the twelve rooms of department 001, six beds each, all taken
    // Part of the school only: other departments have no beds.
    EXPECT_LT(residents, count("select count(*) from bs_Student"));
    // Each resident is also recorded in the student's own room and bed fields, and the student has
    // a telephone set.
    EXPECT_EQ(count("select count(*) from rm_RoomMan m join bs_Student s on s.StudentNO = m.StudentNO "
                    "where s.RoomNO = m.RoomNO and s.BedNO = m.BedNO and s.RoomTelNO is not null"),
              residents);
    // No resident lives in a room whose sex differs from the student's.
    EXPECT_EQ(count("select count(*) from rm_RoomMan m join bs_Student s on s.StudentNO = m.StudentNO "
                    "join bs_Room r on r.RoomNO = m.RoomNO where r.RoomSex <> s.Sex"),
              0);
    // For each k from 1 to 20, count rooms whose column NO<k> holds a resident with bed k. The
    // total must equal the resident count, placing residents in the column of their bed.
    int inBedColumns = 0;
    for (int k = 1; k <= 20; ++k)
        inBedColumns +=
            conn.scalar(QStringLiteral("select count(*) from bs_Room r join rm_RoomMan m on m.RoomNO = "
                                       "r.RoomNO and m.StudentNO = r.NO%1 and m.BedNO = %1")
                            .arg(k))
                .toInt();
    EXPECT_EQ(inBedColumns, residents);
    // At least one demonstration room records classes that booked it.
    EXPECT_GT(count("select count(*) from bs_Room where BookedByClassesList <> ''"), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, DemoDormitories, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
