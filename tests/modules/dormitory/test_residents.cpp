// The residents windows: style 1 (bed by bed, one room at a time) and style 2 (a room per row).
#include "tests/modules/dormitory/hulvanefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>

namespace tavu::test {
namespace {

// Fixture for window 304, which edits one room's residents bed by bed. Its helpers drive grid rows
// through the window's own slots.
class ResidentsStyle1 : public HulvaneTest {
protected:
    // The slot is reached by name through QMetaObject::invokeMethod, and its result is ignored. If
    // the slot is renamed, the call does nothing, and the tests fail later on row counts instead
    // of here.
    void appendRow(QWidget* w) { QMetaObject::invokeMethod(w, "appendResidentRow"); }
    void deleteRow(QWidget* w) { QMetaObject::invokeMethod(w, "deleteResidentRow"); }
    // Adds a resident row: number (or name) and bed.
    void addResident(QWidget* w, const QString& no, const QVariant& bed) {
        QTableView* g = grid(w);
        appendRow(w);
        // Assumes the appended row is the last one. With one row shown, appending gives a count of
        // 2, so the new row is index 1.
        const int row = g->model()->rowCount() - 1;
        // An empty number or an invalid QVariant skips that column, so the new row keeps whatever
        // it starts with. The S05 row below relies on this to have no bed.
        if (!no.isEmpty()) type(g, row, QStringLiteral("学号"), no);
        if (bed.isValid()) type(g, row, QStringLiteral("床位编号"), bed);
    }
};

// The setup puts each student in a different state: S05 is in B201 in both tables, S07 is in A101
// only in rm_RoomMan, and S04 is in A101 only in bs_Student. This shows which table the list is
// read from and what a save rewrites.
TEST_P(ResidentsStyle1, SavingARoomReplacesItsResidentsAndMovesStudentsFromOtherRooms) {
    // S05 lives in B201 (both records), S07 in rm_RoomMan of A101 only, S04 in bs_Student only.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
                       "values ('B', 'B201', 'S05', '钱五', 3, 'C2001')"));
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
                       "values ('A', 'A101', 'S07', '周七', 3, 'M2501')"));
    conn().exec(QStringLiteral("update bs_Student set RoomNO='B201', BedNO=3 where StudentNO='S05'"));
    conn().exec(QStringLiteral("update bs_Student set RoomNO='A101', BedNO=4 where StudentNO='S04'"));
    QWidget* w = open(304);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("宿舍入住人员信息"));
    QTableView* g = grid(w);
    // Tree depth 2 is a room node. The refusal test uses depth 1 for a building and depth 0 with
    // no code for the whole tree.
    chooseNode(w, 2, QStringLiteral("A101"));
    // A student who lives in the room by his own record shows, with or without a bed row.
    ASSERT_EQ(g->model()->rowCount(), 1);
    // Only S04 appears, not S07, so the grid is built from bs_Student and rm_RoomMan is ignored
    // for display.
    EXPECT_EQ(cell(g, 0, QStringLiteral("学号")), QStringLiteral("S04"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lbRecordCount"))->text(), QStringLiteral("记录数:1"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtRoomSex"))->text(), QStringLiteral("男"));

    press(w, "btnEdit");
    // Typing over S04's number in row 0 makes that row S01. S04 is not deleted, so its own room
    // record stays untouched after the save.
    type(g, 0, QStringLiteral("学号"), QStringLiteral("s01")); // letter case of the number ignored
    EXPECT_EQ(cell(g, 0, QStringLiteral("姓名")), QStringLiteral("张一"));
    EXPECT_EQ(cell(g, 0, QStringLiteral("班级代码")), QStringLiteral("C2401"));
    type(g, 0, QStringLiteral("床位编号"), 1);
    addResident(w, QStringLiteral("S02"), 2);
    addResident(w, QStringLiteral("S05"), QVariant()); // no bed number
    // Appended rows take the chosen room's number, so the third row reads A101 without any typing.
    EXPECT_EQ(cell(g, 2, QStringLiteral("房间编号")), QStringLiteral("A101"));
    msgs().clear();
    press(w, "btnSave");
    // Streaming shown() prints every message box text when the expectation fails.
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据保存成功！")) << shown().toStdString();
    EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("保存"));
    // A101's rm_RoomMan rows are replaced by exactly the three saved rows. S07's old A101 row is
    // gone, and S05's B201 row is gone because S05 now lives in A101.
    EXPECT_EQ(roomManRows(), (QStringList{QStringLiteral("A|A101|S01|张一|1|C2401"),
                                          QStringLiteral("A|A101|S02|王二|2|C2401"),
                                          QStringLiteral("A|A101|S05|钱五|~|C2001")}));
    // The three saved students get A101, their bed and room telephone 8001, and S05 keeps an empty
    // bed. S04 keeps A101 and bed 4 with no telephone, and S07's bs_Student row was never set.
    EXPECT_EQ(studentRoomRows(),
              (QStringList{QStringLiteral("S01|A101|1|8001"), QStringLiteral("S02|A101|2|8001"),
                           QStringLiteral("S03|~|~|~"), QStringLiteral("S04|A101|4|~"),
                           QStringLiteral("S05|A101|~|8001"), QStringLiteral("S06|~|~|~"),
                           QStringLiteral("S07|~|~|~"), QStringLiteral("S08|~|~|~")}));
    // The list is read again from the students' records.
    EXPECT_EQ(g->model()->rowCount(), 4);
}

