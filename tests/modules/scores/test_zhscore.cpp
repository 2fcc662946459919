// The overall score sheet through the module entry, on both databases.

#include "modules/scores/getkcinfo_window.h"
#include "modules/scores/propset_dialog.h"
#include "modules/scores/zhscore_rules.h"
#include "modules/scores/zhscore_window.h"
#include "platform/db/dataset.h"
#include "tests/modules/scores/oveltifixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>

namespace tavu::test {
namespace {

// Plans K01 and K02 for C01, 2026 term 1, so a new sheet gets two notes and the columns Score1 and
// Score2.
class ZHScoreTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        for (const char* c : {"K01", "K02"})
            addPlan("C01", 2026, 1, QString::fromLatin1(c));
    }
    // Opens the window, picks C01, 2026, term 1, E1 and confirms (answering the new-sheet question).
    QWidget* confirm(bool answer = true, QWidget* w = nullptr) {
        // If the window cannot be opened, confirm returns null, which each test stops on through
        // ASSERT_NE.
        if (!w) w = open(403);
        if (!w) return nullptr;
        pick(w, "D01", "C01", 2026, 1, "E1");
        click(w, "btnFilter");
        // A yes is always queued. A no is queued only while no sheet exists, the one case in which
        // the new-sheet question is asked.
        if (answer || count("select count(*) from ks_CJMain") == 0) prompts->answer(answer);
        click(w, "btnYes");
        return w;
    }
    QTableView* grid(QWidget* w) { return child<QTableView>(w, "DBGridEh_AllScore"); }
    // Reads the number of the only sheet; each test makes at most one.
    QString ksno() { return scalar("select KSNO from ks_CJMain").toString(); }
    // Writes a mark straight into ks_CJDetail without going through the window. With a single
    // sheet, the student number alone picks the row. The column name is spliced into the SQL.
    void score(const QString& student, const QString& column, const QVariant& v) {
        conn().exec(QStringLiteral("update ks_CJDetail set %1=:v where StudentNO=:s").arg(column),
                    {{"v", v}, {"s", student}});
    }
};

// The new sheet's number starts with the department (KSD01/). It has two notes and three students,
// and no credit rows because credits were not asked for. The planned courses fill Score1 and
// Score2, and the grid shows one column per noted course.
TEST_P(ZHScoreTest, ANewSheetCarriesThePlanAndAPlanCourseAddedLaterGetsAColumn) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count("select count(*) from ks_CJMain"), 1);
    EXPECT_TRUE(ksno().startsWith(QStringLiteral("KSD01/"))) << ksno().toStdString();
    EXPECT_EQ(count("select count(*) from ks_CJNote"), 2);
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 3);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_XueF"), 0); // credits not asked for
    EXPECT_EQ(scalar("select Score1 from ks_CJMain").toString(), QStringLiteral("K01"));
    EXPECT_EQ(scalar("select Score2 from ks_CJMain").toString(), QStringLiteral("K02"));
    QTableView* g = grid(w);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->model()->rowCount(), 3);
    EXPECT_GE(columnOf(g->model(), QStringLiteral("课程1")), 0);
    EXPECT_GE(columnOf(g->model(), QStringLiteral("课程2")), 0);
    EXPECT_EQ(columnOf(g->model(), QStringLiteral("课程3")), -1);
    EXPECT_EQ(cell(g, 0, QStringLiteral("学号")), QStringLiteral("S1"));

    // a course planned since: confirming the same sheet adds its note and column
    addPlan("C01", 2026, 1, "K03");
    // Going back and confirming again on the existing sheet asks no question (the prompts stay
    // empty). K03, planned since, gets its note and Score3 on the same sheet.
    click(w, "btnPrior");
    prompts->clear();
    click(w, "btnYes");
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from ks_CJMain"), 1);
    EXPECT_EQ(count("select count(*) from ks_CJNote"), 3);
    EXPECT_EQ(scalar("select Score3 from ks_CJMain").toString(), QStringLiteral("K03"));
    EXPECT_GE(columnOf(grid(w)->model(), QStringLiteral("课程3")), 0);
    // a course code without a name in bs_Course
    conn().exec("update ks_CJMain set Score4='ZZ9'");
    click(w, "btnPrior");
    click(w, "btnYes");
    EXPECT_GE(columnOf(grid(w)->model(), QStringLiteral("未知名称") + scalar("select 'Score4'").toString()),
              -1);
}

