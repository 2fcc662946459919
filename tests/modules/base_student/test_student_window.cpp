// The students window (function code 105) opened through the module entry, on SQLite and PostgreSQL.

#include "tests/modules/base_student/studentfixture.h"

#include "common/core/tabledesc.h"
#include "common/helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tavu::test {

namespace {
// Save and leaving a row both show this message when the department code, class code, student
// number or name is empty.
const QString kRequired = QStringLiteral("科系代码、班级代码、学号、姓名不可为空！");

// The status-change rows of a student, in a table of its own shape when the schema has none yet.
void addStatusRow(db::Connection& c, const QString& studentNo) {
    // The one-column table is created only when missing, so a schema that already has xj_XJCardYD
    // keeps its own columns.
    if (!c.hasTable(QStringLiteral("xj_XJCardYD")))
        c.exec(QStringLiteral("create table xj_XJCardYD (StudentNO varchar(15))"));
    c.exec(QStringLiteral("insert into xj_XJCardYD (StudentNO) values (:S)"),
           {{QStringLiteral("S"), studentNo}});
}
} // namespace

TEST_P(StudentWindowTest, OpensWithTreeTextsAndEmptyList) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(m_window->objectName(), QStringLiteral("fmbs_Student"));
    // No message may appear while the window opens; the shown texts are joined into the failure
    // output.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("所有科系"));
    EXPECT_EQ(child<QLabel>("lbTitleHint")->text(),
              QStringLiteral("用户可通过[数据]－[Excel数据导入]导入以前的数据。"));
    EXPECT_EQ(child<QLabel>("lbHint1")->text(),
              QStringLiteral("1. [浏览]状态下点击表头可以自动排序。  表格前4列固定,不能移动。"));
    EXPECT_EQ(child<QLabel>("lbHint2")->text(), QStringLiteral("2. 右击表格,可以设置表格列参数。"));
    EXPECT_TRUE(child<QCheckBox>("cbAutoCreateSTDNO")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("ckUseWav")->isChecked());
    EXPECT_EQ(child<QToolButton>("btnDelete")->text(), QStringLiteral("删除>>"));
    EXPECT_EQ(browseGrid()->model()->rowCount(), 0);
    // The settings file of the user exists after the window opened.
    EXPECT_TRUE(QFile::exists(userFolderOf(QStringLiteral("admin")) + QStringLiteral("/MyConFig.Ini")));

    // Every class under its department, graduated ones included; the filter narrows the tree.
    bool listed = false;
    // Under the default filter the graduated class G1 is listed.
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        listed = listed || (*it)->text(0) == QStringLiteral("计算机毕业班[G1]");
    EXPECT_TRUE(listed);
    // Setting the index rebuilds the tree at once, and then no node carries "[G1]".
    child<QComboBox>("edtBiYeFilter")->setCurrentIndex(1); // 未毕业班级
    bool hasGraduated = false;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        hasGraduated = hasGraduated || (*it)->text(0).contains(QStringLiteral("[G1]"));
    EXPECT_FALSE(hasGraduated);
}

TEST_P(StudentWindowTest, TreeNodesListTheirStudentsWithDefaultHideFilter) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    EXPECT_EQ(child<QLineEdit>("edtClassNO")->text(), QStringLiteral("C1"));
    EXPECT_EQ(child<QLineEdit>("edtClassName")->text(), QStringLiteral("计算机1班"));
    EXPECT_EQ(child<QLineEdit>("edtDepartNO")->text(), QStringLiteral("001"));
    // By default transferred students are hidden, suspended ones shown.
    EXPECT_EQ(columnTexts(QStringLiteral("学号")),
              (QStringList{QStringLiteral("C101"), QStringLiteral("C102"), QStringLiteral("C104")}));
    EXPECT_EQ(child<QLabel>("pnSumRec")->text(), QStringLiteral("记录数:3"));

    choose(QStringLiteral("002"));
    EXPECT_EQ(columnTexts(QStringLiteral("学号")), QStringList{QStringLiteral("D101")});
    // A department node is not a class, so the class code field is cleared.
    EXPECT_TRUE(child<QLineEdit>("edtClassNO")->text().isEmpty());
    // The online password never shows.
    EXPECT_EQ(columnTexts(QStringLiteral("网上查分密码")), QStringList{QStringLiteral("******")});

    choose(QString());
    // The root lists C101, C102, C104 and D101; C103 stays hidden.
    EXPECT_EQ(browseGrid()->model()->rowCount(), 4);
}