// The database is snapshotted before the window opens, so the last two expectations prove that
// neither refused save wrote anything.
TEST_P(ResidentsStyle1, SavesWithoutARoomAndTwiceTheSameStudentAreRefused) {
    conn().exec(QStringLiteral("update bs_Student set RoomNO='A101', BedNO=1 where StudentNO='S01'"));
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
                       "values ('A', 'A101', 'S01', '张一', 1, 'C2401')"));
    const QStringList roomMan = roomManRows(), students = studentRoomRows();
    QWidget* w = open(304);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    // The same edit and save are tried on building A at depth 1, then on the root at depth 0. Both
    // must give the same refusal.
    for (const auto& [depth, code] : {std::pair{1, QStringLiteral("A")}, std::pair{0, QString()}}) {
        chooseNode(w, depth, code);
        press(w, "btnEdit");
        // The row is found by number because the grid at a building or the root can list more rows
        // than the room alone.
        type(g, rowOf(g, QStringLiteral("学号"), QStringLiteral("S01")), QStringLiteral("床位编号"), 3);
        msgs().clear();
        press(w, "btnSave");
        EXPECT_EQ(msgs().lastText(),
                  QStringLiteral("请先在左边的目录树中选择一个房间，再保存该房间的入住人员！\n"
                                 "选中楼宇或[所有宿舍]时不能保存。"));
        msgs().answer(true); // 取消 asks before it throws the typed bed away
        // Cancelling before the next chooseNode leaves the window out of edit mode, so each pass
        // starts from the stored data.
        press(w, "btnCancel");
    }
    chooseNode(w, 2, QStringLiteral("A101"));
    press(w, "btnEdit");
    // S01 is already A101's resident from the setup, so this second S01 row is the duplicate.
    addResident(w, QStringLiteral("S01"), 2);
    msgs().clear();
    press(w, "btnSave");
    EXPECT_EQ(
        msgs().lastText(),
        QStringLiteral("学号[S01]在当前房间中出现了不止一次！\n一个学生只能占用一个床位，请更正后再保存。"));
    msgs().answer(true);
    press(w, "btnCancel");
    EXPECT_EQ(roomManRows(), roomMan);
    EXPECT_EQ(studentRoomRows(), students);
}

