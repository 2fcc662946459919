// Fee tasks (save, number, sum, department, approval lock) and the generation of due orders.
#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/grid/datagrid.h"
#include "modules/fees/createdue_dialog.h"
#include "modules/fees/feetasks.h"
#include "modules/fees/taskinfo_window.h"
#include "platform/db/dataset.h"
#include "tests/modules/fees/feesfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Tests fee tasks and due-order generation on each database kind. SetUp seeds two departments with
// one class each, students S1 to S3 in C1 of 001 and S9 in C2 of 002, and items 01 to 03. addTask
// writes a task on C1 with numbered lines. Some tests drive the task document through Maintenance
// with applyTaskRules; others use the task window (code 505) and the generation dialog through
// their widgets. The rest call createStudentDueOrder, generateDues and findStudents directly and
// check the stored rows.
class FeeTasks : public FeeFixture {
protected:
    void SetUp() override {
        FeeFixture::SetUp();
        // Removes any departments already present, so the department lists hold exactly 001 and
        // 002.
        exec(QStringLiteral("delete from bs_Depart"));
        for (const char* d : {"001", "002"})
            exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :n, 0)"),
                 {{QStringLiteral("d"), QString::fromLatin1(d)},
                  {QStringLiteral("n"), QStringLiteral("系") + QString::fromLatin1(d)}});
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C1', "
                            "'一班', '001', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values ('C2', "
                            "'二班', '002', 0)"));
        for (const char* s : {"S1", "S2", "S3"})
            exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) "
                                "values (:s, :s, 'C1', '001', '男')"),
                 {{QStringLiteral("s"), QString::fromLatin1(s)}});
        exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values "
                            "('S9', 'S9', 'C2', '002', '女')"));
        for (const char* i : {"01", "02", "03"})
            exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values (:i, "
                                ":i, '001', 1)"),
                 {{QStringLiteral("i"), QString::fromLatin1(i)}});
    }
    // Writes a task for class C1 of department 001, term 1 of 2025, not yet generated. Its lines
    // take items 01, 02 and so on in order: {100, 200} gives 01 at 100 and 02 at 200.
    void addTask(const QString& no, const QString& checkId, const QList<qint64>& fees) {
        exec(
            QStringLiteral(
                "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, DepartNO, "
                "CheckID, CreatedDueID) values (:t, :t, 2025, 1, 1, 'C1', '001', :c, 'F')"),
            {{QStringLiteral("t"), no}, {QStringLiteral("c"), checkId}});
        int i = 0;
        for (qint64 f : fees)
            exec(QStringLiteral(
                     "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values (:t, :i, :f)"),
                 {{QStringLiteral("t"), no},
                  {QStringLiteral("i"), QStringLiteral("0%1").arg(++i)},
                  {QStringLiteral("f"), f}});
    }
    // Directory for undo files; each test gets its own, removed with the fixture.
    QTemporaryDir undo;
};