TEST_P(StudentWindowTest, HideSettingsChooseWhichStudentsAreListed) {
    // Settings are written before open() because the window reads them as it opens. Showing
    // transferred students and hiding suspended ones swaps C104 for C103.
    writeSetting(QStringLiteral("admin"), QStringLiteral("StudentInfo"), QStringLiteral("HideTurnSchOut"),
                 QStringLiteral("0"));
    writeSetting(QStringLiteral("admin"), QStringLiteral("StudentInfo"), QStringLiteral("HideSuspend"),
                 QStringLiteral("1"));
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    EXPECT_EQ(columnTexts(QStringLiteral("学号")),
              (QStringList{QStringLiteral("C101"), QStringLiteral("C102"), QStringLiteral("C103")}));
}

TEST_P(StudentWindowTest, NewStudentGetsClassAndGeneratedNumberAndIsSaved) {
    ASSERT_NE(open(), nullptr);
    choose(QString());
    click("btnNew");
    // With only the root chosen, a new row is refused because no class is selected.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择班级！"));

    choose(QStringLiteral("C2"));
    click("btnNew");
    ASSERT_TRUE(editGrid()->isVisible() || !editGrid()->isHidden());
    // SN 7 in class C2 gives the generated number C207 looked up below.
    type(QStringLiteral("编号"), 7);
    moveTo(QStringLiteral("姓名"));
    type(QStringLiteral("姓名"), QStringLiteral("孙八"));
    // "t" is stored as 男.
    type(QStringLiteral("性别"), QStringLiteral("t"));
    type(QStringLiteral("民族"), QStringLiteral("回族"));
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("保存"));
    EXPECT_EQ(text(QStringLiteral("select StudentName from bs_Student where StudentNO='C207'")),
              QStringLiteral("孙八"));
    EXPECT_EQ(text(QStringLiteral("select DepartNO from bs_Student where StudentNO='C207'")),
              QStringLiteral("001"));
    EXPECT_EQ(text(QStringLiteral("select ClassNO from bs_Student where StudentNO='C207'")),
              QStringLiteral("C2"));
    EXPECT_EQ(text(QStringLiteral("select Sex from bs_Student where StudentNO='C207'")),
              QStringLiteral("男"));
    // The nation is typed by name and stored as its code.
    EXPECT_EQ(text(QStringLiteral("select NationNO from bs_Student where StudentNO='C207'")),
              QStringLiteral("03"));
    // The undo copy of this window.
    EXPECT_TRUE(QFile::exists(userFolderOf(QStringLiteral("admin")) + QStringLiteral("/Student.Dat")));
}

TEST_P(StudentWindowTest, GeneratedNumbersAndSexShorthand) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C2"));
    struct Case {
        int sn;
        const char* sex;
        const char* number;
        const char* storedSex;
    };
    // The cases are 0 to C200, 12 to C212 and 123 to C2123 (three digits stay). The sex is given
    // as T, as f, and once already in Chinese, which is kept.
    const Case cases[] = {{0, "T", "C200", "男"}, {12, "f", "C212", "女"}, {123, "男", "C2123", "男"}};
    for (const Case& c : cases) {
        // Class C2 stays chosen, so each loop adds one new row to it.
        click("btnNew");
        type(QStringLiteral("编号"), c.sn);
        type(QStringLiteral("姓名"), QStringLiteral("学生%1").arg(c.sn));
        type(QStringLiteral("性别"), QString::fromUtf8(c.sex));
        prompts->clear();
        click("btnSave");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！")) << c.number;
        EXPECT_EQ(text(QStringLiteral("select Sex from bs_Student where StudentNO='%1'")
                           .arg(QLatin1String(c.number))),
                  QString::fromUtf8(c.storedSex));
    }

    // Without automatic numbering the number stays as typed (here: empty, so the row is refused).
    child<QCheckBox>("cbAutoCreateSTDNO")->setChecked(false);
    click("btnNew");
    // With numbering off, the SN is not turned into a number, so the number stays empty and
    // kRequired is shown.
    type(QStringLiteral("编号"), 9);
    type(QStringLiteral("姓名"), QStringLiteral("无学号"));
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), kRequired);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentName='无学号'")), 0);
}

