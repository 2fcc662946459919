// Make-up lists and make-up scores through the module entry, on both databases; the printed lists
// as page models and PDF text.

#include "common/report/reportoutput.h"
#include "modules/scores/makeup_list.h"
#include "modules/scores/makeup_reports.h"
#include "platform/db/dataset.h"
#include "tests/modules/scores/oveltifixture.h"
#include "tests/support/nextdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace tavu::test {
namespace {

namespace makeup = ovelti::makeup;

// Runs script on the next modal dialog (its reports take longer to come up).
void onNextSlowDialog(std::function<void(QDialog*)> script) {
    // Same as onNextDialog but passes 300 as its second argument; the print tests use it so that
    // the script reaches the report preview dialog.
    onNextDialog(std::move(script), 300);
}

// Runs pdftotext with -layout and "-" as the output file, so the extracted text comes back on
// standard output and keeps rough line positions; the PDF test searches this text for its printed
// parts.
QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // waitForFinished also returns false when pdftotext cannot be started at all, so a missing
    // tool gives an empty text and every contains check in the PDF test fails instead of hanging.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Year of the fixture sheet; confirm sets both year spinners to it, so the span term 1 to term 2
// of this year covers the sheet's term 1.
constexpr int kYear = 2026;
// Used as KSNO in ks_CJMain, ks_CJNote and ks_CJDetail, which ties the header, pass marks and
// scores of the one sheet together.
const QString kSheet = QStringLiteral("KSD01/C01/1");

// Class C01 has five students and one sheet (2026, term 1, E1) with K01 (no pass mark: 60) and K02
// (pass mark 50).
class MakeupTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        addStudent("C01", "S4", 4);
        addStudent("C01", "S5", 5);
        // The list order decides the columns: K01 becomes Score1 and K02 Score2. K01 gets a null
        // pass mark, which the rebuild treats as 60; K02 gets 50.
        addSheet(kSheet, "C01", kYear, 1, {{"K01", QVariant()}, {"K02", 50}});
        //            K01     K02
        setScores(kSheet, {{"S1", {QVariant(), 49.5}},
                           {"S2", {-901, 50}},
                           {"S3", {59, QVariant()}},
                           {"S4", {60, -902}},
                           {"S5", {75, 80}}});
    }

    // Writes one sheet: a ks_CJMain header with department D01 and exam type E1, then for each
    // course its name in the header's ScoreN column and a ks_CJNote row holding its pass mark.
    void addSheet(const QString& ksno, const QString& classNo, int year, int term,
                  const QVector<QPair<QString, QVariant>>& courses) {
        conn().exec("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, ExamName) "
                    "values (:k, :c, 'D01', :y, :t, 'E1', '期中考试')",
                    {{"k", ksno}, {"c", classNo}, {"y", year}, {"t", term}});
        // Course i goes to column Score(i+1), the same numbering setScores uses for a student's
        // scores, so the two must be given in the same course order.
        for (int i = 0; i < courses.size(); ++i) {
            conn().exec(QStringLiteral("update ks_CJMain set Score%1=:course where KSNO=:k").arg(i + 1),
                        {{"course", courses[i].first}, {"k", ksno}});
            // A null pass mark is bound as a null of type Double rather than an untyped QVariant,
            // so the parameter still carries a numeric type on both databases.
            conn().exec(
                "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, ExamName, "
                "CourseNO, PassedScore) values (:k, :c, 'D01', :y, :t, 'E1', '期中考试', :course, :p)",
                {{"k", ksno},
                 {"c", classNo},
                 {"y", year},
                 {"t", term},
                 {"course", courses[i].first},
                 {"p",
                  courses[i].second.isNull() ? QVariant(QMetaType(QMetaType::Double)) : courses[i].second}});
        }
    }
    // Inserts one ks_CJDetail row per student, using the number as the name too, then writes score
    // i into column Score(i+1). Null scores are bound as typed Double nulls, like the pass marks
    // in addSheet.
    void setScores(const QString& ksno, const QVector<QPair<QString, QVariantList>>& rows) {
        for (const auto& [student, scores] : rows) {
            conn().exec(
                "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, StudentNO, StudentName) values (:k, "
                "'D01', 'C01', :s, :s)",
                {{"k", ksno}, {"s", student}});
            for (int i = 0; i < scores.size(); ++i)
                conn().exec(QStringLiteral("update ks_CJDetail set Score%1=:v where KSNO=:k and StudentNO=:s")
                                .arg(i + 1),
                            {{"v", scores[i].isNull() ? QVariant(QMetaType(QMetaType::Double)) : scores[i]},
                             {"k", ksno},
                             {"s", student}});
        }
    }

    // Opens a window, picks D01, 2026 term 1 to term 2, E1 and confirms.
    QWidget* confirm(int code, bool hidePassed = true) {
        // open returns nullptr when the window is refused (see the rights test), and callers then
        // stop on ASSERT_NE.
        QWidget* w = open(code);
        if (!w) return nullptr;
        EXPECT_TRUE(choose(w, "edtDepartNO", "D01"));
        child<QSpinBox>(w, "edtTheYear1")->setValue(kYear);
        child<QSpinBox>(w, "edtTheYear2")->setValue(kYear);
        // Index 0 of a term combo shows "1" and index 1 shows "2" (see the base-window test), so
        // this picks term 1 to term 2.
        child<QComboBox>(w, "edtTheTerm1")->setCurrentIndex(0);
        child<QComboBox>(w, "edtTheTerm2")->setCurrentIndex(1);
        EXPECT_TRUE(choose(w, "edtExamTypeNO", "E1"));
        // With the box ticked the list leaves out entries whose make-up score already passes; the
        // filter test checks this case by case.
        child<QCheckBox>(w, "chkHidePassed")->setChecked(hidePassed);
        // A confirm with every condition set switches Page1 to the list page (index 1); a refused
        // confirm stays on index 0.
        click(w, "btnTab1_Yes");
        return w;
    }
    // Rebuilds class C01 with the sheet courses ticked as given (all when empty).
    void rebuild(QWidget* w, const QStringList& onlyCourses = {}) {
        // btnUpdate refuses to run unless exactly one class is chosen, so C01 is both made current
        // and selected before the click.
        auto* classes = child<QTreeWidget>(w, "lvLeftList");
        ASSERT_NE(classes, nullptr);
        const auto found = classes->findItems("C01", Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1);
        classes->setCurrentItem(found.first());
        found.first()->setSelected(true);
        click(w, "btnUpdate");
        // Column 3 of the sheet-course list holds the course code and column 5 the pass mark in
        // use. With a course list given, everything is unticked first and then only those courses
        // are ticked.
        auto* sheetCourses = child<QTreeWidget>(w, "lvScore");
        if (!onlyCourses.isEmpty()) {
            click(w, "lbUnSelectAll");
            for (int i = 0; i < sheetCourses->topLevelItemCount(); ++i)
                if (onlyCourses.contains(sheetCourses->topLevelItem(i)->text(3)))
                    sheetCourses->topLevelItem(i)->setCheckState(0, Qt::Checked);
        }
        // This click runs the rebuild for the ticked courses of C01 and writes its progress into
        // edtUpStatus.
        click(w, "btnConfireUpdateBK");
    }
    // The list as "course/student=first score|pass mark|make-up score|flag" lines.
    QStringList entries() {
        // Reads ks_BuKaoList straight from the database and not from the grid. Scores go through
        // makeup::scoreText, so -901 reads as 缺考 and null as empty, while the flag is raw text.
        // Example: K01/S3 with first score 59, mark 60, make-up 70 and flag T gives
        // "K01/S3=59|60|70|T".
        QStringList out;
        db::DataSet ds(&conn());
        ds.setCommandText(
            "select CourseNO, StudentNO, FirstScore, PassedScore, BKScore, BKPassedID from ks_BuKaoList "
            "order by CourseNO, StudentNO");
        ds.open();
        for (int r = 0; r < ds.rowCount(); ++r)
            out << QStringLiteral("%1/%2=%3|%4|%5|%6")
                       .arg(ds.value(r, 0).toString(), ds.value(r, 1).toString(),
                            makeup::scoreText(ds.value(r, 2)), makeup::scoreText(ds.value(r, 3)),
                            makeup::scoreText(ds.value(r, 4)), ds.value(r, 5).toString());
        return out;
    }
    // The main list grid; cells are looked up by the column captions it shows.
    QTableView* grid(QWidget* w) { return child<QTableView>(w, "DBGridEhMain"); }
};

