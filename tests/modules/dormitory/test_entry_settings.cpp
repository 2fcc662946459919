// The module entry, the settings store and its window, the trees and the small shared rules.
#include "tests/modules/dormitory/hulvanefixture.h"

#include "common/globals.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/dormtrees.h"
#include "modules/dormitory/roomsettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>

namespace tavu::test {
namespace {

using namespace tavu::hulvane;

class HulvaneEntry : public HulvaneTest {};

// Codes outside the module's set, including zero and a negative code, open nothing and name the
// code in the message.
TEST_P(HulvaneEntry, UnknownCodesAreNamedAndNothingOpens) {
    for (const int code : {299, 311, 0, -300}) {
        msgs().clear();
        EXPECT_EQ(open(code), nullptr);
        EXPECT_EQ(msgs().lastText(), QStringLiteral("没有找到传入参数所引用的功能模块!\n传入参数代码: ") +
                                         QString::number(code));
    }
}

TEST_P(HulvaneEntry, SettingsNeedTheirOwnRightAskedByTheEntry) {
    // "clerk" may open the residents window only; "keeper" has the settings right, keyed in
    // another letter case.
    addUser(QStringLiteral("clerk"), {QStringLiteral("fmrm_RoomMan")}, {QStringLiteral("001")});
    addUser(QStringLiteral("keeper"), {QStringLiteral("FMRM_ROOMPARASET")}, {QStringLiteral("001")});
    EXPECT_EQ(open(300, QStringLiteral("clerk")), nullptr);
    // Unlike the windows' refusal, this message has no second line about forced exit.
    EXPECT_EQ(msgs().lastText(), QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));

    bool shown = false;
    msgs().clear();
    // The settings dialog is modal, so the checks run in a callback while it is open, and Cancel
    // closes it.
    onNextDialog([&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("宿舍管理参数设置"));
        press(d, "btnCancel");
    });
    EXPECT_EQ(open(300, QStringLiteral("keeper")), nullptr); // modal: freed when the entry returns
    EXPECT_TRUE(shown);
    // Cancelling shows no message and, as the next line checks, stores no setting.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown;
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_IniConfig")), 0);
}

TEST_P(HulvaneEntry, EachWindowOpensForItsRightAndNotWithout) {
    struct Code {
        int code;
        const char* rightsKey;
        const char* title;
    };
    // Each entry code is paired with the right it needs and the title its window must show.
    const Code codes[] = {{301, "fmrm_RoomBuild", "宿舍楼宇资料"},
                          {302, "RoomInfo", "房间与床位信息"},
                          {304, "fmrm_RoomMan", "宿舍入住人员信息"},
                          {305, "fmrm_RoomManStyle2", "房间入住人员信息(风格2,含用电管理)"}};
    // "clerk" holds the rights of the settings only.
    addUser(QStringLiteral("clerk"), {QStringLiteral("fmrm_RoomParaSet")}, {QStringLiteral("001")});
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        msgs().clear();
        // A right for the settings grants none of the windows; each one is refused with the
        // forced-exit message.
        EXPECT_EQ(open(c.code, QStringLiteral("clerk")), nullptr);
        EXPECT_EQ(msgs().lastText(),
                  QStringLiteral("对不起，在当前模块中您没有任何执行权限！\n系统将强行退出此模块！"));
        // A separate user per code, such as "u301", so each one holds that window's right and
        // nothing else.
        const QString user = QStringLiteral("u%1").arg(c.code);
        // The key is uppercased, so the grant must be matched regardless of letter case.
        addUser(user, {QString::fromLatin1(c.rightsKey).toUpper()}, {QStringLiteral("001")});
        msgs().clear();
        QWidget* w = open(c.code, user);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();
        // A second call finds the open window.
        EXPECT_EQ(open(c.code, user), w);
    }
}

