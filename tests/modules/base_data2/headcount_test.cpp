// Class head counts: the five totals with each exclusion box, graduated and typed classes, and a
// recount that fails.

#include "common/globals.h"
#include "modules/base/headcount/countinfo_dialog.h"
#include "tests/modules/base_data2/prandelfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <array>

namespace tavu::test {

using prandel::Tfmbs_CountInfo;

namespace {

// Classes C1 and C2 sit in department 001, plus G1, which addClass gets with a last argument of 1
// and which the tests treat as graduated. C1 holds seven students: one per state flag and two with
// none. Every total is preset to 99, so a class the recount skips still reads 99.
class HeadCount : public PrandelTest {
protected:
    void SetUp() override {
        PrandelTest::SetUp();
        gUserID = QStringLiteral("admin"); // every department; the rights test logs in as a clerk
        addDepart(QStringLiteral("001"), QStringLiteral("信息技术系"));
        addClass(QStringLiteral("001"), QStringLiteral("C1"), QStringLiteral("一班"));
        addClass(QStringLiteral("001"), QStringLiteral("C2"), QStringLiteral("二班"));
        addClass(QStringLiteral("001"), QStringLiteral("G1"), QStringLiteral("毕业班"), 1);
        // One student per state in C1, two without any state (one with empty flags).
        addStudent(QStringLiteral("S1"), QStringLiteral("C1"), {});
        // Each of these students gets exactly one flag column set to 1.
        addStudent(QStringLiteral("S2"), QStringLiteral("C1"), QStringLiteral("IsSuspend"));
        addStudent(QStringLiteral("S3"), QStringLiteral("C1"), QStringLiteral("IsTurnSchoolOut"));
        addStudent(QStringLiteral("S4"), QStringLiteral("C1"), QStringLiteral("IsBorrowSTDOut"));
        addStudent(QStringLiteral("S5"), QStringLiteral("C1"), QStringLiteral("IsBorrowSTDIn"));
        addStudent(QStringLiteral("S6"), QStringLiteral("C1"), QStringLiteral("IsDropOut"));
        conn().exec(
            QStringLiteral("insert into bs_Student (StudentNO, ClassNO, StudentName, IsSuspend, IsDropOut) "
                           "values ('S7', 'C1', 'S7', 0, 0)"));
        addStudent(QStringLiteral("G01"), QStringLiteral("G1"), {});
        // The preset reaches only the classes that exist now; a class added later needs its own.
        conn().exec(QStringLiteral("update bs_Class set SumZaiCeMan=99, SumSuppendMan=99, SumDropOutMan=99, "
                                   "SumTurnSchOutMan=99, SumBorrOutMan=99"));
    }
    // With an empty flag only number, class and name are inserted, and the number also serves as
    // the name. Otherwise the named column is joined into the SQL and set to 1.
    void addStudent(const QString& no, const QString& classNo, const QString& flag) {
        QString sql = QStringLiteral("insert into bs_Student (StudentNO, ClassNO, StudentName");
        sql += flag.isEmpty() ? QStringLiteral(") values (:s, :c, :s)")
                              : QStringLiteral(", ") + flag + QStringLiteral(") values (:s, :c, :s, 1)");
        conn().exec(sql, {{QStringLiteral("s"), no}, {QStringLiteral("c"), classNo}});
    }
    // The five columns are read in the order of cols, and the expected arrays in the tests follow
    // that same order.
    std::array<int, 5> totals(const QString& classNo) {
        std::array<int, 5> t{};
        const char* cols[5] = {"SumZaiCeMan", "SumSuppendMan", "SumDropOutMan", "SumTurnSchOutMan",
                               "SumBorrOutMan"};
        for (int i = 0; i < 5; ++i)
            t[size_t(i)] =
                scalar(QStringLiteral("select %1 from bs_Class where ClassNO=:c").arg(QLatin1String(cols[i])),
                       {{QStringLiteral("c"), classNo}})
                    .toInt();
        return t;
    }
};

} // namespace

// With every exclusion box ticked, only S1 and S7 count as registered, giving 2. Clearing one box
// adds that box's student, giving 3, and clearing all of them gives all seven. The other four
// totals stay at 1 because each of those states has one student in C1.
TEST_P(HeadCount, RegisterCountFollowsEachExclusionBox) {
    const struct {
        const char* cleared; // the box that is cleared, "" none, "*" all
        int registerCount;
    } cases[] = {
        {"", 2},
        {"ckNotSuppend", 3},
        {"ckNotTurnSchOut", 3},
        {"ckNotBorrOut", 3},
        {"ckNotBorrIn", 3},
        {"ckNotDropOut", 3},
        {"*", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cleared);
        Tfmbs_CountInfo dlg(&conn());
        // "*" clears all five boxes; any other name clears just the box with that objectName.
        for (QCheckBox* b :
             {dlg.ckNotSuppend, dlg.ckNotTurnSchOut, dlg.ckNotBorrOut, dlg.ckNotBorrIn, dlg.ckNotDropOut})
            if (QLatin1String(c.cleared) == QLatin1String("*") || b->objectName() == QLatin1String(c.cleared))
                b->setChecked(false);
        dlg.Button1->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("统计数据已成功更新！请在原表格上刷新数据！"));
        EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("更新统计"));
        // The progress bar is hidden again once the count is done.
        EXPECT_FALSE(dlg.Gauge1->isVisibleTo(&dlg));
        const std::array<int, 5> expected{c.registerCount, 1, 1, 1, 1};
        EXPECT_EQ(totals(QStringLiteral("C1")), expected);
        // C2 has no students, so its recount overwrites every 99 with 0.
        EXPECT_EQ(totals(QStringLiteral("C2")), (std::array<int, 5>{0, 0, 0, 0, 0}));
    }
    // Graduated classes keep their totals while "不更新毕业已班级" is ticked.
    EXPECT_EQ(totals(QStringLiteral("G1"))[0], 99);
    Tfmbs_CountInfo dlg(&conn());
    dlg.ckNotBiYeClass->setChecked(false);
    dlg.Button1->click();
    // Once that box is cleared, G1 is recounted: its one student, G01, has no state.
    EXPECT_EQ(totals(QStringLiteral("G1")), (std::array<int, 5>{1, 0, 0, 0, 0}));
}

