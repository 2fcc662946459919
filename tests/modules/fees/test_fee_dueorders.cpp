// The due-order window: line save and restamp, delete, the task pick, sort and order of the task list,
// the unknown item and the user's departments.
#include "tests/modules/fees/feesfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Fixture for the due-order window (code 506). It seeds two departments, classes C1 (department
// 001) and C2 (department 002), two enabled fee items, tasks T1 and T2 on C1 and T3 on C2, and
// five due orders of two lines each. Its helpers pick a node in the department tree, read the
// order grid and the task list as plain strings, and select an order row.
class FeeDueOrders : public FeeFixture {
protected:
    void SetUp() override {
        FeeFixture::SetUp();
        // Departments are cleared first, so the table holds only 001 and 002 and every count below
        // can rely on that.
        exec(QStringLiteral("delete from bs_Depart"));
        for (const char* d : {"001", "002"})
            exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :n, 0)"),
                 {{QStringLiteral("d"), QString::fromLatin1(d)},
                  {QStringLiteral("n"), QStringLiteral("系") + QString::fromLatin1(d)}});
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C1', '一班', '001', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C2', '二班', '002', 0)"));
        // Items 01 and 02 are the only known items, so any other code typed into a line, such as
        // 99, is unknown.
        for (const char* i : {"01", "02"})
            exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values "
                                "(:i, :i, '001', 1)"),
                 {{QStringLiteral("i"), QString::fromLatin1(i)}});
        addTask(QStringLiteral("T1"), QStringLiteral("C1"), QStringLiteral("001"));
        addTask(QStringLiteral("T2"), QStringLiteral("C1"), QStringLiteral("001"));
        addTask(QStringLiteral("T3"), QStringLiteral("C2"), QStringLiteral("002"));
        addOrder(QStringLiteral("T1"), QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("001"));
        addOrder(QStringLiteral("T2"), QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("001"));
        addOrder(QStringLiteral("T1"), QStringLiteral("S2"), QStringLiteral("C1"), QStringLiteral("001"));
        // A student of another class on the first class's task.
        addOrder(QStringLiteral("T1"), QStringLiteral("S9"), QStringLiteral("C2"), QStringLiteral("002"));
        // Five orders in all: three in class C1, and two in C2 (S9 on T1 and S8 on T3). Later
        // counts such as 5 orders and 10 lines come from this.
        addOrder(QStringLiteral("T3"), QStringLiteral("S8"), QStringLiteral("C2"), QStringLiteral("002"));
    }
    void addTask(const QString& no, const QString& cls, const QString& dep) {
        exec(QStringLiteral(
                 "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, "
                 "DepartNO, CheckID, CreatedDueID) values (:t, :t, 2025, 1, 1, :c, :d, 'T', 'T')"),
             {{QStringLiteral("t"), no}, {QStringLiteral("c"), cls}, {QStringLiteral("d"), dep}});
    }
    // The header sum of 300 equals the two line amounts, 100 + 200. CreateMan '旧' and the fixed
    // 2020 date let a test tell a restamped header from an untouched one.
    void addOrder(const QString& task, const QString& student, const QString& cls, const QString& dep) {
        exec(QStringLiteral(
                 "insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, "
                 "SumThisManNormalFee, CreateMan, CreateDate, CheckID) values (:t, :s, :d, :c, 2025, "
                 "1, 300, '旧', :when, 'F')"),
             {{QStringLiteral("t"), task},
              {QStringLiteral("s"), student},
              {QStringLiteral("d"), dep},
              {QStringLiteral("c"), cls},
              {QStringLiteral("when"), QDateTime(QDate(2020, 1, 1), QTime(8, 0))}});
        // Line numbers left with gaps, as an older save may have left them.
        int index = 3;
        // `index += 2` yields 5 and then 7, so each order's lines are numbered 5 and 7, never 1
        // and 2.
        for (auto [item, fee] : {std::pair{"01", 100}, std::pair{"02", 200}})
            exec(QStringLiteral(
                     "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
                     "ThisManNormalFee) values (:i, :t, :s, :f, :n, :n)"),
                 {{QStringLiteral("i"), index += 2},
                  {QStringLiteral("t"), task},
                  {QStringLiteral("s"), student},
                  {QStringLiteral("f"), QString::fromLatin1(item)},
                  {QStringLiteral("n"), fee}});
    }
    // An empty code returns the first top-level node, the tree's root. Otherwise the
    // contains-search narrows the candidates, and the exact match on the UserRole code picks the
    // node whose own code equals the request. If none matches, null is returned.
    QTreeWidgetItem* node(QWidget* w, const QString& code) {
        auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
        if (code.isEmpty()) return tree->topLevelItem(0);
        for (QTreeWidgetItem* it : tree->findItems(code, Qt::MatchContains | Qt::MatchRecursive))
            if (it->data(0, Qt::UserRole).toString() == code) return it;
        return nullptr;
    }
    void pick(QWidget* w, const QString& code) {
        QTreeWidgetItem* it = node(w, code);
        // On failure, ASSERT in a void helper returns from the helper only, and the message names
        // the code that was missing.
        ASSERT_NE(it, nullptr) << code.toStdString();
        feeChild<QTreeWidget>(w, "TreeView1")->setCurrentItem(it);
    }
    // The orders the window lists, as task|student in list order.
    QStringList listed(QWidget* w) {
        // Column 0 holds the task and column 5 the student. Values are trimmed so padded database
        // text still compares equal.
        auto* grid = feeChild<QTableView>(w, "DBGridEhMain");
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString().trimmed() + QLatin1Char('|') +
                       grid->model()->index(r, 5).data().toString().trimmed();
        return out;
    }
    QStringList tasks(QWidget* w) {
        auto* list = feeChild<QTreeWidget>(w, "lvTask");
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    // Selecting column 0 of the row makes that order current for the edit and delete buttons.
    void selectOrder(QWidget* w, int row) {
        auto* grid = feeChild<QTableView>(w, "DBGridEhMain");
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
};

TEST_P(FeeDueOrders, ChangingOneAmountRewritesEveryLineAndRestampsTheHeader) {
    QWidget* w = load(506);
    ASSERT_NE(w, nullptr);
    // This window has no way to add an order, so btnNew stays hidden.
    EXPECT_FALSE(feeChild<QWidget>(w, "btnNew")->isVisible());
    pick(w, QStringLiteral("C1"));
    // Only class C1's orders show. S9 sits on T1 but belongs to C2, so it is absent.
    ASSERT_EQ(listed(w),
              (QStringList{QStringLiteral("T1|S1"), QStringLiteral("T2|S1"), QStringLiteral("T1|S2")}));
    // Row 2 is T1|S2, the order that gets edited.
    selectOrder(w, 2);
    feeClick(w, "btnEdit");
    auto* lines = feeChild<QTableView>(w, "gridDetail");
    ASSERT_EQ(lines->model()->rowCount(), 2);

    // An unknown item is refused with the focus in the item column.
    ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 0), QStringLiteral("99"), Qt::EditRole));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，没有这个收费项目！"));
    EXPECT_EQ(lines->currentIndex().column(), 0);
    // The valid code is put back so the save that follows can succeed.
    ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 0), QStringLiteral("01"), Qt::EditRole));

    // Column 3 of the second line changes that person's amount from 200 to 150.
    ASSERT_TRUE(lines->model()->setData(lines->model()->index(1, 3), 150, Qt::EditRole));
    // The five-second margin lets a stored timestamp with coarser precision still count as at or
    // after this moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // Both lines are rewritten and renumbered from 1, replacing the old numbers 5 and 7, even
    // though the first line's amount is unchanged.
    EXPECT_EQ(
        rows(QStringLiteral("select IndexNO, FeeItemNO, NormalFee, ThisManNormalFee from fee_DueOrderDetail "
                            "where TaskNO = 'T1' and StudentNO = 'S2' order by IndexNO")),
        (QStringList{QStringLiteral("1|01|100|100"), QStringLiteral("2|02|200|150")}));
    // 100 + 150 = 250. CreateMan is replaced by the name of the logged-in user.
    EXPECT_EQ(
        rows(QStringLiteral("select SumThisManNormalFee, CreateMan from fee_DueOrder where TaskNO = 'T1' and "
                            "StudentNO = 'S2'")),
        QStringList{QStringLiteral("250|系统管理员")});
    EXPECT_GE(
        scalar(QStringLiteral("select CreateDate from fee_DueOrder where TaskNO = 'T1' and StudentNO = 'S2'"))
            .toDateTime(),
        before);
    // The other orders keep their lines and stamps.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_DueOrder where CreateMan = '旧'")), 4);
    // Each of those four orders still has its line numbered 5.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_DueOrderDetail where IndexNO = 5")), 4);
}