class RoomSettingsTest : public HulvaneTest {
protected:
    // Rows ordered by TheIdent, which puts BedNOFieldWidth, MaxBedNum and UnAbledBed in that
    // order.
    QStringList stored() {
        return rows(
            QStringLiteral("select IniFile, TheSection, TheIdent, TheValue from sy_IniConfig order by "
                           "TheIdent"));
    }
    // Writes a raw row straight into the table, so values the dialog would never store, such as
    // "abc", can be planted.
    void store(const QString& ident, const QString& value) {
        conn().exec(
            QStringLiteral("insert into sy_IniConfig (IniFile, TheSection, TheIdent, TheValue) values "
                           "('Room.Ini', 'Room', :I, :V)"),
            {{QStringLiteral("I"), ident}, {QStringLiteral("V"), value}});
    }
};

// Saves twice through the dialog to show the second save replaces the first instead of adding
// rows, then reopens the dialog to see the stored values.
TEST_P(RoomSettingsTest, SavedTwiceKeepsOneRowPerSettingAndReadsBack) {
    for (const auto& [beds, text, width] : {std::tuple{6, QStringLiteral("空床位不可用"), 80},
                                            std::tuple{12, QStringLiteral("0123456789"), 500}}) {
        msgs().clear();
        onNextDialog([&, beds = beds, text = text, width = width](QDialog* d) {
            d->findChild<QSpinBox*>(QStringLiteral("spinMaxBedNum"))->setValue(beds);
            auto* e = d->findChild<QLineEdit*>(QStringLiteral("edtUnAbledBed"));
            // "X" is appended to test the ten-character limit. The six-character text keeps it
            // (seven characters), while "0123456789" already fills the box, so the "X" is cut.
            e->setText(text + QStringLiteral("X")); // the box takes ten characters
            d->findChild<QSpinBox*>(QStringLiteral("spinBedNOFieldWidth"))->setValue(width);
            press(d, "btnOK");
            EXPECT_FALSE(d->isVisible());
        });
        open(300);
        EXPECT_EQ(msgs().lastText(), QStringLiteral("参数设置成功！"));
        EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("Tavu软件消息"));
        // The same rule as just above: text of ten or more is cut to ten, otherwise it keeps the
        // "X".
        const QString expected = text.size() >= 10 ? text.left(10) : text + QStringLiteral("X");
        // Still exactly three rows after the second round, one per setting.
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("Room.Ini|Room|BedNOFieldWidth|%1").arg(width),
                                         QStringLiteral("Room.Ini|Room|MaxBedNum|%1").arg(beds),
                                         QStringLiteral("Room.Ini|Room|UnAbledBed|") + expected}));
        const RoomSettings s = readRoomSettings(conn());
        EXPECT_EQ(s.maxBedNum, beds);
        EXPECT_EQ(s.unabledBed, expected);
        EXPECT_EQ(s.bedFieldWidth, width);
    }
    // Opened again, the window shows what is stored.
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("spinMaxBedNum"))->value(), 12);
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtUnAbledBed"))->text(),
                  QStringLiteral("0123456789"));
        EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("spinBedNOFieldWidth"))->value(), 500);
    });
    open(300);
}

// Defaults are 20 beds, width 110 and the invalid-bed text "[无效]". Values that are not whole
// numbers are met both through readRoomSettings and through the dialog.
TEST_P(RoomSettingsTest, DefaultsAndStoredValuesThatAreNotWholeNumbers) {
    struct Case {
        const char* maxBed; // null: not stored
        const char* width;
        int beds, shownWidth;
        const char* invalid; // expected invalid-bed text
    };
    // "abc" gives all defaults, even the valid width 90 and the stored "占用". In "8"/"9x" only the
    // width falls back. UnAbledBed is stored only in the cases with a width.
    const Case cases[] = {
        {nullptr, nullptr, 20, 110, "[无效]"}, // an empty table
        {"abc", "90", 20, 110, "[无效]"},      // the first setting ends the reading
        {"8", "9x", 8, 110, "占用"},           // the width alone keeps its default
        {" 7 ", "90", 7, 90, "占用"},          // blanks around a number are fine
    };
    for (const Case& c : cases) {
        conn().exec(QStringLiteral("delete from sy_IniConfig"));
        if (c.maxBed) store(QStringLiteral("MaxBedNum"), QString::fromUtf8(c.maxBed));
        if (c.width) {
            store(QStringLiteral("BedNOFieldWidth"), QString::fromUtf8(c.width));
            store(QStringLiteral("unabledbed"), QStringLiteral("占用")); // letter case of the name ignored
        }
        SCOPED_TRACE(c.maxBed ? c.maxBed : "none");
        const RoomSettings s = readRoomSettings(conn());
        EXPECT_EQ(s.maxBedNum, c.beds);
        EXPECT_EQ(s.bedFieldWidth, c.shownWidth);
        EXPECT_EQ(s.unabledBed, QString::fromUtf8(c.invalid));
        onNextDialog([&](QDialog* d) {
            EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("spinMaxBedNum"))->value(), c.beds);
            EXPECT_EQ(d->findChild<QSpinBox*>(QStringLiteral("spinBedNOFieldWidth"))->value(), c.shownWidth);
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edtUnAbledBed"))->text(),
                      QString::fromUtf8(c.invalid));
        });
        open(300);
    }
    // Bad stored numbers fall back without showing any message.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();
}