TEST_P(MakeupTest, TheBaseWindowStartsAtTheCurrentYearAndRefusesMissingConditions) {
    QWidget* w = open(404);
    ASSERT_NE(w, nullptr);
    // The window starts at the current calendar year, not at kYear, so this test does not depend
    // on the fixture year.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(child<QSpinBox>(w, "edtTheYear1")->value(), year);
    EXPECT_EQ(child<QSpinBox>(w, "edtTheYear2")->value(), year);
    auto* term1 = child<QComboBox>(w, "edtTheTerm1");
    auto* term2 = child<QComboBox>(w, "edtTheTerm2");
    EXPECT_EQ(term1->currentText(), "1");
    EXPECT_EQ(term2->currentText(), "1");

    // Each case leaves exactly one condition empty and names the single prompt the confirm must
    // show.
    struct Case {
        bool depart, term1, term2, exam;
        QString text;
    };
    const Case cases[] = {
        {false, true, true, true, "请先选择系部/学部！"},
        {true, false, true, true, "请先选择原考试时间所属学期！"},
        {true, true, false, true, "请先选择原考试时间所属学期！"},
        {true, true, true, false, "请先选择考试类型！"},
    };
    for (const Case& c : cases) {
        auto* depart = child<QComboBox>(w, "edtDepartNO");
        // Index -1 clears the combo, so only the case flag decides whether a department is chosen;
        // the exam type is cleared the same way below.
        depart->setCurrentIndex(-1);
        if (c.depart) choose(w, "edtDepartNO", "D01");
        term1->setCurrentIndex(c.term1 ? 0 : -1);
        term2->setCurrentIndex(c.term2 ? 0 : -1);
        auto* exam = child<QComboBox>(w, "edtExamTypeNO");
        exam->setCurrentIndex(-1);
        if (c.exam) choose(w, "edtExamTypeNO", "E1");
        // Cleared before each click, so texts() holds only the prompts of this case.
        prompts->clear();
        click(w, "btnTab1_Yes");
        EXPECT_EQ(prompts->texts(), QStringList{c.text}) << c.text.toStdString();
        // A refused confirm must neither tick chkFilterOK nor leave the condition page.
        EXPECT_FALSE(child<QCheckBox>(w, "chkFilterOK")->isChecked());
        EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 0);
    }
    // choosing the start term fills an empty end term
    term2->setCurrentIndex(-1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
    // signal is emitted by hand to run the handler that fills the empty end term.
    term1->setCurrentIndex(1);
    Q_EMIT term1->activated(1);
    EXPECT_EQ(term2->currentText(), "2");

    // the class picker follows the graduation filter; the course picker the department
    conn().exec("update bs_Course set DepartNO='D01' where CourseNO='K02'");
    conn().exec("update bs_Course set DepartNO='D02' where CourseNO='K03'");
    choose(w, "edtDepartNO", "D01");
    auto* courses = child<QComboBox>(w, "edtCourseNO");
    ASSERT_EQ(courses->count(), 1);
    EXPECT_EQ(courses->itemText(0), "K02 课程2");
    auto* classes = child<QComboBox>(w, "edtClassNO");
    // Reads the class codes from the item data rather than from the shown text.
    const auto classCodes = [&] {
        QStringList out;
        for (int i = 0; i < classes->count(); ++i)
            out << classes->itemData(i).toString();
        return out;
    };
    // With the default radio button the picker lists C01 and C02; radHadBiYe leaves only C03, and
    // radAllClass lists all three.
    EXPECT_EQ(classCodes(), (QStringList{"C01", "C02"}));
    child<QRadioButton>(w, "radHadBiYe")->setChecked(true);
    EXPECT_EQ(classCodes(), QStringList{"C03"});
    child<QRadioButton>(w, "radAllClass")->setChecked(true);
    EXPECT_EQ(classCodes(), (QStringList{"C01", "C02", "C03"}));
}

