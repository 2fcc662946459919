/*
 * Gives ResidenceTest its starting residents on top of HulvaneTest's school. SetUp runs the base
 * setup, adds student S09 to 002/M2501, then calls placeResidents. placeResidents clears and
 * refills rm_RoomMan, the students' room fields and the rooms' bed columns, so a test can call it
 * again to restore that state. roomManOf and bedColumn read one student's residence rows or one
 * bed column.
 */
#include "tests/modules/dormitory/residencefixture.h"

#include "platform/db/connection.h"

namespace tavu::test {

namespace {

// The first three statements wipe all residence data, so running the list again gives the same
// state. Bed columns are cleared only for NO1–NO5, the only ones the list sets. The S09 update
// needs the S09 row that SetUp inserts first.
const char* const kResidents[] = {
    "delete from rm_RoomMan",
    "update bs_Student set RoomNO=NULL, BedNO=NULL, RoomTelNO=NULL",
    "update bs_Room set NO1=NULL, NO2=NULL, NO3=NULL, NO4=NULL, NO5=NULL, RoomManagerName=NULL, "
    "BookedByClassesList=NULL",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A101', 'S01', '张一', 1, 'C2401')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A101', 'S02', '王二', 2, 'C2401')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A101', 'S05', '钱五', NULL, 'C2001')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A101', 'S04', '赵四', 2, 'C2401')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A102', 'S03', '李三', 1, 'C2401')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('A', 'A102', 'S06', '孙六', 3, 'C2001')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('B', 'B201', 'S08', '张一', 2, 'M2501')",
    "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
    "('B', 'B202', 'S07', '周七', 21, 'M2501')",
    "update bs_Student set RoomNO='A101', BedNO=1, RoomTelNO='8001' where StudentNO='S01'",
    "update bs_Student set RoomNO='A101', BedNO=2, RoomTelNO='8001' where StudentNO='S02'",
    "update bs_Student set RoomNO='A101', RoomTelNO='8001' where StudentNO='S05'",
    "update bs_Student set RoomNO='A102', BedNO=1, RoomTelNO='8002' where StudentNO='S03'",
    "update bs_Student set RoomNO='A102', BedNO=3, RoomTelNO='8002' where StudentNO='S06'",
    "update bs_Student set RoomNO='B202', BedNO=21, RoomTelNO='9002' where StudentNO='S07'",
    "update bs_Student set RoomNO='B201', BedNO=2, RoomTelNO='9001' where StudentNO='S08'",
    "update bs_Student set RoomNO='B202', BedNO=4, RoomTelNO='9002' where StudentNO='S09'",
    "update bs_Room set NO1='S01', NO2='S02', RoomManagerName='张一' where RoomNO='A101'",
    "update bs_Room set NO1='S03', NO3='S06' where RoomNO='A102'",
    "update bs_Room set NO2='S08', NO5='OLD', RoomManagerName='张一' where RoomNO='B201'",
};

} // namespace

void ResidenceTest::SetUp() {
    HulvaneTest::SetUp();
    // Stops when the base setup failed fatally, because the entry or the database may then be
    // missing.
    if (HasFatalFailure()) return;
    conn().exec(
        QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values "
                       "('S09', '吴九', '男', '002', 'M2501')"));
    placeResidents();
}

void ResidenceTest::placeResidents() {
    for (const char* sql : kResidents)
        conn().exec(QString::fromUtf8(sql));
}

QStringList ResidenceTest::roomManOf(const QString& studentNo) {
    QStringList r =
        rows(QStringLiteral("select RoomBuildNO, RoomNO, BedNO from rm_RoomMan where StudentNO=:S"),
             {{QStringLiteral("S"), studentNo}});
    // A student can hold several rm_RoomMan rows, and sorting makes their order fixed.
    r.sort();
    return r;
}

QString ResidenceTest::bedColumn(const QString& roomNo, int bed) {
    // The bed number goes into the column name, so bed 3 reads NO3. text turns NULL into "".
    return text(QStringLiteral("select NO%1 from bs_Room where RoomNO=:R").arg(bed),
                {{QStringLiteral("R"), roomNo}});
}

} // namespace tavu::test