// MaxBedNum stays 6 although 9 was entered, so none of the refused save's settings remain stored.
TEST_P(RoomSettingsTest, ARefusedWriteIsReportedKeepsTheOldValuesAndTheWindowOpen) {
    store(QStringLiteral("MaxBedNum"), QStringLiteral("6"));
    store(QStringLiteral("UnAbledBed"), QStringLiteral("旧"));
    // A stored text too long for its column: the database refuses the second setting.
    onNextDialog([&](QDialog* d) {
        d->findChild<QSpinBox*>(QStringLiteral("spinMaxBedNum"))->setValue(9);
        // The box takes ten characters; longer text reaches the store only by program.
        d->findChild<QLineEdit*>(QStringLiteral("edtUnAbledBed"))->setMaxLength(200);
        d->findChild<QLineEdit*>(QStringLiteral("edtUnAbledBed"))->setText(QString(60, QLatin1Char('x')));
        // The table is renamed away so that the write fails on SQLite as well.
        if (GetParam() == db::DbKind::SQLite) // SQLite keeps any length: refuse by a missing table
            conn().exec(QStringLiteral("alter table sy_IniConfig rename to sy_IniConfigGone"));
        press(d, "btnOK");
        // A failed save leaves the dialog open for another try.
        EXPECT_TRUE(d->isVisible());
        // The table is restored before Cancel so that the checks after the dialog can read it.
        if (GetParam() == db::DbKind::SQLite)
            conn().exec(QStringLiteral("alter table sy_IniConfigGone rename to sy_IniConfig"));
        press(d, "btnCancel");
    });
    open(300);
    ASSERT_FALSE(msgs().texts().isEmpty());
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("在保存配置文件到数据库时失败！原因：\n")))
        << msgs().lastText().toStdString();
    EXPECT_FALSE(msgs().anyContains(QStringLiteral("参数设置成功！")));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("Room.Ini|Room|MaxBedNum|6"),
                                     QStringLiteral("Room.Ini|Room|UnAbledBed|旧")}));
}

// Identifiers and file and section names that differ only in letter case address the same row. The
// second write replaces "4" with "5" in that single row.
TEST_P(RoomSettingsTest, TheStoreReplacesOneSettingAndFallsBackToTheDefault) {
    EXPECT_EQ(
        ReadIniStrFromDB(conn(), kRoomIniFile, kRoomSection, QStringLiteral("Nothing"), QStringLiteral("d")),
        QStringLiteral("d"));
    EXPECT_TRUE(WriteIniStrToDB(conn(), QStringLiteral("room.ini"), QStringLiteral("ROOM"),
                                QStringLiteral("MaxBedNum"), QStringLiteral("4")));
    EXPECT_TRUE(WriteIniStrToDB(conn(), kRoomIniFile, kRoomSection, QStringLiteral("maxbednum"),
                                QStringLiteral("5")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_IniConfig")), 1);
    EXPECT_EQ(ReadIniStrFromDB(conn(), kRoomIniFile, kRoomSection, kMaxBedNumIdent, QStringLiteral("20")),
              QStringLiteral("5"));
    // A failing read is shown and gives the empty text.
    conn().exec(QStringLiteral("alter table sy_IniConfig rename to sy_IniConfigGone"));
    EXPECT_EQ(ReadIniStrFromDB(conn(), kRoomIniFile, kRoomSection, kMaxBedNumIdent, QStringLiteral("20")),
              QString());
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("在读取数据库配置文件时出错！原因：\n")));
    // readRoomSettings falls back to the default of 20 when the read fails.
    EXPECT_EQ(readRoomSettings(conn()).maxBedNum, 20);
    // Renamed back, leaving the table as the test found it.
    conn().exec(QStringLiteral("alter table sy_IniConfigGone rename to sy_IniConfig"));
}