TEST_P(MakeupTest, TheWindowsOpenOnlyWithTheNewRightAndListOnlyGrantedDepartments) {
    // A user granted only the fmCJ_BuKaoList right is refused window 404, and the only prompt is
    // the rights message.
    addUser("clerk", "fmCJ_BuKaoList", {"D02"}, false, true);
    EXPECT_EQ(open(404, "clerk"), nullptr);
    EXPECT_EQ(prompts->texts(), QStringList{"在当前模块中您没有足够执行权限！"});
    // The fmcj_BuKaoScore right opens window 405, and its department picker lists only the granted
    // D02.
    addUser("scorer", "fmcj_BuKaoScore", {"D02"}, true, false);
    QWidget* w = open(405, "scorer");
    ASSERT_NE(w, nullptr);
    auto* departs = child<QComboBox>(w, "edtDepartNO");
    ASSERT_EQ(departs->count(), 1);
    EXPECT_EQ(departs->itemText(0), "D02 机电系");
}

TEST_P(MakeupTest, RebuildListsEveryFailingScoreAgainstItsPassMark) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    // Traced against the pass marks 60 and 50: for K01, S1 (null), S2 (-901) and S3 (59) fail
    // while S4 (60) and S5 (75) pass; for K02, S1 (49.5), S3 (null) and S4 (-902) fail while S2
    // (50) and S5 (80) pass. That gives six entries.
    rebuild(w);
    // K01 has no pass mark (60); K02 passes at 50; empty, -901, -902 and below the mark fail
    EXPECT_EQ(entries(), (QStringList{"K01/S1=|60||", "K01/S2=缺考|60||", "K01/S3=59|60||",
                                      "K02/S1=49.5|50||", "K02/S3=|50||", "K02/S4=缓考|50||"}));
    const QString report = child<QPlainTextEdit>(w, "edtUpStatus")->toPlainText();
    EXPECT_TRUE(report.startsWith("***更新开始......")) << report.toStdString();
    EXPECT_TRUE(report.trimmed().endsWith("***更新完毕！")) << report.toStdString();
    // The rebuild must not leave a transaction open, whether it succeeds or not.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count("select count(*) from ks_TempBukaoList"), 0); // work rows stay in memory
    // the list was re-read: six entries, shown as words
    ASSERT_EQ(grid(w)->model()->rowCount(), 6);
    // The grid is ordered by class, student and course, so the rows run S1/K01, S1/K02, S2/K01,
    // which puts S2 on row 2.
    EXPECT_EQ(cell(grid(w), 2, "学号"), "S2"); // by class, student, course
    EXPECT_EQ(cell(grid(w), 2, "原始成绩"), "缺考");

    // a pass mark of 0 counts as 60 too, shown so in the sheet-course list
    const QStringList before = entries();
    // A pass mark of 0 behaves like a null one: K01 still fails below 60, so the list is the same
    // as before.
    conn().exec("update ks_CJNote set PassedScore=0 where CourseNO='K01'");
    rebuild(w);
    EXPECT_EQ(entries(), before);
    auto* sheetCourses = child<QTreeWidget>(w, "lvScore");
    ASSERT_EQ(sheetCourses->topLevelItemCount(), 2);
    EXPECT_EQ(sheetCourses->topLevelItem(0)->text(5), "60");
    EXPECT_EQ(sheetCourses->topLevelItem(1)->text(5), "50");
}

