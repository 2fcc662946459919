// Refund vouchers: the picker's lines with their history under the approved-only options, the save's
// saved and skipped counts and total, and the picker's messages.
#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "modules/fees/feenumbers.h"
#include "modules/fees/reducefee_rules.h"
#include "modules/fees/refundfee_rules.h"
#include "modules/fees/refundpicker_dialog.h"
#include "platform/db/dataset.h"
#include "tests/modules/fees/feesfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Fixture for the refund tests. Task T1 has three items, both C1 students have due lines, and only
// S1 has a due order header and a reduction, receipt and refund history on item 01.
class FeeRefunds : public FeeFixture {
protected:
    // Besides C1, it adds class C1B in the same department and class C2 in department 002. These
    // let the save's class and department checks be tried.
    void SetUp() override {
        FeeFixture::SetUp();
        exec(QStringLiteral("delete from bs_Depart"));
        exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '系一', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C1', '一班', '001', 0)"));
        for (const char* s : {"S1", "S2"})
            exec(QStringLiteral(
                     "insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values "
                     "(:s, :s, 'C1', '001', '男')"),
                 {{QStringLiteral("s"), QString::fromLatin1(s)}});
        // Students of another class of the department and of another department.
        exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '系二', 0)"));
        // C1B belongs to department 001 and has a null IsGraduated.
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C1B', '二班', '001', null)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C2', '三班', '002', 0)"));
        // S4 is in the voucher's department but in another class. S3 is in another department.
        exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values "
                            "('S4', '王四', 'C1B', '001', '女')"));
        exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) values "
                            "('S3', '张三', 'C2', '002', '男')"));
        // TALL has neither class nor department. It serves the vouchers that are checked only
        // against their department.
        exec(QStringLiteral(
            "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, CheckID) "
            "values ('TALL', '全校', 2025, 1, 0, 'T')"));
        exec(QStringLiteral(
            "insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, ClassNO, "
            "DepartNO, CheckID, CreatedDueID) values ('T1', '任务一', 2025, 1, 1, 'C1', '001', "
            "'T', 'T')"));
        // i counts due lines over items (outer loop) and students (inner loop). S1 gets dues 1001,
        // 1003 and 1005, and S2 gets 1002, 1004 and 1006.
        int i = 0;
        for (const char* item : {"01", "02", "03"}) {
            exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values "
                                "(:i, :i, '001', 1)"),
                 {{QStringLiteral("i"), QString::fromLatin1(item)}});
            exec(QStringLiteral(
                     "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values ('T1', :i, 1000)"),
                 {{QStringLiteral("i"), QString::fromLatin1(item)}});
            for (const char* s : {"S1", "S2"})
                exec(QStringLiteral("insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, "
                                    "NormalFee, ThisManNormalFee) values (:n, 'T1', :s, :i, 1000, :due)"),
                     {{QStringLiteral("n"), ++i},
                      {QStringLiteral("s"), QString::fromLatin1(s)},
                      {QStringLiteral("i"), QString::fromLatin1(item)},
                      {QStringLiteral("due"), 1000 + i}});
        }
        // S1 has a due order header; S2's due lines have none and do not count.
        exec(QStringLiteral("insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, CheckID) values "
                            "('T1', 'S1', '001', 'C1', 'F')"));
        // S1, item 01: an approved and an unapproved reduction, a receipt (never approved), an approved
        // and an unapproved refund, and a voided refund that never counts.
        exec(QStringLiteral(
            "insert into fee_Reduce (OS_NO, TaskNO, StudentNO, DepartNO, CheckID, CancelID) values "
            "('JM1', 'T1', 'S1', '001', 'T', 'F')"));
        // JM2's CancelID is null, not 'F'. It still counts unless only approved reductions are
        // wanted, giving 100 + 20 = 120.
        exec(QStringLiteral(
            "insert into fee_Reduce (OS_NO, TaskNO, StudentNO, DepartNO, CheckID, CancelID) values "
            "('JM2', 'T1', 'S1', '001', 'F', null)"));
        exec(QStringLiteral(
            "insert into fee_ReduceDetail (OS_NO, FeeItemNO, ThisReduceFee) values ('JM1', '01', 100)"));
        exec(QStringLiteral(
            "insert into fee_ReduceDetail (OS_NO, FeeItemNO, ThisReduceFee) values ('JM2', '01', 20)"));
        // Receipt SK1 gives S1 a paid amount of 700 on item 01.
        exec(QStringLiteral(
            "insert into fee_Income (OS_NO, TaskNO, StudentNO, DepartNO, ClassNO, CancelID) values "
            "('SK1', 'T1', 'S1', '001', 'C1', 'F')"));
        exec(QStringLiteral(
            "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) values ('SK1', '01', 700)"));
        // TK1 is approved (30), TK2 is not approved (4), and TK3 is voided (9000). Refunded is
        // therefore 30 + 4 = 34 in all, or 30 when only approved refunds count.
        for (auto [no, check, cancel, fee] : {std::tuple{"TK1", "T", "F", 30}, std::tuple{"TK2", "F", "F", 4},
                                              std::tuple{"TK3", "T", "T", 9000}}) {
            exec(
                QStringLiteral("insert into fee_Refund (OS_NO, TaskNO, DepartNO, ClassNO, CheckID, CancelID) "
                               "values (:o, 'T1', '001', 'C1', :c, :x)"),
                {{QStringLiteral("o"), QString::fromLatin1(no)},
                 {QStringLiteral("c"), QString::fromLatin1(check)},
                 {QStringLiteral("x"), QString::fromLatin1(cancel)}});
            exec(QStringLiteral(
                     "insert into fee_RefundDetail (OS_NO, StudentNO, FeeItemNO, ThisRefundFee) values "
                     "(:o, 'S1', '01', :f)"),
                 {{QStringLiteral("o"), QString::fromLatin1(no)}, {QStringLiteral("f"), fee}});
        }
    }
    // Directory handed to the documents as the place for their undo files. It is removed with the
    // fixture.
    QTemporaryDir undo;
};

