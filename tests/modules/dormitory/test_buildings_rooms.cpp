// The buildings and rooms windows and the room telephone copy.
#include "tests/modules/dormitory/hulvanefixture.h"

#include "modules/dormitory/roominfo/roominfo_window.h"
#include "modules/dormitory/roominfo/updateroomtelno.h"
#include "platform/db/connection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>

namespace tavu::test {
namespace {

using namespace tavu::hulvane;

class Buildings : public HulvaneTest {};

// Walks the buildings grid through refused saves, a refused code change, an insert and a delete.
// After each step it reads the table itself with rows() and count() instead of trusting the grid.
// The seeded data is expected to hold buildings A and B, and three rooms in A.
TEST_P(Buildings, RefusalsAndTextsOfTheEditor) {
    QWidget* w = open(301);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("宿舍楼宇资料"));
    QTableView* g = grid(w);
    // Two rows to start; after one insert and one delete the last check expects two again.
    ASSERT_EQ(g->model()->rowCount(), 2);
    // The whole table is snapshotted so the loop and the cancelled edit can be shown to have
    // written nothing.
    const QStringList before = rows(QStringLiteral("select * from bs_RoomBuild order by RoomBuildNO"));
    // Each case is a new row's code and name plus the start of the message the save must show. An
    // empty code is left untyped, so the cell keeps whatever the new row starts with.
    struct Case {
        QString code, name, message;
    } const cases[] = {
        {QString(), QStringLiteral("三号楼"), QStringLiteral("楼宇建筑体代码和名称不可为空!")},
        {QStringLiteral("C"), QStringLiteral("  "), QStringLiteral("楼宇建筑体代码和名称不可为空!")},
        {QStringLiteral("a"), QStringLiteral("重复楼"),
         QStringLiteral("当前楼宇代码已经存在!\n重复的代码:a")},
        {QStringLiteral("C/1"), QStringLiteral("斜杠楼"), QStringLiteral("[建筑楼宇代码]中不可含有")},
    };
    // Case three types lowercase "a" against the existing "A", so the duplicate check has to
    // ignore letter case. Case four has a slash in the code.
    for (const Case& c : cases) {
        msgs().clear();
        press(w, "btnNew");
        // btnNew appends its row at the end, so the new row's index is rowCount minus one.
        const int row = g->model()->rowCount() - 1;
        if (!c.code.isEmpty()) type(g, row, QStringLiteral("建筑楼宇代码"), c.code);
        type(g, row, QStringLiteral("楼宇名称"), c.name);
        press(w, "btnSave");
        // startsWith is used because the slash message goes on past the shown prefix; streaming
        // shown() prints every displayed message when the check fails.
        EXPECT_TRUE(msgs().lastText().startsWith(c.message)) << shown().toStdString();
        // Cancelling drops the refused row, so each case starts again from the two stored
        // buildings.
        press(w, "btnCancel");
    }
    // An existing building's code changed to another building's: refused, not left to the database.
    msgs().clear();
    // rowOf finds B's row by its displayed code rather than by position, and it is made current
    // before Edit so the editor works on it.
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("建筑楼宇代码"), QStringLiteral("B")), 0));
    press(w, "btnEdit");
    type(g, rowOf(g, QStringLiteral("建筑楼宇代码"), QStringLiteral("B")), QStringLiteral("建筑楼宇代码"),
         QStringLiteral("A"));
    press(w, "btnSave");
    // The message names the code as typed, "A", not the row's old code "B".
    EXPECT_EQ(msgs().lastText(), QStringLiteral("当前楼宇代码已经存在!\n重复的代码:A"))
        << shown().toStdString();
    press(w, "btnCancel");
    // Neither the refused new rows nor the cancelled edit reached the table.
    EXPECT_EQ(rows(QStringLiteral("select * from bs_RoomBuild order by RoomBuildNO")), before);

    // A new building is stored with its code trimmed; the same code in another letter case after it
    // is a duplicate among the loaded rows.
    msgs().clear();
    press(w, "btnNew");
    int row = g->model()->rowCount() - 1;
    // Blanks around the code are typed on purpose; the query below expects plain "C".
    type(g, row, QStringLiteral("建筑楼宇代码"), QStringLiteral(" C "));
    type(g, row, QStringLiteral("楼宇名称"), QStringLiteral("三号楼"));
    type(g, row, QStringLiteral("管理员姓名"), QStringLiteral("吴管"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    // Filtering on the name avoids depending on the exact stored code, and the single expected row
    // shows the trimmed code "C".
    EXPECT_EQ(rows(QStringLiteral("select RoomBuildNO, RoomBuildName, ManagerName from bs_RoomBuild where "
                                  "RoomBuildName='三号楼'")),
              QStringList{QStringLiteral("C|三号楼|吴管")});

    // Deleting a building leaves its rooms.
    msgs().clear();
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("建筑楼宇代码"), QStringLiteral("A")), 0));
    // The yes answer is queued before the press, so the delete confirmation is accepted when it
    // appears.
    msgs().answer(true);
    press(w, "btnDelete");
    // msgs() was cleared just before, so front() is the confirmation the delete raised.
    EXPECT_EQ(msgs().shown().front().text, QStringLiteral("数据删除会将无法恢复,确认删除吗?"));
    EXPECT_EQ(msgs().shown().front().caption, QStringLiteral("删除"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_RoomBuild where RoomBuildNO='A'")), 0);
    // A's three rooms remain in bs_Room; the delete removes the building row only.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Room where RoomBuildNO='A'")), 3);
    // A, B and the new C were listed; removing A leaves two rows.
    EXPECT_EQ(g->model()->rowCount(), 2);
}

// Covers two things: opening 301 a second time returns the window already open, and a user's
// rights either set which buttons are enabled or stop the window from opening.
TEST_P(Buildings, EntryReusesTheOpenWindowAndRefusesUsersWithoutRights) {
    // The MDI area is cleared, so the reuse is checked for a window shown on its own.
    host().mdiArea = nullptr;
    QWidget* first = open(301);
    ASSERT_NE(first, nullptr);
    first->show();
    EXPECT_EQ(open(301), first);
    // The same with the key of the rights in another letter case.
    addUser(QStringLiteral("keeper"), {QStringLiteral("FMRM_ROOMBUILD")}, {QStringLiteral("001")}, 0, 1, 0);
    // "keeper" holds the buildings right written in capitals. "other" holds only the residents
    // right, in mixed case.
    addUser(QStringLiteral("other"), {QStringLiteral("fmrm_RoomMan")}, {QStringLiteral("001")});
    first->close();
    // Deferred deletions pending after the close are run now, so the next open for "keeper" does
    // not find the earlier window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    msgs().clear();
    QWidget* w = open(301, QStringLiteral("keeper"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(button(w, "btnNew")->isEnabled());
    EXPECT_TRUE(button(w, "btnEdit")->isEnabled());
    EXPECT_FALSE(button(w, "btnDelete")->isEnabled());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // "other" has no right for this window, so open returns null and the forced-exit message is
    // shown.
    EXPECT_EQ(open(301, QStringLiteral("other")), nullptr);
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
}

class Rooms : public HulvaneTest {};

TEST_P(Rooms, RefusalsNamesSexesAndTheDelete) {
    // One resident of A101 is recorded both in rm_RoomMan and in the student row, so the delete at
    // the end has a resident to take along.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
                       "values ('A', 'A101', 'S01', '张一', 1, 'C2401')"));
    conn().exec(QStringLiteral(
        "update bs_Student set RoomNO='A101', BedNO=1, RoomTelNO='8001' where StudentNO='S01'"));
    QWidget* w = open(302);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    // With no tree node chosen the grid lists the rooms of every building: A101 to A103 and B201
    // to B202.
    EXPECT_EQ(g->model()->rowCount(), 5);
    // Old rows keep "T"/"F" and show them as the sex.
    EXPECT_EQ(
        cell(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A103")), QStringLiteral("房间性别")),
        QStringLiteral("男"));
    // The department column shows a name for A101's department code rather than the code itself.
    EXPECT_EQ(
        cell(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A101")), QStringLiteral("科系名称")),
        QStringLiteral("信息技术系"));

    // Nothing chosen: new, edit and delete ask for a building first.
    msgs().clear();
    press(w, "btnNew");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("请先选择宿舍楼代码!"));
    press(w, "btnEdit");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("请先选择宿舍楼代码!"));
    // Delete's refusal differs from the other two and points at the empty building-code box.
    press(w, "btnDelete");
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("为防止用户误删除数据，请先选择楼宇，再选择宿舍，然后执行删除操作！\n"
                             "即：删除数据时，必须保证文本框[楼宇代码]不为空！"));

    // Choosing building B at tree level 1 narrows the grid to B's two rooms and sets the building
    // that new rows start with.
    chooseNode(w, 1, QStringLiteral("B"));
    ASSERT_EQ(g->model()->rowCount(), 2);
    // Snapshot used to prove that none of the refused saves wrote anything.
    const QStringList before =
        rows(QStringLiteral("select RoomNO, RoomName, RoomSex from bs_Room order by RoomNO"));
    // "a101" is refused although only B's rooms are listed. The duplicate check therefore reaches
    // A101 in building A and ignores letter case.
    struct Case {
        QString code, depart, message;
    } const cases[] = {
        {QString(), QString(), QStringLiteral("房间代码不可为空！")},
        {QStringLiteral("a101"), QString(), QStringLiteral("当前房间代码已经存在!\n重复的代码:a101")},
        {QStringLiteral("B209"), QStringLiteral("009"),
         QStringLiteral("科系代码[009]不存在或您无权使用该科系！")},
    };
    for (const Case& c : cases) {
        msgs().clear();
        press(w, "btnNew");
        const int row = g->model()->rowCount() - 1;
        // Every new row starts out carrying the chosen building's code.
        EXPECT_EQ(cell(g, row, QStringLiteral("建筑体代码")), QStringLiteral("B"));
        if (!c.code.isEmpty()) type(g, row, QStringLiteral("房间编号"), c.code);
        if (!c.depart.isEmpty()) type(g, row, QStringLiteral("科系代码"), c.depart);
        press(w, "btnSave");
        // Here the whole message must match, not only its beginning.
        EXPECT_EQ(msgs().lastText(), c.message) << shown().toStdString();
        press(w, "btnCancel");
    }
    EXPECT_EQ(rows(QStringLiteral("select RoomNO, RoomName, RoomSex from bs_Room order by RoomNO")), before);

    // A new room without a name is named by its building and code; "t" typed stores "男", and a sex
    // that is neither keeps the sex the row had.
    msgs().clear();
    press(w, "btnNew");
    int row = g->model()->rowCount() - 1;
    type(g, row, QStringLiteral("房间编号"), QStringLiteral("B203"));
    // Lowercase "t" is typed; the stored sex is checked below.
    type(g, row, QStringLiteral("房间性别"), QStringLiteral("t"));
    type(g, row, QStringLiteral("床位数"), 6);
    type(g, row, QStringLiteral("科系代码"), QStringLiteral("002"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    // With no name typed, the stored name is the building code followed by the room code: "B" +
    // "B203" gives "BB203". The typed "t" is stored as "男".
    EXPECT_EQ(
        rows(QStringLiteral("select RoomBuildNO, RoomName, RoomSex, BedNum, DepartNO from bs_Room where "
                            "RoomNO='B203'")),
        QStringList{QStringLiteral("B|BB203|男|6|002")});
    row = rowOf(g, QStringLiteral("房间编号"), QStringLiteral("B201"));
    g->setCurrentIndex(g->model()->index(row, 0));
    press(w, "btnEdit");
    // B201 is stored as "F". "其它" is neither sex, so the stored "F" must remain while the remark
    // is saved.
    type(g, row, QStringLiteral("房间性别"), QStringLiteral("其它"));
    type(g, row, QStringLiteral("备注"), QStringLiteral("朝南"));
    press(w, "btnSave");
    EXPECT_EQ(rows(QStringLiteral("select RoomSex, Remark from bs_Room where RoomNO='B201'")),
              QStringList{QStringLiteral("F|朝南")});

    // Deleting a room takes its resident rows along; the students keep their room fields.
    chooseNode(w, 1, QStringLiteral("A"));
    row = rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A101"));
    g->setCurrentIndex(g->model()->index(row, 0));
    msgs().clear();
    msgs().answer(true);
    press(w, "btnDelete");
    // The confirmation warns that the bed data of the room's residents will be lost.
    EXPECT_EQ(msgs().shown().front().text,
              QStringLiteral(
                  "数据删除会将无法恢复！\n并且，此房间里住宿人员占用的床位信息也不会保留。\n确认删除吗？"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Room where RoomNO='A101'")), 0);
    // The only rm_RoomMan row was the A101 resident seeded above, so an empty table shows it went
    // with the room.
    EXPECT_EQ(count(QStringLiteral("select count(*) from rm_RoomMan")), 0);
    // The student row still names A101; the delete does not clear students' room fields.
    EXPECT_EQ(text(QStringLiteral("select RoomNO from bs_Student where StudentNO='S01'")),
              QStringLiteral("A101"));
}

// "clerk" has the room right, keyed in lowercase, and department 002 only. Department 001 exists
// but must be refused for this user.
TEST_P(Rooms, DepartmentPickerFollowsTheUsersDepartments) {
    addUser(QStringLiteral("clerk"), {QStringLiteral("roominfo")}, {QStringLiteral("002")});
    QWidget* w = open(302, QStringLiteral("clerk"));
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    chooseNode(w, 1, QStringLiteral("B"));
    msgs().clear();
    press(w, "btnNew");
    const int row = g->model()->rowCount() - 1;
    type(g, row, QStringLiteral("房间编号"), QStringLiteral("B205"));
    type(g, row, QStringLiteral("科系代码"), QStringLiteral("001"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("科系代码[001]不存在或您无权使用该科系！"));
    // The refused row is still being edited, so it is corrected in place and saved again without
    // pressing New.
    type(g, row, QStringLiteral("科系代码"), QStringLiteral("002"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    EXPECT_EQ(text(QStringLiteral("select DepartNO from bs_Room where RoomNO='B205'")),
              QStringLiteral("002"));
}

class RoomTelephones : public HulvaneTest {};

// Drives the telephone copy dialog directly, twice. The first run covers building A, with one room
// unchecked and graduates left out. The second covers all rooms including graduates, and a refused
// telephone makes it stop part way.
TEST_P(RoomTelephones, CopyLeavesGraduatesAndStopsWhereItFails) {
    // S01 (current class) and S05 (graduated class) live in A101, S03 in A102, S07 in B201.
    for (const auto& [no, room] : {std::pair{"S01", "A101"}, std::pair{"S05", "A101"},
                                   std::pair{"S03", "A102"}, std::pair{"S07", "B201"}})
        conn().exec(QStringLiteral("update bs_Student set RoomNO=:R, RoomTelNO='old' where StudentNO=:S"),
                    {{QStringLiteral("R"), QString::fromLatin1(room)},
                     {QStringLiteral("S"), QString::fromLatin1(no)}});
    Tfmrm_UpdateRoomTelNO dlg(&conn());
    dlg.start();
    dlg.rbBuild->setChecked(true);
    // The building is picked by its item data "A", not by the shown text.
    dlg.cbBuild->setCurrentIndex(dlg.cbBuild->findData(QStringLiteral("A")));
    dlg.search();
    ASSERT_EQ(dlg.lvRooms->topLevelItemCount(), 3);
    // Column 3 holds the room telephone; the first listed room, A101, carries 8001, the value
    // expected on S01 below.
    EXPECT_EQ(dlg.lvRooms->topLevelItem(0)->text(3), QStringLiteral("8001"));
    dlg.lvRooms->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // A102 left out
    // Resident rows and bed columns are snapshotted to show the copy writes only the students'
    // telephone.
    const QStringList roomMan = roomManRows(), beds = bedColumnRows();
    EXPECT_TRUE(dlg.runUpdate());
    EXPECT_EQ(msgs().lastText(), QStringLiteral("学生信息模块中的[宿舍电话]已更新完毕！"));
    // Only S01 changes. S05 lives in A101 but is a graduate and graduates are excluded. S03's room
    // A102 was unchecked. S07's room B201 lies outside building A.
    EXPECT_EQ(rows(QStringLiteral(
                  "select StudentNO, RoomTelNO from bs_Student where RoomTelNO is not null order by "
                  "StudentNO")),
              (QStringList{QStringLiteral("S01|8001"), QStringLiteral("S03|old"), QStringLiteral("S05|old"),
                           QStringLiteral("S07|old")}));
    // Only RoomTelNO of the students changes.
    EXPECT_EQ(roomManRows(), roomMan);
    EXPECT_EQ(bedColumnRows(), beds);
    EXPECT_EQ(
        rows(QStringLiteral("select StudentNO, RoomNO from bs_Student where RoomNO is not null order by "
                            "StudentNO")),
        (QStringList{QStringLiteral("S01|A101"), QStringLiteral("S03|A102"), QStringLiteral("S05|A101"),
                     QStringLiteral("S07|B201")}));

    // Every room, graduates too; the second room's telephone is refused by the database (too long for
    // the students' column on PostgreSQL; SQLite keeps any length, so a trigger refuses it there).
    dlg.rbAll->setChecked(true);
    // Unchecking this box takes graduates in, so S05 now falls within the copy.
    dlg.chkNotGraduated->setChecked(false);
    dlg.search();
    // Five rooms in all; item 1 is A102, the room named in the error below.
    ASSERT_EQ(dlg.lvRooms->topLevelItemCount(), 5);
    // Forty characters are too long for the students' column, so this room's write fails.
    dlg.lvRooms->topLevelItem(1)->setText(3, QString(40, QLatin1Char('9')));
    msgs().clear();
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec(QStringLiteral("create trigger stopTel before update of RoomTelNO on bs_Student when "
                                   "length(new.RoomTelNO) > 15 begin select raise(abort, 'too long'); end"));
    }
    EXPECT_FALSE(dlg.runUpdate());
    // Exactly one message: the error. No completion message may follow it.
    ASSERT_EQ(msgs().texts().size(), 1) << shown().toStdString();
    EXPECT_TRUE(msgs().lastText().startsWith(
        QStringLiteral("学生信息模块中的[宿舍电话]时出错！\n房间号：A102\n房间电话：")))
        << msgs().lastText().toStdString();
    // The run stopped at the second room after updating one. So A101 was written (S05 now 8001),
    // while A102 (S03) and B201 (S07) keep "old".
    EXPECT_EQ(dlg.lbStatus->text(),
              QStringLiteral("更新在房间 A102 处停止：此前已更新 1 个房间，此房间及其后的房间未更新。"));
    EXPECT_EQ(rows(QStringLiteral(
                  "select StudentNO, RoomTelNO from bs_Student where RoomTelNO is not null order by "
                  "StudentNO")),
              (QStringList{QStringLiteral("S01|8001"), QStringLiteral("S03|old"), QStringLiteral("S05|8001"),
                           QStringLiteral("S07|old")}));
}

// With B202 current in the rooms window, the telephone button must open the copy dialog listing
// that room alone.
TEST_P(RoomTelephones, TheRoomWindowOpensTheCopyOnTheCurrentRoom) {
    QWidget* w = open(302);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    chooseNode(w, 1, QStringLiteral("B"));
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("房间编号"), QStringLiteral("B202")), 0));
    // Pending events are processed so the change of current index has been handled before the
    // button is pressed.
    QCoreApplication::processEvents();
    int listed = -1;
    QString room;
    // The callback inspects the dialog while it is open and records how many rooms it lists and
    // the code of the first, read from column 1.
    onNextDialog([&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>(QStringLiteral("lvRooms"));
        listed = list->topLevelItemCount();
        // An empty list leaves room empty instead of reading an item that is not there.
        room = listed > 0 ? list->topLevelItem(0)->text(1) : QString();
    });
    press(w, "btnUpdateTelNO");
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(room, QStringLiteral("B202"));
}

// Each suite runs once for every database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, Buildings, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, Rooms, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, RoomTelephones, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