TEST_P(MakeupTest, RebuildKeepsMakeupScoresDropsPassedStudentsAndLeavesUntickedCourses) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    rebuild(w);
    // Make-up results on kept entries must survive the rebuild, including the flag on K01/S3.
    conn().exec("update ks_BuKaoList set BKScore=70, BKPassedID='T' where CourseNO='K01' and StudentNO='S3'");
    conn().exec("update ks_BuKaoList set BKScore=30, BKPassedID='F' where CourseNO='K01' and StudentNO='S1'");
    conn().exec("update ks_BuKaoList set BKScore=55 where CourseNO='K02' and StudentNO='S1'");
    // S1 passed K01 since; S5 fails K01 and K02 now
    conn().exec("update ks_CJDetail set Score1=65 where StudentNO='S1'");
    conn().exec("update ks_CJDetail set Score1=10, Score2=10 where StudentNO='S5'");
    rebuild(w, {"K01"});
    EXPECT_EQ(entries(), (QStringList{"K01/S2=缺考|60||", "K01/S3=59|60|70|T", "K01/S5=10|60||",
                                      "K02/S1=49.5|50|55|", "K02/S3=|50||", "K02/S4=缓考|50||"}));
    // rebuilding again changes nothing
    rebuild(w, {"K01"});
    EXPECT_EQ(entries().size(), 6);
    EXPECT_TRUE(entries().contains("K01/S3=59|60|70|T"));
}

TEST_P(MakeupTest, AFailedRebuildStepLeavesTheListAsItWas) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    rebuild(w);
    conn().exec("update ks_BuKaoList set BKScore=70 where CourseNO='K01' and StudentNO='S3'");
    const QStringList before = entries();
    // the database refuses the entry of S4 for K02 (the second course, after K01 was rebuilt)
    if (GetParam() == db::DbKind::SQLite) {
        conn().exec("create trigger no_s4 before insert on ks_BuKaoList when new.StudentNO='S4' "
                    "begin select raise(abort, 'injected'); end");
    } else {
        // PostgreSQL needs a plpgsql function for a trigger body, whereas SQLite can raise from
        // the trigger itself.
        conn().exec(
            "create function no_s4() returns trigger language plpgsql as $$ begin if new.StudentNO='S4' "
            "then raise exception 'injected'; end if; return new; end $$");
        conn().exec(
            "create trigger no_s4 before insert on ks_BuKaoList for each row execute function no_s4()");
    }
    // This makes the K01 rebuild change the list, so a partial commit would show up in entries().
    conn().exec("update ks_CJDetail set Score1=10 where StudentNO='S5'");
    rebuild(w);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(conn().inTransaction());
    const QString report = child<QPlainTextEdit>(w, "edtUpStatus")->toPlainText();
    // The report carries the database's own message, and no completion line, because the rebuild
    // stopped partway.
    EXPECT_TRUE(report.contains("提交新补考名单数据时出错！原因：")) << report.toStdString();
    EXPECT_TRUE(report.contains("injected")) << report.toStdString();
    EXPECT_FALSE(report.contains("***更新完毕！"));
}

TEST_P(MakeupTest, UpdateWithoutClassesOrWithoutAChosenClassIsRefused) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    prompts->clear();
    // The class list is filled by the confirm, but none is selected, so the first prompt appears.
    click(w, "btnUpdate"); // classes listed, none chosen
    EXPECT_EQ(prompts->texts(), QStringList{"每次只能更新一个班级！请先选择要更新的班级！"});
    click(w, "btnGotoTab1");
    child<QRadioButton>(w, "radHadBiYe")->setChecked(true);
    // With radHadBiYe on, D02 has no class to list, so the next update gets the "nothing to
    // update" prompt instead.
    choose(w, "edtDepartNO", "D02"); // no graduated class there
    click(w, "btnTab1_Yes");
    prompts->clear();
    click(w, "btnUpdate");
    EXPECT_EQ(prompts->texts(), QStringList{"没有要更新的班级！"});
}

