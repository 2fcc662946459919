// The fee queries (paid, reduced, refunded lines) and the arrears search: filters as bound values,
// department rights, the voided filter, the footer, and the connection's own arrears work table.
#include "common/grid/datagrid.h"
#include "modules/fees/feeseek_query.h"
#include "modules/fees/feeseek_window.h"
#include "platform/db/dataset.h"
#include "tests/modules/fees/feesfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace tavu::test {
namespace {

using fees::SeekFilter;
using fees::SeekKind;

// Tests the fee look-up queries and their windows, once for each database kind. SetUp seeds two
// departments, one class in each, students S1 to S3 in department 001 and S9 in 002, two fee items
// and tasks T1 and T2 of 2025. doc() and due() add documents and due orders, taking department,
// class and term from the student and task, so the tests pass only numbers and flags. listed()
// runs a statement from seekStatement with its bound parameters and returns one column. The query
// tests call seekStatement and buildArrearTable directly; the window tests drive the search
// windows through their buttons and read the grid footer and the prompts.
class FeeSeek : public FeeFixture {
protected:
    void SetUp() override {
        FeeFixture::SetUp();
        // Every query below runs under this user unless a test switches gUserID; the rights tests
        // switch it and set it back.
        gUserID = QStringLiteral("admin");
        // Clears the departments the fixture may hold, so the department look-ups and counts see
        // only 001 and 002.
        exec(QStringLiteral("delete from bs_Depart"));
        for (const char* d : {"001", "002"})
            exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :n, 0)"),
                 {{QStringLiteral("d"), QString::fromLatin1(d)},
                  {QStringLiteral("n"), QStringLiteral("系") + QString::fromLatin1(d)}});
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C1', '一班', '001', 0)"));
        exec(QStringLiteral("insert into bs_Class (ClassNO, ClassName, DepartNO, IsGraduated) values "
                            "('C2', '二班', '002', 0)"));
        // S1, S2 and S3 share class C1 in 001 and S9 is alone in C2 in 002, so department and
        // class filters always split the rows the same way.
        for (auto [s, c, d] : {std::tuple{"S1", "C1", "001"}, std::tuple{"S2", "C1", "001"},
                               std::tuple{"S3", "C1", "001"}, std::tuple{"S9", "C2", "002"}})
            exec(QStringLiteral("insert into bs_Student (StudentNO, StudentName, ClassNO, DepartNO, Sex) "
                                "values (:s, :s, :c, :d, '男')"),
                 {{QStringLiteral("s"), QString::fromLatin1(s)},
                  {QStringLiteral("c"), QString::fromLatin1(c)},
                  {QStringLiteral("d"), QString::fromLatin1(d)}});
        for (const char* i : {"01", "02"})
            exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) values (:i, "
                                ":i, '001', 1)"),
                 {{QStringLiteral("i"), QString::fromLatin1(i)}});
        // T1 is term 1 and T2 term 2 of the same year, which lets the term filter separate them.
        for (auto [t, y, term] : {std::tuple{"T1", 2025, 1}, std::tuple{"T2", 2025, 2}})
            exec(QStringLiteral("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, "
                                "CheckID, CreatedDueID) values (:t, :t, :y, :m, 0, 'T', 'T')"),
                 {{QStringLiteral("t"), QString::fromLatin1(t)},
                  {QStringLiteral("y"), y},
                  {QStringLiteral("m"), term}});
    }

    // A document with one line: kind 'I' receipt, 'R' reduction, 'F' refund.
    struct Doc {
        // One of 'I', 'R' or 'F'; any other value is written as a refund.
        char kind;
        const char* no;
        const char* student;
        const char* task;
        const char* item;
        // Amount of the document's single line in fen (hundredths), written to the paid, reduced
        // or refunded column by kind.
        qint64 fen;
        // Approval flag, 'T' or 'F', or a null QVariant to store NULL.
        QVariant checkId;
        // Void flag with the same values; the tests use NULL to check that it counts as not
        // voided.
        QVariant cancelId;
        const char* creator;
        const char* created; // "yyyy-MM-dd HH:mm:ss"
    };
    // Writes one header and one detail line; the line's standard fee is always 1000, so only the
    // actual amount varies.
    void doc(const Doc& d) {
        const QString student = QString::fromLatin1(d.student);
        // S9 is the only student of department 002 and class C2; every other student is placed in
        // 001 and C1.
        const bool second = student == QLatin1String("S9");
        const QString task = QString::fromLatin1(d.task);
        const QVariantMap p{
            {QStringLiteral("no"), QString::fromLatin1(d.no)},
            {QStringLiteral("s"), student},
            {QStringLiteral("t"), task},
            {QStringLiteral("i"), QString::fromLatin1(d.item)},
            {QStringLiteral("f"), d.fen},
            {QStringLiteral("c"), d.checkId},
            {QStringLiteral("x"), d.cancelId},
            {QStringLiteral("m"), QString::fromUtf8(d.creator)},
            {QStringLiteral("dt"),
             QDateTime::fromString(QString::fromLatin1(d.created), QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("dp"), second ? QStringLiteral("002") : QStringLiteral("001")},
            {QStringLiteral("cl"), second ? QStringLiteral("C2") : QStringLiteral("C1")},
            {QStringLiteral("y"), 2025},
            {QStringLiteral("tm"), task == QLatin1String("T1") ? 1 : 2}};
        const QString cols = QStringLiteral("(OS_NO, DepartNO, ClassNO, TaskNO, TheYear, TheTerm, CheckID, "
                                            "CancelID, CreateMan, CreateDate");
        const QString vals = QStringLiteral("(:no, :dp, :cl, :t, :y, :tm, :c, :x, :m, :dt");
        // Receipts and reductions keep the student on the header, refunds keep it on the detail
        // line, so the column lists differ per kind.
        if (d.kind == 'I') {
            exec(QStringLiteral("insert into fee_Income ") + cols + QStringLiteral(", StudentNO) values ") +
                     vals + QStringLiteral(", :s)"),
                 p);
            exec(QStringLiteral(
                     "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, ThisFactFee) "
                     "values (:no, :i, 1000, :f)"),
                 p);
        } else if (d.kind == 'R') {
            exec(QStringLiteral("insert into fee_Reduce ") + cols + QStringLiteral(", StudentNO) values ") +
                     vals + QStringLiteral(", :s)"),
                 p);
            exec(QStringLiteral(
                     "insert into fee_ReduceDetail (OS_NO, FeeItemNO, ThisManNormalFee, ThisReduceFee) "
                     "values (:no, :i, 1000, :f)"),
                 p);
        } else {
            // No StudentNO on the refund header; the refund student filter must therefore match on
            // the detail line.
            exec(QStringLiteral("insert into fee_Refund ") + cols + QStringLiteral(") values ") + vals +
                     QStringLiteral(")"),
                 p);
            exec(
                QStringLiteral("insert into fee_RefundDetail (OS_NO, StudentNO, FeeItemNO, ThisManNormalFee, "
                               "ThisRefundFee) values (:no, :s, :i, 1000, :f)"),
                p);
        }
    }

    // Adds one due line. The order header is written at most once per task and student, and not at
    // all when header is false, which leaves a line without its order.
    void due(const char* student, const char* task, const char* item, const QVariant& fen,
             bool header = true) {
        const QString s = QString::fromLatin1(student);
        const bool second = s == QLatin1String("S9");
        const QVariantMap p{{QStringLiteral("s"), s},
                            {QStringLiteral("t"), QString::fromLatin1(task)},
                            {QStringLiteral("i"), QString::fromLatin1(item)},
                            {QStringLiteral("f"), fen},
                            {QStringLiteral("dp"), second ? QStringLiteral("002") : QStringLiteral("001")},
                            {QStringLiteral("cl"), second ? QStringLiteral("C2") : QStringLiteral("C1")}};
        // The header is checked for before inserting, so a second item for the same student and
        // task reuses the existing order.
        if (header &&
            count(QStringLiteral("select count(*) from fee_DueOrder where TaskNO = :t and StudentNO = :s"),
                  p) == 0)
            exec(QStringLiteral(
                     "insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, TheYear, TheTerm, "
                     "CheckID) values (:t, :s, :dp, :cl, 2025, 1, 'F')"),
                 p);
        // IndexNO is always 1, so two items of one order share the index; the arrears queries do
        // not rely on it.
        exec(QStringLiteral(
                 "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, NormalFee, "
                 "ThisManNormalFee) values (1, :t, :s, :i, :f, :f)"),
             p);
    }

    // The document numbers a query lists, in its order.
    QStringList listed(SeekKind kind, const SeekFilter& f, const QString& column = QStringLiteral("OS_NO")) {
        // Department rights come from DepartRightsSQL for the current gUserID, so switching the
        // user changes the rows listed.
        const fees::SeekStatement s = fees::seekStatement(kind, f, DepartRightsSQL(false));
        db::DataSet ds(&conn());
        ds.setCommandText(s.sql);
        // Each value is bound rather than spliced into the text, which is what the quote and
        // control-character cases rely on.
        for (auto it = s.params.constBegin(); it != s.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, ds.fieldIndex(column)).toString().trimmed();
        return out;
    }

    // Four receipts used by several tests: I1 and I3 by 张三 on task T1, I2 by 李四 on T2 with both
    // flags NULL, I3 voided, and I4 for S9 in department 002.
    void receipts() {
        const QVariant T = QStringLiteral("T"), F = QStringLiteral("F"), none;
        doc({'I', "I1", "S1", "T1", "01", 500, F, F, "张三", "2006-03-09 18:00:00"});
        doc({'I', "I2", "S1", "T2", "02", 300, none, none, "李四", "2006-03-10 00:00:00"});
        // I3 is the only voided receipt, so hiding voided documents removes exactly this one.
        doc({'I', "I3", "S2", "T1", "01", 200, F, T, "张三", "2006-03-12 17:00:00"});
        doc({'I', "I4", "S9", "T1", "01", 700, F, F, "张三", "2006-03-13 00:00:00"});
    }
};