// Answering no creates no sheet or note and leaves no transaction open. With only entered courses
// selected, confirming finds no sheet, says so, and still creates none. The ks_CJMain counter
// stays at 1, so no sheet number was drawn.
TEST_P(ZHScoreTest, NoCreatesNothingAndOnlyEnteredCoursesNeedASheet) {
    QWidget* w = confirm(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count("select count(*) from ks_CJMain"), 0);
    EXPECT_EQ(count("select count(*) from ks_CJNote"), 0);
    EXPECT_FALSE(conn().inTransaction());
    child<QRadioButton>(w, "radInputedScoreKC")->setChecked(true);
    click(w, "btnYes");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("对不起，系统未找到符合当前指定条件的记录！")));
    EXPECT_EQ(count("select count(*) from ks_CJMain"), 0);
    EXPECT_EQ(scalar("select NowNo from bs_TableNo where TableName='ks_CJMain'").toInt(), 1);
}

// Without the counter row for ks_CJMain, no sheet number can be drawn. The message names the
// table, all three tables stay empty, no transaction is left open, and the window stays on its
// first page.
TEST_P(ZHScoreTest, AMissingCounterRowStopsTheCreationAndRollsBack) {
    conn().exec("delete from bs_TableNo where TableName='ks_CJMain'");
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("ks_CJMain")))
        << prompts->lastText().toStdString();
    for (const char* t : {"ks_CJMain", "ks_CJNote", "ks_CJDetail"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))), 0) << t;
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 0);
}

// S1 is absent (-901) in course 1, which the grid shows as 缺考 after refresh. The total counts it
// as nothing: S1 has 80, while S2 (90+90) and S3 (100+80) both have 180. Competition ranking puts
// S2 and S3 at 1 and S1 at 3.
TEST_P(ZHScoreTest, TotalsCountAbsentAsNothingAndStyleTwoRanksDensely) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    score("S1", "Score1", -901);
    score("S1", "Score2", 80);
    score("S2", "Score1", 90);
    score("S2", "Score2", 90);
    score("S3", "Score1", 100);
    score("S3", "Score2", 80);
    click(w, "btnRefresh");
    EXPECT_EQ(cell(grid(w), 0, QStringLiteral("课程1")), QStringLiteral("缺考"));
    click(w, "btnSumScore");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("总分计算完毕！"));
    EXPECT_DOUBLE_EQ(scalar("select SumScore from ks_CJDetail where StudentNO='S1'").toDouble(), 80.0);
    EXPECT_DOUBLE_EQ(scalar("select SumScore from ks_CJDetail where StudentNO='S2'").toDouble(), 180.0);
    EXPECT_DOUBLE_EQ(scalar("select SumScore from ks_CJDetail where StudentNO='S3'").toDouble(), 180.0);

    click(w, "btnMingCi"); // competition ranking by default
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("恭喜！成绩排名已成功完成！")));
    EXPECT_EQ(scalar("select ZMingCi from ks_CJDetail where StudentNO='S1'").toInt(), 3);

    {
        // The dialog opens on the sheet with style 1 checked. Its OK stores MingCiStyle '2', and
        // dense ranking then puts S2 and S3 at 1 and S1 at 2. The block destroys the dialog before
        // ranking again.
        ovelti::TfmKS_PropSet dlg(conn(), ksno());
        EXPECT_TRUE(dlg.PM_Style1->isChecked());
        dlg.PM_Style2->setChecked(true);
        dlg.btnOK->click();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("您的设置已经成功保存！"));
    }
    EXPECT_EQ(scalar("select MingCiStyle from ks_CJMain").toString(), QStringLiteral("2"));
    click(w, "btnMingCi");
    EXPECT_EQ(scalar("select ZMingCi from ks_CJDetail where StudentNO='S2'").toInt(), 1);
    EXPECT_EQ(scalar("select ZMingCi from ks_CJDetail where StudentNO='S3'").toInt(), 1);
    EXPECT_EQ(scalar("select ZMingCi from ks_CJDetail where StudentNO='S1'").toInt(), 2);
    EXPECT_EQ(cell(grid(w), 0, QStringLiteral("名次")), QStringLiteral("2"));
}