// Deleting a row clears the student's room only with the save, in its transaction; 取消 brings the
// row back with nothing written. The student cleared is the one stored in the row, not a number
// typed over it before the row was deleted.
TEST_P(ResidentsStyle1, DeletedRowsClearTheStudentsRoomOnlyWhenSaved) {
    // Each student's bed is the last digit of the number: S01 gets 1, S02 gets 2, S05 gets 5. All
    // three get telephone 8001.
    for (const char* no : {"S01", "S02", "S05"})
        conn().exec(QStringLiteral("update bs_Student set RoomNO='A101', BedNO=:b, RoomTelNO='8001' where "
                                   "StudentNO=:s"),
                    {{QStringLiteral("s"), QString::fromLatin1(no)},
                     {QStringLiteral("b"), QString::fromLatin1(no).right(1).toInt()}});
    // Only S02 has an rm_RoomMan row, yet all three show, because the list comes from bs_Student.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO) "
                       "values ('A', 'A101', 'S02', '王二', 2, 'C2401')"));
    const QStringList roomMan = roomManRows(), students = studentRoomRows();
    QWidget* w = open(304);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    chooseNode(w, 2, QStringLiteral("A101"));
    ASSERT_EQ(g->model()->rowCount(), 3);

    press(w, "btnEdit");
    // deleteRow removes the current row, so the current index is set before every delete.
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("学号"), QStringLiteral("S02")), 0));
    deleteRow(w);
    EXPECT_EQ(g->model()->rowCount(), 2);
    // Deleting a row only changes the grid; bs_Student still equals the snapshot.
    EXPECT_EQ(studentRoomRows(), students); // nothing written before the save
    msgs().answer(true);
    press(w, "btnCancel");
    // The cancel brings the deleted S02 row back and writes nothing to either table.
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(studentRoomRows(), students);
    EXPECT_EQ(roomManRows(), roomMan);

    press(w, "btnEdit");
    int row = rowOf(g, QStringLiteral("学号"), QStringLiteral("S05"));
    type(g, row, QStringLiteral("学号"), QStringLiteral("S03")); // typed over, then deleted: S05 leaves
    g->setCurrentIndex(g->model()->index(row, 0));
    // This row's shown number is now S03, but the deletion remembers S05 from the stored row.
    deleteRow(w);
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("学号"), QStringLiteral("S02")), 0));
    deleteRow(w);
    EXPECT_EQ(studentRoomRows(), students);
    msgs().clear();
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据保存成功！")) << shown().toStdString();
    // After the save, rm_RoomMan holds only the remaining S01 row. S02's earlier row is gone.
    EXPECT_EQ(roomManRows(), QStringList{QStringLiteral("A|A101|S01|张一|1|C2401")});
    // S02 and S05 lose room, bed and telephone. S03, whose number was only typed into the deleted
    // row, stays as it was.
    EXPECT_EQ(
        rows(QStringLiteral("select StudentNO, RoomNO, BedNO, RoomTelNO from bs_Student where StudentNO "
                            "in ('S01', 'S02', 'S03', 'S05') order by StudentNO")),
        (QStringList{QStringLiteral("S01|A101|1|8001"), QStringLiteral("S02|~|~|~"),
                     QStringLiteral("S03|~|~|~"), QStringLiteral("S05|~|~|~")}));
    // Only S01 still has A101 in bs_Student, so the reread list has one row.
    EXPECT_EQ(g->model()->rowCount(), 1);
}

