// The dormitory windows where beds are given, in the real program: 宿舍调整 and 宿舍入住人员信息
// opened from the main window's menu as the administrator, every key sent to the widget that has the
// focus, what the windows wrote read back from the database.
#include "main/mainwin.h"
#include "tests/main/mainwindowfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace tavu::test {
namespace {

class DormWindows : public MainWindowFixture {
protected:
    // One class of boys; rooms A101 (2 beds, full: S01 bed 1, S02 bed 2), A102 (4 beds: S03 bed 1;
    // S06 on bed 4 by rm_RoomMan only) and A103 (2 beds: S04 bed 1). S05 lives nowhere.
    void prepareAccount() override {
        for (const char* sql : {
                 "delete from bs_Depart",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息工程系', 0)",
                 "insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C2401', "
                 "'计算机2024级1班', '001', 0)",
                 "insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('A', '一号楼')",
                 "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('A', "
                 "'A101', '一零一', '男', 2, '8001')",
                 "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('A', "
                 "'A102', '一零二', '男', 4, '8002')",
                 "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('A', "
                 "'A103', '一零三', '男', 2, '8003')",
             })
            account().exec(QString::fromUtf8(sql));
        const struct {
            const char* no;
            const char* name;
            const char* room;
            int bed;
        } students[] = {{"S01", "张一", "A101", 1}, {"S02", "王二", "A101", 2},  {"S03", "李三", "A102", 1},
                        {"S04", "赵四", "A103", 1}, {"S05", "钱五", nullptr, 0}, {"S06", "孙六", nullptr, 0}};
        for (const auto& s : students) {
            const QVariantMap p{{QStringLiteral("S"), QString::fromLatin1(s.no)},
                                {QStringLiteral("N"), QString::fromUtf8(s.name)}};
            account().exec(
                QStringLiteral("insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) "
                               "values (:S, :N, '男', '001', 'C2401')"),
                p);
            if (!s.room) continue;
            const QVariantMap at{{QStringLiteral("S"), QString::fromLatin1(s.no)},
                                 {QStringLiteral("N"), QString::fromUtf8(s.name)},
                                 {QStringLiteral("R"), QString::fromLatin1(s.room)},
                                 {QStringLiteral("B"), s.bed}};
            account().exec(
                QStringLiteral("update bs_Student set RoomNO=:R, BedNO=:B, RoomTelNO=(select TelNO "
                               "from bs_Room where RoomNO=:R) where StudentNO=:S"),
                at);
            account().exec(
                QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, "
                               "BedNO, ClassNO) values ('A', :R, :S, :N, :B, 'C2401')"),
                at);
        }
        account().exec(QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, "
                                      "BedNO, ClassNO) values ('A', 'A102', 'S06', '孙六', 4, 'C2401')"));
    }

    QWidget* open(int tag) { return openFromMenu(*m_main, MenuHandler::RoomMenuFunc, tag); }
    static QWidget* focus() { return focused(); }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { sendKey(k, mods); }
    static void type(const QString& text) { typeText(text); }
    static void press(QWidget* w, const char* name) { pressButton(w, name); }
    template <class T> static T* child(QWidget* w, const char* name) {
        T* c = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Both records of residence: rm_RoomMan (room|student|bed) and bs_Student (student|room|bed|tel).
    QStringList records() {
        return rowsOf(account(),
                      QStringLiteral("select RoomNO, StudentNO, BedNO from rm_RoomMan order by "
                                     "RoomNO, StudentNO"),
                      {}, QStringLiteral("~")) +
               rowsOf(account(),
                      QStringLiteral("select StudentNO, RoomNO, BedNO, RoomTelNO from bs_Student order "
                                     "by StudentNO"),
                      {}, QStringLiteral("~"));
    }
    QStringList texts() { return prompts->texts(); }
    std::string shown() { return prompts->texts().join(QLatin1Char('|')).toStdString(); }
};

// The text of a list row in the column of a title.
QString listText(QTreeWidget* list, int row, const QString& title) {
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == title) return list->topLevelItem(row)->text(c);
    return {};
}