// Flattens a pick line to "student|item|due|reduced|paid|refunded". The first arg fills %1 and %2,
// and each chained arg fills the next lowest placeholder.
QStringList text(const QVector<fees::RefundPickLine>& lines) {
    QStringList out;
    for (const auto& l : lines)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(l.studentNo, l.itemNo)
                   .arg(l.due)
                   .arg(l.reduced)
                   .arg(l.paid)
                   .arg(l.refunded);
    return out;
}

TEST_P(FeeRefunds, ThePickerAddsOneLinePerStudentAndItemWithItsHistory) {
    const QStringList students{QStringLiteral("S1"), QStringLiteral("S2")};
    const QStringList items{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};
    int progress = 0;
    // With default options, S1/01 sums both reductions (120), the receipt (700) and both live
    // refunds (34). S2's lines are all zero because S2 has no due order header, even though due
    // lines exist.
    EXPECT_EQ(text(fees::refundPickLines(conn(), QStringLiteral("T1"), students, items, {},
                                         [&](int n) { progress = n; })),
              (QStringList{QStringLiteral("S1|01|1001|120|700|34"), QStringLiteral("S1|02|1003|0|0|0"),
                           QStringLiteral("S1|03|1005|0|0|0"), QStringLiteral("S2|01|0|0|0|0"),
                           QStringLiteral("S2|02|0|0|0|0"), QStringLiteral("S2|03|0|0|0|0")}));
    // The last progress value reported is 2, the number of students asked for.
    EXPECT_EQ(progress, 2);
    struct Case {
        bool reductions, receipts, refunds;
        const char* line;
    };
    // Each option changes only its own column. Approved reductions give 100 instead of 120,
    // approved receipts give 0 since SK1 is never approved, and approved refunds give 30 instead
    // of 34.
    for (const Case& c :
         {Case{true, false, false, "S1|01|1001|100|700|34"}, Case{false, true, false, "S1|01|1001|120|0|34"},
          Case{false, false, true, "S1|01|1001|120|700|30"}}) {
        fees::HistoryOptions o;
        o.approvedReductionsOnly = c.reductions;
        o.approvedReceiptsOnly = c.receipts;
        o.approvedRefundsOnly = c.refunds;
        EXPECT_EQ(text(fees::refundPickLines(conn(), QStringLiteral("T1"), {QStringLiteral("S1")},
                                             {QStringLiteral("01")}, o)),
                  QStringList{QString::fromLatin1(c.line)});
    }
}