class DormTrees : public HulvaneTest {};

// The tree takes codes from each item, not from its text. So room A102, renamed to look like A101,
// still reports A102.
TEST_P(DormTrees, RoomTreeKeepsCodesInTheItemsAndShowsTheSex) {
    // A room name that reads like another node's text.
    conn().exec(QStringLiteral("update bs_Room set RoomName='假[A101]' where RoomNO='A102'"));
    // An empty building is added to show it appears as a node with no rooms.
    conn().exec(QStringLiteral("insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values ('C', '空楼')"));
    QTreeWidget tree;
    BuildRoomTree(&tree, conn(), QStringLiteral("所有宿舍"));
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("所有宿舍"));
    ASSERT_EQ(root->childCount(), 3);
    QStringList texts;
    for (int b = 0; b < root->childCount(); ++b) {
        QTreeWidgetItem* bn = root->child(b);
        texts << bn->text(0) + QStringLiteral("=") + nodeCode(bn);
        for (int r = 0; r < bn->childCount(); ++r)
            texts << bn->child(r)->text(0) + QStringLiteral("=") + nodeCode(bn->child(r)) +
                         QStringLiteral("/") + QString::number(nodeDepth(bn->child(r)));
    }
    // Building nodes read "name[code]" and room nodes "name[code]--sex", with rooms at depth 2.
    // B202 has no sex, so nothing follows "--".
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("一号楼[A]=A"),
                         QStringLiteral("一零一[A101]--男=A101/2"),
                         QStringLiteral("假[A101][A102]--女=A102/2"),
                         QStringLiteral("一零三[A103]--男=A103/2"),
                         QStringLiteral("二号楼[B]=B"),
                         QStringLiteral("二零一[B201]--女=B201/2"),
                         QStringLiteral("二零二[B202]--=B202/2"),
                         QStringLiteral("空楼[C]=C"),
                     }));
    // The root carries no code.
    EXPECT_EQ(nodeCode(root), QString());

    // The generic builder fills nodes from any query, given the names of its code and name fields;
    // it reuses the same tree.
    BuildClassTree(&tree, conn(), QStringLiteral("select * from bs_RoomBuild Order by RoomBuildNO"),
                   QStringLiteral("RoomBuildNO"), QStringLiteral("RoomBuildName"),
                   QStringLiteral("所有宿舍"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(nodeCode(tree.topLevelItem(0)->child(1)), QStringLiteral("B"));
}

TEST_P(DormTrees, DepartmentTreeListsGraduatedClassesAndFollowsTheRights) {
    conn().exec(QStringLiteral("update bs_Class set ClassName='甲[M2501]' where ClassNO='C2401'"));
    QTreeWidget tree;
    // Level 2 lists classes under each department, graduated ones included.
    BuildDeptTreeAllClasses(&tree, &conn(), 2, QStringLiteral("所有科系"), false);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* d1 = root->child(0);
    EXPECT_EQ(nodeCode(d1), QStringLiteral("001"));
    ASSERT_EQ(d1->childCount(), 2); // the graduated class too
    EXPECT_EQ(nodeCode(d1->child(0)), QStringLiteral("C2001"));
    EXPECT_EQ(nodeCode(d1->child(1)), QStringLiteral("C2401"));
    // A class name containing another code in brackets does not change the code kept in the item.
    EXPECT_EQ(d1->child(1)->text(0), QStringLiteral("甲[M2501][C2401]"));

    // A user without department grants sees the root alone; "ADMIN" in capitals sees all.
    addUser(QStringLiteral("nobody"), {}, {});
    // The current user is taken from gUserID, which is set here directly.
    gUserID = QStringLiteral("nobody");
    BuildDeptTreeAllClasses(&tree, &conn(), 1, QStringLiteral("所有科系"), false);
    // With no department grants only the root is built.
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    gUserID = QStringLiteral("ADMIN");
    BuildDeptTreeAllClasses(&tree, &conn(), 1, QStringLiteral("所有科系"), false);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
}

TEST_P(DormTrees, FailuresOfTheSharedWrappersNameTheStatement) {
    // A failure shows the reason and ends with the statement text.
    EXPECT_FALSE(ExecWithMsg(conn(), QStringLiteral("update no_such_table set x=1")));
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("SQL 语句执行失败!出错原因：\n")));
    EXPECT_TRUE(msgs().lastText().endsWith(QStringLiteral("\n语句体为:\nupdate no_such_table set x=1")));
    // Bound values are passed unchanged: the quote survives, and "a101" still reaches room A101.
    EXPECT_TRUE(ExecWithMsg(
        conn(), QStringLiteral("update bs_Room set Remark=:R where RoomNO=:N"),
        {{QStringLiteral("R"), QStringLiteral("x'y")}, {QStringLiteral("N"), QStringLiteral("a101")}}));
    EXPECT_EQ(text(QStringLiteral("select Remark from bs_Room where RoomNO='A101'")), QStringLiteral("x'y"));
}