// 宿舍调整: a student found by his number is moved into a room where his bed is taken: he gets a
// free bed, the report names it and the list shows him in the new room. Into a full room the move is
// refused with the room and its free beds; into his own room nothing is done and the window says so.
TEST_P(DormWindows, MovesGiveAFreeBedRefuseFullRoomsAndShowTheNewRoom) {
    QWidget* w = open(306);
    ASSERT_NE(w, nullptr) << shown();
    auto* list = child<QTreeWidget>(w, "lvStudents");
    auto* target = child<QComboBox>(w, "cbNewRoom");
    auto* memo = child<QPlainTextEdit>(w, "Memo1");
    ASSERT_TRUE(list && target && memo);
    ASSERT_EQ(focus(), child<QLineEdit>(w, "edtStudentNO"));
    type(QStringLiteral("S04"));
    press(w, "btnSearch");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(listText(list, 0, QStringLiteral("房间号")), QStringLiteral("A103"));

    // The target room picked in its list by a click and the keys.
    const auto moveTo = [&](const QString& room) {
        // the list's search by typed letters starts afresh after a pause, as between two moves
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();
        type(room);
        key(Qt::Key_Return);
        ASSERT_EQ(target->currentText(), room);
        EXPECT_EQ(child<QLineEdit>(w, "edtNewBuild")->text(), QStringLiteral("A"));
        prompts->clear();
        press(w, "btnAdjust");
    };

    // A102: S03 sleeps on bed 1, S06 (by rm_RoomMan) on bed 4: S04's bed 1 becomes bed 2.
    moveTo(QStringLiteral("A102"));
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_TRUE(memo->toPlainText().contains(
        QStringLiteral("行号：1==>OK 学号：S04 的床位[1]在房间[A102]已有人住，改为床位[2]")))
        << memo->toPlainText().toStdString();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(listText(list, 0, QStringLiteral("房间号")), QStringLiteral("A102"));
    EXPECT_EQ(listText(list, 0, QStringLiteral("床位编号")), QStringLiteral("2"));
    const QStringList moved{"A101|S01|1",      "A101|S02|2",      "A102|S03|1",      "A102|S04|2",
                            "A102|S06|4",      "S01|A101|1|8001", "S02|A101|2|8001", "S03|A102|1|8002",
                            "S04|A102|2|8002", "S05|~|~|~",       "S06|~|~|~"};
    EXPECT_EQ(records(), moved);

    // A101 holds two in two beds.
    moveTo(QStringLiteral("A101"));
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("房间[A101]的空闲床位不够：床位数2，已住2人，空闲床位0个，"
                                         "不能调入1名学生！\n调整未执行，请另选房间或减少调入的学生。")});
    EXPECT_EQ(records(), moved);
    EXPECT_EQ(listText(list, 0, QStringLiteral("房间号")), QStringLiteral("A102"));

    // His own room.
    moveTo(QStringLiteral("A102"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("所选学生均已住在房间[A102]中，未作任何调整！")});
    EXPECT_EQ(records(), moved);
}

// 宿舍入住人员信息: a bed typed that a listed resident holds, or one held by a resident the list does
// not show (S06, by rm_RoomMan only), is refused at 保存 with the row and the bed, nothing written; a
// number that is no student's is refused alone, without the sex warning before it. Put right, the
// room holds the residents typed.
TEST_P(DormWindows, ResidentsSaveRefusesABedTakenTwice) {
    QWidget* w = open(304);
    ASSERT_NE(w, nullptr) << shown();
    chooseBranch(w, QStringLiteral("A102"));
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 1); // S03; S06 is not listed
    const auto cellOf = [grid](int row, int column) { return grid->model()->index(row, column); };
    const int bedCol = 4, noCol = 5; // 床位编号, 学号
    ASSERT_EQ(grid->model()->headerData(bedCol, Qt::Horizontal).toString(), QStringLiteral("床位编号"));
    ASSERT_EQ(grid->model()->headerData(noCol, Qt::Horizontal).toString(), QStringLiteral("学号"));
    const QStringList before = records();

    press(w, "btnEdit");
    clickCell(grid, cellOf(0, bedCol));
    key(Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    type(QStringLiteral("1"));
    key(Qt::Key_Tab);
    type(QStringLiteral("S05"));
    const struct {
        const char* bed; // typed over row 2's bed before the save
        QString refusal;
    } refused[] = {
        {nullptr,
         QStringLiteral("第2行的床位编号[1]已被学号[S03]占用！\n一个床位只能住一个学生，请更正后再保存。")},
        {"4", QStringLiteral("第2行的床位编号[4]已被学号[S06]占用（该生住在本房间，但不在当前表格中）！\n"
                             "一个床位只能住一个学生，请更正后再保存。")},
    };
    for (const auto& r : refused) {
        if (r.bed) {
            clickCell(grid, cellOf(1, bedCol));
            type(QString::fromLatin1(r.bed));
        }
        prompts->clear();
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(texts(), QStringList{r.refusal}) << shown();
        EXPECT_EQ(grid->currentIndex(), cellOf(1, bedCol));
        EXPECT_EQ(records(), before);
    }

    clickCell(grid, cellOf(1, bedCol));
    type(QStringLiteral("3"));
    key(Qt::Key_Tab);
    key(Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    type(QStringLiteral("2"));
    key(Qt::Key_Tab);
    type(QStringLiteral("X99"));
    prompts->clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("第3行[学号]“X99”在[学生信息]中不存在！\n请更正后再保存。")});
    EXPECT_EQ(records(), before);

    clickCell(grid, cellOf(2, noCol));
    type(QStringLiteral("S02"));
    prompts->clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据保存成功！")) << shown();
    EXPECT_EQ(rowsOf(account(), QStringLiteral("select StudentNO, BedNO, RoomTelNO from bs_Student where "
                                               "RoomNO='A102' order by StudentNO")),
              (QStringList{"S02|2|8002", "S03|1|8002", "S05|3|8002"}));
    EXPECT_EQ(
        rowsOf(account(), QStringLiteral("select RoomNO, StudentNO, BedNO from rm_RoomMan where StudentNO "
                                         "in ('S02', 'S03', 'S05') order by StudentNO")),
        (QStringList{"A102|S02|2", "A102|S03|1", "A102|S05|3"}));
}

INSTANTIATE_TEST_SUITE_P(Db, DormWindows, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
