// Audit, sheet deletion and level exams through the module entry, on both databases.

#include "common/globals.h"
#include "modules/scores/cetjsj_window.h"
#include "tests/modules/scores/oveltifixture.h"
#include "tests/support/celltyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace tavu::test {
namespace {

// Unlike SchoolRankTest, sheets here get fixed detail rows for S1–S3 with class and department
// passed in, not copied from bs_Student.
class ScoreToolsTest : public OveltiTest {
protected:
    // A sheet with two courses in Score1/Score2 and one row per student of its class in the score,
    // credit and grade-point tables (scores 70+i, credits i, grade points i/10).
    void addSheet(const QString& ksno, const QString& classNo, const QString& depart, const QString& examType,
                  const QStringList& courses) {
        // courses.value(1) returns a default QString for a one-course sheet instead of reading
        // past the end of the list.
        conn().exec(
            QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                           "ExamName, Score1, Score2) values (:k, :c, :d, 2026, 1, :e, '考试', :s1, :s2)"),
            {{"k", ksno},
             {"c", classNo},
             {"d", depart},
             {"e", examType},
             {"s1", courses.value(0)},
             {"s2", courses.value(1)}});
        for (const QString& course : courses)
            conn().exec(QStringLiteral(
                            "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                            "CourseNO, CHK_ID) values (:k, :c, :d, 2026, 1, :e, :n, 'F')"),
                        {{"k", ksno}, {"c", classNo}, {"d", depart}, {"e", examType}, {"n", course}});
        // i runs from 1 to 3. S1 gets scores 71 and 0.1 in the credit and grade-point tables, S2
        // gets 72 and 0.2, and S3 gets 73 and 0.3.
        int i = 0;
        for (const char* s : {"S1", "S2", "S3"}) {
            ++i;
            // The same row goes into three tables, differing only in value, and both Score columns
            // get that value. Deletion tests check all three.
            for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
                conn().exec(
                    QStringLiteral("insert into %1 (KSNO, StudentNO, ClassNO, DepartNO, Score1, Score2) "
                                   "values (:k, :s, :c, :d, :v, :v)")
                        .arg(QString::fromLatin1(t)),
                    {{"k", ksno},
                     {"s", QString::fromLatin1(s)},
                     {"c", classNo},
                     {"d", depart},
                     {"v", QString::fromLatin1(t) == "ks_CJDetail" ? 70.0 + i : i / 10.0}});
        }
    }
    // The table name is spliced into the query and the sheet number is bound.
    int rowsOf(const QString& table, const QString& ksno) {
        return count(QStringLiteral("select count(*) from %1 where KSNO=:k").arg(table), {{"k", ksno}});
    }
    // Adds the user, then sets CanCheck on every flag row of that user. With check false the
    // approve right stays off.
    void grant(const QString& user, const char* windowKey, const QStringList& departs, bool check) {
        addUser(user, QString::fromLatin1(windowKey), departs);
        conn().exec(QStringLiteral("update sy_UsersFlagList set CanCheck=:c where UserID=:u"),
                    {{"c", check ? 1 : 0}, {"u", user}});
    }
    static QTreeWidget* list(QWidget* w, const char* name) { return child<QTreeWidget>(w, name); }
    // Only ticks items and never unticks them. It matches the course code shown in column 6.
    static void tick(QTreeWidget* l, const QString& course) {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(6) == course) l->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
};

// --- audit

