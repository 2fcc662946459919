// The windows that write residence records: the copy into the bed columns, the move, the take-back
// and the rebuild of the booking lists. Each case names which of the three records (rm_RoomMan, the
// room fields of bs_Student, the bed columns NO1..NO20) change; the others must stay as they were.
#include "tests/modules/dormitory/residencefixture.h"

#include "modules/dormitory/adjust/adjust_ops.h"
#include "modules/dormitory/bedcopy/bedcopy_dialog.h"
#include "modules/dormitory/residence_widgets.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <functional>

namespace tavu::test {
namespace {

using namespace tavu::hulvane;

struct Records {
    QStringList roomMan;
    QStringList students;
    QStringList beds;
};

// A bed-column row ("A101|S01|S02|~|…") with some beds set ("" clears).
QStringList withBeds(QStringList rows, const QString& room, const QMap<int, QString>& beds) {
    for (QString& r : rows) {
        QStringList cols = r.split(QLatin1Char('|'));
        if (cols.value(0) != room) continue;
        for (auto it = beds.constBegin(); it != beds.constEnd(); ++it)
            cols[it.key()] = it.value().isEmpty() ? QStringLiteral("~") : it.value();
        r = cols.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList allBedsCleared(QStringList rows, const QStringList& rooms) {
    QMap<int, QString> all;
    for (int k = 1; k <= 20; ++k)
        all.insert(k, QString());
    for (const QString& room : rooms)
        rows = withBeds(rows, room, all);
    return rows;
}

QStringList without(QStringList rows, const QStringList& students) {
    rows.erase(std::remove_if(
                   rows.begin(), rows.end(),
                   [&](const QString& r) { return students.contains(r.section(QLatin1Char('|'), 2, 2)); }),
               rows.end());
    return rows;
}

// Window parts by object name (the windows live in the library: its classes are not this program's).
template <class T> T* part(QWidget* w, const char* name) {
    T* p = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// The text of a list row in the column of a title ("" when the list has no such column).
QString listText(QTreeWidget* list, int row, const QString& title) {
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == title) return list->topLevelItem(row)->text(c);
    return {};
}

void setTicked(QTreeWidget* list, int row, bool on) {
    list->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

class ResidenceWrites : public ResidenceTest {
protected:
    Records snapshot() { return {roomManRows(), studentRoomRows(), bedColumnRows()}; }
    void expectRecords(const Records& want, const char* label) {
        EXPECT_EQ(roomManRows(), want.roomMan) << label << ": rm_RoomMan";
        EXPECT_EQ(studentRoomRows(), want.students) << label << ": bs_Student room fields";
        EXPECT_EQ(bedColumnRows(), want.beds) << label << ": bed columns";
    }
};

// --- copy into the bed columns

TEST_P(ResidenceWrites, CopyWritesOnlyBedColumnsOfBedsOneToTwenty) {
    // A103: two residents on bed 1, the later row wins.
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO) values ('A', 'A103', "
                       "'S09', 1)"));
    conn().exec(
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO) values ('A', 'A103', "
                       "'S06', 1)"));
    conn().exec(QStringLiteral("update bs_Room set NO1=NULL, NO2=NULL where RoomNO='A101'"));
    const Records before = snapshot();
    Tfmrm_UpdateRoomStyle2 dlg(&conn());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("更新风格2之数据"));
    ASSERT_TRUE(dlg.startUpdate());
    Records want = before;
    want.beds = withBeds(want.beds, QStringLiteral("A101"), {{1, "S01"}, {2, "S04"}}); // S04 after S02
    want.beds = withBeds(want.beds, QStringLiteral("A103"), {{1, "S06"}});
    expectRecords(want, "copy"); // B201's stale NO5 stays; S05 (no bed) and S07 (21) change nothing

    const QString report = dlg.Memo1->toPlainText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("记录总数： 10\n开始时间： "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("错误:学号 S05 的床位编号越界!床位号为:0")));
    EXPECT_TRUE(report.contains(QStringLiteral("错误:学号 S07 的床位编号越界!床位号为:21")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("OK！ 学号：S01==楼宇代码：A==房间号：A101== 床位号:1==字段名：NO1")));
    EXPECT_TRUE(report.contains(QStringLiteral("更新完毕！时间： ")));