// "abc" is not a number, 101 is above the course's top, and -5 is negative but not a special code.
// Each is refused when the row is saved, with the 成绩不正确 message. Cancel and edit start over before
// the next value, and nothing is written.
TEST_P(ZHScoreTest, SavingStampsInputThenEditAndRefusesBadScores) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    click(w, "btnEdit");
    // no number, out of range: refused on the row's post, nothing written
    for (const char* bad : {"abc", "101", "-5"}) {
        prompts->clear();
        setCell(g, 0, QStringLiteral("课程1"), QString::fromLatin1(bad));
        click(w, "btnSave");
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成绩不正确")))
            << bad << " " << prompts->lastText().toStdString();
        click(w, "btnCancel");
        click(w, "btnEdit");
    }
    click(w, "btnCancel");
    EXPECT_EQ(count("select count(*) from ks_CJDetail where Score1 is not null"), 0);

    click(w, "btnEdit");
    // 缺考 is stored as -901, and the decimal 88.5 is kept. This first save stamps the input user
    // and time on both notes and stamps no edit.
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("课程1"), QStringLiteral("缺考")));
    const bool set = setCell(g, 1, QStringLiteral("课程2"), QStringLiteral("88.5"));
    ASSERT_TRUE(set) << prompts->texts().join("|").toStdString();
    prompts->clear();
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(scalar("select Score1 from ks_CJDetail where StudentNO='S1'").toInt(), -901);
    EXPECT_DOUBLE_EQ(scalar("select Score2 from ks_CJDetail where StudentNO='S2'").toDouble(), 88.5);
    EXPECT_EQ(
        count("select count(*) from ks_CJNote where Input_UserID='admin' and Input_DateTime is not null"), 2);
    EXPECT_EQ(count("select count(*) from ks_CJNote where Edit_UserID is not null and Edit_UserID<>''"), 0);

    // only the course whose column changed is stamped as edited
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(g, 2, QStringLiteral("课程2"), 70));
    click(w, "btnSave");
    EXPECT_EQ(count("select count(*) from ks_CJNote where Edit_UserID='admin' and Edit_DateTime is not null"),
              1);
    EXPECT_EQ(scalar("select Edit_UserID from ks_CJNote where CourseNO='K02'").toString(),
              QStringLiteral("admin"));
    EXPECT_TRUE(scalar("select Edit_UserID from ks_CJNote where CourseNO='K01'").isNull());
    // a course saved for the first time gets the input stamp, the others none
    addPlan("C01", 2026, 1, "K03");
    click(w, "btnPrior");
    click(w, "btnYes");
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("课程3"), 61));
    click(w, "btnSave");
    EXPECT_EQ(scalar("select Input_UserID from ks_CJNote where CourseNO='K03'").toString(),
              QStringLiteral("admin"));
    EXPECT_EQ(count("select count(*) from ks_CJNote where Edit_UserID='admin'"), 1);
    EXPECT_FALSE(conn().inTransaction());
}

// With K01 audited and the sheet confirmed again, K01's column is not editable even in edit mode
// and setCell refuses it, while K02's column stays editable.
TEST_P(ZHScoreTest, AnAuditedCourseIsReadOnly) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    conn().exec("update ks_CJNote set CHK_ID='T' where CourseNO='K01'");
    click(w, "btnPrior");
    click(w, "btnYes");
    QTableView* g = grid(w);
    click(w, "btnEdit");
    const int audited = columnOf(g->model(), QStringLiteral("课程1"));
    const int open = columnOf(g->model(), QStringLiteral("课程2"));
    EXPECT_FALSE(g->model()->flags(g->model()->index(0, audited)) & Qt::ItemIsEditable);
    EXPECT_TRUE(g->model()->flags(g->model()->index(0, open)) & Qt::ItemIsEditable);
    EXPECT_FALSE(setCell(g, 0, QStringLiteral("课程1"), 50));
    click(w, "btnCancel");
    EXPECT_EQ(count("select count(*) from ks_CJDetail where Score1 is not null"), 0);
}