TEST_P(ScoreToolsTest, AuditListsStampsAndUnauditClears) {
    addPlan("C01", 2026, 1, "K01");
    addPlan("C01", 2026, 1, "K02");
    addSheet("KS1", "C01", "D01", "E1", {"K01", "K02"});
    addSheet("KS2", "C01", "D01", "E2", {"K03"});
    // A null mark on KS1's K01 counts as not audited.
    conn().exec("update ks_CJNote set CHK_ID=null where KSNO='KS1' and CourseNO='K01'");
    // KS2 is already audited by another user.
    conn().exec("update ks_CJNote set CHK_ID='T', CHK_UserID='x' where KSNO='KS2'");

    QWidget* w = open(410);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(child<QPushButton>(w, "btnUnCHK")->isEnabled());
    ASSERT_TRUE(choose(w, "edtDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtClassNO", "C01"));
    click(w, "btnFilter");
    // a null mark counts as not audited; without an exam type every exam of the class is listed
    EXPECT_EQ(list(w, "lvHistoryScore_UnCHK")->topLevelItemCount(), 2);
    EXPECT_EQ(list(w, "lvHistoryScore_CHKed")->topLevelItemCount(), 1);
    EXPECT_EQ(list(w, "lvHistoryScore_All")->topLevelItemCount(), 3);
    // Column 5 shows the exam name followed by its code in brackets.
    EXPECT_EQ(list(w, "lvHistoryScore_All")->topLevelItem(0)->text(5), QStringLiteral("期中考试[E1]"));
    ASSERT_TRUE(choose(w, "edtExamTypeNO", "E1"));
    click(w, "btnFilter");
    // With E1 chosen, the E2 sheet KS2 drops out of both lists.
    EXPECT_EQ(list(w, "lvHistoryScore_CHKed")->topLevelItemCount(), 0);
    EXPECT_EQ(list(w, "lvHistoryScore_All")->topLevelItemCount(), 2);

    // The stamp must fall within two seconds either side of the audit.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    click(w, "btnSelectAll");
    click(w, "btnCHK");
    // The count is 2 courses: K01 and K02 of KS1.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("审核完毕！共审核 2 门课程的成绩。"));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count("select count(*) from ks_CJNote where KSNO='KS1' and CHK_ID='T' and CHK_UserID='admin'"),
              2);
    // The stamped real name is taken from sy_Users for the acting user.
    EXPECT_EQ(scalar("select CHK_UserRealName from ks_CJNote where CourseNO='K01'").toString(),
              scalar("select RealName from sy_Users where UserID='admin'").toString());
    const QDateTime stamped = scalar("select CHK_DateTime from ks_CJNote where CourseNO='K02'").toDateTime();
    ASSERT_TRUE(stamped.isValid());
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(list(w, "lvHistoryScore_UnCHK")->topLevelItemCount(), 0);
    EXPECT_EQ(list(w, "lvHistoryScore_CHKed")->topLevelItemCount(), 2);

    // the overall sheet locks the audited course
    QWidget* zh = open(403);
    ASSERT_NE(zh, nullptr);
    // Opens the overall sheet window on the same class and exam as KS1.
    pick(zh, "D01", "C01", 2026, 1, "E1");
    click(zh, "btnFilter");
    click(zh, "btnYes");
    auto* g = child<QTableView>(zh, "DBGridEh_AllScore");
    ASSERT_NE(g, nullptr);
    click(zh, "btnEdit");
    // Editing a cell of the audited K01 course is refused.
    EXPECT_FALSE(setCell(g, 0, QStringLiteral("课程1"), 50));
    click(zh, "btnCancel");
    zh->close();

    // un-audit one of them
    child<QTabWidget>(w, "Page1")->setCurrentIndex(1);
    // On the audited tab the audit button is disabled.
    EXPECT_FALSE(child<QPushButton>(w, "btnCHK")->isEnabled());
    tick(list(w, "lvHistoryScore_CHKed"), "K02");
    click(w, "btnUnCHK");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("反审核完毕！共反审核 1 门课程的成绩。"));
    EXPECT_EQ(list(w, "lvHistoryScore_UnCHK")->topLevelItemCount(), 1);
    EXPECT_EQ(list(w, "lvHistoryScore_CHKed")->topLevelItemCount(), 1);
    // Un-auditing sets CHK_ID back to 'F' and clears all three stamp columns.
    EXPECT_EQ(
        count("select count(*) from ks_CJNote where CourseNO='K02' and CHK_ID='F' and CHK_UserID is null "
              "and CHK_UserRealName is null and CHK_DateTime is null"),
        1);
    // K01 was not ticked for un-auditing, so it stays audited.
    EXPECT_EQ(scalar("select CHK_ID from ks_CJNote where CourseNO='K01'").toString(), QStringLiteral("T"));
    // KS2 was never in the E1 list, so it keeps its earlier audit.
    EXPECT_EQ(scalar("select CHK_ID from ks_CJNote where KSNO='KS2'").toString(), QStringLiteral("T"));
}