    // Without the field-name option the detail ends at the bed number; the report can be saved.
    dlg.ckShowField->setChecked(false);
    ASSERT_TRUE(dlg.startUpdate());
    EXPECT_TRUE(dlg.Memo1->toPlainText().contains(QStringLiteral("房间号：A101== 床位号:1\n")));
    QTemporaryDir dir;
    ASSERT_TRUE(dlg.saveReport(dir.filePath(QStringLiteral("r.Txt"))));
    QFile f(dir.filePath(QStringLiteral("r.Txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("S07 的床位编号越界")));
}

// A row the database refuses is reported with its reason and undone alone; the others are written.
TEST_P(ResidenceWrites, CopyReportsARefusedRowAndWritesTheOthers) {
    conn().exec(QStringLiteral("update bs_Room set NO1=NULL, NO2=NULL, NO3=NULL"));
    if (conn().kind() == db::DbKind::PostgreSQL)
        conn().exec(
            QStringLiteral("alter table bs_Room add constraint ck_no3 check (NO3 is null or NO3 <> 'S06')"));
    else
        conn().exec(
            QStringLiteral("create trigger tr_no3 before update of NO3 on bs_Room when new.NO3 = 'S06' begin "
                           "select raise(abort, 'NO3 refused'); end"));
    const Records before = snapshot();
    Tfmrm_UpdateRoomStyle2 dlg(&conn());
    ASSERT_TRUE(dlg.startUpdate());
    Records want = before;
    want.beds = withBeds(want.beds, QStringLiteral("A101"), {{1, "S01"}, {2, "S04"}});
    want.beds = withBeds(want.beds, QStringLiteral("A102"), {{1, "S03"}});
    want.beds = withBeds(want.beds, QStringLiteral("B201"), {{2, "S08"}});
    expectRecords(want, "refused row");
    const QString report = dlg.Memo1->toPlainText();
    EXPECT_TRUE(
        report.contains(QStringLiteral("失败： 学号：S06==楼宇代码：A==房间号：A102== 床位号:3==原因：")))
        << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("OK！")), 5) << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("失败：")), 1);
}

// The style-2 window opens the copy dialog on its own connection.
TEST_P(ResidenceWrites, StyleTwoWindowRunsTheCopy) {
    conn().exec(QStringLiteral("update bs_Room set NO1=NULL, NO2=NULL where RoomNO='A101'"));
    const Records before = snapshot();
    QWidget* w = open(305);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    bool ran = false;
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("更新风格2之数据"));
        press(d, "btnStart");
        ran = part<QPlainTextEdit>(d, "Memo1")->toPlainText().contains(QStringLiteral("更新完毕！"));
    });
    press(w, "btnUpdateData");
    EXPECT_TRUE(ran);
    Records want = before;
    want.beds = withBeds(want.beds, QStringLiteral("A101"), {{1, "S01"}, {2, "S04"}});
    expectRecords(want, "style 2");
}

// --- move

