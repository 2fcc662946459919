// Reduction vouchers: required student and task, the "JM" number, lines and sum, both standards,
// approval and the lock of the cashier desk's vouchers.
#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "modules/fees/reducefee_rules.h"
#include "platform/db/dataset.h"
#include "tests/modules/fees/feesfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Fixture for the reduction tests: one department, one class with students S1 and S2, items 01 and
// 02, and task T1, where only S1 has a due order.
class FeeReductions : public FeeFixture {
protected:
    // Clears bs_Depart first so the only department is '001'. Task T1 sets standards of 10000 for
    // item 01 and 5000 for item 02. S1's due order keeps 10000 and 3000 as his own amounts, so the
    // two standards differ only on item 02.
    void SetUp() override {
        FeeFixture::SetUp();
        exec(QStringLiteral("delete from bs_Depart"));
        exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '系一', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C1', '一班', '001', 0)"));
        // Both students are in class C1. Only S1 gets a due order below, so S2 has no amounts of
        // his own.
        for (const char* s : {"S1", "S2"})
            exec(QStringLiteral(
                     "insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values "
                     "(:s, :s, 'C1', '001', '男')"),
                 {{QStringLiteral("s"), QString::fromLatin1(s)}});
        for (const char* i : {"01", "02"})
            exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values "
                                "(:i, :i, '001', 1)"),
                 {{QStringLiteral("i"), QString::fromLatin1(i)}});
        exec(QStringLiteral(
            "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, "
            "DepartNO, CheckID, CreatedDueID) values ('T1', '任务一', 2025, 2, 1, 'C1', '001', "
            "'T', 'T')"));
        exec(QStringLiteral(
            "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values ('T1', '01', 10000)"));
        exec(QStringLiteral(
            "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values ('T1', '02', 5000)"));
        // S1's due order, its amount of item 02 changed by hand.
        exec(QStringLiteral(
            "insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, "
            "SumThisManNormalFee, CheckID) values ('T1', 'S1', '001', 'C1', 2025, 2, 13000, 'F')"));
        // The header's SumThisManNormalFee of 13000 is 10000 + 3000, the ThisManNormalFee values
        // of these two lines. NormalFee keeps the task's standard.
        exec(QStringLiteral(
            "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
            "ThisManNormalFee) values (1, 'T1', 'S1', '01', 10000, 10000)"));
        exec(QStringLiteral(
            "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
            "ThisManNormalFee) values (2, 'T1', 'S1', '02', 5000, 3000)"));
    }
    // Directory handed to the documents as the place for their undo files. It is removed when the
    // fixture is destroyed.
    QTemporaryDir undo;
};

TEST_P(FeeReductions, BothStandardsIncludingTheStudentsOwnAmount) {
    // Flattens each standard to "item|amount", so one comparison checks the order, the items and
    // the values together.
    const auto text = [](const QVector<fees::ItemStandard>& v) {
        QStringList out;
        for (const auto& s : v)
            out << s.itemNo + QLatin1Char('|') + QString::number(s.standard);
        return out;
    };
    // With false, the standards come from the task's lines: 10000 and 5000.
    EXPECT_EQ(text(fees::reductionStandards(conn(), QStringLiteral("T1"), QStringLiteral("S1"), false)),
              (QStringList{QStringLiteral("01|10000"), QStringLiteral("02|5000")}));
    // With true, they come from S1's due order, so item 02 becomes 3000. The lower-case "t1" and
    // "s1" must still find T1 and S1.
    EXPECT_EQ(text(fees::reductionStandards(conn(), QStringLiteral("t1"), QStringLiteral("s1"), true)),
              (QStringList{QStringLiteral("01|10000"), QStringLiteral("02|3000")}));
    // S2 has no due order. His own standard is empty rather than the task's standard.
    EXPECT_TRUE(fees::reductionStandards(conn(), QStringLiteral("T1"), QStringLiteral("S2"), true).isEmpty());
    // A task number carrying a quote and an "or" clause must match nothing, so the value has to be
    // taken as a literal number.
    EXPECT_TRUE(
        fees::reductionStandards(conn(), QStringLiteral("T1' or '1'='1"), QString(), false).isEmpty());
}