TEST_P(ScoreToolsTest, AuditNeedsTheApproveRightAndListsOnlyAllowedDepartments) {
    addSheet("KS1", "C01", "D01", "E1", {"K01"});
    // u1 has the window right without CanCheck, and u2 has it with CanCheck. Both see only D01.
    grant("u1", "fmCJ_ScoreCHK_UnCHK", {"D01"}, false);
    grant("u2", "fmCJ_ScoreCHK_UnCHK", {"D01"}, true);
    QWidget* w = open(410, "u1");
    ASSERT_NE(w, nullptr);
    // D02 is not offered to u1.
    EXPECT_FALSE(choose(w, "edtDepartNO", "D02"));
    ASSERT_TRUE(choose(w, "edtDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtClassNO", "C01"));
    click(w, "btnFilter");
    click(w, "btnSelectAll");
    click(w, "btnCHK");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，您没有成绩审核的权限！"));
    // Refused because CanCheck is off, so nothing was audited.
    EXPECT_EQ(count("select count(*) from ks_CJNote where CHK_ID='T'"), 0);
    w->close();
    delete w;

    w = open(410, "u2");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(choose(w, "edtDepartNO", "D01"));
    ASSERT_TRUE(choose(w, "edtClassNO", "C01"));
    click(w, "btnFilter");
    click(w, "btnSelectAll");
    click(w, "btnCHK");
    // The stamp carries u2's id and real name.
    EXPECT_EQ(count("select count(*) from ks_CJNote where CHK_ID='T' and CHK_UserID='u2' and "
                    "CHK_UserRealName='用户u2'"),
              1);
}

// --- deletion