TEST_P(FeeTasks, SaveDropsItemlessLinesFillsSumAndDepartmentAndDrawsTheNumber) {
    EmptyDocument doc(conn(), QStringLiteral("fee_Task"), undo.path());
    db::DataSet &main = doc.main, &lines = doc.lines;
    core::Maintenance& m = doc.m;
    QString saved;
    // Task rules on the document; saved receives the number drawn at a successful save.
    fees::applyTaskRules(m, lines, &saved);

    main.append();
    main.setValue(QStringLiteral("TaskNO"), fees::kNewTaskNo);
    main.setValue(QStringLiteral("GetFeeRangeID"), 1);
    // The lower-case class number must still resolve to C1 and its department 001.
    main.setValue(QStringLiteral("ClassNO"), QStringLiteral("c1"));
    main.setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    main.setValue(QStringLiteral("TheYear"), 2025);
    // TheTerm is left empty so that the first save is refused.
    main.post();
    // A line with no item, to be dropped at the save; the same is done again after the real line.
    lines.append();
    lines.post();
    lines.append();
    lines.setValue(QStringLiteral("FeeItemNO"), QStringLiteral("02"));
    lines.setValue(QStringLiteral("NormalFee"), 15050);
    lines.post();
    lines.append();
    lines.post();

    core::Result r = m.save();
    // A refusal writes nothing: the year and term check runs before any row is stored.
    EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(r.refusal.text, QStringLiteral("[学年]和[学期]不可为空！请输入值！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Task")), 0);

    main.setValue(QStringLiteral("TheTerm"), 1);
    main.post();
    // With no counter row for fee_Task, no number can be drawn, and the save fails.
    exec(QStringLiteral("delete from bs_TableNo where TableName = 'fee_Task'"));
    r = m.save();
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("fee_Task"))) << r.error.toStdString();
    // Neither the header nor the line was kept, so the failure undoes the whole save.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Task")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_TaskDetail")), 0);

    // The counter stands at 7 with a width of 4 and today's change date.
    exec(
        QStringLiteral(
            "insert into bs_TableNo (TableName, ChangeDate, NowNo, MaxLength) values ('fee_Task', :d, 7, 4)"),
        {{QStringLiteral("d"), QDateTime(QDate::currentDate(), QTime(0, 0))}});
    r = m.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    // The number is this prefix, today's yyMM and the counter padded to four digits: 7 becomes
    // 0007.
    const QString expected = QStringLiteral("RW001/") +
                             QDate::currentDate().toString(QStringLiteral("yyMM")) + QStringLiteral("0007");
    EXPECT_EQ(saved, expected);
    // SumFee is the single remaining line of 15050, and DepartNO is filled from the class.
    EXPECT_EQ(rows(QStringLiteral("select TaskNO, SumFee, DepartNO from fee_Task")),
              QStringList{expected + QStringLiteral("|15050|001")});
    // Only the line with an item was stored; both empty lines were dropped.
    EXPECT_EQ(rows(QStringLiteral("select TaskNO, FeeItemNO, NormalFee from fee_TaskDetail")),
              QStringList{expected + QStringLiteral("|02|15050")});
}

TEST_P(FeeTasks, TheWindowProposesTheNameSavesAndLocksAnApprovedTask) {
    QWidget* w = load(505);
    ASSERT_NE(w, nullptr);
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    QTreeWidgetItem* classNode = nullptr;
    // Keeps the last tree node whose text contains C1.
    for (QTreeWidgetItem* it : tree->findItems(QStringLiteral("C1"), Qt::MatchContains | Qt::MatchRecursive))
        classNode = it;
    ASSERT_NE(classNode, nullptr);
    tree->setCurrentItem(classNode);
    feeClick(w, "btnNew");
    QTest::keyClicks(feeChild<QLineEdit>(w, "edtTheYear"), QStringLiteral("2025"));
    auto* term = feeChild<QComboBox>(w, "cbTheTerm");
    term->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand as a user's
    // pick would send it.
    emit term->activated(1);
    auto* name = feeChild<QLineEdit>(w, "edtTaskName");
    // Return in the name field proposes the name from class, year and term.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), QStringLiteral("C1班2025年第1学期收费标准"));
    auto* lines = feeChild<QTableView>(w, "gridDetail");
    // A new task starts with exactly one empty line.
    ASSERT_EQ(lines->model()->rowCount(), 1);
    ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 0), QStringLiteral("01"), Qt::EditRole));
    // Column 0 is the item and column 2 the standard fee.
    ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 2), 20000, Qt::EditRole));
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // SumFee is the one line's 20000; the task is saved unapproved, with department 001 from the
    // class.
    EXPECT_EQ(rows(QStringLiteral("select TaskName, SumFee, DepartNO, CreateMan, CheckID from fee_Task")),
              QStringList{QStringLiteral("C1班2025年第1学期收费标准|20000|001|系统管理员|F")});

    feeClick(w, "btnCheck");
    EXPECT_EQ(rows(QStringLiteral("select CheckID, CheckMan from fee_Task")),
              QStringList{QStringLiteral("T|系统管理员")});
    // Once approved, the task can no longer be edited, deleted or approved again, but its due
    // orders can be generated.
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnDelete")->isEnabled());
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnCheck")->isEnabled());
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnCreateDue")->isEnabled());
}