TEST_P(FeeRefunds, SaveKeepsLinesWithAStudentAndARefundAndCountsTheSkippedOnes) {
    EmptyDocument doc(conn(), QStringLiteral("fee_Refund"), undo.path());
    db::DataSet &main = doc.main, &lines = doc.lines;
    core::Maintenance& m = doc.m;
    QString saved;
    fees::RefundSaveCounts counts;
    // Besides the drawn number, the rules report how many lines were saved and how many were
    // skipped.
    fees::applyRefundRules(m, lines, &saved, &counts);
    main.append();
    main.setValue(QStringLiteral("OS_NO"), fees::kNewVoucherNo);
    main.setValue(QStringLiteral("TaskNO"), QStringLiteral("T1"));
    main.setValue(QStringLiteral("DepartNO"), QStringLiteral("001"));
    main.setValue(QStringLiteral("ClassNO"), QStringLiteral("C1"));
    main.setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
    main.post();
    struct Line {
        const char* student;
        const char* item;
        int refund;
    };
    // Of these six lines, only S1/01/500 and S2/01/250 are stored. The counts expected below are 2
    // saved and 3 skipped, so one line is counted as neither.
    for (const Line& l : {Line{"S1", "01", 500}, Line{"S2", "02", 0}, Line{"S2", "03", -5},
                          Line{"", "01", 300}, Line{"S1", "", 0}, Line{"S2", "01", 250}}) {
        lines.append();
        lines.setValue(QStringLiteral("StudentNO"), QString::fromLatin1(l.student));
        lines.setValue(QStringLiteral("FeeItemNO"), QString::fromLatin1(l.item));
        lines.setValue(QStringLiteral("ThisRefundFee"), l.refund);
        // Every line carries 999 in BeforeFactFee. The stored lines still show 0 in the check
        // below.
        lines.setValue(QStringLiteral("BeforeFactFee"), 999);
        lines.post();
    }
    const core::Result r = m.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("TK"))) << saved.toStdString();
    EXPECT_EQ(counts.saved, 2);
    EXPECT_EQ(counts.skipped, 3);
    // The header's sum is 500 + 250 = 750, the two stored lines only.
    EXPECT_EQ(rows(QStringLiteral("select SumRefundFee from fee_Refund where OS_NO = :o"),
                   {{QStringLiteral("o"), saved}}),
              QStringList{QStringLiteral("750")});
    EXPECT_EQ(rows(QStringLiteral("select StudentNO, FeeItemNO, ThisRefundFee, coalesce(BeforeFactFee, 0) "
                                  "from fee_RefundDetail "
                                  "where OS_NO = :o order by StudentNO"),
                   {{QStringLiteral("o"), saved}}),
              (QStringList{QStringLiteral("S1|01|500|0"), QStringLiteral("S2|01|250|0")}));
}