TEST_P(ResidenceWrites, MoveChangesTheRoomOfStudentAndResidentRowOnly) {
    QWidget* w = open(306);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("宿舍调整"));
    EXPECT_EQ(open(306), w); // an open window is returned as it stands
    auto* rbStudent = part<QRadioButton>(w, "rbStudent");
    auto* rbClass2 = part<QRadioButton>(w, "rbClass2");
    auto* rbRoom = part<QRadioButton>(w, "rbRoom");
    auto* edtStudentNO = part<QLineEdit>(w, "edtStudentNO");
    auto* edtClassNO = part<QLineEdit>(w, "edtClassNO");
    auto* ckSex = part<QCheckBox>(w, "ckSex");
    auto* cbSex = part<QComboBox>(w, "cbSex");
    auto* cbRoom = part<QComboBox>(w, "cbRoom");
    auto* cbNewRoom = part<QComboBox>(w, "cbNewRoom");
    auto* edtNewBuild = part<QLineEdit>(w, "edtNewBuild");
    auto* list = part<QTreeWidget>(w, "lvStudents");
    auto* lbCount = part<QLabel>(w, "lbCount");
    auto* memo = part<QPlainTextEdit>(w, "Memo1");
    ASSERT_TRUE(rbStudent && rbClass2 && rbRoom && edtStudentNO && edtClassNO && ckSex && cbSex && cbRoom &&
                cbNewRoom && edtNewBuild && list && lbCount && memo);

    const struct {
        std::function<void()> choose;
        QStringList found;  // student numbers listed
        QStringList ticked; // those moved
        const char* room;
        const char* build;
        const char* tel; // the new room's telephone
    } cases[] = {
        // By number: S01 keeps bed 1 and takes the new room's telephone.
        {[&] { rbStudent->setChecked(true), edtStudentNO->setText(QStringLiteral("S01")); },
         {"S01"},
         {"S01"},
         "B202",
         "B",
         "9002"},
        // By typed class and sex: the girls of C2401 who live somewhere (S04 lives in no room).
        {[&] {
             rbClass2->setChecked(true), edtClassNO->setText(QStringLiteral("c2401"));
             ckSex->setChecked(true), cbSex->setCurrentText(QStringLiteral("女"));
         },
         {"S03"},
         {"S03"},
         "A103",
         "A",
         "8003"},
        // By room, one of two ticked; S09 has no rm_RoomMan row: only bs_Student changes.
        {[&] {
             ckSex->setChecked(false);
             rbRoom->setChecked(true), pickCode(cbRoom, QStringLiteral("B202"));
         },
         {"S01", "S07", "S09"},
         {"S09"},
         "A102",
         "A",
         "8002"},
    };
    for (const auto& c : cases) {
        c.choose();
        press(w, "btnSearch");
        QStringList found;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            found << listText(list, r, QStringLiteral("学号"));
        ASSERT_EQ(found, c.found) << c.room;
        EXPECT_EQ(lbCount->text(), QStringLiteral("记录数:%1").arg(found.size()));
        for (int r = 0; r < found.size(); ++r)
            setTicked(list, r, c.ticked.contains(found[r]));
        const Records before = snapshot();
        ASSERT_TRUE(pickCode(cbNewRoom, QString::fromLatin1(c.room)));
        EXPECT_EQ(edtNewBuild->text(), QString::fromLatin1(c.build));
        press(w, "btnAdjust");
        Records want = before;
        for (QString& s : want.students)
            if (c.ticked.contains(s.section(QLatin1Char('|'), 0, 0))) {
                QStringList cols = s.split(QLatin1Char('|'));
                cols[1] = QString::fromLatin1(c.room); // the bed stays
                cols[3] = QString::fromLatin1(c.tel);
                s = cols.join(QLatin1Char('|'));
            }
        for (QString& r : want.roomMan)
            if (c.ticked.contains(r.section(QLatin1Char('|'), 2, 2))) {
                QStringList cols = r.split(QLatin1Char('|'));
                cols[0] = QString::fromLatin1(c.build);
                cols[1] = QString::fromLatin1(c.room);
                r = cols.join(QLatin1Char('|'));
            }
        want.roomMan.sort();
        expectRecords(want, c.room);
        const QString report = memo->toPlainText();
        EXPECT_TRUE(report.contains(
            QStringLiteral("********** [学生基本信息]更新完毕！以下开始更新[宿舍人员表]信息......")));
        EXPECT_TRUE(report.endsWith(QStringLiteral("**********请用户手工更新[宿舍入住人员信息(风格2)]！")));
    }
    EXPECT_EQ(roomManOf(QStringLiteral("S01")), QStringList{QStringLiteral("B|B202|1")});

    // No target room: refused, nothing written.
    cbNewRoom->setCurrentIndex(-1);
    const Records before = snapshot();
    msgs().clear();
    press(w, "btnAdjust");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("新宿舍代码必须输入！"));
    expectRecords(before, "no target");
}