TEST_P(HeadCount, TypedClassCodeIsMatchedAsAValueOnly) {
    Tfmbs_CountInfo dlg(&conn());
    dlg.ckClassNO->setChecked(true);
    // The code is typed in lower case with spaces around it, and still only C1 is recounted while
    // C2 keeps 99.
    dlg.edtClassNO->setText(QStringLiteral(" c1 "));
    dlg.Button1->click();
    EXPECT_EQ(totals(QStringLiteral("C1"))[0], 2);
    EXPECT_EQ(totals(QStringLiteral("C2"))[0], 99);

    // A code no class has (also one that reads like SQL) recounts nothing and still succeeds.
    for (const QString& code : {QStringLiteral("NOSUCH"), QStringLiteral("x' or '1'='1")}) {
        prompts->clear();
        dlg.edtClassNO->setText(code);
        dlg.Button1->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("统计数据已成功更新！请在原表格上刷新数据！"));
        EXPECT_EQ(totals(QStringLiteral("C2"))[0], 99);
    }
}

TEST_P(HeadCount, AFailedCountWritesNothingAndSaysSo) {
    // Renaming the student table makes the count fail, which must leave every preset total in
    // place.
    conn().exec(QStringLiteral("alter table bs_Student rename to bs_Student_Away"));
    Tfmbs_CountInfo dlg(&conn());
    dlg.Button1->click();
    // Exactly one message box appears, the error, with no success message after it.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("统计数据时出错！原因:\n")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("错误"));
    for (const char* c : {"C1", "C2", "G1"})
        EXPECT_EQ(totals(QString::fromLatin1(c)), (std::array<int, 5>{99, 99, 99, 99, 99})) << c;
}

// A user with department rights counts and writes only the classes of the departments granted to
// them; the administrator counts every class.
TEST_P(HeadCount, OnlyTheClassesTheUserMaySeeAreCountedAndWritten) {
    // A second department and class are added with one student. SetUp's update ran before D1
    // existed, so D1 gets its 99 here.
    addDepart(QStringLiteral("002"), QStringLiteral("财经系"));
    addClass(QStringLiteral("002"), QStringLiteral("D1"), QStringLiteral("财经一班"));
    addStudent(QStringLiteral("D01"), QStringLiteral("D1"), {});
    conn().exec(QStringLiteral("update bs_Class set SumZaiCeMan=99 where ClassNO='D1'"));
    // The clerk may use fmbs_Class for department 002 only.
    addUser(QStringLiteral("clerk"), QStringLiteral("fmbs_Class"), {QStringLiteral("002")});
    gUserID = QStringLiteral("clerk");
    {
        Tfmbs_CountInfo dlg(&conn());
        dlg.Button1->click();
    }
    EXPECT_EQ(prompts->lastText(), QStringLiteral("统计数据已成功更新！请在原表格上刷新数据！"));
    // Only D1 is recounted; both classes of department 001 keep their presets.
    EXPECT_EQ(totals(QStringLiteral("D1"))[0], 1);
    EXPECT_EQ(totals(QStringLiteral("C1")), (std::array<int, 5>{99, 99, 99, 99, 99}));
    EXPECT_EQ(totals(QStringLiteral("C2"))[0], 99);
    // Naming a class of another department counts nothing either.
    {
        Tfmbs_CountInfo dlg(&conn());
        dlg.ckClassNO->setChecked(true);
        dlg.edtClassNO->setText(QStringLiteral("C1"));
        dlg.Button1->click();
    }
    EXPECT_EQ(totals(QStringLiteral("C1"))[0], 99);
    // Back as administrator, every class is counted again, and C2, which has no students, drops to
    // 0.
    gUserID = QStringLiteral("admin");
    {
        Tfmbs_CountInfo dlg(&conn());
        dlg.Button1->click();
    }
    EXPECT_EQ(totals(QStringLiteral("C1"))[0], 2);
    EXPECT_EQ(totals(QStringLiteral("C2"))[0], 0);
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, HeadCount, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