TEST_P(MakeupTest, ListFiltersBindTheirValuesAndHidePassedEntries) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    rebuild(w);
    // entries of K01: S1 (no make-up score), S2, S3; of K02: S1, S3, S4
    struct Entry {
        const char* course;
        const char* student;
        QVariant bk, pass;
        bool shownWhenHiding;
    };
    // A null pass mark on a list entry compares as 60: K02/S1 at 60 is hidden, while K02/S3 at 59
    // is shown. A score at the mark counts as passed (K01/S3), and -901 or a missing make-up score
    // is shown.
    const Entry cases[] = {
        {"K01", "S1", QVariant(), 60, true}, {"K01", "S2", 59, 60, true},
        {"K01", "S3", 60, 60, false},        {"K02", "S1", 60, QVariant(), false},
        {"K02", "S3", 59, QVariant(), true}, {"K02", "S4", -901, 60, true},
    };
    QStringList shown;
    for (const Entry& e : cases) {
        // Both values are written straight into the list table, bypassing the rebuild, so only the
        // list filter decides what is shown.
        conn().exec("update ks_BuKaoList set BKScore=:b, PassedScore=:p where CourseNO=:c and StudentNO=:s",
                    {{"b", e.bk.isNull() ? QVariant(QMetaType(QMetaType::Double)) : e.bk},
                     {"p", e.pass.isNull() ? QVariant(QMetaType(QMetaType::Double)) : e.pass},
                     {"c", e.course},
                     {"s", e.student}});
        if (e.shownWhenHiding) shown << QStringLiteral("%1/%2").arg(e.course, e.student);
    }
    const auto listed = [&](QWidget* win) {
        QStringList out;
        for (int r = 0; r < grid(win)->model()->rowCount(); ++r)
            out << cell(grid(win), r, "课程代码") + "/" + cell(grid(win), r, "学号");
        out.sort();
        return out;
    };
    // btnRefresh requeries with the hide-passed box still ticked from confirm.
    click(w, "btnRefresh");
    EXPECT_EQ(listed(w), shown);
    // A second window with the box unticked shows all six entries, including the passed ones.
    QWidget* all = confirm(405, false);
    EXPECT_EQ(listed(all).size(), 6);

    // typed values travel as parameters: a quote is just part of a student number
    click(all, "btnGotoTab1");
    child<QCheckBox>(all, "chkStudentNO")->setChecked(true);
    // The quotes stay part of the value: the query finds no such student and raises no error
    // prompt, so the text is bound as a parameter and not spliced into the SQL.
    child<QLineEdit>(all, "edtStudentNO")->setText("S1' or '1'='1");
    prompts->clear();
    click(all, "btnTab1_Yes");
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join("|").toStdString();
    EXPECT_EQ(grid(all)->model()->rowCount(), 0);
    // Lower-case "s1" still finds S1 on both databases, so the student filter ignores case.
    child<QLineEdit>(all, "edtStudentNO")->setText("s1");
    click(all, "btnGotoTab1");
    click(all, "btnTab1_Yes");
    EXPECT_EQ(listed(all), (QStringList{"K01/S1", "K02/S1"}));
    // the span is compared term by term: 2026 term 2 only leaves nothing
    click(all, "btnGotoTab1");
    // Start and end are both 2026 term 2 now, which excludes the term-1 sheet even though the year
    // matches.
    child<QComboBox>(all, "edtTheTerm1")->setCurrentIndex(1);
    click(all, "btnTab1_Yes");
    EXPECT_EQ(grid(all)->model()->rowCount(), 0);
}

TEST_P(MakeupTest, CountReportsTheNumberOfCoursesAndDeleteRemovesOneEntry) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    rebuild(w);
    click(w, "btnGroup");
    prompts->clear();
    // The prompt counts courses, not entries: K01 and K02 give 2.
    click(w, "SpeedButton6");
    EXPECT_EQ(prompts->texts(), QStringList{"课程总数：2"});
    auto* counts = child<QTableView>(w, "DBGridEhBuKaoTongJi");
    // One row per course with its entry count (K01 has 3), then a total row whose count column
    // holds the number of courses.
    ASSERT_EQ(counts->model()->rowCount(), 3);
    EXPECT_EQ(cell(counts, 0, "补考人数"), "3");
    EXPECT_EQ(cell(counts, 2, "课程名称"), "***** 课程总数：");
    EXPECT_EQ(cell(counts, 2, "补考人数"), "2");
    // the count prints as the grid shows it
    int pages = -1;
    // Captures the page count from the preview dialog that btnPrint2 opens.
    onNextSlowDialog([&](QDialog* d) {
        if (auto* p = d->findChild<QPrintPreviewWidget*>()) pages = p->pageCount();
    });
    click(w, "btnPrint2");
    EXPECT_EQ(pages, 1);
    // lastReportTexts holds the texts of the last printed report, so the printout can be checked
    // without reading the preview.
    const QStringList printed = w->property("lastReportTexts").toStringList();
    EXPECT_TRUE(printed.contains("补考学生名单统计"));
    EXPECT_TRUE(printed.contains("***** 课程总数："));
    EXPECT_TRUE(printed.contains("第1页(共1页)")) << printed.join("|").toStdString();
    // The total row exists only in the grid's model; the table still has the six rebuilt entries.
    EXPECT_EQ(count("select count(*) from ks_BuKaoList"), 6); // the total line stays local
    click(w, "SpeedButton7");

    // delete the third entry (K01/S2): asked, removed, the list re-read on the same row
    ASSERT_EQ(cell(grid(w), 2, "学号"), "S2");
    grid(w)->setCurrentIndex(grid(w)->model()->index(2, 0));
    prompts->clear();
    // Answers yes to the confirmation. The click then shows two prompts, the question and the
    // success message.
    prompts->answer(true);
    click(w, "btnDelete");
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_TRUE(prompts->shown()[0].text.contains("删除补考记录一般用于：此学生不需要补考。"));
    EXPECT_EQ(prompts->shown()[0].caption, "删除");
    EXPECT_EQ(prompts->lastText(), "数据删除成功！");
    // Only S2's single entry (K01) goes, and the grid is requeried with five rows.
    EXPECT_EQ(count("select count(*) from ks_BuKaoList where StudentNO='S2'"), 0);
    EXPECT_EQ(count("select count(*) from ks_BuKaoList"), 5);
    EXPECT_EQ(grid(w)->model()->rowCount(), 5);
}

