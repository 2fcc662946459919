// Whole-school ranking and the rank comparison of two exams through the module entry, on both
// databases.

#include "tests/modules/scores/oveltifixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Each test runs once per database kind (GetParam() chooses the trigger syntax below). It builds
// sheets straight into the tables, then drives the window only through its named child widgets and
// reads the results back with SQL.
class SchoolRankTest : public OveltiTest {
protected:
    // The base SetUp must run first. S4 and S5 join C02 and S9 joins C09 in D02, so that sheet()
    // can copy rows for those classes out of bs_Student.
    void SetUp() override {
        OveltiTest::SetUp();
        addStudent(QStringLiteral("C02"), QStringLiteral("S4"), 1);
        addStudent(QStringLiteral("C02"), QStringLiteral("S5"), 2);
        addStudent(QStringLiteral("C09"), QStringLiteral("S9"), 1, QStringLiteral("D02"));
    }

    // A sheet of a class with its student rows: columns[i] is the course of Score(i+1) (empty: free),
    // notes the courses noted on the sheet.
    void sheet(const QString& ksno, const QString& classNo, int year, int term, const QString& exam,
               const QStringList& columns, const QStringList& notes, const QString& depart = "D01") {
        // Column names and their placeholders grow in step, so names[i] always pairs with marks[i]
        // and the insert lists only the Score columns that carry a course.
        QStringList names{"KSNO", "ClassNO", "DepartNO", "TheYear", "TheTerm", "ExamTypeNO", "ExamName"};
        QStringList marks{":k", ":c", ":d", ":y", ":t", ":e", ":n"};
        // The exam name is built from the exam code: exam "E1" gives "考试E1".
        QVariantMap p{{"k", ksno},
                      {"c", classNo},
                      {"d", depart},
                      {"y", year},
                      {"t", term},
                      {"e", exam},
                      {"n", QStringLiteral("考试") + exam}};
        // An empty entry leaves Score(i+1) out of the insert. For example, {"K02", "", "K01",
        // "K04"} sets Score1=K02, Score3=K01 and Score4=K04, and leaves Score2 free.
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].isEmpty()) continue;
            names << QStringLiteral("Score%1").arg(i + 1);
            marks << QStringLiteral(":s%1").arg(i + 1);
            p.insert(QStringLiteral("s%1").arg(i + 1), columns[i]);
        }
        // Only the column list goes into the SQL text. Every value is bound, so a sheet number
        // with a quote such as "KS2'B" is stored as plain data.
        conn().exec(
            QStringLiteral("insert into ks_CJMain (%1) values (%2)").arg(names.join(','), marks.join(',')),
            p);
        // One note row per noted course, each with CHK_ID 'F'. A course may be noted without
        // having a column on the sheet, and the second test relies on that.
        for (const QString& course : notes)
            conn().exec(
                "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, CourseNO, "
                "CHK_ID) values (:k, :c, :d, :y, :t, :e, :o, 'F')",
                {{"k", ksno},
                 {"c", classNo},
                 {"d", depart},
                 {"y", year},
                 {"t", term},
                 {"e", exam},
                 {"o", course}});
        // Copies every bs_Student row of the class that exists at call time into the sheet's
        // detail. To leave a student out, the row has to be deleted afterwards, as MCCompareTest
        // does for S3.
        conn().exec(
            "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, IsEditID) "
            "select :k, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, 'T' from bs_Student "
            "where ClassNO = :c",
            {{"k", ksno}, {"c", classNo}});
    }
    // The column name is spliced into the text and the value is bound. The row is found by sheet
    // number and student number, so it must already exist from sheet().
    void score(const QString& ksno, const QString& student, const QString& column, const QVariant& v) {
        conn().exec(QStringLiteral("update ks_CJDetail set %1=:v where KSNO=:k and StudentNO=:s").arg(column),
                    {{"v", v}, {"k", ksno}, {"s", student}});
    }
    // Reads one column of one student's detail row. The tests use it for the work columns
    // TempSumScore and TempMingCi.
    QVariant temp(const QString& ksno, const QString& student, const char* column) {
        return scalar(QStringLiteral("select %1 from ks_CJDetail where KSNO=:k and StudentNO=:s")
                          .arg(QString::fromLatin1(column)),
                      {{"k", ksno}, {"s", student}});
    }
    // Returns the text of one column for each top-level item, in list order. In the sheet list,
    // column 0 holds the class and column 1 the sheet number.
    static QStringList items(QTreeWidget* list, int column) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    // Sets the check state of every item, and unticks any item whose text is not in codes. Each
    // call therefore replaces the earlier selection instead of adding to it.
    static void tick(QTreeWidget* list, const QStringList& codes, int column) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            item->setCheckState(0, codes.contains(item->text(column)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // As the tests assert, index 0 is the conditions page, 1 the sheet and course lists, and 2 the
    // results.
    static int page(QWidget* w) { return child<QStackedWidget>(w, "Page1")->currentIndex(); }

    // The ranking window with D01, 2026 term 1, exam type E1 confirmed: the sheet list is shown.
    QWidget* rankingSheets() {
        // Returns null if the window does not open, and callers stop on that with ASSERT_NE. The
        // choices use EXPECT, so a failed choice is reported but the window is still returned.
        QWidget* w = open(409);
        if (!w) return nullptr;
        EXPECT_TRUE(choose(w, "edtDepartNO", "D01"));
        child<QSpinBox>(w, "edtTheYear")->setValue(2026);
        EXPECT_TRUE(choose(w, "edtExamTypeNO", "E1"));
        // The first test shows that this list holds every sheet of D01, 2026, term 1, whatever its
        // exam type. Sheets of another department or term are left out.
        click(w, "btnYes");
        return w;
    }
    // Ticks the sheets, shows their common courses, ticks the courses and makes the sums.
    void sums(QWidget* w, const QStringList& sheets, const QStringList& courses) {
        // The order matters. btnShowPublicCourse fills lvCourse only from the sheets ticked here,
        // and btnSortNext sums only the courses ticked in that list.
        tick(child<QTreeWidget>(w, "lvKSNO"), sheets, 1);
        click(w, "btnShowPublicCourse");
        tick(child<QTreeWidget>(w, "lvCourse"), courses, 0);
        click(w, "btnSortNext");
    }
};

// Sheet "KS2'B" of C02 carries the courses in other columns than "KS1" of C01; K03 is only on the
// first sheet, K04 only on the second. A sheet of another department, one of another term.
TEST_P(SchoolRankTest, CommonCoursesOfTheTickedSheetsAreSummedAndRankedTogether) {
    const QString a = QStringLiteral("KS1");
    // The quote in this sheet number checks that it passes through listing, summing and ranking as
    // data.
    const QString b = QStringLiteral("KS2'B");
    sheet(a, "C01", 2026, 1, "E1", {"K01", "K02", "K03"}, {"K01", "K02", "K03"});
    // On this sheet K02 is in Score1, K01 in Score3 and K04 in Score4. The same course therefore
    // has to be found by its own column on each sheet.
    sheet(b, "C02", 2026, 1, "E2", {"K02", "", "K01", "K04"}, {"K01", "K02", "K04"});
    // Belongs to department D02, so it must be neither listed nor touched.
    sheet("KS9", "C09", 2026, 1, "E1", {"K01", "K02"}, {"K01", "K02"}, "D02");
    // Same class and department but term 2, so it is also kept out of the list.
    sheet("KS0", "C01", 2026, 2, "E1", {"K01", "K02"}, {"K01", "K02"});
    score(a, "S1", "Score1", 90);
    score(a, "S1", "Score2", 90);
    score(a, "S1", "Score3", 100); // K03 is not common: not summed
    // A score of -901 adds nothing, so S2 sums to 95 from K02 alone.
    score(a, "S2", "Score1", -901);
    score(a, "S2", "Score2", 95);
    // S3: no scores
    score(b, "S4", "Score3", 70.5);
    // S4 has 70.5 in Score3 (K01 here) and 99.5 in Score1 (K02), which gives 170. S5 has 80 + 90 =
    // 170, so the two students tie.
    score(b, "S4", "Score1", 99.5);
    score(b, "S5", "Score3", 80);
    score(b, "S5", "Score1", 90);
    score(b, "S5", "Score4", 100); // K04 is not common
    // Puts the sentinel 7 on the rows that must stay out. KS9 has S9 and KS0 has S1–S3, and those
    // 4 rows are counted again after ranking.
    conn().exec("update ks_CJDetail set TempSumScore=7, TempMingCi=7 where KSNO in ('KS9', 'KS0')");

    QWidget* w = rankingSheets();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(page(w), 1);
    auto* sheets = child<QTreeWidget>(w, "lvKSNO");
    // The list is ordered KS1 then KS2'B, even though the two sheets have different exam types.
    EXPECT_EQ(items(sheets, 1), (QStringList{a, b})); // every exam type of D01, 2026, term 1
    EXPECT_EQ(items(sheets, 0), (QStringList{"C01", "C02"}));
    // btnSortNext stays disabled until the common courses have been shown.
    EXPECT_FALSE(child<QPushButton>(w, "btnSortNext")->isEnabled());

    tick(sheets, {a, b}, 1);
    click(w, "btnShowPublicCourse");
    auto* courses = child<QTreeWidget>(w, "lvCourse");
    // K03 is only on KS1 and K04 only on KS2'B, so only the two courses found on both sheets are
    // offered.
    EXPECT_EQ(items(courses, 0), (QStringList{"K01", "K02"}));
    EXPECT_EQ(items(courses, 1), (QStringList{"课程1", "课程2"}));
    ASSERT_TRUE(child<QPushButton>(w, "btnSortNext")->isEnabled());
    tick(courses, {"K01", "K02"}, 0);
    click(w, "btnSortNext");
    ASSERT_EQ(page(w), 2);
    // No prompt after btnSortNext means the sums were written without error.
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();

    // Ranks run across both sheets together. Equal sums share a place and the next place is
    // skipped: 180 is 1st, the two 170s are both 2nd, 95 is 4th, and S3 with no scores sums to 0
    // and is 5th.
    const struct {
        const char* ksno;
        const char* student;
        double sum;
        int rank;
    } expected[] = {{"KS1", "S1", 180, 1},
                    {"KS2'B", "S4", 170, 2},
                    {"KS2'B", "S5", 170, 2},
                    {"KS1", "S2", 95, 4},
                    {"KS1", "S3", 0, 5}};
    for (const auto& e : expected)
        EXPECT_DOUBLE_EQ(temp(e.ksno, e.student, "TempSumScore").toDouble(), e.sum) << e.student;
    // 5 rows: S1–S3 of KS1 plus S4 and S5 of KS2'B.
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 5);

    // btnPaiMing writes TempMingCi from the sums made on the previous step.
    click(w, "btnPaiMing");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("排名已成功！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("学生排名"));
    for (const auto& e : expected)
        EXPECT_EQ(temp(e.ksno, e.student, "TempMingCi").toInt(), e.rank) << e.student;
    // the grid shows the ranked order
    EXPECT_EQ(cell(grid, 0, "学号"), QStringLiteral("S1"));
    // The grid follows rank order, so S1 (180) is first and S3 (0) is last.
    EXPECT_EQ(cell(grid, 4, "学号"), QStringLiteral("S3"));
    EXPECT_EQ(cell(grid, 3, "名次"), QStringLiteral("4"));
    // radStudentNO re-sorts by student number. S1 of C01 then comes first and S5 of C02 last.
    click(w, "radStudentNO");
    EXPECT_EQ(cell(grid, 0, "班级"), QStringLiteral("C01"));
    EXPECT_EQ(cell(grid, 4, "班级"), QStringLiteral("C02"));
    // sheets not ticked keep their work columns
    EXPECT_EQ(count("select count(*) from ks_CJDetail where TempSumScore=7 and TempMingCi=7"), 4);
    // No transaction may be left open after the sum and rank writes.
    EXPECT_FALSE(conn().inTransaction());

    // back: the buttons of the result pages
    click(w, "btnTab3_Before");
    // btnTab3_Before steps back from the results to the lists, and SpeedButton3 goes from the
    // lists to the conditions.
    EXPECT_EQ(page(w), 1);
    click(w, "SpeedButton3");
    EXPECT_EQ(page(w), 0);
}

TEST_P(SchoolRankTest, ACourseWithoutAColumnAddsNothingAndNoTickedCourseSumsToZero) {
    // K02 is noted on both sheets, but the second sheet has no column for it
    sheet("KS1", "C01", 2026, 1, "E1", {"K01", "K02"}, {"K01", "K02"});
    // KS2 notes K02 but has only Score1 (K01). Its Score2 is a free column.
    sheet("KS2", "C02", 2026, 1, "E1", {"K01"}, {"K01", "K02"});
    score("KS1", "S1", "Score1", 50);
    score("KS1", "S1", "Score2", 40);
    score("KS2", "S4", "Score1", 60);
    score("KS2", "S4", "Score2", 99); // a stray value in the free column is not K02's
    QWidget* w = rankingSheets();
    ASSERT_NE(w, nullptr);
    sums(w, {"KS1", "KS2"}, {"K01", "K02"});
    // S1: 50 + 40 = 90. S4: 60 only, because the 99 in the free Score2 is not counted. S5 has no
    // scores and sums to 0.
    EXPECT_DOUBLE_EQ(temp("KS1", "S1", "TempSumScore").toDouble(), 90.0);
    EXPECT_DOUBLE_EQ(temp("KS2", "S4", "TempSumScore").toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(temp("KS2", "S5", "TempSumScore").toDouble(), 0.0);

    click(w, "btnTab3_Before");
    // btnCancelAll unticks every course, so the next btnSortNext sums no course at all.
    click(w, "btnCancelAll");
    click(w, "btnSortNext");
    // All 5 rows (S1–S3 of KS1, S4 and S5 of KS2) are summed to 0, and there are no other rows.
    EXPECT_EQ(count("select count(*) from ks_CJDetail where TempSumScore = 0"), 5);
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 5);
    click(w, "btnPaiMing");
    // With all sums equal, every row shares rank 1.
    EXPECT_EQ(count("select count(*) from ks_CJDetail where TempMingCi = 1"), 5);
}

TEST_P(SchoolRankTest, RefusalsAndFailingSumsAndRanksThatChangeNothing) {
    sheet("KS1", "C01", 2026, 1, "E1", {"K01"}, {"K01"});
    sheet("KS2", "C02", 2026, 1, "E1", {"K01"}, {"K01"});
    // The sentinel 7 on every row lets a rollback be checked with a single count.
    conn().exec("update ks_CJDetail set TempSumScore=7");
    QWidget* w = open(409);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(choose(w, "edtDepartNO", "D01"));
    click(w, "btnYes");
    // btnYes without an exam type is refused, and the window stays on page 0.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择考试类型！"));
    EXPECT_EQ(page(w), 0);
    child<QSpinBox>(w, "edtTheYear")->setValue(2026);
    ASSERT_TRUE(choose(w, "edtExamTypeNO", "E1"));
    click(w, "btnYes");
    click(w, "btnShowPublicCourse");
    // With no sheet ticked the course list is refused, and btnSortNext stays disabled.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您还没有选择要参与比较的班级！"));
    EXPECT_FALSE(child<QPushButton>(w, "btnSortNext")->isEnabled());

    // the second sheet's update fails: the first sheet's sums are taken back too
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec("create trigger fail_s5 before update of TempSumScore on ks_CJDetail "
                    "when new.StudentNO = 'S5' begin select raise(abort, 'injected failure'); end");
    } else {
        conn().exec("create function fail_s5() returns trigger as $$ begin "
                    "if new.StudentNO = 'S5' then raise exception 'injected failure'; end if; "
                    "return new; end $$ language plpgsql");
        conn().exec(
            "create trigger fail_s5 before update on ks_CJDetail for each row execute function fail_s5()");
    }
    // S1's K01 becomes 88, so a later sum of 88 proves it was recomputed. S1 is not S5, so this
    // update passes the trigger.
    score("KS1", "S1", "Score1", 88);
    // Clearing the prompts makes lastText() come from the sums step alone.
    prompts->clear();
    sums(w, {"KS1", "KS2"}, {"K01"});
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("计算总分时出错！原因：")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("injected failure")));
    EXPECT_EQ(page(w), 1);
    // All 5 rows still hold 7, so the KS1 updates made before the failure were rolled back with
    // it.
    EXPECT_EQ(count("select count(*) from ks_CJDetail where TempSumScore = 7"), 5);
    EXPECT_FALSE(conn().inTransaction());

    // the sums made, the ranks fail on the last row: no rank is written
    conn().exec("drop trigger fail_s5" + QString(GetParam() == db::DbKind::SQLite ? "" : " on ks_CJDetail"));
    conn().exec("update ks_CJDetail set TempMingCi=7");
    click(w, "btnSortNext");
    ASSERT_EQ(page(w), 2);
    // 88 is S1's K01 score, the only course ticked.
    EXPECT_DOUBLE_EQ(temp("KS1", "S1", "TempSumScore").toDouble(), 88.0);
    // In SQLite the new trigger watches TempMingCi. In PostgreSQL the same row trigger fires on
    // any update, so it raises on S5's rank update too.
    if (GetParam() == db::DbKind::SQLite)
        conn().exec("create trigger fail_s5 before update of TempMingCi on ks_CJDetail "
                    "when new.StudentNO = 'S5' begin select raise(abort, 'injected failure'); end");
    else
        conn().exec(
            "create trigger fail_s5 before update on ks_CJDetail for each row execute function fail_s5()");
    prompts->clear();
    click(w, "btnPaiMing");
    // The rank error text puts a line break before the reason, unlike the sum error.
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("排列名次时出错！原因：\n")))
        << prompts->lastText().toStdString();
    // All 5 rows keep the sentinel 7, so no rank was written from the partial run.
    EXPECT_EQ(count("select count(*) from ks_CJDetail where TempMingCi = 7"), 5);
    EXPECT_TRUE(child<QPushButton>(w, "btnMSG")->isHidden());
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(SchoolRankTest, DepartmentsFollowTheRightsAndNoRightLeavesTheWindowsInert) {
    // Each user gets the right on one window key and the department D02 only.
    addUser("u1", "fmCJ_SchoolSort", {"D02"});
    addUser("u2", "fmCJ_MCCompare", {"D02"});
    struct Case {
        int code;
        const char* user;
    };
    // Each user opens the window they have a right on.
    for (const Case& c : {Case{409, "u1"}, Case{408, "u2"}}) {
        QWidget* w = open(c.code, QString::fromLatin1(c.user));
        ASSERT_NE(w, nullptr) << c.code;
        auto* departs = child<QComboBox>(w, "edtDepartNO");
        // The department list holds only the user's D02, not every department.
        ASSERT_EQ(departs->count(), 1) << c.code;
        EXPECT_EQ(departs->itemText(0), QStringLiteral("D02 机电系"));
        EXPECT_TRUE(child<QPushButton>(w, "btnYes")->isEnabled());
        EXPECT_TRUE(prompts->texts().isEmpty());
        w->close();
    }
    // u1 has no right on the comparison, u2 none on the ranking
    for (const Case& c : {Case{408, "u1"}, Case{409, "u2"}}) {
        // Clearing first makes the refusal the only prompt expected.
        prompts->clear();
        QWidget* w = open(c.code, QString::fromLatin1(c.user));
        ASSERT_NE(w, nullptr) << c.code;
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("对不起,在当前模块中您没有任何执行权限！")});
        // Without any right the window still opens, but btnYes is disabled.
        EXPECT_FALSE(child<QPushButton>(w, "btnYes")->isEnabled()) << c.code;
        w->close();
    }
}