TEST_P(FeeSeek, EachFilterAloneAndCombined) {
    receipts();
    // Starts each case with voided documents shown, so every case tests its own filter alone.
    const auto with = [](auto set) {
        SeekFilter f;
        f.hideVoided = false;
        set(f);
        return f;
    };
    const struct {
        const char* what;
        SeekFilter filter;
        QStringList expected;
    } cases[] = {
        {"none", with([](SeekFilter&) {}), {"I1", "I2", "I3", "I4"}},
        {"department", with([](SeekFilter& f) { f.departNo = QStringLiteral("002"); }), {"I4"}},
        {"class", with([](SeekFilter& f) { f.classNo = QStringLiteral("c1"); }), {"I1", "I2", "I3"}},
        {"student", with([](SeekFilter& f) { f.studentNo = QStringLiteral("S2"); }), {"I3"}},
        {"task", with([](SeekFilter& f) { f.taskNo = QStringLiteral("T2"); }), {"I2"}},
        {"term", with([](SeekFilter& f) { f.year = 2025, f.term = 1; }), {"I1", "I3", "I4"}},
        {"other year", with([](SeekFilter& f) { f.year = 2024, f.term = 1; }), {}},
        {"creator", with([](SeekFilter& f) { f.creator = QStringLiteral("李四"); }), {"I2"}},
        {"creator with a quote",
         with([](SeekFilter& f) { f.creator = QStringLiteral("张三' or '1'='1"); }),
         {}},
        {"creator with a control character",
         with([](SeekFilter& f) { f.creator = QStringLiteral("张三\x01--"); }),
         {}},
        {"dates at the day edges",
         with([](SeekFilter& f) {
             // I2 at midnight on the first day and I3 at 17:00 on the last day are inside; I1 at
             // 18:00 the day before and I4 at midnight the day after are outside, so the end date
             // counts to its day's end.
             f.dateFrom = QDate(2006, 3, 10);
             f.dateTo = QDate(2006, 3, 12);
         }),
         {"I2", "I3"}},
        {"voided hidden", with([](SeekFilter& f) { f.hideVoided = true; }), {"I1", "I2", "I4"}},
        {"combined",
         with([](SeekFilter& f) {
             // Department 001 drops I4, T1 drops I2, 张三 keeps I1 and I3, and hiding voided drops
             // I3, leaving I1.
             f.departNo = QStringLiteral("001");
             f.taskNo = QStringLiteral("T1");
             f.creator = QStringLiteral("张三");
             f.hideVoided = true;
         }),
         {"I1"}},
    };
    for (const auto& c : cases) {
        QStringList got = listed(SeekKind::Paid, c.filter);
        // The query's own order is not under test here, so both sides are compared sorted.
        got.sort();
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // The injection cases must not have changed any row of the receipts table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_Income")), 4) << "no statement was changed";
}

// With the filter's default, voided documents are hidden. R2 and F2 are voided, while R1 and F1
// have a NULL void flag and stay. R3 has a zero amount and is left out in both modes.
TEST_P(FeeSeek, VoidedFilterOnReductionsAndRefundsNullCountsAsNotVoided) {
    const QVariant T = QStringLiteral("T"), F = QStringLiteral("F"), none;
    doc({'R', "R1", "S1", "T1", "01", 100, F, none, "a", "2025-01-01 10:00:00"});
    doc({'R', "R2", "S1", "T1", "02", 100, F, T, "a", "2025-01-01 10:00:00"});
    doc({'R', "R3", "S2", "T1", "01", 0, F, F, "a", "2025-01-01 10:00:00"});
    doc({'F', "F1", "S1", "T1", "01", 50, T, none, "a", "2025-01-01 10:00:00"});
    doc({'F', "F2", "S2", "T1", "01", 60, T, T, "a", "2025-01-01 10:00:00"});
    SeekFilter f;
    EXPECT_EQ(listed(SeekKind::Reduced, f), QStringList{QStringLiteral("R1")})
        << "zero reductions never listed";
    EXPECT_EQ(listed(SeekKind::Refunded, f), QStringList{QStringLiteral("F1")});
    f.hideVoided = false;
    EXPECT_EQ(listed(SeekKind::Reduced, f), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
    EXPECT_EQ(listed(SeekKind::Refunded, f), (QStringList{QStringLiteral("F1"), QStringLiteral("F2")}));
    // Refund headers carry no student, so S2 is found through F2's line.
    f.studentNo = QStringLiteral("S2");
    EXPECT_EQ(listed(SeekKind::Refunded, f), QStringList{QStringLiteral("F2")}) << "the line's student";
}

TEST_P(FeeSeek, DepartmentRightsLimitResultsAndFilters) {
    receipts();
    // u1 has limited department access and may see only 002.
    exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values ('u1', "
                        "'用户一', 1, 'F')"));
    exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', '002', 1)"));
    gUserID = QStringLiteral("u1");
    SeekFilter f;
    f.hideVoided = false;
    // With no department chosen, the rights alone limit the receipts to I4 of department 002.
    EXPECT_EQ(listed(SeekKind::Paid, f), QStringList{QStringLiteral("I4")});
    f.departNo = QStringLiteral("001");
    // Asking for a department outside the user's rights returns nothing rather than overriding the
    // rights.
    EXPECT_TRUE(listed(SeekKind::Paid, f).isEmpty());
    // Restores the user for any later query in this test.
    gUserID = QStringLiteral("admin");
}

TEST_P(FeeSeek, WindowsOpenSearchFooterAndKeepRowsOnRefusal) {
    receipts();
    // Window codes 510 to 513 each load a search window with a query button; 514 loads none.
    for (int code : {510, 511, 512, 513}) {
        QWidget* w = load(code);
        ASSERT_NE(w, nullptr) << code;
        EXPECT_NE(w->findChild<QPushButton*>(QStringLiteral("btnQuery")), nullptr);
    }
    EXPECT_EQ(load(514), nullptr);
    auto win = std::make_unique<fees::TfmFee_SeekIncomeDetail>();
    auto* w = win.get();
    w->setConnection(&conn());
    w->initSet();
    // The department look-up offers the departments, the class look-up follows it.
    EXPECT_EQ(w->lcDepart->count(), 2);
    // Choosing the second department moves the class look-up to that department's class C2.
    w->lcDepart->setCurrentIndex(1);
    EXPECT_EQ(w->lcClass->currentData().toString(), QStringLiteral("C2"));
    w->lcDepart->setCurrentIndex(0);
    w->btnQuery->click();
    ASSERT_TRUE(w->adoMain->isOpen());
    // Voided receipts are hidden by default, so I1, I2 and I4 are listed.
    EXPECT_EQ(w->adoMain->rowCount(), 3) << "voided receipt hidden";
    const int fact = w->DBGridEhMain->columnOfField(QStringLiteral("ThisFactFee"));
    // The footer sums ThisFactFee of the listed rows: 500 + 300 + 700 fen is 1500, shown as 15.00.
    EXPECT_EQ(w->DBGridEhMain->footerText(fact), QStringLiteral("15.00"));
    w->cbHideCancel->setChecked(false);
    w->cbCreateMan->setChecked(true);
    w->edtCreateMan->setText(QStringLiteral("张三"));
    w->btnQuery->click();
    // Voided shown and creator 张三 give I1, I3 and I4: 500 + 200 + 700 fen is 1400, shown as 14.00.
    EXPECT_EQ(w->adoMain->rowCount(), 3);
    EXPECT_EQ(w->DBGridEhMain->footerText(fact), QStringLiteral("14.00"));

    // A statement the database refuses: the error is shown, the rows stay.
    exec(QStringLiteral("alter table fee_IncomeDetail rename to fee_IncomeDetailGone"));
    // Cleared so that only the error of this click is seen.
    prompts->clear();
    w->btnQuery->click();
    // The table is renamed back before the checks, so a failing assertion does not leave the
    // database broken for the rest of the run.
    exec(QStringLiteral("alter table fee_IncomeDetailGone rename to fee_IncomeDetail"));
    EXPECT_FALSE(prompts->texts().isEmpty());
    EXPECT_EQ(w->adoMain->rowCount(), 3) << "the grid keeps its rows";
}

// Each case lists one row per student and item of a due order with a header. Reduced, paid and
// refunded amounts are counted by approval according to the options, and voided documents are
// never counted. The arrear is due − reduced − paid + refunded.
TEST_P(FeeSeek, ArrearsFollowTheHistoryRule) {
    const QVariant T = QStringLiteral("T"), F = QStringLiteral("F"), none;
    due("S1", "T1", "01", 10000);
    due("S1", "T1", "02", 2000);
    due("S2", "T1", "01", 10000);
    // A due line with no amount counts as 0 and still appears, as S3|01 with arrear 0.
    due("S3", "T1", "01", QVariant()); // no due amount
    due("S2", "T2", "01", 500, false); // a due line without its order: not reported
    // S1/01: unapproved and approved reduction, unapproved receipt, voided receipt, approved refund.
    doc({'R', "R1", "S1", "T1", "01", 1000, F, F, "a", "2025-01-01 10:00:00"});
    // R1 is unapproved at 1000 and R2 approved at 200; I1 is an unapproved receipt of 3000 and I2
    // a voided one that is never counted; F1 is an approved refund of 50 and F2 an unapproved one
    // of 7.
    doc({'R', "R2", "S1", "T1", "01", 200, T, none, "a", "2025-01-01 10:00:00"});
    doc({'I', "I1", "S1", "T1", "01", 3000, none, F, "a", "2025-01-01 10:00:00"});
    doc({'I', "I2", "S1", "T1", "01", 9999, T, T, "a", "2025-01-01 10:00:00"});
    doc({'F', "F1", "S1", "T1", "01", 50, T, F, "a", "2025-01-01 10:00:00"});
    doc({'F', "F2", "S1", "T1", "01", 7, F, F, "a", "2025-01-01 10:00:00"});
    // S1/02 overpaid; S9 paid without a due order.
    doc({'I', "I3", "S1", "T1", "02", 2500, none, F, "a", "2025-01-01 10:00:00"});
    doc({'I', "I4", "S9", "T1", "01", 100, none, F, "a", "2025-01-01 10:00:00"});

    const auto run = [&](const fees::ArrearOptions& o) {
        // Rebuilds the connection's work table for every case, so earlier cases leave nothing
        // behind.
        fees::buildArrearTable(conn(), SeekFilter{}, o, DepartRightsSQL(false));
        QStringList out;
        for (const QString& r :
             rows(fees::arrearListSql(o.onlyArrears)
                      .replace(QStringLiteral("select *"),
                               QStringLiteral("select StudentNO, FeeItemNO, ThisReduceFee, "
                                              "ThisFactFee, ThisRefundFee, ThisArrearFee"))))
            out << r;
        return out;
    };
    const struct {
        fees::ArrearOptions options;
        QStringList expected;
    } cases[] = {
        {{}, {"S1|01|200|3000|50|6850", "S1|02|0|2500|0|-500", "S2|01|0|0|0|10000", "S3|01|0|0|0|0"}},
        {{false, false, false, false},
         {"S1|01|1200|3000|57|5857", "S1|02|0|2500|0|-500", "S2|01|0|0|0|10000", "S3|01|0|0|0|0"}},
        {{true, true, true, false},
         {"S1|01|200|0|50|9850", "S1|02|0|0|0|2000", "S2|01|0|0|0|10000", "S3|01|0|0|0|0"}},
        {{false, true, true, true}, {"S1|01|200|3000|50|6850", "S2|01|0|0|0|10000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.options), c.expected);
    // The build writes to the connection's own table and leaves this named table empty.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Mod_FeeSeekArrearDetail")), 0);
}

// Two connections build their work tables with different department filters; each sees only its
// own rows.
TEST_P(FeeSeek, ArrearSearchesOnTwoConnectionsNeverMix) {
    due("S1", "T1", "01", 100);
    due("S9", "T1", "01", 200);
    // A second connection to the same database.
    auto other = db->connect();
    SeekFilter mine, theirs;
    mine.departNo = QStringLiteral("001");
    theirs.departNo = QStringLiteral("002");
    const QString students = QStringLiteral("select StudentNO from tmpArrearDetail order by StudentNO");
    fees::buildArrearTable(conn(), mine, {}, DepartRightsSQL(false));
    fees::buildArrearTable(*other, theirs, {}, DepartRightsSQL(false));
    EXPECT_EQ(rows(students), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(other->scalar(students).toString(), QStringLiteral("S9"));
    // Rebuilding on the first connection must leave the second connection's table as it was: one
    // row, S9.
    fees::buildArrearTable(conn(), mine, {}, DepartRightsSQL(false));
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from tmpArrearDetail")).toInt(), 1);
    EXPECT_EQ(other->scalar(students).toString(), QStringLiteral("S9"));
}

// The arrears window, with S1 owing 100 and S2 overpaying 300 against 200, so the unfiltered
// footer nets to zero.
TEST_P(FeeSeek, ArrearWindowFooterOnlyArrearsAndUsableAfterError) {
    due("S1", "T1", "01", 100);
    due("S2", "T1", "01", 200);
    doc({'I', "I1", "S2", "T1", "01", 300, QVariant(), QStringLiteral("F"), "a", "2025-01-01 10:00:00"});
    auto win = std::make_unique<fees::TfmFee_SeekArrearDetail>();
    auto* w = win.get();
    w->setConnection(&conn());
    w->initSet();
    // The creator filter is hidden here because the arrears are not tied to one document creator.
    EXPECT_FALSE(w->cbCreateMan->isVisibleTo(w));
    EXPECT_TRUE(w->cbReduceChecked->isChecked());
    EXPECT_FALSE(w->cbSkipNoDue->isEnabled());
    w->btnQuery->click();
    ASSERT_TRUE(w->adoMain->isOpen());
    // Both students are listed by default, S2 with a negative arrear.
    EXPECT_EQ(w->adoMain->rowCount(), 2);
    const auto footer = [&](const char* f) {
        return w->DBGridEhMain->footerText(w->DBGridEhMain->columnOfField(QString::fromLatin1(f)));
    };
    // The StudentName footer counts rows, and the arrear footer sums 100 + (200 − 300) = 0 fen,
    // shown as 0.00.
    EXPECT_EQ(footer("StudentName"), QStringLiteral("2"));
    EXPECT_EQ(footer("ThisArrearFee"), QStringLiteral("0.00"));
    w->cbOnlyArrears->setChecked(true);
    w->btnQuery->click();
    EXPECT_EQ(w->adoMain->rowCount(), 1);
    EXPECT_EQ(footer("StudentName"), QStringLiteral("1"));
    // Only S1's arrear of 100 fen remains, shown as 1.00.
    EXPECT_EQ(footer("ThisArrearFee"), QStringLiteral("1.00"));

    // Renaming the due lines makes the arrears build fail.
    exec(QStringLiteral("alter table fee_DueOrderDetail rename to fee_DueOrderGone"));
    prompts->clear();
    w->btnQuery->click();
    exec(QStringLiteral("alter table fee_DueOrderGone rename to fee_DueOrderDetail"));
    ASSERT_FALSE(prompts->texts().isEmpty());
    // The error prompt begins with this fixed prefix followed by a carriage return before the
    // database's message.
    EXPECT_TRUE(prompts->texts().first().startsWith(QStringLiteral("语句执行错误！原因： \r")));
    // After the failure the progress panel is hidden again and the query button is enabled, so the
    // window can be used again.
    EXPECT_FALSE(w->pnMessage->isVisibleTo(w));
    EXPECT_TRUE(w->btnQuery->isEnabled());
    w->btnQuery->click();
    // With the table back, the next query works and still honours the only-arrears box.
    EXPECT_EQ(w->adoMain->rowCount(), 1);
}

TEST_P(FeeSeek, TaskLookUpDialogSetsTheTaskFilter) {
    receipts();
    fees::TfmFee_SeekIncomeDetail w;
    w.setConnection(&conn());
    w.initSet();
    // The task dialog is modal and blocks inside click(), so the zero timer runs once its event
    // loop is running; it picks the second of the two tasks and confirms.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* grid = d->findChild<DataGrid*>(QStringLiteral("gridTask"));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->dataSet()->rowCount(), 2);
        grid->dataSet()->setRecNo(1);
        d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    w.btnTaskPick->click();
    // Confirming the dialog ticks the task filter and selects T2 in the task look-up.
    EXPECT_TRUE(w.cbTask->isChecked());
    EXPECT_EQ(w.lcTask->currentData().toString(), QStringLiteral("T2"));
    // Voided shown, so exactly the one receipt on T2, I2, is listed.
    w.cbHideCancel->setChecked(false);
    w.btnQuery->click();
    ASSERT_EQ(w.adoMain->rowCount(), 1);
    EXPECT_EQ(w.adoMain->value(QStringLiteral("OS_NO")).toString().trimmed(), QStringLiteral("I2"));
}

// A user who lacks rights in this module gets the rights message during initSet, and the window
// stays unusable.
TEST_P(FeeSeek, UserWithoutRightsGetsTheMessageAndNoData) {
    exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values ('u2', "
                        "'用户二', 1, 'T')"));
    gUserID = QStringLiteral("u2");
    fees::TfmFee_SeekReduceDetail w;
    w.setConnection(&conn());
    w.initSet();
    // Switched back right after initSet, since the rights check runs there.
    gUserID = QStringLiteral("admin");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("对不起,在当前模块中您没有任何执行权限！")));
    EXPECT_FALSE(w.btnQuery->isEnabled());
    EXPECT_FALSE(w.adoMain->isOpen());
}

// Runs every test once for each configured database kind.
INSTANTIATE_TEST_SUITE_P(Db, FeeSeek, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