TEST_P(ResidenceWrites, MoveSearchCoversOnlyTheUsersDepartments) {
    addUser(QStringLiteral("clerk"), {QStringLiteral("fmrm_GetbackRoom")}, {QStringLiteral("002")});
    QWidget* w = open(306, QStringLiteral("clerk"));
    ASSERT_NE(w, nullptr) << shown().toStdString();
    auto* cbDepart = part<QComboBox>(w, "cbDepart");
    ASSERT_NE(cbDepart, nullptr);
    EXPECT_EQ(cbDepart->count(), 1);
    EXPECT_FALSE(pickCode(cbDepart, QStringLiteral("001")));
    part<QRadioButton>(w, "rbStudent")->setChecked(true);
    part<QLineEdit>(w, "edtStudentNO")->setText(QStringLiteral("S01")); // 001's student
    press(w, "btnSearch");
    EXPECT_EQ(part<QTreeWidget>(w, "lvStudents")->topLevelItemCount(), 0);
    EXPECT_FALSE(part<QPushButton>(w, "btnAdjust")->isEnabled());
    part<QLineEdit>(w, "edtStudentNO")->setText(QStringLiteral("S08"));
    press(w, "btnSearch");
    EXPECT_EQ(part<QTreeWidget>(w, "lvStudents")->topLevelItemCount(), 1);

    // A user without the take-back right cannot open the move window.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    addUser(QStringLiteral("guest"), {QStringLiteral("fmrm_RoomMan")}, {QStringLiteral("002")});
    msgs().clear();
    EXPECT_EQ(open(306, QStringLiteral("guest")), nullptr);
    EXPECT_EQ(msgs().lastText(),
              QStringLiteral("对不起，在当前模块中您没有任何执行权限！\r系统将强行退出此模块！"));
}

// The move's rules on the residents of the fixture. A101 holds four (S01 bed 1, S02 bed 2, S05 without
// a bed by both records, S04 by rm_RoomMan only) in 4 beds; B202 two (S07 bed 21 by both records, S09
// bed 4 by bs_Student only) in 4; B201 S08 on bed 2 of 8; A102 S03 bed 1 and S06 bed 3 of 6.
TEST_P(ResidenceWrites, MoveNeedsFreeBedsGivesFreeBedNumbersAndLeavesResidentsOfTheRoom) {
    struct Moved {
        const char* student;
        const char* room;
        int bed; // the bed he has after the move (-1: none)
    };
    const struct {
        const char* label;
        QStringList picks; // in list order
        const char* build;
        const char* room;
        QString refused;         // the move is refused with this text, nothing written
        QVector<Moved> moved;    // the students who change room
        QStringList reportLines; // lines the report must hold
    } cases[] = {
        {"into a full room",
         {"S03"},
         "A",
         "A101",
         QStringLiteral("房间[A101]的空闲床位不够：床位数4，已住4人，空闲床位0个，不能调入1名学生！\n"
                        "调整未执行，请另选房间或减少调入的学生。"),
         {},
         {}},
        {"three into two free beds",
         {"S03", "S06", "S08"},
         "B",
         "B202",
         QStringLiteral("房间[B202]的空闲床位不够：床位数4，已住2人，空闲床位2个，不能调入3名学生！\n"
                        "调整未执行，请另选房间或减少调入的学生。"),
         {},
         {}},
        // S02's bed 2 is S08's; S03's bed 1 went to S01 moved before him: each gets the lowest free bed.
        {"beds taken by a resident and by a student moved before",
         {"S01", "S02", "S03"},
         "B",
         "B201",
         {},
         {{"S01", "B201", 1}, {"S02", "B201", 3}, {"S03", "B201", 4}},
         {"行号：1==>OK ", "行号：2==>OK 学号：S02 的床位[2]在房间[B201]已有人住，改为床位[3]",
          "行号：3==>OK 学号：S03 的床位[1]在房间[B201]已有人住，改为床位[4]"}},
        // A full room's own resident: nothing to do, and not refused as a move into a full room.
        {"into his own room",
         {"S01"},
         "A",
         "A101",
         {},
         {},
         {"行号：1==>学号：S01 已住在房间[A101]，未作调整", "所选学生均已住在房间[A101]中，未作任何调整！"}},
        // S03 lives in A102 already and stays; S01 needs one of its four free beds, his bed 1 is S03's.
        {"one of two in the room already",
         {"S01", "S03"},
         "A",
         "A102",
         {},
         {{"S01", "A102", 2}},
         {"行号：1==>OK 学号：S01 的床位[1]在房间[A102]已有人住，改为床位[2]",
          "行号：2==>学号：S03 已住在房间[A102]，未作调整"}},
        // Two into the two beds of an empty room, each keeping his bed.
        {"exactly as many free beds",
         {"S03", "S08"},
         "A",
         "A103",
         {},
         {{"S03", "A103", 1}, {"S08", "A103", 2}},
         {"行号：1==>OK ", "行号：2==>OK "}},
    };
    const QMap<QString, QString> telOf{
        {"A101", "8001"}, {"A102", "8002"}, {"A103", "8003"}, {"B201", "9001"}, {"B202", "9002"}};
    for (const auto& c : cases) {
        placeResidents();
        const Records before = snapshot();
        std::vector<AdjustPick> picks;
        for (const QString& no : c.picks)
            picks.push_back({int(picks.size()) + 1, no});
        const AdjustResult r =
            moveStudents(conn(), picks, QString::fromLatin1(c.build), QString::fromLatin1(c.room));
        EXPECT_EQ(r.refused, c.refused) << c.label;
        EXPECT_EQ(r.failed, 0) << c.label;
        EXPECT_EQ(r.moved, int(c.moved.size())) << c.label;
        for (const QString& line : c.reportLines)
            EXPECT_TRUE(r.lines.contains(line)) << c.label << ": " << line.toStdString() << "\n"
                                                << r.lines.join(QLatin1Char('\n')).toStdString();
        Records want = before;
        for (const Moved& m : c.moved) {
            const QString no = QString::fromLatin1(m.student), room = QString::fromLatin1(m.room);
            const QString bed = m.bed < 0 ? QStringLiteral("~") : QString::number(m.bed);
            for (QString& row : want.students)
                if (row.section(QLatin1Char('|'), 0, 0) == no)
                    row = QStringList{no, room, bed, telOf.value(room)}.join(QLatin1Char('|'));
            for (QString& row : want.roomMan)
                if (row.section(QLatin1Char('|'), 2, 2) == no) {
                    QStringList cols = row.split(QLatin1Char('|'));
                    cols[0] = QString::fromLatin1(c.build);
                    cols[1] = room;
                    cols[4] = bed;
                    row = cols.join(QLatin1Char('|'));
                }
        }
        want.roomMan.sort();
        expectRecords(want, c.label);
    }
}