TEST_P(StudentWindowTest, LongNumbersAreRefusedWithAClearMessage) {
    ASSERT_NE(open(), nullptr);
    // The 14-character class code plus SN "05" makes 16 characters.
    choose(QStringLiteral("L2345678901234"));
    click("btnNew");
    prompts->clear();
    type(QStringLiteral("编号"), 5);
    // The refusal comes when the cursor leaves the SN cell, before any save, and the number cell
    // is left empty.
    moveTo(QStringLiteral("姓名"));
    ASSERT_FALSE(prompts->texts().isEmpty());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral(
        "自动产生的学号“L234567890123405”有16个字符，超过了学号的最大长度15个字符，不能使用！")))
        << prompts->lastText().toStdString();
    const int noCol = column(editGrid(), QStringLiteral("学号"));
    EXPECT_TRUE(
        editGrid()->model()->index(editGrid()->currentIndex().row(), noCol).data().toString().isEmpty());

    // Typed by hand, the number is refused before the database sees it.
    type(QStringLiteral("学号"), QStringLiteral("1234567890123456"));
    type(QStringLiteral("姓名"), QStringLiteral("长学号"));
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("[学号]最长只能有15个字符！\n过长的内容:1234567890123456"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentName='长学号'")), 0);
}

TEST_P(StudentWindowTest, DuplicateNumberIsRefusedAtPost) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C2"));
    click("btnNew");
    // Numbering is turned off after btnNew, so the typed number is kept as is.
    child<QCheckBox>("cbAutoCreateSTDNO")->setChecked(false);
    type(QStringLiteral("学号"), QStringLiteral("c101"));
    type(QStringLiteral("姓名"), QStringLiteral("重号"));
    prompts->clear();
    click("btnSave");
    // "c101" differs from the stored C101 only in case, yet it is refused as a duplicate; the
    // message repeats the number as typed.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("当前学生学号已经存在!\n重复的代码:c101"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentName='重号'")), 0);
}

TEST_P(StudentWindowTest, IncompleteRowsAreNeverWrittenEvenWhenLeft) {
    // CanMoveRecOnError is "1" by default: an incomplete row may be left, but never saved.
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    click("btnNew");
    // SN 8 in C1 would become C108.
    type(QStringLiteral("编号"), 8);
    prompts->clear();
    // Leaving the row: the message, and the cursor moves on.
    editGrid()->setCurrentIndex(editGrid()->model()->index(0, column(editGrid(), QStringLiteral("姓名"))));
    EXPECT_EQ(prompts->lastText(), kRequired);
    // Another, valid change in the same batch.
    click("btnEdit");
    type(QStringLiteral("姓名"), QStringLiteral("张三丰"));
    prompts->clear();
    click("btnSave");
    // The batch is refused as a whole: neither the new C108 nor the valid rename of C101 is
    // written.
    EXPECT_EQ(prompts->lastText(), kRequired);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C108'")), 0);
    EXPECT_EQ(text(QStringLiteral("select StudentName from bs_Student where StudentNO='C101'")),
              QStringLiteral("张三"));
}

TEST_P(StudentWindowTest, WithoutCanMoveTheIncompleteRowCannotBeLeft) {
    // "3" turns CanMoveRecOnError off, as the rules test showed.
    writeSetting(QStringLiteral("admin"), QStringLiteral("StudentInfo"), QStringLiteral("CanMoveRecOnError"),
                 QStringLiteral("3"));
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    click("btnNew");
    type(QStringLiteral("编号"), 8);
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), kRequired);
    // Still inserting: the editing grid is shown and the tree is locked.
    EXPECT_FALSE(tree()->isEnabled());
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C108'")), 0);
}