TEST_P(ScoreToolsTest, DeletingAWholeSheetEmptiesEveryTableAndLeavesOtherSheets) {
    addSheet("KS1", "C01", "D01", "E1", {"K01", "K02"});
    addSheet("KS2", "C01", "D01", "E2", {"K01"});
    QWidget* w = open(411);
    ASSERT_NE(w, nullptr);
    child<QLineEdit>(w, "edtKSNO")->setText("KS1");
    // SpeedButton3 loads a summary of the typed sheet into mmRemark.
    click(w, "SpeedButton3");
    const QString summary = child<QPlainTextEdit>(w, "mmRemark")->toPlainText();
    EXPECT_TRUE(summary.contains(QStringLiteral("现有科目数(原始成绩)：2"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("2026年：第1学期 C01 班成绩"))) << summary.toStdString();
    // Answering no to the confirmation deletes nothing.
    prompts->answer(false);
    click(w, "btnYes");
    EXPECT_EQ(rowsOf("ks_CJMain", "KS1"), 1);
    prompts->answer(true);
    click(w, "btnYes");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("指定成绩删除/清空完毕！"));
    // Each of the five tables loses every KS1 row, while KS2 keeps its rows.
    for (const char* t : {"ks_CJNote", "ks_CJMain", "ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"}) {
        EXPECT_EQ(rowsOf(QString::fromLatin1(t), "KS1"), 0) << t;
        EXPECT_GT(rowsOf(QString::fromLatin1(t), "KS2"), 0) << t;
    }
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(ScoreToolsTest, DeletingOneCourseClearsItsColumnInFourTablesAndItsNote) {
    addSheet("KS1", "C01", "D01", "E1", {"K01", "K02"});
    QWidget* w = open(411);
    ASSERT_NE(w, nullptr);
    child<QLineEdit>(w, "edtKSNO")->setText("KS1");
    // Deleting a single course asks no question before deleting.
    child<QCheckBox>(w, "cbOnlyOneCourse")->setChecked(true);
    ASSERT_TRUE(choose(w, "edtCourseNO", "K02"));
    prompts->clear();
    click(w, "btnYes");
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("指定成绩删除/清空完毕！")}); // no question
    // K02 sat in Score2, so that column on the sheet is cleared to null while Score1 keeps K01.
    EXPECT_TRUE(scalar("select Score2 from ks_CJMain").isNull());
    EXPECT_EQ(scalar("select Score1 from ks_CJMain").toString(), QStringLiteral("K01"));
    // In each detail table Score2 is cleared on all 3 rows and Score1 stays on all 3. With
    // ks_CJMain that makes four tables.
    for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"}) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where Score2 is not null")
                            .arg(QString::fromLatin1(t))),
                  0)
            << t;
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where Score1 is not null")
                            .arg(QString::fromLatin1(t))),
                  3)
            << t;
    }
    EXPECT_EQ(count("select count(*) from ks_CJNote where CourseNO='K02'"), 0);
    EXPECT_EQ(count("select count(*) from ks_CJNote where CourseNO='K01'"), 1);
    // a course the sheet does not have is refused
    ASSERT_TRUE(choose(w, "edtCourseNO", "K05"));
    click(w, "btnYes");
    // The refusal names the course that is not on the sheet.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("K05"))) << prompts->lastText().toStdString();
}

TEST_P(ScoreToolsTest, UnknownOrQuotedSheetNumbersAndForeignDepartmentsDeleteNothing) {
    addSheet("KS1", "C01", "D01", "E1", {"K01"});
    addSheet("KS9", "C09", "D02", "E1", {"K01"});
    addUser("u1", "fmCJ_DeleteScore", {"D01"});
    QWidget* w = open(411, "u1");
    ASSERT_NE(w, nullptr);
    // Each typed number must either match no sheet or be refused. In every case both sheets keep
    // all 3 detail rows.
    const struct {
        const char* name;
        const char* typed;
    } cases[] = {
        {"unknown", "KS7"},
        {"quotes", "KS1' or 'a'='a"},
        {"quotes2", "x' or KSNO<>'"},
        {"other department", "KS9"},
    };
    for (const auto& c : cases) {
        child<QLineEdit>(w, "edtKSNO")->setText(QString::fromUtf8(c.typed));
        prompts->clear();
        prompts->answer(true);
        click(w, "btnYes");
        EXPECT_NE(prompts->lastText(), QStringLiteral("指定成绩删除/清空完毕！")) << c.name;
        EXPECT_EQ(rowsOf("ks_CJDetail", "KS1"), 3) << c.name;
        EXPECT_EQ(rowsOf("ks_CJDetail", "KS9"), 3) << c.name;
    }
    // An empty sheet number is refused with its own message.
    child<QLineEdit>(w, "edtKSNO")->setText(QString());
    click(w, "btnYes");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请输入要删除的考试流水号！"));
}