// --- take-back

TEST_P(ResidenceWrites, TakeBackByEachCriterion) {
    using Expect = std::function<Records(const Records&)>;
    const struct {
        const char* label;
        std::function<void(QWidget*)> choose;
        QStringList untick;   // rows left unticked
        QStringList tickOnly; // when given: the only rows ticked
        bool clearLeader;
        Expect want;
        QStringList messages;
    } cases[] = {
        {"building B",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbBuild")->setChecked(true), pickCode(part<QComboBox>(w, "cbBuild"), "B");
         },
         {},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S07", "S08"}), b.students,
                            allBedsCleared(b.beds, {"B201", "B202"})}; // the stale NO5 too
         },
         {}},
        {"room A102",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbRoom")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbRoom"), "A102");
         },
         {},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S03", "S06"}), b.students, allBedsCleared(b.beds, {"A102"})};
         },
         {}},
        // One bed: S02 shares bed 2 with S04, who stays; bed column 2 is cleared.
        {"bed of S02",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbRoomMan")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbRoom"), "A101");
         },
         {"S01", "S04", "S05"},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S02"}), b.students, withBeds(b.beds, "A101", {{2, ""}})};
         },
         {}},
        // A resident without a bed number: his row goes (by his number), no bed column changes.
        {"bed of S05",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbRoomMan")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbRoom"), "A101");
         },
         {"S01", "S02", "S04"},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S05"}), b.students, b.beds};
         },
         {}},
        // Bed 21: the row goes, no column is cleared, no error.
        {"bed of S07",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbRoomMan")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbRoom"), "B202");
         },
         {},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S07"}), b.students, b.beds};
         },
         {}},
        // A row without a student on bed 3 of A102, where S06 sleeps: only that row goes, and bed
        // column 3 keeps S06.
        {"row without a student on S06's bed",
         [this](QWidget* w) {
             conn().exec(QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, BedNO) "
                                        "values ('A', 'A102', NULL, 3)"));
             part<QRadioButton>(w, "rbRoomMan")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbRoom"), "A102");
         },
         {},
         {"A"}, // the row without a number is named by its building
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"~"}), b.students, b.beds};
         },
         {}},
        // Department 001 with only C2401 ticked: C2001's residents (S05, S06) keep their rows and
        // S06 keeps bed 3 of A102; the leader of A101 (a bed cleared there) goes, B201's stays.
        {"department 001, class C2401",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbDepart")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbDepart"), "001");
         },
         {"C2001"},
         {},
         true,
         [](const Records& b) {
             QStringList beds = withBeds(b.beds, "A101", {{1, ""}, {2, ""}});
             beds = withBeds(beds, "A102", {{1, ""}});
             return Records{without(b.roomMan, {"S01", "S02", "S03", "S04"}), b.students, beds};
         },
         {"按系/班级时清空风格2中学号信息成功"}},
        {"class M2501",
         [](QWidget* w) {
             part<QRadioButton>(w, "rbClass")->setChecked(true),
                 pickCode(part<QComboBox>(w, "cbClass"), "M2501");
         },
         {},
         {},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S07", "S08"}), b.students,
                            withBeds(b.beds, "B201", {{2, ""}})};
         },
         {"按系/班级时清空风格2中学号信息成功"}},
        // All beds, some ticked: the ticked rows go, the bed columns are not written.
        {"all beds, S01 and S08",
         [](QWidget* w) { part<QRadioButton>(w, "rbAll")->setChecked(true); },
         {},
         {"S01", "S08"},
         false,
         [](const Records& b) {
             return Records{without(b.roomMan, {"S01", "S08"}), b.students, b.beds};
         },
         {"按系/班级时清空风格2中学号信息成功"}},
        {"all beds",
         [](QWidget* w) { part<QRadioButton>(w, "rbAll")->setChecked(true); },
         {},
         {},
         false,
         [](const Records& b) {
             return Records{{}, b.students, allBedsCleared(b.beds, {"A101", "A102", "A103", "B201", "B202"})};
         },
         {"所有床位全部回收成功！"}},
    };
    for (const auto& c : cases) {
        placeResidents();
        QWidget* w = open(309);
        ASSERT_NE(w, nullptr) << shown().toStdString();
        c.choose(w);
        press(w, "btnSearch");
        auto* pages = part<QStackedWidget>(w, "pcPages");
        ASSERT_NE(pages, nullptr);
        auto* list = qobject_cast<QTreeWidget*>(pages->currentWidget());
        ASSERT_NE(list, nullptr) << c.label;
        ASSERT_GT(list->topLevelItemCount(), 0) << c.label;
        // A row is named by its student number, or by its first column when it has none.
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QString key = listText(list, r, QStringLiteral("学号"));
            if (key.isEmpty()) key = list->topLevelItem(r)->text(0);
            if (!c.tickOnly.isEmpty()) setTicked(list, r, c.tickOnly.contains(key));
            if (c.untick.contains(key)) setTicked(list, r, false);
        }
        part<QCheckBox>(w, "ckClearLeader")->setChecked(c.clearLeader);
        const Records before = snapshot();
        const QString leaderB201 =
            text(QStringLiteral("select RoomManagerName from bs_Room where RoomNO='B201'"));
        msgs().clear();
        press(w, "btnRun");
        expectRecords(c.want(before), c.label);
        QStringList infos;
        for (const auto& s : msgs().shown())
            infos << s.text;
        EXPECT_EQ(infos, c.messages) << c.label; // no error box
        const QString report = part<QPlainTextEdit>(w, "Memo1")->toPlainText();
        EXPECT_TRUE(report.startsWith(QStringLiteral("开始时间:"))) << c.label;
        EXPECT_EQ(report.contains(QStringLiteral("数据处理完毕!")),
                  QString::fromLatin1(c.label) != "all beds")
            << c.label;
        if (c.clearLeader) {
            EXPECT_EQ(text(QStringLiteral("select RoomManagerName from bs_Room where RoomNO='A101'")),
                      QString());
            EXPECT_EQ(text(QStringLiteral("select RoomManagerName from bs_Room where RoomNO='B201'")),
                      leaderB201);
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- booking lists

TEST_P(ResidenceWrites, RebuildReplacesEveryBookingListFromTheResidents) {
    // A reservation typed by hand for an empty room, and rows that do not count (no number, no class).
    conn().exec(QStringLiteral("update bs_Room set BookedByClassesList='C2401' where RoomNO='A103'"));
    conn().exec(QStringLiteral("update bs_Room set BookedByClassesList='X;Y' where RoomNO='B201'"));
    conn().exec(QStringLiteral(
        "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, ClassNO) values ('A', 'A103', "
        "'', 'C2401')"));
    conn().exec(QStringLiteral(
        "insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, ClassNO) values ('A', 'A103', "
        "'S09', NULL)"));
    QWidget* w = open(303);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("班级宿舍预留"));
    const Records before = snapshot();
    bool ran = false;
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("宿舍所属班级自动更新"));
        press(d, "btnStart");
        ran = true;
        EXPECT_TRUE(part<QPlainTextEdit>(d, "mmStatus")
                        ->toPlainText()
                        .contains(QStringLiteral("正在更新的宿舍号：B202")));
    });
    press(w, "btnAutoUpdate");
    EXPECT_TRUE(ran);
    EXPECT_EQ(msgs().lastText(), QStringLiteral("宿舍实际入住班级信息已成功更新！"));
    expectRecords(before, "rebuild");
    EXPECT_EQ(
        rows(QStringLiteral("select RoomNO, COALESCE(BookedByClassesList, '') from bs_Room order by RoomNO")),
        (QStringList{"A101|C2001;C2401", "A102|C2001;C2401", "A103|", "B201|M2501", "B202|M2501"}));
    // The grid shows the new lists.
    auto* g = grid(w);
    EXPECT_EQ(cell(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("B201")),
                   QStringLiteral("宿舍所属班级代码列表")),
              QStringLiteral("M2501"));
}