TEST_P(FeeTasks, ATaskTakesItsLinesInTheGridAndAnotherOneLater) {
    exec(QStringLiteral(
        "insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values ('04', '04', '002', 1)"));
    // The window of this program's own copy of the module code, so that its line grid is a DataGrid
    // here too.
    ASSERT_NE(load(505), nullptr);
    gUserID = QStringLiteral("admin");
    // The window is built directly so the test holds its grid.
    auto window = std::make_unique<fees::TfmFee_TaskInfo>();
    window->setConnection(&conn());
    window->initSet();
    window->show();
    QWidget* w = window.get();
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    for (QTreeWidgetItem* it : tree->findItems(QStringLiteral("C1"), Qt::MatchContains | Qt::MatchRecursive))
        tree->setCurrentItem(it);
    auto* grid = feeChild<DataGrid>(w, "gridDetail");
    QAbstractItemModel* m = grid->model();
    // Fills a line's item (column 0) and fee (column 2); the fee is in fen.
    const auto line = [&](int row, const char* item, int fen) {
        ASSERT_TRUE(m->setData(m->index(row, 0), QString::fromLatin1(item), Qt::EditRole));
        ASSERT_TRUE(m->setData(m->index(row, 2), fen, Qt::EditRole));
    };
    // Puts the current cell on the last row's fee column, where ↓ may add a line.
    const auto onLast = [&] { grid->setCurrentIndex(m->index(m->rowCount() - 1, 2)); };
    // Without a task being edited the keys and the line buttons add nothing.
    onLast();
    // Nothing is being edited yet, so neither Insert nor the add button adds a line.
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnAddLine")->isEnabled());

    feeClick(w, "btnNew");
    QTest::keyClicks(feeChild<QLineEdit>(w, "edtTheYear"), QStringLiteral("2025"));
    auto* term = feeChild<QComboBox>(w, "cbTheTerm");
    term->setCurrentIndex(1);
    emit term->activated(1);
    ASSERT_EQ(m->rowCount(), 1);
    onLast();
    // ↓ adds a line only when the last line already has an item.
    QTest::keyClick(grid, Qt::Key_Down); // the first line has no item yet: no second line
    EXPECT_EQ(m->rowCount(), 1);
    line(0, "01", 100000);
    onLast();
    QTest::keyClick(grid, Qt::Key_Down); // ↓ on the last line
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    line(1, "02", 30000);
    QTest::keyClick(grid, Qt::Key_Insert); // Insert
    ASSERT_EQ(m->rowCount(), 3);
    line(2, "03", 5050);
    // The fourth line stays empty.
    feeClick(w, "btnAddLine"); // a line left empty is dropped at the save
    ASSERT_EQ(m->rowCount(), 4);
    // The footer sums the fees in fen and shows them in yuan: 100000 + 30000 + 5050 = 135050,
    // shown as 1350.50.
    EXPECT_EQ(grid->footerText(2), QStringLiteral("1350.50")) << grid->footerText(2).toStdString();
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    const QString task = scalar(QStringLiteral("select TaskNO from fee_Task")).toString();
    // SumFee counts only the three stored lines; the empty fourth was dropped.
    EXPECT_EQ(rows(QStringLiteral("select SumFee from fee_Task")), QStringList{QStringLiteral("135050")});
    EXPECT_EQ(
        rows(QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail order by RowID")),
        (QStringList{QStringLiteral("01|100000"), QStringLiteral("02|30000"), QStringLiteral("03|5050")}));

    // The saved task: one item removed (Delete), one added; 取消 first brings the lines back.
    feeClick(w, "btnEdit");
    ASSERT_EQ(m->rowCount(), 3);
    grid->setCurrentIndex(m->index(1, 0));
    // Delete removes the current line, item 02.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(m->rowCount(), 2);
    // Cancel discards the edit and brings the deleted line back.
    feeClick(w, "btnCancel");
    EXPECT_EQ(m->rowCount(), 3);
    feeClick(w, "btnEdit");
    grid->setCurrentIndex(m->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(m->rowCount(), 2);
    // After the second delete, item 03 has moved up into row 1.
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("03"));
    onLast();
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(m->rowCount(), 3);
    line(2, "04", 20000);
    // 100000 + 5050 + 20000 = 125050, shown as 1250.50.
    EXPECT_EQ(grid->footerText(2), QStringLiteral("1250.50")) << grid->footerText(2).toStdString();
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // The task keeps its number through the edit, and SumFee follows the new lines.
    EXPECT_EQ(rows(QStringLiteral("select TaskNO, SumFee from fee_Task")),
              QStringList{task + QStringLiteral("|125050")});
    // The deleted line is gone, and the new item 04 is stored after the kept lines.
    EXPECT_EQ(
        rows(QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail order by RowID")),
        (QStringList{QStringLiteral("01|100000"), QStringLiteral("03|5050"), QStringLiteral("04|20000")}));
}

// The save checks the stored approval flag, so an approval by someone else after loading still
// blocks the change.
TEST_P(FeeTasks, AnApprovedTaskIsNotChangedBySaveEvenWhenApprovedWhileEdited) {
    addTask(QStringLiteral("T1"), QStringLiteral("F"), {100, 200});
    db::DataSet main(&conn()), lines(&conn());
    main.setCommandText(QStringLiteral("select * from fee_Task"));
    main.open();
    lines.setCommandText(QStringLiteral("select * from fee_TaskDetail where TaskNO = 'T1'"));
    lines.open();
    // A Maintenance on the loaded task rows, with the task's table description.
    core::Maintenance m(main, &core::table(QStringLiteral("fee_Task")));
    m.setUndoFile(undo.path(), QStringLiteral("Student.Dat"));
    // No number is wanted for an existing task, so no output is passed.
    fees::applyTaskRules(m, lines, nullptr);
    main.setValue(QStringLiteral("Remark"), QStringLiteral("改"));
    lines.setRecNo(0);
    lines.remove();
    // Approves the task outside the document while it is being edited.
    exec(QStringLiteral("update fee_Task set CheckID = 'T'")); // approved by another user meanwhile
    const core::Result r = m.save();
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("此收费任务已审核，不能再修改！"))) << r.error.toStdString();
    // Nothing of the edit was written: Remark is still empty, and SumFee is still NULL, read here
    // as 0.
    EXPECT_EQ(rows(QStringLiteral("select coalesce(Remark, ''), coalesce(SumFee, 0) from fee_Task")),
              QStringList{QStringLiteral("|0")});
    // Both lines remain, so the removed line was not deleted either.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_TaskDetail")), 2);
}