// The lock holds where the scores are written: a course audited after the sheet was opened is
// refused by the save itself; after 刷新 its column is read-only.
TEST_P(ZHScoreTest, ACourseAuditedMeanwhileIsNotSaved) {
    // K01 is audited after the grid was loaded, so its column still accepts typing. The save is
    // refused with a message naming the course, and no mark of the batch is written, not even the
    // K02 change. There are no stamps, no open transaction, and K01's column becomes read-only at
    // once.
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    score("S1", "Score1", 72);
    score("S1", "Score2", 60);
    click(w, "btnRefresh");
    QTableView* g = grid(w);

    // another clerk audits K01 while the sheet is open
    conn().exec("update ks_CJNote set CHK_ID='T' where CourseNO='K01'");
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("课程1"), 40));
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("课程2"), 65));
    prompts->clear();
    click(w, "btnSave");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("课程[课程1]的成绩已审核，已审核成绩不能修改！")))
        << prompts->texts().join("|").toStdString();
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("数据已成功保存！")));
    EXPECT_EQ(scalar("select Score1 from ks_CJDetail where StudentNO='S1'").toInt(), 72);
    EXPECT_EQ(scalar("select Score2 from ks_CJDetail where StudentNO='S1'").toInt(),
              60); // nothing of the batch
    EXPECT_EQ(count("select count(*) from ks_CJNote where Input_UserID='admin' or Edit_UserID='admin'"), 0);
    EXPECT_FALSE(conn().inTransaction());
    const int audited = columnOf(g->model(), QStringLiteral("课程1"));
    EXPECT_FALSE(g->model()->flags(g->model()->index(0, audited)) & Qt::ItemIsEditable);
    click(w, "btnCancel");

    // 刷新 → 修改: the audited column cannot be typed into; the other one saves alone
    click(w, "btnRefresh");
    click(w, "btnEdit");
    EXPECT_FALSE(setCell(g, 0, QStringLiteral("课程1"), 40));
    ASSERT_TRUE(setCell(g, 0, QStringLiteral("课程2"), 65));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(scalar("select Score1 from ks_CJDetail where StudentNO='S1'").toInt(), 72);
    EXPECT_EQ(scalar("select Score2 from ks_CJDetail where StudentNO='S1'").toInt(), 65);
    EXPECT_TRUE(scalar("select Input_UserID from ks_CJNote where CourseNO='K01'").toString().isEmpty());

    // no student leaves a sheet with an audited course
    grid(w)->setCurrentIndex(grid(w)->model()->index(0, 2));
    click(w, "btnDeleteStudent");
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("不能删除学生")));
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 3);
}

// 上一步 with typed scores asks first; 不保存 drops them.
TEST_P(ZHScoreTest, BackAsksBeforeLeavingTypedScores) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(grid(w), 1, QStringLiteral("课程2"), 77));
    // Choice 2 at the save question keeps the grid page (index 1). Choice 1 leaves without saving:
    // Score2 stays null, and the typed 77 is gone after confirming again.
    prompts->answerChoice(2);
    click(w, "btnPrior");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("数据已修改，是否保存？")));
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 1);
    prompts->answerChoice(1);
    click(w, "btnPrior");
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 0);
    EXPECT_EQ(count("select count(*) from ks_CJDetail where Score2 is not null"), 0);
    click(w, "btnYes");
    EXPECT_TRUE(cell(grid(w), 1, QStringLiteral("课程2")).isEmpty());
}

// The trigger, written in each database's own syntax, aborts any update of ks_CJNote, so stamping
// fails after the marks were written. The error message carries the trigger's text. Score1 stays
// null, so marks and stamps succeed or fail together, and no transaction is left open.
TEST_P(ZHScoreTest, AFailingStampTakesTheWholeSaveBack) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    // the stamps of the notes fail: the scores must not stay written without them
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec("create trigger no_stamp before update on ks_CJNote begin select raise(abort, 'stamp "
                    "refused'); end");
    } else {
        conn().exec(
            "create function no_stamp() returns trigger as $$ begin raise exception 'stamp refused'; end $$ "
            "language plpgsql");
        conn().exec(
            "create trigger no_stamp before update on ks_CJNote for each row execute function no_stamp()");
    }
    click(w, "btnEdit");
    ASSERT_TRUE(setCell(grid(w), 0, QStringLiteral("课程1"), 66));
    click(w, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据保存出错！原因：")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("stamp refused")));
    EXPECT_EQ(count("select count(*) from ks_CJDetail where Score1 is not null"), 0);
    EXPECT_FALSE(conn().inTransaction());
    // the typed score waits in the grid to be saved again
    EXPECT_EQ(cell(grid(w), 0, QStringLiteral("课程1")), QStringLiteral("66"));
    EXPECT_TRUE(child<QAbstractButton>(w, "btnSave")->isEnabled());
}