// A user who may only look (查找) lists sheets and courses, but writes no sums or ranks and exports
// nothing; with the edit right alone the sums are written, with the export right the grid exported.
TEST_P(SchoolRankTest, WritingNeedsTheEditRightAndExportingTheExportRight) {
    sheet("KS1", "C01", 2026, 1, "E1", {"K01"}, {"K01"});
    // This sheet is in term 2, so it is not listed for term 1.
    sheet("KS0", "C01", 2026, 2, "E1", {"K01"}, {"K01"});
    conn().exec("insert into sy_Users (UserID, RealName, IsEnabled) values ('look', '查看员', 1)");
    // The rights are inserted directly, so only CanEdit and CanExport vary between rounds.
    // CanBrowse and CanSeek are always 1, and CanNew, CanDelete and CanPrint are always 0.
    conn().exec("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('look', 'D01', 1)");
    const auto grant = [&](const char* key, int canEdit, int canExport) {
        // The delete first means each grant leaves exactly one flag row for the user, for one
        // window key.
        conn().exec("delete from sy_UsersFlagList where UserID='look'");
        conn().exec(
            "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanBrowse, "
            "CanSeek, CanPrint, CanExport) values ('look', :k, 0, :e, 0, 1, 1, 0, :x)",
            {{"k", QString::fromLatin1(key)}, {"e", canEdit}, {"x", canExport}});
    };
    // Two rounds: neither edit nor export, then both.
    for (const auto& [canEdit, canExport] : {std::pair{0, 0}, std::pair{1, 1}}) {
        // Tags failures with the round's canEdit value.
        SCOPED_TRACE(canEdit);
        grant("fmCJ_SchoolSort", canEdit, canExport);
        QWidget* w = open(409, "look");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();
        EXPECT_TRUE(choose(w, "edtDepartNO", "D01"));
        child<QSpinBox>(w, "edtTheYear")->setValue(2026);
        EXPECT_TRUE(choose(w, "edtExamTypeNO", "E1"));
        click(w, "btnYes");
        tick(child<QTreeWidget>(w, "lvKSNO"), {"KS1"}, 1);
        click(w, "btnShowPublicCourse");
        // Listing works either way, but the two write buttons follow CanEdit.
        EXPECT_EQ(child<QPushButton>(w, "btnSortNext")->isEnabled(), canEdit == 1);
        EXPECT_EQ(child<QPushButton>(w, "btnPaiMing")->isEnabled(), canEdit == 1);
        EXPECT_EQ(child<QPushButton>(w, "btnExport")->isEnabled(), canExport == 1);
        delete w;

        grant("fmCJ_MCCompare", canEdit, canExport);
        w = open(408, "look");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(child<QPushButton>(w, "SpeedButton5")->isEnabled(), canEdit == 1); // 重新计算总分
        EXPECT_TRUE(child<QPushButton>(w, "SpeedButton6")->isEnabled()); // 开始比较 only reads
        EXPECT_EQ(child<QPushButton>(w, "btnExport")->isEnabled(), canExport == 1);
        delete w;
    }
    // No round pressed btnSortNext, so the sum is still null even with the edit right.
    EXPECT_TRUE(temp("KS1", "S1", "TempSumScore").isNull());
}