TEST_P(ScoreToolsTest, DeletingNeedsTheDeleteRightAndAFailureChangesNothing) {
    addSheet("KS1", "C01", "D01", "E1", {"K01"});
    addUser("u1", "fmCJ_DeleteScore", {"D01"});
    // With CanDelete off, btnYes is disabled.
    conn().exec("update sy_UsersFlagList set CanDelete=0 where UserID='u1'");
    QWidget* w = open(411, "u1");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(child<QPushButton>(w, "btnYes")->isEnabled());
    w->close();
    delete w;

    // the last table of the sheet cannot be written: the earlier deletions are taken back
    conn().exec("drop table ks_CJDetail_JiD");
    // Opened with the default user, who has the delete right. The deletion then fails on the
    // dropped table.
    w = open(411);
    ASSERT_NE(w, nullptr);
    child<QLineEdit>(w, "edtKSNO")->setText("KS1");
    prompts->answer(true);
    click(w, "btnYes");
    EXPECT_NE(prompts->lastText(), QStringLiteral("指定成绩删除/清空完毕！"));
    EXPECT_FALSE(conn().inTransaction());
    // The four tables before the dropped one still hold KS1's rows, so the earlier deletions were
    // undone.
    for (const char* t : {"ks_CJNote", "ks_CJMain", "ks_CJDetail", "ks_CJDetail_XueF"})
        EXPECT_GT(rowsOf(QString::fromLatin1(t), "KS1"), 0) << t;
}

TEST_P(ScoreToolsTest, MakeUpEntriesGoOnlyWhenAsked) {
    // the make-up list (part of the schema)
    const struct {
        const char* name;
        bool oneCourse;
        bool withMakeUp;
        int left; // of the three make-up entries: K01 S1, K01 S2, K02 S1
    } cases[] = {
        {"whole sheet, entries kept", false, false, 3},
        {"whole sheet with entries", false, true, 0},
        {"one course with its entries", true, true, 1},
        {"one course, entries kept", true, false, 3},
    };
    for (const auto& c : cases) {
        // Each case starts from empty tables with the same sheet and three make-up rows.
        conn().exec("delete from ks_BuKaoList");
        for (const char* t : {"ks_CJNote", "ks_CJMain", "ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
            conn().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        addSheet("KS1", "C01", "D01", "E1", {"K01", "K02"});
        conn().exec("insert into ks_BuKaoList (KSNO, CourseNO, StudentNO) values ('KS1', 'K01', 'S1'), "
                    "('KS1', 'K01', 'S2'), ('KS1', 'K02', 'S1')");
        QWidget* w = open(411);
        ASSERT_NE(w, nullptr);
        child<QLineEdit>(w, "edtKSNO")->setText("KS1");
        child<QCheckBox>(w, "cbOnlyOneCourse")->setChecked(c.oneCourse);
        if (c.oneCourse) {
            ASSERT_TRUE(choose(w, "edtCourseNO", "K01"));
        }
        child<QCheckBox>(w, "cbDelBK")->setChecked(c.withMakeUp);
        // Only a whole-sheet deletion asks for confirmation, so the answer is set just for those
        // cases.
        if (!c.oneCourse) prompts->answer(true);
        click(w, "btnYes");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("指定成绩删除/清空完毕！")) << c.name;
        // Deleting the course K01 with its entries removes its two entries and keeps K02 S1's,
        // leaving 1.
        EXPECT_EQ(count("select count(*) from ks_BuKaoList"), c.left) << c.name;
        // Deleting one course leaves K02's note behind. A whole-sheet deletion removes both notes.
        EXPECT_EQ(rowsOf("ks_CJNote", "KS1"), c.oneCourse ? 1 : 0) << c.name;
        w->close();
        delete w;
    }
}

// --- level exams

class LevelExamTest : public ScoreToolsTest {
protected:
    QWidget* openClass(const QString& depart, const QString& classNo, const QString& student = {},
                       const QString& user = QStringLiteral("admin")) {
        // Returns null if the window does not open. Otherwise it continues straight to the class
        // choice.
        QWidget* w = open(406, user);
        if (!w) return nullptr;
        chooseClass(w, depart, classNo, student);
        return w;
    }
    // The class (and student) chosen on the first page and 确定 pressed.
    static void chooseClass(QWidget* w, const QString& depart, const QString& classNo,
                            const QString& student = {}) {
        // Both level-exam kinds are ticked. A student number, when given, narrows the grid to that
        // student.
        EXPECT_TRUE(choose(w, "edtDepartNO", depart));
        EXPECT_TRUE(choose(w, "edtClassNO_BY", classNo));
        child<QCheckBox>(w, "chkCET")->setChecked(true);
        child<QCheckBox>(w, "chkJSJ")->setChecked(true);
        if (!student.isEmpty()) {
            child<QCheckBox>(w, "chkStudentNO")->setChecked(true);
            child<QLineEdit>(w, "edtStudentNO")->setText(student);
        }
        click(w, "btnTab1_Yes");
    }
    QTableView* grid(QWidget* w) { return child<QTableView>(w, "DBGridEhMain"); }
    double cet4(const char* student) {
        return scalar("select CET4 from ks_CET_JSJ where StudentNO=:s", {{"s", QString::fromLatin1(student)}})
            .toDouble();
    }
};

TEST_P(LevelExamTest, ASaveWritesOneRowPerStudentAndFollowsAClassChange) {
    QWidget* w = open(406);
    ASSERT_NE(w, nullptr);
    // Without a department, btnTab1_Yes is refused.
    click(w, "btnTab1_Yes");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先选择系部/学部！"));
    w->close();
    delete w;

    w = openClass("D01", "C01");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 1);
    QTableView* g = grid(w);
    ASSERT_EQ(g->model()->rowCount(), 3);
    EXPECT_EQ(columnOf(g->model(), QStringLiteral("计算机技能考试")), -1);
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("CET4"), 425));
    // -901 is stored as typed and shown as 缺考 after the save.
    ASSERT_TRUE(setCell(g, 1, QStringLiteral("CET4"), -901));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据保存成功！"));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ where ClassNO='C01'"), 3); // also S3 without results
    EXPECT_DOUBLE_EQ(cet4("S1"), 425.0);
    EXPECT_TRUE(scalar("select CET6 from ks_CET_JSJ where StudentNO='S3'").isNull());
    EXPECT_EQ(cell(grid(w), 1, QStringLiteral("CET4")), QStringLiteral("缺考"));
    w->close();
    delete w;

    // S1 moves to C02: saving C02 replaces his row instead of adding a second one
    conn().exec("update bs_Student set ClassNO='C02' where StudentNO='S1'");
    w = openClass("D01", "C02");
    ASSERT_NE(w, nullptr);
    // C02 shows S1 alone, still carrying the 425 saved under C01.
    ASSERT_EQ(grid(w)->model()->rowCount(), 1);
    EXPECT_EQ(cell(grid(w), 0, QStringLiteral("CET4")), QStringLiteral("425"));
    click(w, "btnEdit");
    click(w, "btnSave");
    // S1 still has one row, now under C02, and the total stays at 3.
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ where StudentNO='S1'"), 1);
    EXPECT_EQ(scalar("select ClassNO from ks_CET_JSJ where StudentNO='S1'").toString(),
              QStringLiteral("C02"));
    EXPECT_DOUBLE_EQ(cet4("S1"), 425.0);
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ"), 3);
}