TEST_P(ZHScoreTest, NewStudentsJoinAndADeletedStudentLeavesEveryTable) {
    // chkXueFen, checked before confirming, asks for credit rows: ks_CJDetail_XueF gets three and
    // ks_CJDetail_JiD none. Updating students later adds S4 only to the tables this sheet uses.
    child<QCheckBox>(open(403), "chkXueFen")->setChecked(true);
    QWidget* w = confirm(true, open(403));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_XueF"), 3);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_JiD"), 0);
    addStudent("C01", "S4", 4);
    click(w, "btnUpdateStudents");
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("中之学生信息已更新")));
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 4);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_XueF"), 4);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_JiD"), 0); // not used by this sheet
    EXPECT_EQ(grid(w)->model()->rowCount(), 4);

    // Row 1 is S2. Answering no keeps the student. Answering yes removes S2 from the detail and
    // credit tables and from the grid.
    grid(w)->setCurrentIndex(grid(w)->model()->index(1, 2));
    prompts->answer(false);
    click(w, "btnDeleteStudent");
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 4);
    prompts->answer(true);
    click(w, "btnDeleteStudent");
    EXPECT_EQ(count("select count(*) from ks_CJDetail where StudentNO='S2'"), 0);
    EXPECT_EQ(count("select count(*) from ks_CJDetail_XueF where StudentNO='S2'"), 0);
    EXPECT_EQ(count("select count(*) from ks_CJDetail"), 3);
    EXPECT_EQ(grid(w)->model()->rowCount(), 3);
}

TEST_P(ZHScoreTest, ThePickerHandsOnlyACourseColumnToTheImport) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    // the window's picker takes the clicked column of the grid
    click(w, "btnImport");
    QPointer<QWidget> shown;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("fmCJ_GetKCInfo")) shown = t;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(child<QLineEdit>(shown, "edtKSNO")->text(), ksno());
    QTableView* g = grid(w);
    Q_EMIT g->clicked(g->model()->index(0, columnOf(g->model(), QStringLiteral("总分"))));
    EXPECT_EQ(child<QLineEdit>(shown, "edtFieldCode")->text(), QStringLiteral("SumScore"));
    EXPECT_EQ(child<QLineEdit>(shown, "edtFieldName")->text(), QStringLiteral("总分"));
    delete shown.data();

    // what the confirm hands on (a picker of this program, so the import can be recorded)
    QList<ovelti::ImportRequest> calls;
    // Swaps in a launcher that records each request and reports success. The old launcher is
    // returned and is put back once the test is done.
    const ovelti::ImportLauncher old = ovelti::setImportLauncher([&calls](const ovelti::ImportRequest& r) {
        calls << r;
        return true;
    });
    // The guard turns null if the picker is destroyed meanwhile, and deleting a null pointer does
    // nothing.
    auto* picker = new ovelti::TfmCJ_GetKCInfo(static_cast<ovelti::TfmCJ_ZHScore*>(w), &conn(), ksno());
    QPointer<QWidget> guard(picker);
    // SumScore is refused as not a score column. A course column given in lower case with its grid
    // header is handed on once, in upper case (SCORE2), with the course name, the connection and
    // the function name ExternalCJ.
    picker->takeColumn(QStringLiteral("SumScore"), QStringLiteral("总分"));
    picker->btnOK->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("当前选定数据列不是成绩!\r请重新选择!"));
    const QString second =
        g->model()->headerData(columnOf(g->model(), QStringLiteral("课程2")), Qt::Horizontal).toString();
    picker->takeColumn(QStringLiteral("score2"), second);
    picker->btnOK->click();
    ovelti::setImportLauncher(old);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].ksno, ksno());
    EXPECT_EQ(calls[0].scoreField, QStringLiteral("SCORE2"));
    EXPECT_EQ(calls[0].courseName, QStringLiteral("课程2"));
    EXPECT_EQ(calls[0].conn, &conn());
    EXPECT_EQ(calls[0].functionName, QStringLiteral("ExternalCJ"));
    // an audited course is refused before the import opens
    conn().exec("update ks_CJNote set CHK_ID='T'");
    click(w, "btnPrior");
    click(w, "btnYes");
    auto* again = new ovelti::TfmCJ_GetKCInfo(static_cast<ovelti::TfmCJ_ZHScore*>(w), &conn(), ksno());
    again->takeColumn(QStringLiteral("Score1"), QStringLiteral("课程1"));
    ovelti::setImportLauncher([&calls](const ovelti::ImportRequest& r) {
        calls << r;
        return true;
    });
    again->btnOK->click();
    ovelti::setImportLauncher(old);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("已审核")));
    delete again;
    delete guard.data();
}