// A plain test with no database. NO<k> names a bed column only when 1 ≤ k ≤ beds, in any letter
// case; NO5 with 4 beds and NO1 with 0 beds fail.
TEST(DormRules, BedColumnsAndRoomSex) {
    struct Bed {
        const char* field;
        int beds;
        bool valid;
    };
    for (const Bed& c : std::initializer_list<Bed>{{"NO3", 4, true},
                                                   {"NO4", 4, true},
                                                   {"NO5", 4, false},
                                                   {"NO12", 10, false},
                                                   {"NO10", 10, true},
                                                   {"NO20", 20, true},
                                                   {"no2", 6, true}, // letter case of the column name
                                                   {"NO1", 0, false},
                                                   {"NO0", 4, false},
                                                   {"NO", 4, false},
                                                   {"", 4, false},
                                                   {"NowManNum", 20, false},
                                                   {"RoomNO", 20, false}}) {
        EXPECT_EQ(BedColumnValid(QString::fromLatin1(c.field), c.beds), c.valid) << c.field << " " << c.beds;
    }
    struct Sex {
        const char* stored;
        const char* shown;
    };
    // "T" and "F" map to "男" and "女" in any case and with blanks trimmed. Text already in Chinese,
    // empty text and unknown text come back unchanged.
    for (const Sex& c : std::initializer_list<Sex>{
             {"T", "男"}, {"f", "女"}, {" t ", "男"}, {"男", "男"}, {"女", "女"}, {"", ""}, {"X", "X"}}) {
        EXPECT_EQ(roomSexText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
    }
    struct Typed {
        const char* typed;
        const char* before;
        const char* after;
    };
    // A typed letter or sex sets the sex and empty clears it. Anything else keeps the previous
    // value, as with "x" and "boy".
    for (const Typed& c : std::initializer_list<Typed>{{"t", "女", "男"},
                                                       {"F", "男", "女"},
                                                       {" 女 ", "", "女"},
                                                       {"", "男", ""},
                                                       {"x", "男", "男"},
                                                       {"boy", "女", "女"}}) {
        EXPECT_EQ(typedRoomSex(QString::fromUtf8(c.typed), QString::fromUtf8(c.before)),
                  QString::fromUtf8(c.after))
            << c.typed;
    }
    // Bed numbers are accepted from 0 to 50 inclusive.
    for (int bed : {-1, 51})
        EXPECT_FALSE(bedNumberInRange(bed)) << bed;
    for (int bed : {0, 1, 20, 50})
        EXPECT_TRUE(bedNumberInRange(bed)) << bed;
}

// These three suites run once for every database kind.
INSTANTIATE_TEST_SUITE_P(Db, HulvaneEntry, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, RoomSettingsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, DormTrees, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
