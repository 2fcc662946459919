// Two offices on one room of 宿舍入住人员信息: each window keeps the room's rows as it read them, and a
// save finds them as they were or is refused, so that it never writes over the other office's
// residents. Office A works in the window the module entry opens, office B in a window of its own on
// a second connection to the same database; both type with the keyboard into the cells they click.
#include "common/globals.h"
#include "modules/dormitory/roomman/roomman_window.h"
#include "platform/db/connection.h"
#include "tests/modules/dormitory/hulvanefixture.h"
#include "tests/support/celltyping.h"

namespace tavu::test {
namespace {

class ResidentsTwoOffices : public HulvaneTest {
protected:
    // Office A: the window of the module entry, on the room.
    QWidget* officeA() {
        QWidget* w = open(304);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w->window()->show();
        chooseNode(w, 2, QStringLiteral("A101"));
        press(w, "btnEdit");
        return w;
    }
    // Office B: its own window on its own connection, on the same room.
    QWidget* officeB() {
        m_otherConn = db::Connection::open(conn().spec());
        m_other = std::make_unique<hulvane::Tfmrm_RoomManWHP>();
        m_other->setConnection(m_otherConn.get());
        m_other->initSet();
        m_other->show();
        chooseNode(m_other.get(), 2, QStringLiteral("A101"));
        press(m_other.get(), "btnEdit");
        return m_other.get();
    }
    void TearDown() override {
        m_other.reset();
        m_otherConn.reset();
        HulvaneTest::TearDown();
    }
    // A click into the cell of the row under the title, the text typed, Enter.
    static void typeInto(QWidget* w, int row, const QString& title, const QString& text) {
        QTableView* g = grid(w);
        typeIntoCell(g, g->model()->index(row, column(g, title)), text);
    }
    static void typeResident(QWidget* w, int row, const QString& no, const QString& bed) {
        typeInto(w, row, QStringLiteral("学号"), no);
        typeInto(w, row, QStringLiteral("床位编号"), bed);
    }