TEST_P(StudentWindowTest, RefusedSaveComesBackFromTheUndoCopy) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    click("btnEdit");
    type(QStringLiteral("姓名"), QStringLiteral("张三改"));
    // Someone else changes the same student meanwhile.
    std::unique_ptr<db::Connection> other = m_db->connect();
    other->exec(QStringLiteral("update bs_Student set StudentName='别人改' where StudentNO='C101'"));
    prompts->clear();
    click("btnSave");
    ASSERT_FALSE(prompts->texts().isEmpty());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("保存数据时失败！原因:\n")))
        << prompts->lastText().toStdString();
    // The failure message must not contain the database name from the connection spec.
    EXPECT_FALSE(prompts->lastText().contains(m_db->spec().database));
    EXPECT_EQ(text(QStringLiteral("select StudentName from bs_Student where StudentNO='C101'")),
              QStringLiteral("别人改"));
    // The user's edit is still there, waiting.
    EXPECT_EQ(columnTexts(QStringLiteral("姓名")).value(0), QStringLiteral("张三改"));
}

TEST_P(StudentWindowTest, EditsLeftPendingSurviveTheTreeAndClassFilter) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    click("btnEdit");
    type(QStringLiteral("姓名"), QStringLiteral("张三改"));
    // Leaving the row posts it; the change waits in the batch, and Save and Cancel stay on for it.
    editGrid()->setCurrentIndex(editGrid()->model()->index(1, column(editGrid(), QStringLiteral("姓名"))));
    ASSERT_TRUE(child<QToolButton>("btnSave")->isEnabled());
    ASSERT_TRUE(child<QToolButton>("btnCancel")->isEnabled());
    // The tree and the class filter, which re-read the list, stay locked until the batch is
    // saved or cancelled.
    EXPECT_FALSE(tree()->isEnabled());
    EXPECT_FALSE(child<QComboBox>("edtBiYeFilter")->isEnabled());
    // Edit mode is entered again before saving the pending batch; after the save the tree and the
    // filter are enabled again.
    click("btnEdit");
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(text(QStringLiteral("select StudentName from bs_Student where StudentNO='C101'")),
              QStringLiteral("张三改"));
    EXPECT_TRUE(tree()->isEnabled());
    EXPECT_TRUE(child<QComboBox>("edtBiYeFilter")->isEnabled());
}

TEST_P(StudentWindowTest, DeleteRemovesTheStudentAndItsRows) {
    addStatusRow(conn(), QStringLiteral("C102"));
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    // Row 1 of C1 is C102, because the list runs C101, C102, C104.
    browseGrid()->setCurrentIndex(browseGrid()->model()->index(1, 0));
    // The next question is answered yes, so the delete goes ahead after the warning.
    prompts->answer(true);
    child<QAction>("mnDeleteBase")->trigger();
    ASSERT_GE(prompts->shown().size(), 2u);
    EXPECT_TRUE(prompts->shown()[0].text.startsWith(
        QStringLiteral("警告：删除成功后，以下与当前学生相关的信息都将删除：")));
    EXPECT_EQ(prompts->shown()[0].caption, QStringLiteral("删除"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功删除!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C102'")), 0);
    // The status row added for C102 is deleted together with the student.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_XJCardYD")), 0);
    EXPECT_EQ(columnTexts(QStringLiteral("学号")),
              (QStringList{QStringLiteral("C101"), QStringLiteral("C104")}));
    EXPECT_EQ(child<QLabel>("pnSumRec")->text(), QStringLiteral("记录数:2"));
}

TEST_P(StudentWindowTest, FailedDeleteStepRollsEverythingBack) {
    addStatusRow(conn(), QStringLiteral("C101"));
    // A family table the delete cannot use.
    if (conn().hasTable(QStringLiteral("bs_StdFamily")))
        conn().exec(QStringLiteral("drop table bs_StdFamily"));
    conn().exec(QStringLiteral("create table bs_StdFamily (FamilyID integer)"));
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C1"));
    prompts->answer(true);
    child<QAction>("mnDeleteBase")->trigger();
    const QString msg = prompts->lastText();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("删除学生家庭成员资料时出错!原因:\n"))) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QStringLiteral("\n\n删除已全部撤销，当前学生的资料没有删除。")));
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("数据已成功删除!")));
    // The student and its status row both remain, so the steps before the family step were undone
    // as well.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C101'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_XJCardYD")), 1);
}