// ---------------------------------------------------------------- rank comparison

class MCCompareTest : public SchoolRankTest {
protected:
    // Builds KS1 (term 2, E2) and KS0 (term 1, E1) for C01, both with K01 in Score1 and K02 in
    // Score2.
    void SetUp() override {
        SchoolRankTest::SetUp();
        // this exam: S2 190, S1 170, S3 60 (absent in K02)
        sheet("KS1", "C01", 2026, 2, "E2", {"K01", "K02"}, {"K01", "K02"});
        // Sums: KS1 has S1 90 + 80 = 170, S2 95 + 95 = 190, and S3 60 (the -901 adds nothing). KS0
        // has S1 200 and S2 100.
        const struct {
            const char* ksno;
            const char* student;
            double k1, k2;
        } scores[] = {{"KS1", "S1", 90, 80},
                      {"KS1", "S2", 95, 95},
                      {"KS1", "S3", 60, -901},
                      {"KS0", "S1", 100, 100},
                      {"KS0", "S2", 50, 50}};
        // the reference exam: S1 200, S2 100; S3 has no row
        sheet("KS0", "C01", 2026, 1, "E1", {"K01", "K02"}, {"K01", "K02"});
        // Runs after sheet() has copied S3 into KS0, so S3 ends up with no row in the reference
        // exam.
        conn().exec("delete from ks_CJDetail where KSNO='KS0' and StudentNO='S3'");
        for (const auto& s : scores) {
            score(s.ksno, s.student, "Score1", s.k1);
            score(s.ksno, s.student, "Score2", s.k2);
        }
    }
    // The window with C01 chosen: the first exam 2026/2 exam1, the second 2026/1 exam2.
    QWidget* conditions(const QString& exam1, const QString& exam2) {
        // Returns null if the window does not open. The choices use EXPECT, so a failed choice
        // still returns the window.
        QWidget* w = open(408);
        if (!w) return nullptr;
        EXPECT_TRUE(choose(w, "edtDepartNO", "D01"));
        EXPECT_TRUE(choose(w, "edtClassNO", "C01"));
        child<QSpinBox>(w, "edtTheYear")->setValue(2026);
        // Term index 1 here and index 0 for edtTheJiDu2 select term 2 for the first exam and term
        // 1 for the second.
        child<QComboBox>(w, "edtTheTerm")->setCurrentIndex(1);
        // An empty exam code leaves that combo unchosen. The conditions test uses this to reach
        // the refusals.
        if (!exam1.isEmpty()) {
            EXPECT_TRUE(choose(w, "edtExamTypeNO", exam1));
        }
        child<QSpinBox>(w, "edtTheYear2")->setValue(2026);
        child<QComboBox>(w, "edtTheJiDu2")->setCurrentIndex(0);
        if (!exam2.isEmpty()) {
            EXPECT_TRUE(choose(w, "edtExamTypeNO2", exam2));
        }
        return w;
    }
    static QString text(QWidget* w, const char* edit) { return child<QLineEdit>(w, edit)->text(); }
    static QStringList messages(QWidget* w) {
        // Splits the message log into its non-empty lines, one per recompute result.
        return child<QPlainTextEdit>(w, "listMSG")->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
};

TEST_P(MCCompareTest, RecomputedTotalsAndRanksSideBySideWithThePlacesMoved) {
    // The sentinels 11 and 9 show what the grid reads when nothing has been recomputed.
    conn().exec("update ks_CJDetail set TempSumScore=11, TempMingCi=9");
    QWidget* w = conditions("E2", "E1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QLineEdit>(w, "edtClassName")->text(), QStringLiteral("软件一班"));
    EXPECT_EQ(child<QLineEdit>(w, "edtExamName2")->text(), QStringLiteral("期中考试"));
    // The sheet numbers cannot be looked up before btnYes has been pressed.
    EXPECT_FALSE(child<QPushButton>(w, "btnSeekKSNO")->isEnabled());
    click(w, "btnYes");
    ASSERT_EQ(page(w), 1);
    // Recomputing before btnSeekKSNO is refused, because no sheet numbers are known yet.
    click(w, "SpeedButton5");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先查询出两次考试之流水号! "));
    click(w, "btnSeekKSNO");
    EXPECT_EQ(page(w), 1);
    EXPECT_EQ(text(w, "edtKSNO1"), QStringLiteral("KS1"));
    // KS1 matches 2026/2 E2 and KS0 matches 2026/1 E1.
    EXPECT_EQ(text(w, "edtKSNO2"), QStringLiteral("KS0"));

    // without recomputing: whatever the work columns hold
    click(w, "SpeedButton6");
    auto* grid = child<QTableView>(w, "DBGridEhMain");
    // 3 rows, one per C01 student of KS1.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cell(grid, 0, "考试一|总分"), QStringLiteral("11"));
    // The places moved are 0 because both ranks read back as the sentinel 9, and 9 - 9 = 0.
    EXPECT_EQ(cell(grid, 0, "进退名次"), QStringLiteral("0"));

    click(w, "SpeedButton5");
    // One success line per exam, the current exam first.
    EXPECT_EQ(messages(w), (QStringList{"[本次要比较的考试]总分计算成功！", "[被参照考试]总分计算成功！"}));
    click(w, "SpeedButton6");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // Places moved is the reference rank minus the current rank: S1 gives 1 - 2 = -1 and S2 gives
    // 2 - 1 = 1. S3 has no KS0 row, so its second exam and places moved are blank. Rows come in
    // student-number order, not rank order.
    const struct {
        const char* student;
        const char* sum1;
        const char* rank1;
        const char* sum2;
        const char* rank2;
        const char* moved;
    } rows[] = {{"S1", "170", "2", "200", "1", "-1"},
                {"S2", "190", "1", "100", "2", "1"},
                {"S3", "60", "3", "", "", ""}};
    for (int r = 0; r < 3; ++r) {
        const auto& e = rows[r];
        EXPECT_EQ(cell(grid, r, "学号"), QString::fromLatin1(e.student));
        EXPECT_EQ(cell(grid, r, "姓名"), QStringLiteral("学生") + QString::fromLatin1(e.student));
        EXPECT_EQ(cell(grid, r, "考试一|流水号"), QStringLiteral("KS1"));
        EXPECT_EQ(cell(grid, r, "考试一|总分"), QString::fromLatin1(e.sum1)) << e.student;
        EXPECT_EQ(cell(grid, r, "考试一|名次"), QString::fromLatin1(e.rank1)) << e.student;
        EXPECT_EQ(cell(grid, r, "考试二|总分"), QString::fromLatin1(e.sum2)) << e.student;
        EXPECT_EQ(cell(grid, r, "考试二|名次"), QString::fromLatin1(e.rank2)) << e.student;
        EXPECT_EQ(cell(grid, r, "进退名次"), QString::fromLatin1(e.moved)) << e.student;
    }
    // S3's missing KS0 row leaves the second sheet number empty.
    EXPECT_EQ(cell(grid, 2, "考试二|流水号"), QString());
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(MCCompareTest, MissingConditionsAndSheetsThatAreNotFound) {
    // checks in order: first exam type, second term, second exam type
    QWidget* w = conditions("", "");
    ASSERT_NE(w, nullptr);
    // Index -1 clears the second term, so it becomes the second condition refused.
    child<QComboBox>(w, "edtTheJiDu2")->setCurrentIndex(-1);
    click(w, "btnYes");
    // Each step fixes the condition the previous click complained about. The refusals come in a
    // fixed order, so each click reports the next missing one.
    const struct {
        std::function<void()> fix;
        const char* message;
    } steps[] = {
        {[] {}, "请先选择 [第一次考试] 考试类型！"},
        {[&] { ASSERT_TRUE(choose(w, "edtExamTypeNO", "E1")); }, "请先选择 [第二次考试] 季度 ！"},
        {[&] { child<QComboBox>(w, "edtTheJiDu2")->setCurrentIndex(1); }, "请先选择 [第二次考试] 考试类型！"},
    };
    for (const auto& s : steps) {
        s.fix();
        click(w, "btnSeekKSNO");
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(s.message));
        // A refused lookup leaves the window on page 0.
        EXPECT_EQ(page(w), 0);
        click(w, "btnYes");
    }
    // the first exam (2026/2, E1) and the second (2026/2, E2): only the second sheet exists
    ASSERT_TRUE(choose(w, "edtExamTypeNO2", "E2"));
    click(w, "btnSeekKSNO");
    EXPECT_EQ(page(w), 1);
    // When no sheet matches, the field reads NotFound instead of staying empty.
    EXPECT_EQ(text(w, "edtKSNO1"), QStringLiteral("NotFound"));
    EXPECT_EQ(text(w, "edtKSNO2"), QStringLiteral("KS1"));
    prompts->clear();
    click(w, "SpeedButton5");
    // Recomputing the NotFound sheet fails, but the second sheet is still recomputed.
    EXPECT_EQ(messages(w), (QStringList{"[本次要比较的考试]总分计算出错！", "[被参照考试]总分计算成功！"}));
    click(w, "SpeedButton6");
    // With one sheet not found the grid is empty, and no prompt is raised.
    EXPECT_EQ(child<QTableView>(w, "DBGridEhMain")->model()->rowCount(), 0);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

// Each suite runs once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, SchoolRankTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, MCCompareTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