// Every edit in this test is cancelled at the end, and rm_RoomMan must still be empty afterwards.
TEST_P(ResidentsStyle1, BedNumbersNamesUnknownNumbersAndTheSexWarning) {
    QWidget* w = open(304);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    chooseNode(w, 2, QStringLiteral("A101"));
    press(w, "btnEdit");
    // Bed numbers: 0 to 50, an empty one counts as 0.
    struct Bed {
        QVariant bed;
        bool refused;
    } const beds[] = {{51, true}, {-1, true}, {50, false}, {0, false}, {QString(), false}};
    for (const Bed& b : beds) {
        msgs().clear();
        type(g, 0, QStringLiteral("学号"), QStringLiteral("S01"));
        type(g, 0, QStringLiteral("床位编号"), b.bed);
        // The bed is checked only when the row is posted, and appending a row posts the current
        // one. A refused bed leaves the row count at 1.
        appendRow(w); // posts the row first
        if (b.refused) {
            EXPECT_EQ(msgs().lastText(), QStringLiteral("床位编号越界！建议更改！"))
                << b.bed.toString().toStdString();
            EXPECT_EQ(g->model()->rowCount(), 1);
        } else {
            EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();
            ASSERT_EQ(g->model()->rowCount(), 2);
            // The accepted case leaves an extra empty row. It is deleted and row 0 made current
            // again so the next pass types into the same row.
            deleteRow(w); // the new empty row goes again
            ASSERT_EQ(g->model()->rowCount(), 1);
            g->setCurrentIndex(g->model()->index(0, 0));
        }
    }

    // A girl in a boys' room: the warning, and the row stays.
    msgs().clear();
    // addResident posts row 0 and adds an S03 row. The extra appendRow posts the S03 row, and that
    // is when its sex is checked against the room's.
    addResident(w, QStringLiteral("S03"), 2);
    appendRow(w);
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("警告：当前房间性别为：男\n而当前学生性别为：女\n学号：S03\n姓名：李三\n"
                             "这似乎是输入错误！建议核查并更改！"));
    // The warning does not block the post: the S01 row, the S03 row and a new empty row remain.
    EXPECT_EQ(g->model()->rowCount(), 3);
    // This removes the empty row just appended, so S03's row is still there to find.
    deleteRow(w);

    // A number that is no student's stays as typed, with nothing beside it.
    int row = rowOf(g, QStringLiteral("学号"), QStringLiteral("S03"));
    ASSERT_GE(row, 0);
    g->setCurrentIndex(g->model()->index(row, 0));
    // An unknown number is kept as typed, and name and class are left empty.
    type(g, row, QStringLiteral("学号"), QStringLiteral("X99"));
    EXPECT_EQ(cell(g, row, QStringLiteral("学号")), QStringLiteral("X99"));
    EXPECT_EQ(cell(g, row, QStringLiteral("姓名")), QString());
    EXPECT_EQ(cell(g, row, QStringLiteral("班级代码")), QString());

    // Names: "张一" is S01 (C2401) and S08 (M2501).
    w->findChild<QCheckBox*>(QStringLiteral("cbNameToNO"))->setChecked(true);
    // Checking cbNameToNO shows the panel that chooses what happens when a name matches several
    // students.
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("pnNameChoice"))->isVisibleTo(w));
    msgs().clear();
    type(g, row, QStringLiteral("姓名"), QStringLiteral("无名氏"));
    EXPECT_EQ(msgs().lastText(), QStringLiteral("系统未找到姓名与当前学生相符合的记录！\n当前姓名：无名氏"));
    // An unknown name clears both the number and the name it was typed into.
    EXPECT_EQ(cell(g, row, QStringLiteral("学号")), QString());
    EXPECT_EQ(cell(g, row, QStringLiteral("姓名")), QString());
    type(g, row, QStringLiteral("姓名"), QStringLiteral("张一"));
    // With the default choice, the two matches for 张一 resolve to S01 and class C2401.
    EXPECT_EQ(cell(g, row, QStringLiteral("学号")), QStringLiteral("S01"));
    EXPECT_EQ(cell(g, row, QStringLiteral("班级代码")), QStringLiteral("C2401"));
    // With rbSkip, a name with one match still fills the number, but a name with two matches
    // leaves number and class empty.
    w->findChild<QRadioButton*>(QStringLiteral("rbSkip"))->setChecked(true);
    type(g, row, QStringLiteral("姓名"), QStringLiteral("李三")); // one student of that name
    EXPECT_EQ(cell(g, row, QStringLiteral("学号")), QStringLiteral("S03"));
    type(g, row, QStringLiteral("姓名"), QStringLiteral("张一")); // two: skipped
    EXPECT_EQ(cell(g, row, QStringLiteral("学号")), QString());
    EXPECT_EQ(cell(g, row, QStringLiteral("班级代码")), QString());
    msgs().answer(true);
    press(w, "btnCancel");
    EXPECT_EQ(count(QStringLiteral("select count(*) from rm_RoomMan")), 0);
}