TEST_P(FeeTasks, TheGenerationWindowListsEveryDepartment) {
    // Picking the first department lists its classes on the same connection while the list is read.
    gUserID = QStringLiteral("admin");
    fees::Tfmfee_CreateDueFee dlg(&conn());
    ASSERT_EQ(dlg.cbDepart->count(), 2);
    EXPECT_EQ(dlg.cbDepart->itemData(1).toString(), QStringLiteral("002"));
    // The class list already shows the first department's class before any pick.
    EXPECT_EQ(dlg.cbClass->count(), 1);
    EXPECT_EQ(dlg.cbClass->itemData(0).toString(), QStringLiteral("C1"));
    // Switching department reloads the class list for 002.
    dlg.cbDepart->setCurrentIndex(1);
    ASSERT_EQ(dlg.cbClass->count(), 1);
    EXPECT_EQ(dlg.cbClass->itemData(0).toString(), QStringLiteral("C2"));
}

TEST_P(FeeTasks, TheGenerationWindowListsTheClassAndWritesTheTickedStudents) {
    // An approved task is needed so that due orders can be generated.
    addTask(QStringLiteral("T1"), QStringLiteral("T"), {100, 200});
    QWidget* w = load(505);
    ASSERT_NE(w, nullptr);
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    tree->setCurrentItem(tree->topLevelItem(0));
    bool ran = false;
    // The generation dialog is modal; the zero timer runs inside its event loop, picks the
    // students, generates and closes it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        // every department, though choosing the first one reads its classes while the list is read
        auto* departs = d->findChild<QComboBox*>(QStringLiteral("cbDepart"));
        ASSERT_NE(departs, nullptr);
        EXPECT_EQ(departs->count(), 2);
        auto* list = d->findChild<QTableWidget*>(QStringLiteral("lvStudents"));
        ASSERT_NE(list, nullptr);
        // The list holds the task's class, C1, so S9 of C2 is not offered.
        EXPECT_EQ(list->rowCount(), 3); // the task's class
        list->item(0, 0)->setCheckState(Qt::Checked);
        list->item(1, 0)->setCheckState(Qt::Checked);
        // After ticking the first two, inverting the ticks leaves only S3 ticked.
        d->findChild<QPushButton*>(QStringLiteral("btnInvert"))->click(); // 全否: only the third stays
        d->findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
        d->reject();
    });
    feeClick(w, "btnCreateDue");
    EXPECT_TRUE(ran);
    // The prompt reports the number of students for whom orders were written: one.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("学生应收款单生成完毕！\r学生总数：1"));
    // S3's order sums the task's lines: 100 + 200 = 300.
    EXPECT_EQ(rows(QStringLiteral("select StudentNO, SumThisManNormalFee from fee_DueOrder")),
              QStringList{QStringLiteral("S3|300")});
    // A successful run marks the task as generated.
    EXPECT_EQ(scalar(QStringLiteral("select CreatedDueID from fee_Task")).toString(), QStringLiteral("T"));
    // A second run asks first; "no" ends it.
    prompts->answer(false);
    feeClick(w, "btnCreateDue");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("此收费任务已生成过[学生应收款]，是否重新生成？"));
}