TEST_P(MakeupTest, MakeupSaveMarksPassedEntriesInsideTheSave) {
    {
        // The block only scopes the rebuild window; the save below runs in a separate 405 window.
        QWidget* list = confirm(404);
        ASSERT_NE(list, nullptr);
        rebuild(list);
    }
    // Marks K02/S4 as passed beforehand, so the save has to turn an existing T into F when the
    // score drops below the mark.
    conn().exec("update ks_BuKaoList set BKScore=80, BKPassedID='T' where CourseNO='K02' and StudentNO='S4'");
    QWidget* w = confirm(405, false);
    ASSERT_NE(w, nullptr);
    QTableView* g = grid(w);
    ASSERT_EQ(g->model()->rowCount(), 6);
    // Returns -1 when the grid has no such entry.
    const auto rowOf = [&](const QString& course, const QString& student) {
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (cell(g, r, "课程代码") == course && cell(g, r, "学号") == student) return r;
        return -1;
    };
    struct Case {
        const char* course;
        const char* student;
        QVariant typed;
        const char* flag;
    };
    // The flag is set by the make-up score against the entry's pass mark: at or above it gives T,
    // below it gives F, and the code -901 always gives F. A null mark counts as 60.
    const Case cases[] = {
        {"K01", "S1", 60, "T"},     // at the mark of a course without a pass mark
        {"K01", "S3", 59.5, "F"},   // below it
        {"K02", "S1", 50, "T"},     // at the mark 50
        {"K02", "S4", 40, "F"},     // a passed entry corrected below the mark
        {"K02", "S3", "缺考", "F"}, // -901 never passes
    };
    click(w, "btnEdit");
    for (const Case& c : cases)
        ASSERT_TRUE(setCell(g, rowOf(c.course, c.student), "补考成绩", c.typed)) << c.course << c.student;
    prompts->clear();
    click(w, "btnSave");
    EXPECT_EQ(prompts->texts(), QStringList{"数据保存成功！"});
    EXPECT_FALSE(conn().inTransaction());
    for (const Case& c : cases)
        EXPECT_EQ(scalar("select BKPassedID from ks_BuKaoList where CourseNO=:c and StudentNO=:s",
                         {{"c", c.course}, {"s", c.student}})
                      .toString(),
                  QString::fromLatin1(c.flag))
            << c.course << "/" << c.student;
    // The typed word is stored as its code -901 and shown again as the same word in the grid.
    EXPECT_EQ(scalar("select BKScore from ks_BuKaoList where CourseNO='K02' and StudentNO='S3'").toInt(),
              -901);
    // IsEditID is empty on every row after the save, including the rows that were edited.
    EXPECT_EQ(count("select count(*) from ks_BuKaoList where IsEditID is not null"), 0);
    // an entry not edited keeps its flag
    EXPECT_TRUE(
        scalar("select BKPassedID from ks_BuKaoList where CourseNO='K01' and StudentNO='S2'").isNull());
    EXPECT_EQ(cell(g, rowOf("K02", "S3"), "补考成绩"), "缺考");

    // a typed text that is no score saves nothing
    click(w, "btnEdit");
    // A typed value that is neither a number nor a score word is refused with a single prompt, and
    // the stored make-up score stays null.
    ASSERT_TRUE(setCell(g, rowOf("K01", "S2"), "补考成绩", "abc"));
    prompts->clear();
    click(w, "btnSave");
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->lastText().contains("不是有效的成绩")) << prompts->lastText().toStdString();
    EXPECT_TRUE(scalar("select BKScore from ks_BuKaoList where CourseNO='K01' and StudentNO='S2'").isNull());
    // and the typed text is not dropped by going back to the conditions
    prompts->clear();
    // Leaving the list with unsaved edits is refused and keeps the list page, index 1; after
    // btnCancel the same click goes back to page 0.
    click(w, "btnGotoTab1");
    EXPECT_EQ(prompts->texts(), QStringList{"当前还有尚未保存的修改，请先保存或取消！"});
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 1);
    click(w, "btnCancel");
    click(w, "btnGotoTab1");
    EXPECT_EQ(child<QStackedWidget>(w, "Page1")->currentIndex(), 0);
}