TEST_P(LevelExamTest, AChosenStudentReplacesOnlyHisRow) {
    for (const char* s : {"S1", "S2", "S3"})
        conn().exec(
            "insert into ks_CET_JSJ (StudentNO, DepartNO, ClassNO, CET4) values (:s, 'D01', 'C01', 400)",
            {{"s", QString::fromLatin1(s)}});
    const struct {
        const char* typed;
        int rows;
    } cases[] = {{"S2", 1}, {"S2' or '1'='1", 0}, {"x' or StudentNO<>'", 0}};
    for (const auto& c : cases) {
        QWidget* w = openClass("D01", "C01", QString::fromUtf8(c.typed));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(grid(w)->model()->rowCount(), c.rows) << c.typed;
        click(w, "btnEdit");
        if (c.rows) {
            ASSERT_TRUE(setCell(grid(w), 0, QStringLiteral("CET4"), 500));
        }
        click(w, "btnSave");
        w->close();
        delete w;
        // The row count and the other students' 400 stay the same after every case.
        EXPECT_EQ(count("select count(*) from ks_CET_JSJ"), 3) << c.typed;
        EXPECT_DOUBLE_EQ(cet4("S1"), 400.0) << c.typed;
        EXPECT_DOUBLE_EQ(cet4("S3"), 400.0) << c.typed;
    }
    // Only the first case changed a result.
    EXPECT_DOUBLE_EQ(cet4("S2"), 500.0);
}