// Regeneration replaces a student's order and lines. When one student fails, students done before
// it keep their new orders, the failed student keeps its old order whole, and the task stays
// marked as not generated.
TEST_P(FeeTasks, RegeneratingGivesFreshLineNumbersAndAFailureKeepsTheOldOrderWhole) {
    addTask(QStringLiteral("T1"), QStringLiteral("T"), {100, 200, 300});
    const fees::DueTask task{QStringLiteral("T1"), 2025, 1};
    const fees::DueStudent s1{QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("001")},
        s2{QStringLiteral("S2"), QStringLiteral("C1"), QStringLiteral("001")},
        s3{QStringLiteral("S3"), QStringLiteral("C1"), QStringLiteral("001")};
    fees::createStudentDueOrder(conn(), task, s1, QStringLiteral("甲"));
    // A second order for S1 replaces the first rather than adding lines next to it.
    fees::createStudentDueOrder(conn(), task, s1, QStringLiteral("甲"));
    EXPECT_EQ(
        rows(QStringLiteral("select IndexNO, FeeItemNO, ThisManNormalFee from fee_DueOrderDetail where "
                            "StudentNO = 'S1' order by IndexNO")),
        (QStringList{QStringLiteral("1|01|100"), QStringLiteral("2|02|200"), QStringLiteral("3|03|300")}));
    // One header for S1 with 100 + 200 + 300 = 600, not yet approved.
    EXPECT_EQ(rows(QStringLiteral("select SumThisManNormalFee, CheckID from fee_DueOrder")),
              QStringList{QStringLiteral("600|F")});

    // Old orders of S2 and S3 with amounts changed by hand; then the task's amounts change.
    fees::createStudentDueOrder(conn(), task, s2, QStringLiteral("甲"));
    fees::createStudentDueOrder(conn(), task, s3, QStringLiteral("甲"));
    // Hand-edited amounts: 55 on every line of S2 and S3, so 165 per student.
    exec(QStringLiteral(
        "update fee_DueOrderDetail set ThisManNormalFee = 55 where StudentNO in ('S2', 'S3')"));
    // Doubles the task's amounts, so any regenerated order shows 200, 400 and 600.
    exec(QStringLiteral("update fee_TaskDetail set NormalFee = NormalFee * 2"));
    // A trigger refusing a new header for S2 makes the second student fail, written in each
    // database's own syntax.
    if (kind() == db::DbKind::SQLite) {
        exec(QStringLiteral("create trigger no_s2 before insert on fee_DueOrder when new.StudentNO = 'S2' "
                            "begin select raise(abort, 'refused'); end"));
    } else {
        exec(QStringLiteral(
            "create function no_s2() returns trigger language plpgsql as $$ begin "
            "if new.StudentNO = 'S2' then raise exception 'refused'; end if; return new; end $$"));
        exec(QStringLiteral(
            "create trigger no_s2 before insert on fee_DueOrder for each row execute function no_s2()"));
    }
    int progress = 0;
    // Generation stops with an exception at S2; the callback receives the number of students done.
    EXPECT_ANY_THROW(
        fees::generateDues(conn(), task, {s1, s2, s3}, QStringLiteral("乙"), [&](int n) { progress = n; }));
    // Only S1 was done before the failure.
    EXPECT_EQ(progress, 1);
    // S1 has the doubled amounts: 200 + 400 + 600 = 1200. S2 and S3 keep their three hand-edited
    // lines of 55, totalling 165.
    EXPECT_EQ(
        rows(QStringLiteral("select StudentNO, sum(ThisManNormalFee), count(*) from fee_DueOrderDetail group "
                            "by StudentNO order by StudentNO")),
        (QStringList{QStringLiteral("S1|1200|3"), QStringLiteral("S2|165|3"), QStringLiteral("S3|165|3")}));
    // Only S1's order carries the new creator 乙; S2 and S3 keep 甲.
    EXPECT_EQ(rows(QStringLiteral("select StudentNO, CreateMan from fee_DueOrder order by StudentNO")),
              (QStringList{QStringLiteral("S1|乙"), QStringLiteral("S2|甲"), QStringLiteral("S3|甲")}));
    // The failed run leaves the task marked as not generated.
    EXPECT_EQ(scalar(QStringLiteral("select CreatedDueID from fee_Task")).toString(), QStringLiteral("F"));

    // An empty student list writes nothing, returns 0 and marks the task as generated.
    EXPECT_EQ(fees::generateDues(conn(), task, {}, QStringLiteral("乙")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select CreatedDueID from fee_Task")).toString(), QStringLiteral("T"));
}

TEST_P(FeeTasks, TheStudentSearchBindsItsValuesAndKeepsToTheUsersDepartments) {
    // Saves the current user, to restore it before the checks on u1's result.
    const QString was = gUserID;
    gUserID = QStringLiteral("admin");
    fees::StudentFilter f;
    f.useStudent = true;
    // The value is bound, so the quote does not widen the search and nothing is found.
    f.studentNo = QStringLiteral("S1' or '1'='1");
    EXPECT_TRUE(fees::findStudents(conn(), f).isEmpty());
    // The lower-case number still finds S1.
    f.studentNo = QStringLiteral("s1");
    ASSERT_EQ(fees::findStudents(conn(), f).size(), 1);
    fees::StudentFilter all;
    // An empty filter lists all four students for admin.
    EXPECT_EQ(fees::findStudents(conn(), all).size(), 4);

    exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values ('u1', "
                        "'用户一', 1, 'F')"));
    exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', '002', 1)"));
    gUserID = QStringLiteral("u1");
    const auto seen = fees::findStudents(conn(), all);
    // Restored before the assertions, so a failing ASSERT cannot leave u1 as the user of later
    // steps.
    gUserID = was;
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].studentNo, QStringLiteral("S9"));
}