// A receipt is recorded against T1/S1 before the window opens, to show that deleting the order
// leaves it in place.
TEST_P(FeeDueOrders, DeleteRemovesTheOrderAndItsLinesAndLeavesTheReceipts) {
    exec(QStringLiteral(
        "insert into fee_Income (OS_NO, TaskNO, StudentNO, DepartNO, ClassNO, CancelID) values "
        "('SK001/1', 'T1', 'S1', '001', 'C1', 'F')"));
    exec(QStringLiteral(
        "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) values ('SK001/1', '01', 100)"));
    QWidget* w = load(506);
    ASSERT_NE(w, nullptr);
    pick(w, QStringLiteral("C1"));
    // Row 0 is T1|S1, the order that has the receipt.
    selectOrder(w, 0);
    // The first delete is declined, so all 5 orders remain. The second delete is confirmed.
    prompts->answer(false);
    feeClick(w, "btnDelete");
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_DueOrder")), 5);
    prompts->answer(true);
    feeClick(w, "btnDelete");
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from fee_DueOrder where TaskNO = 'T1' and StudentNO = 'S1'")),
        0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from fee_DueOrderDetail where TaskNO = 'T1' and StudentNO = "
                             "'S1'")),
        0);
    // Ten lines less the deleted order's two leaves 8.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_DueOrderDetail")), 8);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_IncomeDetail")), 1);
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("T2|S1"), QStringLiteral("T1|S2")}));
}

