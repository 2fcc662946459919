// Codes that must name rows of other tables, as the maintenance core's save checks them: new and
// changed codes only, lists part by part, letter case and blanks aside, a batch of many codes, the
// post of one row and the lines a window writes itself.
#include "common/core/references.h"
#include "coretable.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tavu;
using namespace tavu::test;

namespace {

// Departments 001 and 002, classes C1 and C2, building B1; room R1 of department 001 booked by C1,
// room R2 booked by "C9;C1" (C9 a class long gone); the rooms under the core.
class ReferencesTest : public CoreTableTest {
public:
    // R2's list names C9, which has no class row, so an old code that names nothing stays in the
    // data.
    void SetUp() override {
        openUnderCore("bs_Room", "select * from bs_Room order by RoomNO", "Room.Dat",
                      {"delete from bs_Depart",
                       "insert into bs_Depart (DepartNO, DepartName) values ('001', '信息系')",
                       "insert into bs_Depart (DepartNO, DepartName) values ('002', '机电系')",
                       "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', 'C1', '一班')",
                       "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('002', 'C2', '二班')",
                       "insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('B1', '一号楼')",
                       "insert into bs_Room (RoomBuildNO, RoomNO, DepartNO, BookedByClassesList) values "
                       "('B1', 'R1', '001', 'C1')",
                       "insert into bs_Room (RoomBuildNO, RoomNO, BookedByClassesList) values "
                       "('B1', 'R2', 'C9;C1')"});
    }
    // Each room becomes one string of its columns joined by bars; nulls show as empty parts.
    QStringList rooms() {
        return rowsOf(conn(), QStringLiteral("select RoomNO, RoomBuildNO, DepartNO, BookedByClassesList, "
                                             "Remark from bs_Room order by RoomNO"));
    }
    // An empty department or list leaves that field unset, so it stays null.
    void newRoom(const QString& no, const QString& build, const QString& depart, const QString& list = {}) {
        ds->append();
        ds->setValue(QStringLiteral("RoomNO"), no);
        ds->setValue(QStringLiteral("RoomBuildNO"), build);
        if (!depart.isEmpty()) ds->setValue(QStringLiteral("DepartNO"), depart);
        if (!list.isEmpty()) ds->setValue(QStringLiteral("BookedByClassesList"), list);
        ds->post();
    }
    void change(int row, const char* field, const QString& value) {
        ds->setRecNo(row);
        ds->setValue(QString::fromLatin1(field), value);
        ds->post();
    }
};

// R2 has no department and neither room a remark, hence the empty parts.
const QStringList kRoomsBefore = {QStringLiteral("R1|B1|001|C1|"), QStringLiteral("R2|B1||C9;C1|")};

TEST_P(ReferencesTest, ACodeThatNamesNothingIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(ReferencesTest&)> edit;
        QString refusal; // empty: saved
        int row;
        QString column;
        QStringList after; // the rooms after the save (refused: as before)
    };
    const Case cases[] = {
        {"a new room of a department that does not exist",
         [](ReferencesTest& t) {
             // The new room is row index 2; the message counts from one and so reports it as the
             // third row.
             t.newRoom(QStringLiteral("R3"), QStringLiteral("B1"), QStringLiteral("009"));
         },
         QStringLiteral("第3行[科系代码]“009”在[科系信息]中不存在！\n请更正后再保存。"), 2,
         QStringLiteral("DepartNO"), kRoomsBefore},
        {"a new room of a building that does not exist",
         [](ReferencesTest& t) {
             t.newRoom(QStringLiteral("R3"), QStringLiteral("B7"), QStringLiteral("001"));
         },
         QStringLiteral("第3行[建筑体代码]“B7”在[宿舍楼宇信息]中不存在！\n请更正后再保存。"), 2,
         QStringLiteral("RoomBuildNO"), kRoomsBefore},
        {"codes in another letter case and with blanks around them are stored trimmed",
         [](ReferencesTest& t) {
             // The building and department are stored trimmed, while the list keeps its blanks and
             // letter case, as the expected rooms show.
             t.newRoom(QStringLiteral("R3"), QStringLiteral("b1 "), QStringLiteral(" 002"),
                       QStringLiteral("c2 ; C1"));
         },
         {},
         -1,
         {},
         kRoomsBefore + QStringList{QStringLiteral("R3|b1|002|c2 ; C1|")}},
        {"a class added to a list that does not exist",
         [](ReferencesTest& t) { t.change(0, "BookedByClassesList", QStringLiteral("C1;C7")); },
         QStringLiteral("第1行[宿舍所属班级代码列表]“C7”在[班级信息]中不存在！\n请更正后再保存。"), 0,
         QStringLiteral("BookedByClassesList"), kRoomsBefore},
        {"a gone class kept in a list does not stop another change",
         [](ReferencesTest& t) {
             // C9 was already in the list, so only the changed parts are checked and the save goes
             // through.
             t.change(1, "Remark", QStringLiteral("朝南"));
             t.change(1, "BookedByClassesList", QStringLiteral("C9;c1;C2"));
         },
         {},
         -1,
         {},
         {QStringLiteral("R1|B1|001|C1|"), QStringLiteral("R2|B1||C9;c1;C2|朝南")}},
        {"a changed department that does not exist, beside a good new room",
         [](ReferencesTest& t) {
             // The good new room is not written either, because row 1's refusal stops the whole
             // batch.
             t.newRoom(QStringLiteral("R3"), QStringLiteral("B1"), QStringLiteral("002"));
             t.change(1, "DepartNO", QStringLiteral("020"));
         },
         QStringLiteral("第2行[科系代码]“020”在[科系信息]中不存在！\n请更正后再保存。"), 1,
         QStringLiteral("DepartNO"), kRoomsBefore},
        {"a department taken away",
         [](ReferencesTest& t) { t.change(0, "DepartNO", QString()); },
         {},
         -1,
         {},
         {QStringLiteral("R1|B1||C1|"), QStringLiteral("R2|B1||C9;C1|")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the seeded rooms.
        SetUp();
        c.edit(*this);
        const core::Result r = core->save();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(r.done()) << r.refusal.text.toStdString() << r.error.toStdString();
        } else {
            EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
            // Compared as std::string so a mismatch prints readably.
            EXPECT_EQ(r.refusal.text.toStdString(), c.refusal.toStdString());
            EXPECT_EQ(r.refusal.row, c.row);
            EXPECT_EQ(r.refusal.column, c.column);
            // A refused save keeps the typed rows pending.
            EXPECT_TRUE(ds->hasPendingChanges());
        }
        EXPECT_EQ(rooms(), c.after);
    }
}

// More codes than one statement binds: the table's whole column is read instead, and the one code
// that names nothing is still found on its row.
TEST_P(ReferencesTest, ManyCodesInOneSaveAreLookedUpTogether) {
    conn().begin();
    // 700 classes K000 to K699 are inserted in one transaction.
    for (int i = 0; i < 700; ++i)
        conn().exec(
            QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', :C, :C)"),
            {{QStringLiteral("C"), QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'))}});
    conn().commit();
    // Each new room lists its class in lower case; only room 613 lists k999, which names nothing.
    for (int i = 0; i < 700; ++i)
        newRoom(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("B1"),
                QStringLiteral("001"),
                QStringLiteral("k%1").arg(i == 613 ? 999 : i, 3, 10, QLatin1Char('0')));
    const core::Result refused = core->save();
    ASSERT_EQ(refused.outcome, core::Result::Outcome::Refused);
    // Room 613 is row index 615 after R1 and R2, reported as the 616th row.
    EXPECT_EQ(refused.refusal.text.toStdString(),
              QStringLiteral("第616行[宿舍所属班级代码列表]“k999”在[班级信息]中不存在！\n请更正后再保存。")
                  .toStdString());
    // Nothing of the 700 rooms is written; only R1 and R2 remain.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Room")).toInt(), 2);

    // Row 615 is room 613; once its list is corrected, all 700 rooms save.
    ds->setRecNo(615);
    ds->setValue(QStringLiteral("BookedByClassesList"), QStringLiteral("K613"));
    ds->post();
    ASSERT_TRUE(core->save().done());
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Room")).toInt(), 702);
}

// The post of one row checks its codes as the save does; the lines a window writes itself are
// checked before anything is written, told by their line.
TEST_P(ReferencesTest, APostedRowAndTheWindowsOwnLinesAreCheckedToo) {
    core::Refusal posted;
    // A refused post hands its refusal to the callback and aborts with AbortPost.
    core->installPostCheck([&](const core::Refusal& r) { posted = r; });
    ds->append();
    ds->setValue(QStringLiteral("RoomNO"), QStringLiteral("R3"));
    ds->setValue(QStringLiteral("RoomBuildNO"), QStringLiteral("B2"));
    EXPECT_THROW(ds->post(), db::AbortPost);
    EXPECT_EQ(posted.text,
              QStringLiteral("第3行[建筑体代码]“B2”在[宿舍楼宇信息]中不存在！\n请更正后再保存。"));
    // Once the building is corrected, the same row posts.
    ds->setValue(QStringLiteral("RoomBuildNO"), QStringLiteral("B1"));
    ds->post();

    conn().exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO) values "
                               "('S1', '张三', '001', 'C1')"));
    db::DataSet lines(&conn());
    // The condition 1=2 opens the data set with no rows, as an empty set of lines.
    lines.setCommandText(QStringLiteral("select * from rm_RoomMan where 1=2"));
    lines.open();
    // Student s1 matches S1 apart from letter case and is accepted; S404 names no student.
    for (const char* no : {"s1", "S404"}) {
        lines.append();
        lines.setValue(QStringLiteral("RoomBuildNO"), QStringLiteral("B1"));
        lines.setValue(QStringLiteral("RoomNO"), QStringLiteral("R3"));
        lines.setValue(QStringLiteral("StudentNO"), QString::fromLatin1(no));
        lines.post();
    }
    // The lines are handed to the core so that the next save checks their codes before writing
    // anything.
    core->checkCodesOf(lines, core::table(QStringLiteral("rm_RoomMan")));
    const core::Result r = core->save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(r.refusal.text, QStringLiteral("第2行[学号]“S404”在[学生信息]中不存在！\n请更正后再保存。"));
    // The refusal reports the second line of the window's own lines, not a row of the rooms.
    EXPECT_EQ(r.refusal.row, -1); // not a row of the rooms
    // The posted room R3 is not written either.
    EXPECT_EQ(rooms(), kRoomsBefore);
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, ReferencesTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