TEST_P(MakeupTest, PrintMenuBuildsTheThreeLayoutsFromTheShownList) {
    QWidget* w = confirm(404);
    ASSERT_NE(w, nullptr);
    rebuild(w);
    auto* menu = child<QMenu>(w, "pmPrint");
    ASSERT_NE(menu, nullptr);
    // The three actions print, in order, the plain list, a grouped list and a list grouped by
    // course; the second and third share a dialog title.
    ASSERT_EQ(menu->actions().size(), 3);
    const QStringList titles = {"补考学生名单", "补考学生名单(分组方式)", "补考学生名单(分组方式)"};
    for (int i = 0; i < 3; ++i) {
        QString title;
        onNextSlowDialog([&](QDialog* d) { title = d->windowTitle(); });
        menu->actions()[i]->trigger();
        const QStringList texts = w->property("lastReportTexts").toStringList();
        // Every layout prints the span title built from kYear; only the third prints the course as
        // "课程代码：K01 ( 课程1 )" rather than the name alone.
        EXPECT_TRUE(texts.contains(QStringLiteral("%1年第1学期--%1年第2学期 补考学生名单").arg(kYear)))
            << texts.join("|").toStdString();
        EXPECT_TRUE(
            texts.contains(i == 2 ? QStringLiteral("课程代码：K01 ( 课程1 )") : QStringLiteral("课程1")))
            << texts.join("|").toStdString();
        EXPECT_EQ(title, titles[i]);
        // lastReportPages holds the page count of the last report; each of the six entries fits on
        // one page.
        EXPECT_EQ(w->property("lastReportPages").toInt(), 1);
    }
}

// Runs every MakeupTest case once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, MakeupTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// --- the printed lists as page models

QVariantMap entry(const char* cls, const char* student, const char* course, const QVariant& score) {
    // Derives the names from the codes, e.g. entry("C01","S1","K01",45) gives class name "C01班",
    // student name "学生S1" and course name "课程K01", which the report tests search for.
    return {{"ClassNO", cls},       {"ClassName", QStringLiteral("%1班").arg(cls)},
            {"StudentNO", student}, {"StudentName", QStringLiteral("学生%1").arg(student)},
            {"CourseNO", course},   {"CourseName", QStringLiteral("课程%1").arg(course)},
            {"FirstScore", score}};
}

// Fields in order: school, department name, department code, exam name and term span; the PDF test
// finds them printed as "科系：计算机系(D01)" and "考试名称：期末考试".
const makeup::ReportInfo kInfo{"实验学校", "计算机系", "D01", "期末考试", "2026年第1学期--2026年第2学期"};

TEST(MakeupReports, ClassLayoutPrintsClassLinesAndBlanksRepeatedStudents) {
    report::MapRecordSource rows;
    // S1 has three entries in a row in C01: number and name print once, and the three course names
    // each get their own line. S7 opens C02.
    rows.append(entry("C01", "S1", "K01", -901));
    rows.append(entry("C01", "S1", "K02", 45));
    rows.append(entry("C01", "S1", "K03", QVariant()));
    rows.append(entry("C02", "S7", "K01", 59.5));
    const report::Document doc = makeup::buildListReport(makeup::ReportLayout::ByClass, rows, kInfo);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    EXPECT_EQ(texts.count("班级：C01(C01班)"), 1);
    EXPECT_EQ(texts.count("班级：C02(C02班)"), 1);
    EXPECT_EQ(texts.count("S1"), 1); // number and name once, three course lines
    EXPECT_EQ(texts.count("学生S1"), 1);
    EXPECT_EQ(texts.count("课程K01"), 2); // S1 and S7
    EXPECT_EQ(texts.count("课程K02"), 1);
    EXPECT_EQ(texts.count("课程K03"), 1);
    EXPECT_TRUE(texts.contains("缺考"));
    EXPECT_TRUE(texts.contains("59.5"));
    // The total counts entries, not students: four records from two students.
    EXPECT_TRUE(texts.contains("总人数：4"));
    EXPECT_TRUE(texts.contains("第1页(共1页，记录数：4)")) << texts.join("|").toStdString();
    // the class line sits above the first entry of its class
    const report::TextItem* line = doc.pages[0].findText("班级：C02(C02班)");
    const report::TextItem* s7 = doc.pages[0].findText("S7");
    ASSERT_TRUE(line && s7);
    EXPECT_LT(line->box.top(), s7->box.top());
}