TEST_P(ResidenceWrites, BookingListsAreEditedByHandAndSaved) {
    QWidget* w = open(303);
    ASSERT_NE(w, nullptr) << shown().toStdString();
    chooseNode(w, 1, QStringLiteral("B"));
    auto* g = grid(w);
    ASSERT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(
        cell(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("B201")), QStringLiteral("房间性别")),
        QStringLiteral("女"));
    EXPECT_FALSE(button(w, "btnNew")->isVisible());
    press(w, "btnEdit");
    const Records before = snapshot();
    ASSERT_TRUE(type(g, rowOf(g, QStringLiteral("房间编号"), QStringLiteral("B202")),
                     QStringLiteral("宿舍所属班级代码列表"), QStringLiteral("M2501;C2401")));
    press(w, "btnSave");
    expectRecords(before, "hand edit");
    EXPECT_EQ(text(QStringLiteral("select BookedByClassesList from bs_Room where RoomNO='B202'")),
              QStringLiteral("M2501;C2401"));
}

// Each code opens its window; a second call reuses the open one.
TEST_P(ResidenceWrites, EntryOpensEachWindowOnce) {
    const struct {
        int code;
        const char* name;
        const char* caption;
    } cases[] = {
        {303, "fmrm_ClassBookBed", "班级宿舍预留"},     {306, "fmrm_AdjustRoom", "宿舍调整"},
        {308, "fmrm_FreeBed", "空闲床位统计"},          {309, "fmrm_GetbackRoom", "房间床位收回"},
        {310, "fmrm_GroupStatus", "房间分组查询/统计"},
    };
    for (const auto& c : cases) {
        QWidget* w = open(c.code);
        ASSERT_NE(w, nullptr) << c.code << shown().toStdString();
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(open(c.code), w) << c.code;
    }
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, ResidenceWrites, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