// Fixture for window 305, one room per row. It needs no helpers beyond the base fixture.
class ResidentsStyle2 : public HulvaneTest {};

TEST_P(ResidentsStyle2, BedColumnsShowNamesInvalidBedsAndUnknownNumbers) {
    // MaxBedNum 6 gives bed columns NO1 to NO6. '--' is shown for beds the room does not have. The
    // width 'wide' is not a whole number, so it falls back to the default.
    conn().exec(
        QStringLiteral("insert into sy_IniConfig (IniFile, TheSection, TheIdent, TheValue) values "
                       "('Room.Ini', 'Room', 'MaxBedNum', '6'), ('Room.Ini', 'Room', 'UnAbledBed', '--'), "
                       "('Room.Ini', 'Room', 'BedNOFieldWidth', 'wide')"));
    // A101 has 4 beds: bed 5 holds a number all the same.
    conn().exec(
        QStringLiteral("update bs_Room set NO1='S01', NO2='X99', NO3='N', NO5='S02' where RoomNO='A101'"));
    QWidget* w = open(305);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("房间入住人员信息(风格2,含用电管理)"));
    QTableView* g = grid(w);
    QStringList titles;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        titles << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("NO6")));
    EXPECT_FALSE(titles.contains(QStringLiteral("NO7")));
    // The four columns after the first four are the leader and the three electricity columns, in
    // this order.
    EXPECT_EQ(titles.mid(4, 4), (QStringList{QStringLiteral("寝室长"), QStringLiteral("上次电表读数"),
                                             QStringLiteral("本次电表读数"), QStringLiteral("实际用电数")}));
    const int row = rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A101"));
    ASSERT_GE(row, 0);
    QStringList shownBeds;
    for (int k = 1; k <= 6; ++k)
        shownBeds << cell(g, row, QStringLiteral("NO%1").arg(k));
    // NO1 shows S01's name, and the unknown numbers X99 and N show in brackets. NO4 is empty, and
    // beds 5 and 6 exceed A101's four beds, so they show '--' even though NO5 holds S02.
    EXPECT_EQ(shownBeds, (QStringList{QStringLiteral("张一"), QStringLiteral("(无此学号:X99)"),
                                      QStringLiteral("(无此学号:N)"), QString(), QStringLiteral("--"),
                                      QStringLiteral("--")}));
    // A width that is not a whole number gives the default width.
    EXPECT_EQ(w->findChild<QSpinBox*>(QStringLiteral("spinBedWidth"))->value(), 110);
    // The bad width and the unknown numbers raise no message box.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();

    // Opened again, the open window is returned as it stands.
    EXPECT_EQ(open(305), w);
}