TEST_P(FeeReductions, SaveNeedsStudentAndTaskDrawsTheNumberAndKeepsItemLinesOnly) {
    EmptyDocument doc(conn(), QStringLiteral("fee_Reduce"), undo.path());
    db::DataSet &main = doc.main, &lines = doc.lines;
    core::Maintenance& m = doc.m;
    QString saved;
    // Installs the reduction rules on the document's maintenance. After a successful save, `saved`
    // receives the number the save drew.
    fees::applyReductionRules(m, lines, &saved);

    main.append();
    // The new-voucher number is only a placeholder. The stored OS_NO checked below is the drawn
    // "JM" number.
    main.setValue(QStringLiteral("OS_NO"), fees::kNewVoucherNo);
    main.setValue(QStringLiteral("DepartNO"), QStringLiteral("001"));
    main.setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    main.setValue(QStringLiteral("CancelID"), QStringLiteral("F"));
    main.post();
    lines.append();
    lines.setValue(QStringLiteral("FeeItemNO"), QStringLiteral("01"));
    lines.setValue(QStringLiteral("NormalFee"), 10000);
    // This line's 2550 is the only amount, so it must become the header's SumReduceFee.
    lines.setValue(QStringLiteral("ThisReduceFee"), 2550);
    lines.post();
    lines.append(); // a line with neither item nor amount is dropped
    lines.setValue(QStringLiteral("Remark"), QStringLiteral("空行"));
    lines.post();

    struct Case {
        const char* student;
        const char* task;
        const char* message;
    };
    // Each case leaves either the student or the task empty. Each must be refused with its own
    // message, and neither table may receive a row.
    for (const Case& c : {Case{"", "T1", "费用减免只允许每次对一个学生操作。请选择学生或输入学号！"},
                          Case{"S1", "", "费用减免 必须选择收费任务。请选择收费任务！"}}) {
        main.setValue(QStringLiteral("StudentNO"), QString::fromLatin1(c.student));
        main.setValue(QStringLiteral("TaskNO"), QString::fromLatin1(c.task));
        main.post();
        const core::Result r = m.save();
        EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
        EXPECT_EQ(r.refusal.text, QString::fromUtf8(c.message));
        EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from fee_ReduceDetail")), 0);
    }
    main.setValue(QStringLiteral("StudentNO"), QStringLiteral("S1"));
    main.setValue(QStringLiteral("TaskNO"), QStringLiteral("T1"));
    main.post();
    // With both student and task set, the same document saves. The earlier refusals left nothing
    // behind that would block it.
    const core::Result r = m.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("JM"))) << saved.toStdString();
    // The header sum equals the one kept line, 2550. The remark-only line must not reach
    // fee_ReduceDetail.
    EXPECT_EQ(rows(QStringLiteral("select OS_NO, SumReduceFee from fee_Reduce")),
              QStringList{saved + QStringLiteral("|2550")});
    EXPECT_EQ(rows(QStringLiteral("select OS_NO, FeeItemNO, NormalFee, ThisReduceFee from fee_ReduceDetail")),
              QStringList{saved + QStringLiteral("|01|10000|2550")});
}