// The students of the lines that are stored must be of the voucher's class (without a class, of its
// department); a line that is skipped is not looked at; a student typed in another letter case is
// stored as his own row spells him.
TEST_P(FeeRefunds, TheSaveTakesOnlyStudentsOfTheVouchersClassOnItsLines) {
    struct Line {
        const char* student;
        int refund;
    };
    // One voucher per case. An empty refusal means the save must succeed, and `stored` then lists
    // its lines' students.
    struct Case {
        const char* classNo;
        const char* task;
        std::vector<Line> lines;
        const char* refusal; // empty: saved
        const char* stored;  // the students of the stored lines
    };
    const Case cases[] = {
        {"C1",
         "T1",
         {{"S1", 500}, {"S3", 300}},
         "第2行：学生[S3]是班级[C2]的学生，不是本单据班级[C1]的学生！请删除该行或重新输入学号！",
         ""},
        {"C1",
         "T1",
         {{"S4", 100}},
         "第1行：学生[S4]是班级[C1B]的学生，不是本单据班级[C1]的学生！请删除该行或重新输入学号！",
         ""},
        {"C1", "T1", {{"S9", 100}}, "第1行：学号[S9]不存在或您无权使用该学生！", ""},
        {"",
         "TALL",
         {{"S4", 100}, {"S3", 200}},
         "第2行：学生[S3]是科系[002]的学生，不是本单据科系[001]的学生！请删除该行或重新输入学号！",
         ""},
        {"C1", "T1", {{"S1", 500}, {"S3", 0}, {"s2", 200}}, "", "S1,S2"},
        {"", "TALL", {{"s4", 100}, {"S1", 200}}, "", "S1,S4"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the case's class and task.
        SCOPED_TRACE(std::string(c.classNo) + " " + c.task);
        // A fresh document per case, so no case inherits another's rows or state.
        EmptyDocument doc(conn(), QStringLiteral("fee_Refund"), undo.path());
        db::DataSet &main = doc.main, &lines = doc.lines;
        core::Maintenance& m = doc.m;
        QString saved;
        fees::applyRefundRules(m, lines, &saved, nullptr);
        main.append();
        main.setValue(QStringLiteral("OS_NO"), fees::kNewVoucherNo);
        main.setValue(QStringLiteral("TaskNO"), QString::fromLatin1(c.task));
        main.setValue(QStringLiteral("DepartNO"), QStringLiteral("001"));
        // The class is left unset for the department-only cases.
        if (*c.classNo) main.setValue(QStringLiteral("ClassNO"), QString::fromLatin1(c.classNo));
        main.setValue(QStringLiteral("CheckID"), QStringLiteral("F"));
        main.post();
        for (const Line& l : c.lines) {
            lines.append();
            lines.setValue(QStringLiteral("StudentNO"), QString::fromLatin1(l.student));
            lines.setValue(QStringLiteral("FeeItemNO"), QStringLiteral("01"));
            lines.setValue(QStringLiteral("ThisRefundFee"), l.refund);
            lines.post();
        }
        // Total rows of both tables. A refused save must leave it unchanged.
        const QString all = QStringLiteral("select (select count(*) from fee_Refund) + (select count(*) from "
                                           "fee_RefundDetail)");
        const int before = count(all);
        const core::Result r = m.save();
        if (*c.refusal) {
            EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
            EXPECT_EQ(r.refusal.text.toStdString(), c.refusal);
            EXPECT_EQ(count(all), before);
            continue;
        }
        ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
        EXPECT_EQ(
            rows(QStringLiteral("select StudentNO from fee_RefundDetail where OS_NO = :o order by StudentNO"),
                 {{QStringLiteral("o"), saved}})
                .join(QLatin1Char(','))
                .toStdString(),
            c.stored);
        // Removes the stored voucher so the next case starts from the fixture's rows.
        exec(QStringLiteral("delete from fee_RefundDetail where OS_NO = :o"), {{QStringLiteral("o"), saved}});
        exec(QStringLiteral("delete from fee_Refund where OS_NO = :o"), {{QStringLiteral("o"), saved}});
    }
}

TEST_P(FeeRefunds, ThePickerNeedsATaskAnItemAndAStudent) {
    QWidget* w = load(509);
    ASSERT_NE(w, nullptr);
    // With no voucher chosen, delete is off.
    EXPECT_FALSE(feeChild<QAbstractButton>(w, "btnDelete")->isEnabled());
    feeChild<QTreeWidget>(w, "TreeView1")
        ->setCurrentItem(feeChild<QTreeWidget>(w, "TreeView1")->topLevelItem(0));
    feeClick(w, "btnNew");
    // Loading lines before a task is chosen is refused.
    feeClick(w, "btnLoad");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择[收费任务]！"));

    QVector<fees::RefundPickLine> added;
    // The picker is built directly for T1 and C1. Its callback collects whatever lines it hands
    // back.
    fees::TfmFee_AddDataToRefundFee picker(&conn(), QStringLiteral("T1"), QStringLiteral("C1"),
                                           [&](const QVector<fees::RefundPickLine>& l) { added += l; });
    auto* items = picker.findChild<QTableWidget*>(QStringLiteral("lvItems"));
    auto* students = picker.findChild<QTableWidget*>(QStringLiteral("lvStudents"));
    // It lists T1's three items and the two C1 students. S4 of C1B is not among them.
    ASSERT_EQ(items->rowCount(), 3);
    ASSERT_EQ(students->rowCount(), 2);
    // OK is refused first without an item, then without a student. Neither refusal delivers lines.
    picker.btnOK->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您没有选择退款项目！"));
    items->item(0, 0)->setCheckState(Qt::Checked);
    items->item(2, 0)->setCheckState(Qt::Checked);
    picker.btnOK->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您没有选择要退款的学生！"));
    EXPECT_TRUE(added.isEmpty());
    students->item(0, 0)->setCheckState(Qt::Checked);
    students->item(1, 0)->setCheckState(Qt::Checked);
    picker.btnOK->click();
    // The success message ends with the student count, here 2.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("指定学生已加载到[学生费用退还单]中！\r学生总数：2"));
    // Only the checked items 01 and 03 appear, grouped by student, with the same history as
    // refundPickLines gives by default.
    EXPECT_EQ(text(added),
              (QStringList{QStringLiteral("S1|01|1001|120|700|34"), QStringLiteral("S1|03|1005|0|0|0"),
                           QStringLiteral("S2|01|0|0|0|0"), QStringLiteral("S2|03|0|0|0|0")}));
    // The progress bar is hidden once loading ends.
    EXPECT_FALSE(picker.ProgressBar1->isVisible());
}

TEST_P(FeeRefunds, AnApprovedVoucherIsReadOnlyUntilItsApprovalIsRevoked) {
    // The window: 修改 only for the voucher that is not approved.
    QWidget* w = load(509);
    ASSERT_NE(w, nullptr);
    auto* tree = feeChild<QTreeWidget>(w, "TreeView1");
    tree->setCurrentItem(tree->topLevelItem(0));
    // All three fixture vouchers of class C1 are listed, the voided TK3 included.
    auto* list = feeChild<QTableView>(w, "DBGridEhMain");
    QAbstractItemModel* m = list->model();
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < m->rowCount(); ++r) {
        list->setCurrentIndex(m->index(r, 0));
        const QString no = m->data(m->index(r, 0)).toString();
        // Only TK2, the one voucher not approved, allows edit and approve.
        EXPECT_EQ(feeChild<QAbstractButton>(w, "btnEdit")->isEnabled(), no == QLatin1String("TK2"))
            << no.toStdString();
        EXPECT_EQ(feeChild<QAbstractButton>(w, "btnCheck")->isEnabled(), no == QLatin1String("TK2"))
            << no.toStdString();
    }

    // The core: an approved voucher's change is refused, also one approved after it was loaded, and
    // nothing of it is written; revoked, it can be changed again.
    db::DataSet main(&conn()), lines(&conn());
    // Row 0 is TK1 and row 1 is TK2. The lines hold TK2's single detail of 4.
    main.setCommandText(
        QStringLiteral("select * from fee_Refund where OS_NO in ('TK1', 'TK2') order by OS_NO"));
    main.open();
    lines.setCommandText(QStringLiteral("select * from fee_RefundDetail where OS_NO = 'TK2'"));
    lines.open();
    core::Maintenance core(main, &core::table(QStringLiteral("fee_Refund")));
    core.setUndoFile(undo.path(), QStringLiteral("Student.Dat"));
    fees::applyRefundRules(core, lines, nullptr, nullptr);
    main.setRecNo(0); // TK1, approved
    main.setValue(QStringLiteral("Remark"), QStringLiteral("改"));
    core::Result r = core.save();
    EXPECT_EQ(r.outcome, core::Result::Outcome::Refused);
    // An approved voucher is refused before anything is written, with the kRefundApproved text.
    EXPECT_EQ(r.refusal.text, fees::kRefundApproved);
    // Both calls discard the refused edit, so it does not ride along with TK2's save.
    main.cancel();
    main.cancelUpdates();

    main.setRecNo(1); // TK2, approved by another user after it was loaded
    // The database now says approved while the loaded row still holds 'F'.
    exec(QStringLiteral("update fee_Refund set CheckID = 'T' where OS_NO = 'TK2'"));
    main.setValue(QStringLiteral("Remark"), QStringLiteral("改"));
    lines.setRecNo(0);
    lines.setValue(QStringLiteral("ThisRefundFee"), 400);
    // This time the save is not refused up front but fails during the write, with the approval
    // message in its error.
    r = core.save();
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_TRUE(r.error.contains(fees::kRefundApproved)) << r.error.toStdString();
    // Neither the header's remark nor the line's 4 changed, so the failed write left both tables
    // as they were.
    EXPECT_EQ(rows(QStringLiteral("select coalesce(Remark, '') from fee_Refund where OS_NO = 'TK2'")),
              QStringList{QString()});
    EXPECT_EQ(rows(QStringLiteral("select ThisRefundFee from fee_RefundDetail where OS_NO = 'TK2'")),
              QStringList{QStringLiteral("4")});

    // This call must succeed. After it, the reopened voucher accepts the same edits.
    ASSERT_TRUE(fees::SetDocumentCheckState(conn(), QStringLiteral("fee_Refund"), QStringLiteral("TK2"),
                                            QStringLiteral("T"), QStringLiteral("审核人")));
    // Both datasets reload, so the rows reflect the database after the state change.
    main.reopen();
    lines.reopen();
    main.setRecNo(1);
    main.setValue(QStringLiteral("Remark"), QStringLiteral("改"));
    lines.setRecNo(0);
    lines.setValue(QStringLiteral("ThisRefundFee"), 400);
    // The save goes through, and SumRefundFee becomes 400 from the one edited line.
    r = core.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select Remark, SumRefundFee from fee_Refund where OS_NO = 'TK2'")),
              QStringList{QStringLiteral("改|400")});
}

// Runs every test once for each parameter in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, FeeRefunds, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
