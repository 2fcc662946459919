// Teachers (104), courses (106) and exam types (108) kept through the module entry.

#include "tests/modules/base_data2/prandelfixture.h"

#include "schema/steps.h"

#include <QTreeWidget>

namespace tavu::test {

namespace {

// Two departments give the tree distinct nodes, so department filtering can be checked.
class TeachingWindows : public PrandelTest {
protected:
    void SetUp() override {
        PrandelTest::SetUp();
        addDepart(QStringLiteral("001"), QStringLiteral("信息技术系"));
        addDepart(QStringLiteral("002"), QStringLiteral("机电工程系"));
    }
    // Teachers added here are in service (AtPOS 1).
    void addTeacher(const QString& no, const QString& depart, const QString& name) {
        conn().exec(
            QStringLiteral(
                "insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, AtPOS) values (:t, :d, :n, 1)"),
            {{QStringLiteral("t"), no}, {QStringLiteral("d"), depart}, {QStringLiteral("n"), name}});
    }
    // A course may name a department that is not in bs_Depart, such as "000".
    void addCourse(const QString& no, const QString& depart, const QString& name) {
        conn().exec(
            QStringLiteral("insert into bs_Course (CourseNO, DepartNO, CourseName) values (:c, :d, :n)"),
            {{QStringLiteral("c"), no}, {QStringLiteral("d"), depart}, {QStringLiteral("n"), name}});
    }
};

} // namespace

// Window 104 edits a new row in a separate editing grid, then returns to the browse grid after the
// save.
TEST_P(TeachingWindows, NewTeacherStartsInServiceInTheChosenDepartmentAndIsSaved) {
    QWidget* w = open(104);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("教师信息"));
    // The chosen node decides the department of the new row, checked below as "002".
    chooseNode(w, QStringLiteral("002"));
    click(w, "btnNew");
    QTableView* g = grid(w, "wwDBGridMain");
    ASSERT_TRUE(g->isVisibleTo(w));
    const int row = g->model()->rowCount() - 1;
    EXPECT_EQ(cell(g, row, QStringLiteral("科系代码")), QStringLiteral("002"));
    // The code is typed with spaces but queried as 'T9001', so the save is expected to trim it.
    setCell(g, row, QStringLiteral("教师代码**"), QStringLiteral(" T9001 "));
    setCell(g, row, QStringLiteral("姓名**"), QStringLiteral("周立"));
    setCell(g, row, QStringLiteral("工作性质"), QStringLiteral("兼职"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // In service (AtPOS 1) is set on a new teacher without being typed.
    EXPECT_EQ(scalar(QStringLiteral("select AtPOS from bs_Teacher where TeacherNO='T9001'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select DepartNO from bs_Teacher where TeacherNO='T9001'")).toString(),
              QStringLiteral("002"));
    EXPECT_EQ(scalar(QStringLiteral("select WorkType from bs_Teacher where TeacherNO='T9001'")).toString(),
              QStringLiteral("兼职"));
    // After a successful save, the browse grid is shown again.
    EXPECT_TRUE(grid(w, "DBGridEhMain")->isVisibleTo(w));
}

// Three refusals in a row on the same unsaved row; none of them writes anything.
TEST_P(TeachingWindows, TeacherRefusalsKeepTheRowsAndSayWhy) {
    addTeacher(QStringLiteral("T0101"), QStringLiteral("001"), QStringLiteral("王建国"));
    QWidget* w = open(104);
    chooseNode(w, QStringLiteral("001"));

    click(w, "btnNew");
    QTableView* g = grid(w, "wwDBGridMain");
    int row = g->model()->rowCount() - 1;
    // Only the code is filled, so the empty name is refused first.
    setCell(g, row, QStringLiteral("教师代码**"), QStringLiteral("T0102"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("教师代码、姓名不可为空 ！"));

    // "t0101" differs from the stored "T0101" only in letter case and is still refused as a
    // duplicate. The message quotes the code as typed.
    setCell(g, row, QStringLiteral("教师代码**"), QStringLiteral("t0101"));
    setCell(g, row, QStringLiteral("姓名**"), QStringLiteral("李四"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("当前教师代码已经存在!\n重复的代码:t0101"));

    // A code containing a character the window refuses, here "/".
    setCell(g, row, QStringLiteral("教师代码**"), QStringLiteral("T/02"));
    click(w, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("[教师代码]中不可含有")))
        << prompts->lastText().toStdString();
    // Only the teacher added before the window opened remains.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_Teacher")).toInt(), 1);
}

TEST_P(TeachingWindows, TeachersAndCoursesListOnlyTheUsersDepartmentsFromTheStart) {
    addTeacher(QStringLiteral("T0101"), QStringLiteral("001"), QStringLiteral("王建国"));
    addTeacher(QStringLiteral("T0201"), QStringLiteral("002"), QStringLiteral("刘志强"));
    addCourse(QStringLiteral("01001"), QStringLiteral("001"), QStringLiteral("程序设计"));
    addCourse(QStringLiteral("02001"), QStringLiteral("002"), QStringLiteral("机械制图"));
    // A public course under "000", a department SetUp removed.
    addCourse(QStringLiteral("00001"), QStringLiteral("000"), QStringLiteral("语文"));
    // User u1 may reach only department 001. The course window's rights row is inserted by hand
    // because addUser grants a single window key.
    addUser(QStringLiteral("u1"), QStringLiteral("fmbs_Teacher"), {QStringLiteral("001")});
    conn().exec(QStringLiteral(
        "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanBrowse) "
        "values ('u1', 'fmbs_Course', 1, 1, 1, 1)"));

    QWidget* t = open(104, QStringLiteral("u1"));
    QTableView* tg = grid(t, "DBGridEhMain");
    // u1 sees only the teacher of 001 as soon as the window opens, before any node is chosen.
    ASSERT_EQ(tg->model()->rowCount(), 1);
    EXPECT_EQ(cell(tg, 0, QStringLiteral("教师代码**")), QStringLiteral("T0101"));
    // Choosing the root does not widen the list beyond u1's departments.
    chooseNode(t, QString());
    EXPECT_EQ(tg->model()->rowCount(), 1);

    QWidget* c = open(106, QStringLiteral("u1"));
    QTableView* cg = grid(c, "DBGridEhMain");
    ASSERT_EQ(cg->model()->rowCount(), 1);
    EXPECT_EQ(cell(cg, 0, QStringLiteral("课程代码**")), QStringLiteral("01001"));

    // The administrator sees every department's courses; public courses where "000" is a department.
    delete t;
    delete c;
    QWidget* a = open(106);
    // The administrator sees courses 01001 and 02001; course 00001 stays hidden while no
    // department "000" exists.
    EXPECT_EQ(grid(a, "DBGridEhMain")->model()->rowCount(), 2);
    delete a;
    addDepart(QStringLiteral("000"), QStringLiteral("公共课程"));
    a = open(106);
    // Once department "000" exists, the public course appears too, so there are three rows.
    EXPECT_EQ(grid(a, "DBGridEhMain")->model()->rowCount(), 3);
}

TEST_P(TeachingWindows, CourseIsSavedWithItsCreditAndDeletedAfterTheQuestion) {
    QWidget* w = open(106);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("课程名称设置"));
    chooseNode(w, QStringLiteral("001"));
    click(w, "btnNew");
    // Unlike the teachers window, the course window adds its new row in the browse grid itself.
    QTableView* g = grid(w, "DBGridEhMain");
    const int row = g->model()->rowCount() - 1;
    setCell(g, row, QStringLiteral("课程代码**"), QStringLiteral("01009"));
    // Only the code is filled, so the empty name is refused.
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("课程代码和名称不可为空!"));
    setCell(g, row, QStringLiteral("课程名称**"), QStringLiteral("数据库应用"));
    setCell(g, row, QStringLiteral("学分"), QStringLiteral("2.5"));
    setCell(g, row, QStringLiteral("课时数"), QStringLiteral("54"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // The credit typed as text "2.5" is stored as a number.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select XueFen from bs_Course where CourseNO='01009'")).toDouble(),
                     2.5);
    EXPECT_EQ(scalar(QStringLiteral("select DepartNO from bs_Course where CourseNO='01009'")).toString(),
              QStringLiteral("001"));

    // Deleting needs a yes; a no leaves the course.
    prompts->answer(false);
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("确认删除当前选定的课程吗？"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_Course")).toInt(), 1);
    prompts->answer(true);
    click(w, "btnDelete");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bs_Course")).toInt(), 0);
    // After the confirmed delete, the grid row is gone as well.
    EXPECT_EQ(g->model()->rowCount(), 0);
}

TEST_P(TeachingWindows, NewRowPutsTheCursorOnItsFirstEditableCell) {
    addTeacher(QStringLiteral("T0101"), QStringLiteral("001"), QStringLiteral("王建国"));
    addCourse(QStringLiteral("01001"), QStringLiteral("001"), QStringLiteral("程序设计"));
    // Each entry names a window, the grid it edits new rows in, and the title of the column
    // expected to get the cursor. For courses, that column is the department, not the code.
    const struct {
        int code;
        const char* grid;
        QString title;
    } windows[] = {
        {104, "wwDBGridMain", QStringLiteral("教师代码**")},
        {106, "DBGridEhMain", QStringLiteral("科系")},
    };
    for (const auto& win : windows) {
        // Labels any failure in this pass with the window number.
        SCOPED_TRACE(win.code);
        QWidget* w = open(win.code);
        ASSERT_NE(w, nullptr);
        chooseNode(w, QStringLiteral("001"));
        click(w, "btnNew");
        QTableView* g = grid(w, win.grid);
        ASSERT_TRUE(g->isVisibleTo(w));
        const QModelIndex cur = g->currentIndex();
        EXPECT_EQ(cur.row(), g->model()->rowCount() - 1);
        EXPECT_EQ(cur.column(), columnOf(g->model(), win.title));
        EXPECT_TRUE(g->model()->flags(cur) & Qt::ItemIsEditable);
        // Cancelling the new row lets the loop open the next window without pending edits.
        click(w, "btnCancel");
    }
}

TEST_P(TeachingWindows, ExamTypesKeepTheirWeightsInSortOrder) {
    QWidget* w = open(108);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("考试类型"));
    QTableView* g = grid(w, "DBGridEhMain");
    const struct {
        const char *no, *name;
        int percent, sort;
    } types[] = {{"01", "期中考试", 40, 2}, {"02", "期末考试", 60, 1}};
    for (const auto& t : types) {
        click(w, "btnNew");
        const int row = g->model()->rowCount() - 1;
        setCell(g, row, QStringLiteral("代码"), QString::fromUtf8(t.no));
        setCell(g, row, QStringLiteral("名称"), QString::fromUtf8(t.name));
        setCell(g, row, QStringLiteral("占总评百比分比(%)"), t.percent);
        setCell(g, row, QStringLiteral("排序优先级"), t.sort);
        click(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select sum(ScorePercent) from bs_ExamType")).toInt(), 100);

    // A share outside 0 to 100 is refused and nothing is written.
    click(w, "btnEdit");
    // 120 lies outside 0 to 100, so the save must refuse it.
    setCell(g, 0, QStringLiteral("占总评百比分比(%)"), 120);
    click(w, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("[占总评百比分比(%)]必须在0到100之间！")));
    click(w, "btnCancel");
    // The largest share is still 60, so 120 was never written.
    EXPECT_EQ(scalar(QStringLiteral("select max(ScorePercent) from bs_ExamType")).toInt(), 60);

    // A duplicate code among the typed rows is refused by the key check.
    click(w, "btnNew");
    const int row = g->model()->rowCount() - 1;
    // "01" already exists, so the key check refuses this new row.
    setCell(g, row, QStringLiteral("代码"), QStringLiteral("01"));
    setCell(g, row, QStringLiteral("名称"), QStringLiteral("补考"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("当前考试代码已经存在!\n重复的代码:01"));
    click(w, "btnCancel");

    // Re-read: ordered by SortIndex, then code.
    delete w;
    w = open(108);
    g = grid(w, "DBGridEhMain");
    ASSERT_EQ(g->model()->rowCount(), 2);
    EXPECT_EQ(cell(g, 0, QStringLiteral("代码")), QStringLiteral("02"));
    EXPECT_EQ(cell(g, 1, QStringLiteral("代码")), QStringLiteral("01"));
}

INSTANTIATE_TEST_SUITE_P(Db, TeachingWindows, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test

namespace tavu::test {

// The demonstration school brings teachers, courses (public ones included) and exam types whose
// shares make up the overall mark.
TEST_P(PrandelTest, DemonstrationSchoolHasTeachersCoursesAndExamTypes) {
    // The demonstration data is applied on top of the account schema from SetUp.
    schema::applyTrack(conn(), schema::demoTrack());
    EXPECT_GE(scalar(QStringLiteral("select count(*) from bs_Teacher")).toInt(), 10);
    // Every teacher's department exists in bs_Depart.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "select count(*) from bs_Teacher where DepartNO not in (select DepartNO from bs_Depart)"))
            .toInt(),
        0);
    EXPECT_GE(scalar(QStringLiteral("select count(*) from bs_Course where DepartNO='000'")).toInt(), 1);
    // Only exam types with a positive share count toward the 100.
    EXPECT_EQ(
        scalar(QStringLiteral("select sum(ScorePercent) from bs_ExamType where ScorePercent>0")).toInt(),
        100);
    QWidget* w = open(104);
    ASSERT_NE(w, nullptr);
    // The administrator's browse grid lists every teacher in the table.
    EXPECT_EQ(grid(w, "DBGridEhMain")->model()->rowCount(),
              scalar(QStringLiteral("select count(*) from bs_Teacher")).toInt());
}

// PrandelTest is instantiated directly because the test above uses the base fixture itself.
INSTANTIATE_TEST_SUITE_P(Db, PrandelTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