TEST(MakeupReports, ClassLineTravelsWithItsFirstEntryToANewPage) {
    report::MapRecordSource rows;
    // S0 to S36 are in C01 and S37 onward in C02, so the C02 class line falls somewhere inside a
    // run of 200 lines that spans more than two pages.
    for (int i = 0; i < 200; ++i)
        rows.append(entry(i < 37 ? "C01" : "C02", QString("S%1").arg(i).toLatin1().constData(), "K01", 40));
    const report::Document doc = makeup::buildListReport(makeup::ReportLayout::ByClass, rows, kInfo);
    ASSERT_GT(doc.pageCount(), 2);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList texts = doc.pageTexts(p);
        EXPECT_TRUE(
            texts.contains(QStringLiteral("第%1页(共%2页，记录数：200)").arg(p + 1).arg(doc.pageCount())));
        // On any page that shows the C02 class line, its first entry S37 must be on the same page,
        // so a page break never strands the class line at the bottom.
        const report::TextItem* line = doc.pages[size_t(p)].findText("班级：C02(C02班)");
        if (!line) continue;
        const report::TextItem* first = doc.pages[size_t(p)].findText("S37");
        ASSERT_NE(first, nullptr) << "class line and first entry on different pages";
    }
}

TEST(MakeupReports, CourseLayoutPrintsTwoColumnsUnderTheCourseHeading) {
    report::MapRecordSource rows;
    // S0 to S3 take K01 and S4, S5 take K02, with scores 30 to 35, giving two course groups on one
    // page.
    for (int i = 0; i < 6; ++i)
        rows.append(
            entry("C01", QString("S%1").arg(i).toLatin1().constData(), i < 4 ? "K01" : "K02", 30 + i));
    const report::Document doc = makeup::buildListReport(makeup::ReportLayout::ByCourse, rows, kInfo);
    ASSERT_EQ(doc.pageCount(), 1);
    const report::Page& page = doc.pages[0];
    const QStringList texts = doc.pageTexts(0);
    // The column heads print twice because the entries run in two side-by-side columns.
    EXPECT_EQ(texts.count("学号"), 2); // the column heads twice
    EXPECT_TRUE(texts.contains("课程名称：课程K01 (K01)"));
    EXPECT_TRUE(texts.contains("课程代码：K01 ( 课程K01 )"));
    EXPECT_TRUE(texts.contains("课程代码：K02 ( 课程K02 )"));
    EXPECT_TRUE(texts.contains("(按课程分组)"));
    // across then down: S0 left, S1 right, S2 left again below
    const auto* s0 = page.findText("S0");
    const auto* s1 = page.findText("S1");
    const auto* s2 = page.findText("S2");
    ASSERT_TRUE(s0 && s1 && s2);
    // The 50-unit margin makes sure S1 sits in a separate right column and not merely a little
    // offset in the same one.
    EXPECT_LT(s0->box.left() + 50, s1->box.left());
    EXPECT_NEAR(s0->box.left(), s2->box.left(), 0.01);
    EXPECT_GT(s2->box.top(), s0->box.top());
}

TEST(MakeupReports, EmptyListPrintsTheTitleWithNoEntriesAndThePdfKeepsItsTexts) {
    const report::MapRecordSource none;
    // Even an empty source yields one page with the title block and a total of 0, and no score
    // words.
    const report::Document doc = makeup::buildListReport(makeup::ReportLayout::Plain, none, kInfo);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    EXPECT_TRUE(texts.contains("总人数：0"));
    EXPECT_TRUE(texts.contains("实验学校"));
    EXPECT_FALSE(texts.contains("缺考"));

    report::MapRecordSource rows;
    // The code -903 must reach the PDF as its word 作弊, along with the header lines and the page
    // footer.
    rows.append(entry("C01", "S1", "K01", -903));
    const report::Document one = makeup::buildListReport(makeup::ReportLayout::Plain, rows, kInfo);
    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    QString error;
    ASSERT_TRUE(report::writePdf(one, file, &error)) << error.toStdString();
    const QString text = pdfText(file);
    for (const char* part : {"2026年第1学期--2026年第2学期 补考学生名单", "科系：计算机系(D01)",
                             "考试名称：期末考试", "总人数：1", "作弊", "课程K01", "第1页(共1页)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

TEST(MakeupReports, PrintedScoresShowSpecialValuesAsWords) {
    // The codes -901, -902 and -903 print as words; "60.00" drops its trailing zeros to give "60";
    // null prints empty; a non-numeric text prints unchanged.
    const std::pair<QVariant, QString> cases[] = {
        {-901, "缺考"},  {-902, "缓考"},   {-903, "作弊"}, {59.5, "59.5"},
        {"60.00", "60"}, {QVariant(), ""}, {"x", "x"},
    };
    for (const auto& [stored, printed] : cases)
        EXPECT_EQ(makeup::printedScore(stored), printed) << stored.toString().toStdString();
}

} // namespace
} // namespace tavu::test
