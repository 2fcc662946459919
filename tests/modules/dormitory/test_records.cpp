// Which of the three records of a resident's bed each writing window changes: the rows of
// rm_RoomMan, the room fields of bs_Student (RoomNO, BedNO, RoomTelNO) and the bed columns NO1..NO20
// of bs_Room. They are not linked; each window changes exactly its own.
#include "tests/modules/dormitory/hulvanefixture.h"

#include "modules/dormitory/roominfo/updateroomtelno.h"

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace tavu::test {
namespace {

class ResidenceRecords : public HulvaneTest {
protected:
    // S01 and S02 in A101 (beds 1 and 2) and S03 in A102 (bed 0), in all three records.
    void placeResidents() {
        // Each tuple is student number, name, room and bed; S03's bed 0 is a real value here, not
        // a missing one.
        for (const auto& [no, name, room, bed] :
             {std::tuple{"S01", "张一", "A101", 1}, std::tuple{"S02", "王二", "A101", 2},
              std::tuple{"S03", "李三", "A102", 0}}) {
            // The one map binds :S, :N, :R and :B for both statements below, so the rm_RoomMan row
            // and the bs_Student row of a student always agree.
            const QVariantMap p{{QStringLiteral("S"), QString::fromLatin1(no)},
                                {QStringLiteral("N"), QString::fromUtf8(name)},
                                {QStringLiteral("R"), QString::fromLatin1(room)},
                                {QStringLiteral("B"), bed}};
            // Every row goes into building A with class C2401.
            conn().exec(
                QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, "
                               "ClassNO) values ('A', :R, :S, :N, :B, 'C2401')"),
                p);
            // Only an update: the bs_Student rows must already exist. RoomTelNO is set to 'old',
            // so any telephone number copied in later makes the row differ.
            conn().exec(QStringLiteral("update bs_Student set RoomNO=:R, BedNO=:B, RoomTelNO='old' where "
                                       "StudentNO=:S"),
                        p);
        }
        // The bed columns are written by hand rather than derived: A101 gets S01 and S02 in NO1
        // and NO2, and A102 gets S03 in NO1 although his bed number is 0.
        conn().exec(QStringLiteral("update bs_Room set NO1='S01', NO2='S02' where RoomNO='A101'"));
        conn().exec(QStringLiteral("update bs_Room set NO1='S03' where RoomNO='A102'"));
    }
};

// Every case starts from the same reset records. Its three flags say which of the three snapshots
// must differ after it runs.
TEST_P(ResidenceRecords, EachWindowChangesOnlyItsOwnRecords) {
    struct Case {
        const char* name;
        std::function<void()> act;
        // True means the record must differ after act; false means it must be identical to the
        // snapshot.
        bool roomMan, students, beds;
    };
    // S02's row deleted in the residents window of A101, then the button pressed.
    const auto deleteS02Then = [this](const char* button) {
        QWidget* w = open(304);
        chooseNode(w, 2, QStringLiteral("A101"));
        press(w, "btnEdit");
        QTableView* g = grid(w);
        // The current index must point at S02's row, found through the 学号 column, because
        // deleteResidentRow acts on the current row.
        g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("学号"), QStringLiteral("S02")), 0));
        QMetaObject::invokeMethod(w, "deleteResidentRow");
        // The yes answer is queued before the press that raises the question.
        if (QLatin1String(button) == QLatin1String("btnCancel")) msgs().answer(true); // asked first
        press(w, button);
    };
    const Case cases[] = {
        {"residents style 1: save a room",
         [this] {
             QWidget* w = open(304);
             chooseNode(w, 2, QStringLiteral("A101"));
             press(w, "btnEdit");
             QTableView* g = grid(w);
             // Moves S02 from bed 2 to bed 3.
             type(g, rowOf(g, QStringLiteral("学号"), QStringLiteral("S02")), QStringLiteral("床位编号"), 3);
             press(w, "btnSave");
         },
         true, true, false},
        {"residents style 1: delete a row and cancel", [&] { deleteS02Then("btnCancel"); }, false, false,
         false},
        {"residents style 1: delete a row and save", [&] { deleteS02Then("btnSave"); }, true, true, false},
        {"residents style 1: beds numbered 0 left blank",
         [this] {
             QWidget* w = open(304);
             press(w, "btnBedZero");
         },
         true, false, false},
        {"rooms: delete a room (its bed columns go with the row)",
         [this] {
             QWidget* w = open(302);
             chooseNode(w, 1, QStringLiteral("A"));
             QTableView* g = grid(w);
             g->setCurrentIndex(
                 g->model()->index(rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A102")), 0));
             // The delete asks for confirmation, so the yes answer is queued before the press.
             msgs().answer(true);
             press(w, "btnDelete");
         },
         true, false, true},
        {"rooms: edit a room",
         [this] {
             QWidget* w = open(302);
             chooseNode(w, 1, QStringLiteral("A"));
             press(w, "btnEdit");
             QTableView* g = grid(w);
             type(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A101")), QStringLiteral("电话"),
                  QStringLiteral("8111"));
             press(w, "btnSave");
         },
         false, false, false},
        {"rooms: telephone copy",
         [this] {
             // Built on the test's own connection instead of through open; rbAll picks every room
             // before search and runUpdate.
             hulvane::Tfmrm_UpdateRoomTelNO dlg(&conn());
             dlg.start();
             dlg.rbAll->setChecked(true);
             dlg.search();
             dlg.runUpdate();
         },
         false, true, false},
        {"buildings: add a building",
         [this] {
             QWidget* w = open(301);
             press(w, "btnNew");
             QTableView* g = grid(w);
             // btnNew appends the new row last, so its index is rowCount − 1.
             const int row = g->model()->rowCount() - 1;
             type(g, row, QStringLiteral("建筑楼宇代码"), QStringLiteral("C"));
             type(g, row, QStringLiteral("楼宇名称"), QStringLiteral("三号楼"));
             press(w, "btnSave");
         },
         false, false, false},
        {"residents style 2: leader, readings and the electricity commands",
         [this] {
             QWidget* w = open(305);
             press(w, "btnEdit");
             QTableView* g = grid(w);
             type(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("A101")), QStringLiteral("寝室长"),
                  QStringLiteral("张一"));
             press(w, "btnSave");
             w->findChild<QAction*>(QStringLiteral("mnCalcElec"))->trigger();
             msgs().answer(true);
             w->findChild<QAction*>(QStringLiteral("mnRollElec"))->trigger();
             msgs().answer(true);
             w->findChild<QAction*>(QStringLiteral("mnClearElec"))->trigger();
         },
         false, false, false},
        {"settings",
         [this] {
             // Registered before open(300) so that the dialog shown while opening is answered: it
             // sets four beds and presses OK.
             onNextDialog([](QDialog* d) {
                 d->findChild<QSpinBox*>(QStringLiteral("spinMaxBedNum"))->setValue(4);
                 press(d, "btnOK");
             });
             open(300);
         },
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every resident row; placeResidents adds the three back.
        conn().exec(QStringLiteral("delete from rm_RoomMan"));
        // Removes any room a case added and keeps the five known rooms.
        conn().exec(
            QStringLiteral("delete from bs_Room where RoomNO not in ('A101','A102','A103','B201','B202')"));
        // The room-delete case removes A102, so it is inserted again with fixed values before the
        // next case.
        if (count(QStringLiteral("select count(*) from bs_Room where RoomNO='A102'")) == 0)
            conn().exec(
                QStringLiteral("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO, "
                               "DepartNO) values ('A', 'A102', '一零二', '女', 6, '8002', '001')"));
        // Clears all students' room fields, so only the three placed students have any.
        conn().exec(QStringLiteral("update bs_Student set RoomNO=NULL, BedNO=NULL, RoomTelNO=NULL"));
        placeResidents();
        // The snapshots are taken after placement and before act, so only act's writes count.
        const QStringList roomMan = roomManRows(), students = studentRoomRows(), beds = bedColumnRows();
        // Clears the messages, so shown() in a failure reports only this case.
        msgs().clear();
        c.act();
        // The windows are closed before the records are read, and each case opens its own again.
        TearDownWindows();
        EXPECT_EQ(roomManRows() != roomMan, c.roomMan) << shown().toStdString();
        EXPECT_EQ(studentRoomRows() != students, c.students) << shown().toStdString();
        EXPECT_EQ(bedColumnRows() != beds, c.beds) << shown().toStdString();
    }
}

// Runs the whole suite once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, ResidenceRecords, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