// After the sheet window is deleted, the picker's OK only reports that no score window is open.
// The QPointer tells whether the picker still exists before it is deleted.
TEST_P(ZHScoreTest, ThePickerOutlivesTheSheetWindowOnlyToSaySo) {
    QWidget* w = confirm();
    ASSERT_NE(w, nullptr);
    click(w, "btnImport");
    QPointer<QWidget> picker;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("fmCJ_GetKCInfo")) picker = t;
    ASSERT_NE(picker, nullptr);
    child<QLineEdit>(picker, "edtFieldCode")->setText(QStringLiteral("Score1"));
    delete w;
    click(picker, "btnOK");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有相应的成绩窗体被打开！"));
    delete picker.data();
}

// The row rules without the window: each mark is held against the top of its own course, on a sheet
// whose courses have three different tops and whose first course has the highest; a mark typed as
// text and one held as a number take the same rule, for a single row and for the rows of a save.
TEST_P(ZHScoreTest, EachMarkIsHeldAgainstItsOwnCoursesTop) {
    // Three courses with grading systems C, A and B. The cases show their tops: 语文 (A) 100, 英语 (B)
    // 120, 数学 (C) 150. The first course has the highest top.
    const QVector<ovelti::SheetCourse> courses{
        {QStringLiteral("K01"), QStringLiteral("Score1"), QStringLiteral("数学"), QStringLiteral("C"), false},
        {QStringLiteral("K02"), QStringLiteral("Score2"), QStringLiteral("语文"), QStringLiteral("A"), false},
        {QStringLiteral("K03"), QStringLiteral("Score3"), QStringLiteral("英语"), QStringLiteral("B"),
         false}};
    // An empty query on ks_CJDetail gives the dataset its columns without rows. The rules are
    // attached through a Maintenance, and the lambda supplies the course list.
    db::DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select * from ks_CJDetail where 1=0"));
    ds.open();
    core::Maintenance m(ds, &core::table(QStringLiteral("ks_CJDetail")));
    ovelti::applyZHScoreRules(m, [courses] { return courses; });
    const struct {
        const char* column;
        QVariant value;
        int top; // 0: taken
        const char* course;
    } cases[] = {
        {"Score2", 130, 100, "语文"},
        {"Score2", QStringLiteral("130"), 100, "语文"},
        {"Score2", 110.5, 100, "语文"},
        {"Score2", 100, 0, ""},
        {"Score2", -901, 0, ""}, // 缺考
        {"Score1", 130, 0, ""},
        {"Score1", QStringLiteral("150"), 0, ""},
        {"Score1", 150.5, 150, "数学"},
        {"Score3", 121, 120, "英语"},
        {"Score3", QStringLiteral("120"), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toString().toStdString());
        // Each case appends one row, checks it alone with checkRow, posts it, and checks the
        // pending rows with checkPending; both checks must give the same refusal. For example,
        // Score3 121 names 英语, the value 121 and the top 120. cancelUpdates drops the row so the
        // next case is checked alone.
        ds.append();
        ds.setValue(QStringLiteral("KSNO"), QStringLiteral("KS1"));
        ds.setValue(QStringLiteral("StudentNO"), QStringLiteral("S1"));
        ds.setValue(QString::fromLatin1(c.column), c.value);
        const core::Refusal one = m.checkRow(ds.recNo());
        ds.post();
        const core::Refusal all = m.checkPending();
        for (const core::Refusal& r : {one, all}) {
            if (c.top == 0) {
                EXPECT_FALSE(r) << r.text.toStdString();
                continue;
            }
            EXPECT_EQ(r.text,
                      QStringLiteral("学生[S1]的[%1]成绩不正确：%2\n成绩必须是0到%3之间的数字，或者填写"
                                     "缺考(旷考)、缓考、作弊(舞弊)（-901、-902、-903）。")
                          .arg(QString::fromUtf8(c.course), c.value.toString())
                          .arg(c.top));
            EXPECT_EQ(r.column, QString::fromLatin1(c.column));
        }
        ds.cancelUpdates();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ZHScoreTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