// Two offices 修改 the results of one class, each window opened before either save: B types a CET4
// result and saves; A's save of another student's result is refused, the class keeps B's results and
// A's window keeps the result typed.
TEST_P(LevelExamTest, TheLaterOfTwoOfficesSavingOneClassIsRefused) {
    QWidget* a = openClass("D01", "C01");
    ASSERT_NE(a, nullptr);
    a->window()->show();
    // The second window saves through its own connection, with the same spec as the test's
    // connection.
    auto otherConn = db::Connection::open(conn().spec());
    // b is built directly, not through open(), and gUserID is set before its initSet.
    gUserID = QStringLiteral("admin");
    ovelti::TfmCJ_CET_JSJ b;
    b.setConnection(otherConn.get());
    b.initSet();
    b.show();
    chooseClass(&b, "D01", "C01");
    // Types the result as text into the CET4 cell of the given row.
    const auto typeResult = [this](QWidget* w, int row, const QString& result) {
        QTableView* g = grid(w);
        typeIntoCell(g, g->model()->index(row, columnOf(g->model(), QStringLiteral("CET4"))), result);
    };
    click(a, "btnEdit");
    click(&b, "btnEdit");
    typeResult(&b, 0, QStringLiteral("430"));
    // B saves first, while A's window still holds what it loaded.
    click(&b, "btnSave");
    ASSERT_EQ(prompts->lastText(), QStringLiteral("数据保存成功！"));

    typeResult(a, 1, QStringLiteral("480"));
    click(a, "btnSave");
    // A's save is refused, and the message names the table and the class key.
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("数据已被其他用户修改或删除（表 等级考试成绩，关键字 班级代码=C01），"
                             "请重新打开后再修改！"));
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ"), 3);
    // S1 keeps B's 430. S2 is still null, because A's 480 was not written.
    EXPECT_DOUBLE_EQ(cet4("S1"), 430.0);
    EXPECT_TRUE(scalar("select CET4 from ks_CET_JSJ where StudentNO='S2'").isNull());
    EXPECT_EQ(cell(grid(a), 1, QStringLiteral("CET4")), QStringLiteral("480"));
    // A's window keeps the typed 480, and Save stays enabled.
    EXPECT_TRUE(child<QPushButton>(a, "btnSave")->isEnabled());
    EXPECT_FALSE(conn().inTransaction());
    a->close();
    delete a;
}

TEST_P(LevelExamTest, SavingNeedsTheNewOrEditRight) {
    // u1 has both trailing flags false, and u2 has only the second one true.
    addUser("u1", "fmCJ_CET_JSJ", {"D01"}, false, false);
    QWidget* w = openClass("D01", "C01", {}, "u1");
    ASSERT_NE(w, nullptr);
    // u1 cannot enter edit mode, so nothing is written.
    EXPECT_FALSE(child<QPushButton>(w, "btnEdit")->isEnabled());
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ"), 0);
    w->close();
    delete w;
    addUser("u2", "fmCJ_CET_JSJ", {"D01"}, false, true);
    w = openClass("D01", "C01", {}, "u2");
    ASSERT_NE(w, nullptr);
    click(w, "btnEdit");
    click(w, "btnSave");
    // A save with no cell changed still writes one row per student, 3 in all.
    EXPECT_EQ(count("select count(*) from ks_CET_JSJ"), 3);
}

// Each suite runs once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, ScoreToolsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, LevelExamTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