// 住宿类别 "不住学校" finds the day students: lodge code '0' and, as imported and older records have it,
// none at all; "住学校" finds those with '1' only.
TEST_P(FeeTasks, TheDayStudentsAreThoseWithoutALodgeCodeOfOne) {
    // A QVariant of the string type without a value is a null string, so S2's LodgeCode is stored
    // as NULL.
    for (const auto& [student, lodge] : {std::pair{"S1", QVariant(QStringLiteral("0"))},
                                         std::pair{"S2", QVariant(QMetaType(QMetaType::QString))},
                                         std::pair{"S3", QVariant(QStringLiteral("1"))}})
        exec(QStringLiteral("update bs_Student set LodgeCode = :l where StudentNO = :s"),
             {{QStringLiteral("l"), lodge}, {QStringLiteral("s"), QString::fromLatin1(student)}});
    gUserID = QStringLiteral("admin");
    for (const auto& [lodge, found] :
         {std::pair{"F", QStringList{QStringLiteral("S1"), QStringLiteral("S2")}},
          std::pair{"T", QStringList{QStringLiteral("S3")}}}) {
        fees::StudentFilter f;
        f.useClass = true;
        // Limited to class C1, so S9 with no lodge code set stays out of both searches.
        f.classNo = QStringLiteral("C1");
        f.useLodge = true;
        f.lodge = QString::fromLatin1(lodge);
        QStringList seen;
        for (const fees::FoundStudent& s : fees::findStudents(conn(), f))
            seen << s.studentNo;
        EXPECT_EQ(seen, found) << lodge;
    }
}

TEST_P(FeeTasks, DemonstrationDataHoldsAFeeSetUp) {
    // A separate database of the same kind, filled with the demonstration data.
    TestDatabase demo(kind());
    schema::ensureDemoData(demo.conn());
    const auto n = [&](const char* sql) { return demo.conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(n("select count(*) from fee_FeeItem"), 4);
    // Exactly one ticket range still has codes left.
    EXPECT_EQ(n("select count(*) from fee_TicketStore where EndCode <> NowCode"), 1);
    EXPECT_EQ(n("select count(*) from fee_Task where CheckID = 'T'"), 1);
    const int students = n("select count(*) from bs_Student where ClassNO = '2024001010101'");
    EXPECT_GT(students, 0);
    // Each student of the demonstration class has one due order with four lines, and each order
    // totals 350000 fen.
    EXPECT_EQ(n("select count(*) from fee_DueOrder"), students);
    EXPECT_EQ(n("select count(*) from fee_DueOrderDetail"), 4 * students);
    EXPECT_EQ(n("select sum(SumThisManNormalFee) from fee_DueOrder"), 350000 * students);
}

// Runs every test once for each configured database kind.
INSTANTIATE_TEST_SUITE_P(Db, FeeTasks, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