TEST_P(ResidentsStyle2, LeaderReadingsAndTheElectricityCommands) {
    conn().exec(QStringLiteral(
        "update bs_Room set LastElecNum=100, ThisElecNum=130.5, NO1='S01' where RoomNO='A101'"));
    conn().exec(QStringLiteral("update bs_Room set LastElecNum=20 where RoomNO='A102'"));
    QWidget* w = open(305);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    chooseNode(w, 1, QStringLiteral("A"));
    ASSERT_EQ(g->model()->rowCount(), 3);
    // The bed columns are snapshotted so the end of the test can show that the electricity
    // commands leave them alone.
    const QStringList beds = bedColumnRows();
    const int row = rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A102"));
    g->setCurrentIndex(g->model()->index(row, 0));
    press(w, "btnEdit");
    // type returns false for columns the grid won't edit. Bed count and the bed columns are
    // read-only here, and the saved BedNum stays 6.
    EXPECT_FALSE(type(g, row, QStringLiteral("床位数"), 9));
    EXPECT_FALSE(type(g, row, QStringLiteral("NO1"), QStringLiteral("S09")));
    EXPECT_TRUE(type(g, row, QStringLiteral("寝室长"), QStringLiteral("李三")));
    EXPECT_TRUE(type(g, row, QStringLiteral("本次电表读数"), 25));
    msgs().clear();
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("select RoomManagerName, LastElecNum, ThisElecNum, BedNum from bs_Room where "
                            "RoomNO='A102'")),
        QStringList{QStringLiteral("李三|20|25|6")});

    // 计算实际用电 over every room; a room without readings keeps no consumption.
    msgs().clear();
    // Consumption is the new reading minus the previous one: A101 gives 130.5 minus 100 = 30.5,
    // and A102 gives 25 minus 20 = 5. Rooms missing a reading get none.
    w->findChild<QAction*>(QStringLiteral("mnCalcElec"))->trigger();
    EXPECT_EQ(msgs().lastText(), QStringLiteral("实际用电数已计算完毕！"));
    EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("计算"));
    EXPECT_EQ(rows(QStringLiteral("select RoomNO, FactElecNum from bs_Room order by RoomNO")),
              (QStringList{QStringLiteral("A101|30.5"), QStringLiteral("A102|5"), QStringLiteral("A103|~"),
                           QStringLiteral("B201|~"), QStringLiteral("B202|~")}));
    // Roll-over: refused once, then done.
    msgs().answer(false);
    // The confirmation was answered no, so A101's previous reading is still 100.
    w->findChild<QAction*>(QStringLiteral("mnRollElec"))->trigger();
    EXPECT_EQ(text(QStringLiteral("select LastElecNum from bs_Room where RoomNO='A101'")),
              QStringLiteral("100"));
    msgs().answer(true);
    w->findChild<QAction*>(QStringLiteral("mnRollElec"))->trigger();
    EXPECT_EQ(msgs().lastText(), QStringLiteral("操作已成功！"));
    // After confirmation, each current reading becomes the previous one and the current one is
    // emptied: A101 becomes 130.5, A102 becomes 25. A103, which had no readings, stays empty.
    EXPECT_EQ(
        rows(QStringLiteral("select RoomNO, LastElecNum, ThisElecNum from bs_Room where RoomNO like 'A10%' "
                            "order by RoomNO")),
        (QStringList{QStringLiteral("A101|130.5|~"), QStringLiteral("A102|25|~"),
                     QStringLiteral("A103|~|~")}));
    msgs().answer(true);
    // After a yes, consumption is emptied for every room, not only building A.
    w->findChild<QAction*>(QStringLiteral("mnClearElec"))->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Room where FactElecNum is not null")), 0);
    EXPECT_EQ(bedColumnRows(), beds);

    // The bed-column width is stored when the box is left.
    auto* spin = w->findChild<QSpinBox*>(QStringLiteral("spinBedWidth"));
    // setValue does not emit editingFinished, so the test emits it by hand to reach the save.
    spin->setValue(95);
    Q_EMIT spin->editingFinished();
    EXPECT_EQ(text(QStringLiteral("select TheValue from sy_IniConfig where TheIdent='BedNOFieldWidth'")),
              QStringLiteral("95"));
}

// Each suite runs once for every database kind in TAVU_DB_KINDS, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, ResidentsStyle1, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, ResidentsStyle2, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