    std::unique_ptr<db::Connection> m_otherConn;
    std::unique_ptr<hulvane::Tfmrm_RoomManWHP> m_other;
};

const QString kRoomChanged =
    QStringLiteral("数据已被其他用户修改或删除（表 宿舍入住人员信息，关键字 楼宇代码=A，房间编号=A101），"
                   "请重新打开后再修改！");

// Both offices 修改 the same empty room; B saves bed 1 with a student, then A, whose window was
// opened before B's save, types bed 1 and another student and saves: refused, B's resident stays in
// both records, and A's window keeps what was typed.
TEST_P(ResidentsTwoOffices, ASaveAfterAnotherOfficesSaveOfTheRoomIsRefused) {
    QWidget* a = officeA();
    ASSERT_NE(a, nullptr);
    QWidget* b = officeB();
    typeResident(b, 0, QStringLiteral("S02"), QStringLiteral("1"));
    msgs().clear();
    press(b, "btnSave");
    ASSERT_EQ(msgs().lastText(), QStringLiteral("数据保存成功！")) << shown().toStdString();

    typeResident(a, 0, QStringLiteral("S01"), QStringLiteral("1"));
    EXPECT_EQ(cell(grid(a), 0, QStringLiteral("姓名")), QStringLiteral("张一"));
    msgs().clear();
    press(a, "btnSave");
    EXPECT_EQ(msgs().lastText(), kRoomChanged) << shown().toStdString();
    EXPECT_EQ(roomManRows(), QStringList{QStringLiteral("A|A101|S02|王二|1|C2401")});
    EXPECT_EQ(
        rows(QStringLiteral("select StudentNO, RoomNO, BedNO from bs_Student where RoomNO is not null")),
        QStringList{QStringLiteral("S02|A101|1")});
    // What A typed is still there, to be seen and typed again once the room is read anew.
    QTableView* g = grid(a);
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(cell(g, 0, QStringLiteral("学号")), QStringLiteral("S01"));
    EXPECT_EQ(cell(g, 0, QStringLiteral("床位编号")), QStringLiteral("1"));
    EXPECT_TRUE(button(a, "btnSave")->isEnabled());
}

// What the other office changed in the room since A read it: a resident added, taken away, given
// another bed, or moved in by his own record only; each refuses A's save and is kept. A change in
// another room, or none, lets A's save through.
TEST_P(ResidentsTwoOffices, EveryChangeToTheRoomsRowsRefusesTheSaveAndOthersDoNot) {
    const char* const seed[] = {
        "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) values "
        "('A', 'A101', 'S05', '钱五', 3, 'C2001')",
        "update bs_Student set RoomNO = 'A101', BedNO = 3 where StudentNO = 'S05'",
    };
    const QString studentsChanged = QStringLiteral(
        "数据已被其他用户修改或删除（表 学生信息，关键字 宿舍代码=A101），请重新打开后再修改！");
    struct Case {
        const char* name;
        QStringList otherSql;
        QString refusal; // empty: A's save goes through
    } const cases[] = {
        {"a resident added",
         {QStringLiteral(
              "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
              "values ('A', 'A101', 'S07', '周七', 4, 'M2501')"),
          QStringLiteral("update bs_Student set RoomNO = 'A101', BedNO = 4 where StudentNO = 'S07'")},
         kRoomChanged},
        {"a resident taken away",
         {QStringLiteral("delete from rm_RoomMan where StudentNO = 'S05'"),
          QStringLiteral("update bs_Student set RoomNO = null, BedNO = null where StudentNO = 'S05'")},
         kRoomChanged},
        {"another bed",
         {QStringLiteral("update rm_RoomMan set BedNO = 4 where StudentNO = 'S05'")},
         kRoomChanged},
        {"moved in by his own record",
         {QStringLiteral("update bs_Student set RoomNO = 'A101', BedNO = 2 where StudentNO = 'S07'")},
         studentsChanged},
        {"another room",
         {QStringLiteral(
             "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
             "values ('A', 'A102', 'S03', '李三', 1, 'C2401')")},
         {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDownWindows();
        m_other.reset();
        for (const char* sql : {"delete from rm_RoomMan",
                                "update bs_Student set RoomNO = null, BedNO = null, RoomTelNO = null"})
            conn().exec(QString::fromLatin1(sql));
        for (const char* sql : seed)
            conn().exec(QString::fromUtf8(sql));
        QWidget* a = officeA();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(grid(a)->model()->rowCount(), 1);
        auto other = db::Connection::open(conn().spec());
        for (const QString& sql : c.otherSql)
            other->exec(sql);
        const QStringList roomMan = roomManRows(), students = studentRoomRows();
        typeInto(a, 0, QStringLiteral("床位编号"), QStringLiteral("2"));
        msgs().clear();
        press(a, "btnSave");
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(msgs().lastText(), c.refusal) << shown().toStdString();
            EXPECT_EQ(roomManRows(), roomMan);
            EXPECT_EQ(studentRoomRows(), students);
            EXPECT_EQ(cell(grid(a), 0, QStringLiteral("床位编号")), QStringLiteral("2"));
            msgs().answer(true);
            press(a, "btnCancel");
        } else {
            EXPECT_EQ(msgs().lastText(), QStringLiteral("数据保存成功！")) << shown().toStdString();
            EXPECT_EQ(text(QStringLiteral("select BedNO from rm_RoomMan where StudentNO = 'S05'")),
                      QStringLiteral("2"));
        }
    }
}

// The save path holds the room's rows again inside its transaction, whatever the window checked
// before: a resident another office saved in between refuses it and nothing is written.
TEST_P(ResidentsTwoOffices, TheSaveHoldsTheRoomAgainstTheRowsKeptInsideItsTransaction) {
    core::RowSetGuard kept;
    kept.remember(conn(), hulvane::roomRowSets(QStringLiteral("A"), QStringLiteral("A101")));
    auto other = db::Connection::open(conn().spec());
    other->exec(QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, "
                               "ClassNO) values ('A', 'A101', 'S02', '王二', 1, 'C2401')"));
    const QVector<hulvane::ResidentRow> rows{
        {QStringLiteral("S01"), QStringLiteral("张一"), QStringLiteral("C2401"), 2}};
    const core::Refusal r = hulvane::saveResidents(conn(), QStringLiteral("A"), QStringLiteral("A101"),
                                                   QStringLiteral("8001"), rows, {}, &kept);
    EXPECT_EQ(r.text, kRoomChanged);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(roomManRows(), QStringList{QStringLiteral("A|A101|S02|王二|1|C2401")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where RoomNO is not null")), 0);
}

// A row another program adds after the check and before the save's own writes (a server lets it in
// without waiting for the lock): the save's removal of the room's rows counts it and refuses. The check
// is made blind to that row by a set that leaves it out.
TEST_P(ResidentsTwoOffices, ARowAddedBetweenTheCheckAndTheWritesRefusesTheSave) {
    auto other = db::Connection::open(conn().spec());
    other->exec(QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, "
                               "ClassNO) values ('A', 'A101', 'S02', '王二', 1, 'C2401')"));
    core::RowSetGuard kept;
    kept.remember(conn(), {{QStringLiteral("rm_RoomMan"),
                            {QStringLiteral("RoomBuildNO"), QStringLiteral("RoomNO")},
                            {QStringLiteral("A"), QStringLiteral("A101")},
                            QStringLiteral("RoomBuildNO = 'A' and RoomNO = 'A101' and StudentNO <> 'S02'"),
                            {},
                            {}}});
    const QVector<hulvane::ResidentRow> rows{
        {QStringLiteral("S01"), QStringLiteral("张一"), QStringLiteral("C2401"), 2}};
    const core::Refusal r = hulvane::saveResidents(conn(), QStringLiteral("A"), QStringLiteral("A101"),
                                                   QStringLiteral("8001"), rows, {}, &kept);
    EXPECT_EQ(r.text, kRoomChanged);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(roomManRows(), QStringList{QStringLiteral("A|A101|S02|王二|1|C2401")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where RoomNO is not null")), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ResidentsTwoOffices, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