TEST_P(FeeDueOrders, TaskPickSortAndOrderOfTheTaskList) {
    QWidget* w = load(506);
    ASSERT_NE(w, nullptr);
    pick(w, QStringLiteral("C1"));
    // Class C1 has only T1 and T2, listed in descending order by default. Unchecking cbDesc
    // reverses them.
    EXPECT_EQ(tasks(w), (QStringList{QStringLiteral("T2"), QStringLiteral("T1")}));
    feeChild<QCheckBox>(w, "cbDesc")->setChecked(false);
    EXPECT_EQ(tasks(w), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));

    // The task's orders across classes, whatever the node.
    auto* list = feeChild<QTreeWidget>(w, "lvTask");
    // itemClicked is emitted by hand because the test has no real mouse click. Row 0 is T1 after
    // the ascending switch.
    emit list->itemClicked(list->topLevelItem(0), 0);
    // The task's orders are listed across classes, so S9 of C2 appears even though node C1 is
    // picked.
    EXPECT_EQ(listed(w),
              (QStringList{QStringLiteral("T1|S1"), QStringLiteral("T1|S2"), QStringLiteral("T1|S9")}));

    // The root node lists all five orders, which the expected list runs by student.
    pick(w, QString());
    EXPECT_EQ(listed(w),
              (QStringList{QStringLiteral("T1|S1"), QStringLiteral("T2|S1"), QStringLiteral("T1|S2"),
                           QStringLiteral("T3|S8"), QStringLiteral("T1|S9")}));
    auto* sort = feeChild<QComboBox>(w, "cbSort");
    sort->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent explicitly. With sort option
    // 1, the expected list groups C1 before C2, then by task, then by student.
    emit sort->activated(1);
    EXPECT_EQ(listed(w),
              (QStringList{QStringLiteral("T1|S1"), QStringLiteral("T1|S2"), QStringLiteral("T2|S1"),
                           QStringLiteral("T1|S9"), QStringLiteral("T3|S8")}));

    // The full detail view lists every line of the node, read-only.
    auto* view = feeChild<QComboBox>(w, "cbView");
    view->setCurrentIndex(1);
    emit view->activated(1);
    // 5 orders × 2 lines = 10 rows. Editing is disabled in this view.
    EXPECT_EQ(feeChild<QTableView>(w, "gridReport")->model()->rowCount(), 10);
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled());
}