TEST_P(StudentWindowTest, LimitedUserSeesAndWritesOnlyOwnDepartments) {
    addLimitedUser(QStringLiteral("clerk"), {QStringLiteral("002")});
    ASSERT_NE(open(QStringLiteral("clerk")), nullptr);
    // The clerk's tree root has one department, 002.
    ASSERT_EQ(tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(tree()->topLevelItem(0)->child(0)->text(0).endsWith(QStringLiteral("[002]")));
    choose(QString());
    EXPECT_EQ(columnTexts(QStringLiteral("学号")), QStringList{QStringLiteral("D101")});

    // A department typed into a new row must be one of the user's.
    choose(QStringLiteral("D1"));
    click("btnNew");
    // Department 001 and class C1 are typed into a row started under D1; the rights check refuses
    // them at save.
    type(QStringLiteral("科系代码"), QStringLiteral("001"));
    type(QStringLiteral("班级代码"), QStringLiteral("C1"));
    type(QStringLiteral("编号"), 9);
    type(QStringLiteral("姓名"), QStringLiteral("越权"));
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("科系代码[001]不存在或您无权使用该科系！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentName='越权'")), 0);
}

TEST_P(StudentWindowTest, EveryColumnIsShownAndHiddenOnesStayHidden) {
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("002"));
    // Every column of the student table, under its title; the online password masked.
    const core::TableDesc& table = core::table(QStringLiteral("bs_Student"));
    // The grid shows one column for each column in the bs_Student descriptor.
    EXPECT_EQ(browseGrid()->model()->columnCount(), table.columns.size());
    for (const char* title :
         {"学号", "姓名", "特长与爱好", "相片文件", "个人电话", "宿舍电话", "担任职务2", "自定义(整数)1"})
        EXPECT_GE(column(browseGrid(), QString::fromUtf8(title)), 0) << title;
    EXPECT_EQ(columnTexts(QStringLiteral("网上查分密码")), QStringList{QStringLiteral("******")});

    // The user hides the department and the hobbies; the grid layout keeps that for the next time.
    browseGrid()->setColumnHidden(column(browseGrid(), QStringLiteral("科系代码")), true);
    browseGrid()->setColumnHidden(column(browseGrid(), QStringLiteral("特长与爱好")), true);
    // The second open in this test reads back the hidden columns that the closed window kept.
    closeWindow();
    ASSERT_NE(open(), nullptr);
    choose(QStringLiteral("C2"));
    EXPECT_TRUE(browseGrid()->isColumnHidden(column(browseGrid(), QStringLiteral("科系代码"))));
    EXPECT_TRUE(browseGrid()->isColumnHidden(column(browseGrid(), QStringLiteral("特长与爱好"))));
    EXPECT_FALSE(browseGrid()->isColumnHidden(column(browseGrid(), QStringLiteral("相片文件"))));

    // A new row starts at its first cell the user may type into and sees (the class code here),
    // in an editing grid that hides what the user hid.
    click("btnNew");
    QTableView* edit = editGrid();
    // isVisibleTo checks visibility relative to the window, whether or not the window itself is on
    // screen.
    ASSERT_TRUE(edit->isVisibleTo(m_window));
    EXPECT_TRUE(edit->isColumnHidden(column(edit, QStringLiteral("特长与爱好"))));
    EXPECT_EQ(edit->currentIndex().row(), edit->model()->rowCount() - 1);
    // The department column is hidden, so the class code is the first cell the user can see and
    // type into.
    EXPECT_EQ(edit->currentIndex().column(), column(editGrid(), QStringLiteral("班级代码")));
    // Hobbies and the personal phone are typed in the list; the dormitory and the photo are not.
    type(QStringLiteral("编号"), 9);
    type(QStringLiteral("姓名"), QStringLiteral("周九"));
    type(QStringLiteral("个人电话"), QStringLiteral("13900000000"));
    // The photo column's cell lacks Qt::ItemIsEditable in the editing grid.
    EXPECT_FALSE(editGrid()->model()->flags(editGrid()->model()->index(
                     edit->currentIndex().row(), column(editGrid(), QStringLiteral("相片文件")))) &
                 Qt::ItemIsEditable);
    prompts->clear();
    click("btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // SN 9 in C2 gives C209.
    EXPECT_EQ(text(QStringLiteral("select PersonalTelNO from bs_Student where StudentNO='C209'")),
              QStringLiteral("13900000000"));
}

// Every TEST_P above runs once per database kind.
INSTANTIATE_TEST_SUITE_P(Db, StudentWindowTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
