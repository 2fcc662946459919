// The code lists with the political-status mirror, the majors and the classes windows.

#include "tests/modules/base_org/basefixture.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>

namespace tavu::test {

namespace {

// Chooses a type in the list box of the code-list window, as a click does.
void chooseType(QWidget* w, const QString& caption) {
    auto* list = w->findChild<QListWidget*>(QStringLiteral("ListMain"));
    ASSERT_NE(list, nullptr);
    const auto items = list->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << caption.toStdString();
    Q_EMIT list->itemClicked(items.first());
    QCoreApplication::processEvents();
}

} // namespace

using CodeListTest = BaseOrgTest;

// Runs on the political-status type of the code list (code 110) and checks that bs_OtherCode and
// bs_League change together on delete and save, and that neither changes on a refused save.
TEST_P(CodeListTest, LeagueListIsMirroredWithItsSave) {
    QWidget* w = open(110);
    press(w, "btnNew");
    // Before any type is chosen, New does nothing but show this prompt, so it is the most recent
    // message.
    EXPECT_EQ(msgs().lastText(), QStringLiteral("请先选择类别！"));

    chooseType(w, QStringLiteral("政治面貌"));
    QTableView* g = grid(w);
    // Later counts follow from these five: deleting 04 and 05 leaves 3, and adding 09 makes 4.
    ASSERT_EQ(g->model()->rowCount(), 5); // the rows a new database starts with
    // Keep 01 to 03: delete 04 and 05, each at once in both tables.
    for (const char* code : {"04", "05"}) {
        // The yes answer is queued inside the loop, once for each delete, so that each
        // confirmation question is answered.
        msgs().answer(true);
        // The row is looked up by its code each time, because deleting 04 moves the rows below it.
        g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QString::fromLatin1(code)), 0));
        press(w, "btnDelete");
        // Both tables are checked straight after the delete, with no save pressed, so the delete
        // must reach the database at once.
        EXPECT_EQ(count(QStringLiteral("select count(*) from bs_OtherCode where TypeID='LEAGUE' and Code=:C"),
                        {{QStringLiteral("C"), QString::fromLatin1(code)}}),
                  0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from bs_League where LeagueNO=:C"),
                        {{QStringLiteral("C"), QString::fromLatin1(code)}}),
                  0);
    }
    EXPECT_TRUE(msgs().anyContains(QStringLiteral("确认删除当前记录吗？")));

    // Rename one, add one: bs_League holds exactly the rows of the list afterwards.
    press(w, "btnNew");
    // The new row is taken to be the last row of the model.
    int row = g->model()->rowCount() - 1;
    type(g, row, QStringLiteral("代码"), QStringLiteral("09"));
    type(g, row, QStringLiteral("名称"), QStringLiteral("民主党派"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    EXPECT_EQ(text(QStringLiteral("select TypeID from bs_OtherCode where Code='09'")),
              QStringLiteral("LEAGUE"));
    // Three kept codes plus 09 give 4 rows, one for each row of the list.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_League")), 4);
    EXPECT_EQ(text(QStringLiteral("select LeagueName from bs_League where LeagueNO='09'")),
              QStringLiteral("民主党派"));

    // A duplicate code in the list is refused; neither table changes.
    msgs().clear();
    press(w, "btnNew");
    row = g->model()->rowCount() - 1;
    type(g, row, QStringLiteral("代码"), QStringLiteral("01"));
    type(g, row, QStringLiteral("名称"), QStringLiteral("重复"));
    press(w, "btnSave");
    // Code 01 already exists among the loaded rows, so the save is refused before anything is
    // written.
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("字段名[代码] 是主键"))) << shown().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_League")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_OtherCode where TypeID='LEAGUE'")), 4);
    // Cancel throws away the refused row, so the next step starts from the saved list.
    press(w, "btnCancel");

    // A save the database refuses leaves bs_League as it was.
    msgs().clear();
    // The row is found again by its code, since the cancel changed the rows.
    row = rowOf(g, QStringLiteral("代码"), QStringLiteral("01"));
    g->setCurrentIndex(g->model()->index(row, 0));
    press(w, "btnEdit");
    type(g, row, QStringLiteral("名称"), QStringLiteral("党员"));
    // A second connection changes the same row behind the window's back, so the window's batch
    // save meets a row that is no longer as it was read.
    auto other = database().connect();
    other->exec(
        QStringLiteral("update bs_OtherCode set Name='正式党员' where TypeID='LEAGUE' and Code='01'"));
    press(w, "btnSave");
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("保存Main表数据时失败！原因:\n")))
        << shown().toStdString();
    // The other connection only changed bs_OtherCode, so bs_League still has the name from a fresh
    // database, not the window's edit.
    EXPECT_EQ(text(QStringLiteral("select LeagueName from bs_League where LeagueNO='01'")),
              QStringLiteral("中共党员"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_League")), 4);
    EXPECT_EQ(cell(g, row, QStringLiteral("名称")),
              QStringLiteral("党员")); // the edit is kept for another try
}

// Uses the education type of the code list and feeds it rows the save must refuse.
TEST_P(CodeListTest, EmptyAndUnsafeCodesAreRefused) {
    QWidget* w = open(110);
    chooseType(w, QStringLiteral("学历"));
    QTableView* g = grid(w);
    // Every row of bs_OtherCode is counted, so the check at the end catches a write under any
    // type.
    const int before = count(QStringLiteral("select count(*) from bs_OtherCode"));
    // Each case holds a code, a name (left untyped when empty) and the start of the expected
    // message.
    struct Case {
        QString code, name, message;
    } const cases[] = {
        {QStringLiteral("06"), QString(), QStringLiteral("代码、名称不可为空!")},
        {QStringLiteral("\\"), QStringLiteral("研究生"), QStringLiteral("[代码]中不可含有")},
        {QStringLiteral("061"), QStringLiteral("研究生"), QStringLiteral("[代码]最长只能有2个字符！")},
        {QStringLiteral("06"), QStringLiteral("一个非常非常非常非常非常非常长的学历名称啊"),
         QStringLiteral("[名称]最长只能有20个字符！")},
    };
    // The cases cover a missing name, a backslash in the code, a 3-character code against a limit
    // of 2, and a name longer than 20 characters.
    for (const Case& c : cases) {
        // Messages are cleared for each case, so lastText comes only from this save.
        msgs().clear();
        press(w, "btnNew");
        const int row = g->model()->rowCount() - 1;
        type(g, row, QStringLiteral("代码"), c.code);
        if (!c.name.isEmpty()) type(g, row, QStringLiteral("名称"), c.name);
        press(w, "btnSave");
        // Only the start of the message is compared, so any text after it may vary.
        EXPECT_TRUE(msgs().lastText().startsWith(c.message)) << shown().toStdString();
        // Cancel discards the refused row, so each case starts with no pending row.
        press(w, "btnCancel");
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_OtherCode")), before);
}

using MajorTest = BaseOrgTest;

// Runs on the majors window (code 102).
TEST_P(MajorTest, CreateRefuseAndDeleteByDepartment) {
    QWidget* w = open(102);
    QTableView* g = grid(w);
    // Nothing chosen yet: New asks for a department.
    chooseNode(w, QString());
    EXPECT_EQ(g->model()->rowCount(), 2);
    press(w, "btnNew");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("请先选择科系！"));

    chooseNode(w, QStringLiteral("001"));
    // Department 001 has one major in a fresh database.
    ASSERT_EQ(g->model()->rowCount(), 1);
    msgs().clear();
    press(w, "btnNew");
    int row = g->model()->rowCount() - 1;
    // The new row takes its department from the chosen tree node.
    EXPECT_EQ(cell(g, row, QStringLiteral("科系")), QStringLiteral("001"));
    type(g, row, QStringLiteral("专业代码"), QStringLiteral("00102"));
    type(g, row, QStringLiteral("专业名称"), QStringLiteral("电子商务"));
    // A length of study of 0 is refused like an empty code or name.
    type(g, row, QStringLiteral("学制(年)"), 0);
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("专业代码、名称不可为空或学制不可为0！"));
    // The refused row is still pending, so fixing only the length of study and saving again is
    // enough.
    type(g, row, QStringLiteral("学制(年)"), 3);
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("[专业设置]数据已成功保存！")) << shown().toStdString();
    EXPECT_EQ(text(QStringLiteral("select DepartNO from bs_Major where MajorNO='00102'")),
              QStringLiteral("001"));

    // A code used by another department's major.
    msgs().clear();
    press(w, "btnNew");
    row = g->model()->rowCount() - 1;
    // 00201 belongs to department 002 and is not in the list shown for 001, so this check has to
    // look beyond the loaded rows.
    type(g, row, QStringLiteral("专业代码"), QStringLiteral("00201"));
    type(g, row, QStringLiteral("专业名称"), QStringLiteral("重复"));
    type(g, row, QStringLiteral("学制(年)"), 3);
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("当前专业代码已经存在!\n重复的代码:00201"));
    press(w, "btnCancel");
    // Two majors from a fresh database plus 00102 make 3; the refused 00201 added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Major")), 3);

    // A major that classes use is deleted all the same; the classes keep the code.
    msgs().answer(true);
    // The yes answer queued just before this answers the delete question.
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("专业代码"), QStringLiteral("00101")), 0));
    press(w, "btnDelete");
    // The expected question text ends with a space.
    EXPECT_TRUE(msgs().anyContains(QStringLiteral("确认删除吗？ ")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Major where MajorNO='00101'")), 0);
    // No check stops the delete, and bs_Class still has its 2 rows with code 00101.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class where MajorNO='00101'")), 2);

    // A department without majors takes no new one.
    chooseNode(w, QStringLiteral("003"));
    EXPECT_FALSE(button(w, "btnNew")->isEnabled());
}

// The clerk has rights only on the majors window and only for department 002.
TEST_P(MajorTest, UserSeesOnlyMajorsOfGrantedDepartments) {
    addUser(QStringLiteral("clerk"), {QStringLiteral("FMBS_MAJOR")}, {QStringLiteral("002")});
    QWidget* w = open(102, QStringLiteral("clerk"));
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    // The tree root has a single child, the one department the clerk may see.
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    // Even from the root, the list holds only majors of the granted department.
    chooseNode(w, QString());
    QTableView* g = grid(w);
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(cell(g, 0, QStringLiteral("专业代码")), QStringLiteral("00201"));
}

using ClassTest = BaseOrgTest;

// Runs on the classes window (code 103) with default values set in the user's settings file.
TEST_P(ClassTest, NewClassTakesTheUsersDefaults) {
    // The user's settings, as the settings dialog writes them.
    ASSERT_TRUE(EnsureConfigFile(gMyConfigFile, true));
    // All keys go into one section, and each value comes with its own _Auto flag set to "1".
    const QString s = QStringLiteral("ClassInfo");
    WriteIniStr(gMyConfigFile, s, QStringLiteral("InDate_Auto"), QStringLiteral("1"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("InDate"), QStringLiteral("2006-09-01"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("StudyYears_Auto"), QStringLiteral("1"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("StudyYears"), QStringLiteral("4"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("XueLi_Auto"), QStringLiteral("1"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("XueLiName"), QStringLiteral("中专"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("NewClassID_Auto"), QStringLiteral("1"));
    WriteIniStr(gMyConfigFile, s, QStringLiteral("NewClassID"), QStringLiteral("T"));

    // The settings are written before the window opens, so they are in place whenever the window
    // reads them.
    QWidget* w = open(103);
    press(w, "btnNew");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("请先选择科系！"));
    chooseNode(w, QStringLiteral("002"));
    press(w, "btnNew");
    // New rows are edited in wwDBGridMain, not in the list grid, and that grid must be showing.
    QTableView* g = grid(w, "wwDBGridMain");
    ASSERT_TRUE(g->isVisibleTo(w));
    const int row = g->model()->rowCount() - 1;
    // Only code and name are typed, so every other column checked below comes from the defaults.
    type(g, row, QStringLiteral("班级代码**"), QStringLiteral("2006002010101"));
    type(g, row, QStringLiteral("班级名称**"), QStringLiteral("06级数控1班"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("数据已成功保存！")) << shown().toStdString();
    const QVariantMap key{{QStringLiteral("C"), QStringLiteral("2006002010101")}};
    EXPECT_EQ(text(QStringLiteral("select DepartNO from bs_Class where ClassNO=:C"), key),
              QStringLiteral("002"));
    // count returns the first column of the first row as a number, so here it reads the StudyYears
    // value, 4, not a number of rows.
    EXPECT_EQ(count(QStringLiteral("select StudyYears from bs_Class where ClassNO=:C"), key), 4);
    // InYear 2006 is the year of the default date 2006-09-01.
    EXPECT_EQ(count(QStringLiteral("select InYear from bs_Class where ClassNO=:C"), key), 2006);
    // Only the date part is compared, so any time part stored with it does not matter.
    EXPECT_TRUE(text(QStringLiteral("select InDate from bs_Class where ClassNO=:C"), key)
                    .startsWith(QStringLiteral("2006-09-01")));
    EXPECT_EQ(text(QStringLiteral("select XueLi from bs_Class where ClassNO=:C"), key),
              QStringLiteral("中专"));
    EXPECT_EQ(text(QStringLiteral("select NewCLassID from bs_Class where ClassNO=:C"), key),
              QStringLiteral("T"));
    // A new class is not marked as graduated.
    EXPECT_EQ(count(QStringLiteral("select IsGraduated from bs_Class where ClassNO=:C"), key), 0);

    // Without "新增时使用默认值" the row starts empty and the required fields are asked for.
    w->findChild<QCheckBox*>(QStringLiteral("chkCanDefault"))->setChecked(false);
    // Clears the messages so lastText below comes from the second save.
    msgs().clear();
    press(w, "btnNew");
    const int r2 = g->model()->rowCount() - 1;
    // With defaults off, the length of study starts empty, unlike the 4 above.
    EXPECT_TRUE(cell(g, r2, QStringLiteral("学制(年)")).isEmpty());
    type(g, r2, QStringLiteral("班级代码**"), QStringLiteral("2026002010101"));
    type(g, r2, QStringLiteral("班级名称**"), QStringLiteral("26级数控1班"));
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("班级代码、名称、入学时间、学制不可为空!"));
    // A date of entry gives the year; 1970-01-01 or earlier leaves it as it is.
    type(g, r2, QStringLiteral("入校时间**"), QDate(1970, 1, 1));
    // The save goes ahead with the earliest date the rule leaves alone, so InYear is expected to
    // stay empty.
    type(g, r2, QStringLiteral("学制(年)"), 3);
    press(w, "btnSave");
    EXPECT_EQ(text(QStringLiteral("select InYear from bs_Class where ClassNO='2026002010101'")), QString());
}

// Runs on the classes window with department 001 chosen.
TEST_P(ClassTest, DuplicatesRefusedGraduatedFilterAndDelete) {
    QWidget* w = open(103);
    chooseNode(w, QStringLiteral("001"));
    QTableView* g = grid(w);
    EXPECT_EQ(g->model()->rowCount(), 1); // the graduated class is left out
    // Unticking the at-school box brings back the graduated class; processEvents lets the window
    // react before the rows are counted.
    w->findChild<QCheckBox*>(QStringLiteral("chkOnlyAtSchool"))->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->model()->rowCount(), 2);

    press(w, "btnNew");
    // Editing goes through e, while g stays the list grid used for the delete below.
    QTableView* e = grid(w, "wwDBGridMain");
    const int row = e->model()->rowCount() - 1;
    // This class belongs to department 002 while 001 is chosen, so the duplicate check covers
    // other departments too.
    type(e, row, QStringLiteral("班级代码**"),
         QStringLiteral("2025002010101")); // a class of another department
    type(e, row, QStringLiteral("班级名称**"), QStringLiteral("重复"));
    type(e, row, QStringLiteral("入校时间**"), QDate(2025, 9, 1));
    type(e, row, QStringLiteral("学制(年)"), 3);
    press(w, "btnSave");
    EXPECT_EQ(msgs().lastText(), QStringLiteral("当前班级代码已经存在!\n重复的代码:2025002010101"));
    press(w, "btnCancel");
    // Three classes, as in a fresh database: the refused row added nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class")), 3);

    // Delete leaves nothing else touched.
    msgs().clear();
    msgs().answer(true);
    // The row is chosen in the list grid g, not in the editing grid.
    g->setCurrentIndex(
        g->model()->index(rowOf(g, QStringLiteral("班级代码**"), QStringLiteral("2020001010101")), 0));
    press(w, "btnDelete");
    // front() is the first message shown, which must be the question.
    EXPECT_EQ(msgs().shown().front().text, QStringLiteral("确认删除吗？"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class where ClassNO='2020001010101'")), 0);
    // The list for 001 with graduated classes shown goes from 2 rows to 1.
    EXPECT_EQ(g->model()->rowCount(), 1);
}

TEST_P(ClassTest, FailedDeleteIsReported) {
    QWidget* w = open(103);
    chooseNode(w, QStringLiteral("002"));
    QTableView* g = grid(w);
    // Department 002 has one class in a fresh database.
    ASSERT_EQ(g->model()->rowCount(), 1);
    g->setCurrentIndex(g->model()->index(0, 0));
    // Someone else deletes the class after the list was read: the delete finds no such row.
    auto other = database().connect();
    // The row vanishes after the list was read, so the window's delete finds nothing to remove.
    other->exec(QStringLiteral("delete from bs_Class where ClassNO='2025002010101'"));
    // The question is answered yes so that the delete is really tried.
    msgs().answer(true);
    press(w, "btnDelete");
    // The total expected next, 2, is the 3 classes of a fresh database minus the one the other
    // connection removed; the window's failed delete took no other row.
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("删除失败!原因如下:\n")))
        << shown().toStdString();
    // Nothing else went with it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Class")), 2);
}

// The clerk has rights only on the classes window and only for department 002.
TEST_P(ClassTest, UserSeesOnlyClassesOfGrantedDepartments) {
    addUser(QStringLiteral("clerk"), {QStringLiteral("FMBS_CLASS")}, {QStringLiteral("002")});
    QWidget* w = open(103, QStringLiteral("clerk"));
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    chooseNode(w, QString());
    QTableView* g = grid(w);
    ASSERT_EQ(g->model()->rowCount(), 1);
    // 2025002010101 is the one class of department 002.
    EXPECT_EQ(cell(g, 0, QStringLiteral("班级代码**")), QStringLiteral("2025002010101"));
    // The year refresh keeps to the granted departments as well.
    press(w, "btnReFreshYear");
    // Refreshing by year also leaves only the one class of the granted department.
    EXPECT_EQ(g->model()->rowCount(), 1);

    // A class cannot be put into a department the user may not see.
    chooseNode(w, QStringLiteral("002"));
    // The single class of 002 is made current before Edit, so that class is the one edited.
    g->setCurrentIndex(g->model()->index(0, 0));
    press(w, "btnEdit");
    QTableView* e = grid(w, "wwDBGridMain");
    // Row 0 of the editing grid is the class being edited; 001 is a department the clerk may not
    // use.
    type(e, 0, QStringLiteral("科系"), QStringLiteral("001"));
    press(w, "btnSave");
    // The message counts rows from 1, so row 0 is reported as row 1.
    EXPECT_EQ(msgs().lastText(), QStringLiteral("第1行：科系代码[001]不存在或您无权使用该科系！"));
    // The refused save left the stored department as it was.
    EXPECT_EQ(text(QStringLiteral("select DepartNO from bs_Class where ClassNO='2025002010101'")),
              QStringLiteral("002"));
}

using StartAndNewTest = BaseOrgTest;

// Opens each of the four windows in turn and checks the buttons at start and where New puts the
// cursor.
TEST_P(StartAndNewTest, ButtonsFollowTheRulesAtStartAndNewPutsTheCursorOnTheNewRow) {
    // Each case gives a window code, the grid used for the new row, and the title of the column
    // the cursor must land on.
    struct Case {
        int code;
        const char* grid;  // the grid shown while a row is inserted
        QString firstCell; // the title of the first cell the user may type into
    };
    const Case cases[] = {
        {101, "DBGridEhMain", QStringLiteral("代码")},
        {102, "DBGridEhMain", QStringLiteral("专业代码")}, // the department column is filled in and locked
        {103, "wwDBGridMain", QStringLiteral("科系")},
        {110, "DBGridEhMain", QStringLiteral("代码")},
    };
    // Each window is opened, checked, then closed and destroyed before the next code.
    for (const Case& c : cases) {
        QWidget* w = open(c.code);
        ASSERT_NE(w, nullptr) << c.code;
        // Nothing waits to be saved: 保存, 取消 and 删除 are off until there is something to do.
        for (const char* b : {"btnSave", "btnCancel"})
            EXPECT_FALSE(button(w, b)->isEnabled()) << c.code << " " << b;
        // The classes window also starts with Delete off until a department is chosen.
        if (c.code == 103) {
            EXPECT_FALSE(button(w, "btnDelete")->isEnabled()) << c.code << " (no department chosen)";
        }
        // The majors and classes windows need a department chosen before New adds a row.
        if (c.code == 102 || c.code == 103) chooseNode(w, QStringLiteral("001"));
        if (c.code == 110) {
            // The code list starts with Delete off until a type is chosen.
            EXPECT_FALSE(button(w, "btnDelete")->isEnabled()) << c.code << " (no list chosen)";
            auto* list = w->findChild<QListWidget*>(QStringLiteral("ListMain"));
            // The second entry is clicked; all this step needs is some type chosen.
            Q_EMIT list->itemClicked(list->item(1));
            QCoreApplication::processEvents();
        }
        press(w, "btnNew");
        // The grid shown for a new row depends on the window.
        QTableView* g = grid(w, c.grid);
        ASSERT_TRUE(g->isVisibleTo(w)) << c.code;
        const QModelIndex cur = g->currentIndex();
        // The cursor must be on the new last row, in the column the case names, and that cell must
        // be editable.
        EXPECT_EQ(cur.row(), g->model()->rowCount() - 1) << c.code;
        EXPECT_EQ(cur.column(), column(g, c.firstCell)) << c.code;
        EXPECT_TRUE(g->model()->flags(cur) & Qt::ItemIsEditable) << c.code;
        // Cancel, close and the flush of deferred deletes make sure the window is gone before the
        // next code opens.
        press(w, "btnCancel");
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // None of the four windows showed any message.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();
}

// Each suite runs once for every database kind in TAVU_DB_KINDS, with test names taken from
// TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, CodeListTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, MajorTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, ClassTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, StartAndNewTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