TEST_P(FeeReductions, TheWindowSavesAVoucherWithoutLinesApprovesAndLocksIt) {
    // A voucher of the cashier desk: it carries a receipt number in InComeOS_NO. It belongs to S2
    // in class C1.
    exec(QStringLiteral(
        "insert into fee_Reduce (OS_NO, DepartNO, ClassNO, StudentNO, TaskNO, InComeOS_NO, "
        "SumReduceFee, CheckID, CancelID) values ('JM0001', '001', 'C1', 'S2', 'T1', 'SK001/1', "
        "500, 'F', 'F')"));
    QWidget* w = load(508);
    ASSERT_NE(w, nullptr);
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    QTreeWidgetItem* cls = nullptr;
    // Keeps the last node whose text contains "C1".
    for (QTreeWidgetItem* it : tree->findItems(QStringLiteral("C1"), Qt::MatchContains | Qt::MatchRecursive))
        cls = it;
    ASSERT_NE(cls, nullptr);
    tree->setCurrentItem(cls);
    // The desk's voucher shows its receipt and cannot be edited or deleted.
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnDelete")->isEnabled());

    // A new voucher saved with neither student nor task gets the student message first.
    feeClick(w, "btnNew");
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("费用减免只允许每次对一个学生操作。请选择学生或输入学号！"));
    feeChild<QComboBox>(w, "cbStudentNO")->setEditText(QStringLiteral("S1"));
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("费用减免 必须选择收费任务。请选择收费任务！"));
    // The refusals wrote nothing, so only the desk's voucher is in the table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce")), 1);
    feeChild<QComboBox>(w, "cbTaskNO")->setEditText(QStringLiteral("T1"));
    // Choosing the task fills the term from fee_Task, where T1 has TheTerm 2.
    EXPECT_EQ(feeChild<QLineEdit>(w, "edtTheTerm")->text(), QStringLiteral("2"));
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    // The voucher is stored without lines, with sum 0, not approved, and with the logged-in user
    // as creator. The null InComeOS_NO tells it apart from the desk's voucher.
    EXPECT_EQ(rows(QStringLiteral(
                  "select StudentNO, TaskNO, TheYear, TheTerm, SumReduceFee, CheckID, CreateMan from "
                  "fee_Reduce where InComeOS_NO is null")),
              QStringList{QStringLiteral("S1|T1|2025|2|0|F|系统管理员")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_ReduceDetail")), 0);

    // Unlike the desk's voucher, the window's own unapproved voucher can be edited.
    EXPECT_TRUE(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled());
    // Approving sets CheckID to 'T' and records the user in CheckMan. Afterwards edit, approve and
    // delete are all disabled.
    feeClick(w, "btnCheck");
    EXPECT_EQ(rows(QStringLiteral("select CheckID, CheckMan from fee_Reduce where InComeOS_NO is null")),
              QStringList{QStringLiteral("T|系统管理员")});
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnCheck")->isEnabled());
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnDelete")->isEnabled());
}

TEST_P(FeeReductions, ApprovedAndDeskVouchersAreRefusedByTheCore) {
    exec(QStringLiteral("insert into fee_Reduce (OS_NO, StudentNO, TaskNO, DepartNO, CheckID) values "
                        "('JM1', 'S1', 'T1', '001', 'T')"));
    exec(QStringLiteral(
        "insert into fee_Reduce (OS_NO, StudentNO, TaskNO, DepartNO, CheckID, InComeOS_NO) values "
        "('JM2', 'S1', 'T1', '001', 'F', 'SK1')"));
    // The datasets are built by hand so the ordered query puts JM1 at row 0 and JM2 at row 1.
    db::DataSet main(&conn()), lines(&conn());
    main.setCommandText(QStringLiteral("select * from fee_Reduce order by OS_NO"));
    main.open();
    // "where 1=2" opens the detail table with its columns and no rows.
    lines.setCommandText(QStringLiteral("select * from fee_ReduceDetail where 1=2"));
    lines.open();
    core::Maintenance m(main, &core::table(QStringLiteral("fee_Reduce")));
    m.setUndoFile(undo.path(), QStringLiteral("Student.Dat"));
    // No number is wanted back, so nullptr is passed for it.
    fees::applyReductionRules(m, lines, nullptr);
    // Row 0 is refused for its approval, and row 1 for its receipt link even though it is not
    // approved.
    for (int row : {0, 1}) {
        main.setRecNo(row);
        main.edit();
        main.setValue(QStringLiteral("Remark"), QStringLiteral("改"));
        main.post();
        EXPECT_EQ(m.save().outcome, core::Result::Outcome::Refused) << row;
        // Drops the refused edit, so the next row's save does not carry it along.
        main.cancelUpdates();
    }
    // Neither remark reached the database.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Reduce where Remark is not null")), 0);
}

TEST_P(FeeReductions, APickedItemTakesTheChosenStandard) {
    QWidget* w = load(508);
    ASSERT_NE(w, nullptr);
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    // Selects each match in turn, which leaves the last "C1" node current.
    for (QTreeWidgetItem* it : tree->findItems(QStringLiteral("C1"), Qt::MatchContains | Qt::MatchRecursive))
        tree->setCurrentItem(it);
    // First the class standard, then the student's own, each on a new voucher for S1 and T1.
    for (bool own : {false, true}) {
        feeChild<QRadioButton>(w, own ? "rbStudentStandard" : "rbClassStandard")->setChecked(true);
        feeClick(w, "btnNew");
        feeChild<QComboBox>(w, "cbStudentNO")->setEditText(QStringLiteral("S1"));
        feeChild<QComboBox>(w, "cbTaskNO")->setEditText(QStringLiteral("T1"));
        auto* lines = feeChild<QTableView>(w, "gridDetail");
        // Picking item 02 in column 0 fills the line's NormalFee from the chosen standard: 5000
        // for the class, 3000 for S1's own. Column 3 takes the reduction of 1000.
        ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 0), QStringLiteral("02"), Qt::EditRole));
        ASSERT_TRUE(lines->model()->setData(lines->model()->index(0, 3), 1000, Qt::EditRole));
        feeClick(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    }
    // Ordered by NormalFee, the own-standard line (3000) comes before the class-standard line
    // (5000). Both reduce 1000.
    EXPECT_EQ(
        rows(QStringLiteral("select NormalFee, ThisReduceFee from fee_ReduceDetail order by NormalFee")),
        (QStringList{QStringLiteral("3000|1000"), QStringLiteral("5000|1000")}));
    // Each voucher's sum is its single line's 1000.
    EXPECT_EQ(rows(QStringLiteral("select SumReduceFee from fee_Reduce")),
              (QStringList{QStringLiteral("1000"), QStringLiteral("1000")}));
}

// Runs every test once for each parameter in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, FeeReductions, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