TEST_P(FeeDueOrders, AUserSeesOnlyTheOrdersAndTasksOfTheirDepartments) {
    // NoLimitForDepart 'F' restricts u1 to the departments granted in sy_UsersFlagInDepart, here
    // only 002.
    exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values ('u1', "
                        "'用户一', 1, 'F')"));
    exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', '002', 1)"));
    QWidget* w = load(506, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    pick(w, QString());
    // Orders are filtered by the order's own department. T1|S9 shows because S9 is in 002, even
    // though its task T1 belongs to 001.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("T3|S8"), QStringLiteral("T1|S9")}));
    // Tasks are filtered by the task's department, so only T3 remains.
    EXPECT_EQ(tasks(w), QStringList{QStringLiteral("T3")});
    // Two visible orders × 2 lines = 4 detail rows.
    EXPECT_EQ(feeChild<QTableView>(w, "gridReport")->model()->rowCount(), 4);
}

TEST_P(FeeDueOrders, TheEntryOpensTheDueOrderReductionAndRefundWindows) {
    for (auto [code, title] :
         {std::pair{506, "应收款"}, std::pair{508, "费用减免"}, std::pair{509, "费用退回"}}) {
        QWidget* w = load(code);
        ASSERT_NE(w, nullptr) << code;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(title));
        // Loading the same code again returns the window already open, not a new one.
        EXPECT_EQ(load(code), w);
    }
    // None of the three windows raises a prompt while opening.
    EXPECT_TRUE(prompts->shown().empty());
}

TEST_P(FeeDueOrders, DemonstrationDataHoldsReceiptsAndVouchers) {
    // The demo data goes into a separate database of the same kind, so the fixture's rows do not
    // affect these counts.
    TestDatabase demo(kind());
    schema::ensureDemoData(demo.conn());
    const auto n = [&](const char* sql) { return demo.conn().scalar(QString::fromUtf8(sql)).toLongLong(); };
    EXPECT_EQ(n("select count(*) from fee_Income"), 3);
    EXPECT_EQ(n("select count(*) from fee_Income where CancelID = 'T'"), 1);
    EXPECT_EQ(n("select count(*) from fee_Reduce where CheckID = 'T'"), 1);
    EXPECT_EQ(n("select count(*) from fee_RefundDetail"), 1);
    EXPECT_EQ(n("select count(distinct StudentNO) from fee_Income"), 2);
    // Every document belongs to a due order of the task.
    EXPECT_EQ(n("select count(*) from fee_Income a where not exists (select 1 from fee_DueOrder b where "
                "b.TaskNO = a.TaskNO and b.StudentNO = a.StudentNO)"),
              0);
    // Refund lines are matched to a due order by student alone, since this check uses no task
    // column.
    EXPECT_EQ(
        n("select count(*) from fee_RefundDetail a where not exists (select 1 from fee_DueOrder b where "
          "b.StudentNO = a.StudentNO)"),
        0);
}

// Every test runs once for each database kind in TAVU_DB_KINDS, with each run named by
// TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, FeeDueOrders, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
