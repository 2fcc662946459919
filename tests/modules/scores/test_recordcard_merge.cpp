// The record-card transfer and score merging of the overall sheet, merging and the grading dialog of
// single-course entry, through the module entry on both databases.

#include "modules/scores/xjcard_transfer.h"
#include "tests/modules/scores/oveltifixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace tavu::test {
namespace {

// Tests that merging weighted scores of several exam sheets fills an exam sheet's score columns,
// in single-course entry (module 402) and in the overall sheet (module 403), and that transferring
// a sheet to the record card and the grading dialog write what they should. The fixture's SetUp
// builds the exam types and course plans, sheet() writes a sheet's main, note and detail rows, and
// the open helpers drive a module window to the E3 sheet. A dialog is answered by queuing a
// callback with onNextDialog before the click that opens it. Scores are then read back from the
// database after the window's save.
constexpr int kYear = 2026;
constexpr int kTerm = 2;

// Each test here starts from this fixture's exam types: every existing type is moved one place
// down the list, so E0 comes first and E3 last.
class RecordCardMergeTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        // exam types in list order: E0 (no sheet anywhere), E1, E2, and the target E3
        conn().exec(QStringLiteral("update bs_ExamType set SortIndex=SortIndex+1"));
        for (const auto& [no, name, sort] : {std::tuple{"E0", "单元测验", 0}, std::tuple{"E3", "总评", 9}})
            conn().exec(
                QStringLiteral("insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex, ScorePercent) "
                               "values (:n, :m, :s, 0)"),
                {{"n", QString::fromLatin1(no)}, {"m", QString::fromUtf8(name)}, {"s", sort}});
        // All percentages are set to zero so that a later check can show the merge dialog's
        // percentages are never stored back into bs_ExamType.
        conn().exec(QStringLiteral("update bs_ExamType set ScorePercent=0"));
        // Both courses are planned for class C01 in the test term, so the course box can offer
        // them.
        for (const char* c : {"K01", "K02"})
            addPlan("C01", kYear, kTerm, QString::fromLatin1(c));
    }

    // A sheet of C01 for the exam type: courses in the given score columns, scores per student
    // (a student left out has no row; an invalid value is an empty score).
    void sheet(const QString& ksno, const QString& examType, const QMap<QString, QString>& columnCourse,
               const QMap<QString, QMap<QString, QVariant>>& scores, bool audited = false) {
        // The score columns come from columnCourse keys and are placed straight into the SQL text,
        // so only known column names may be passed. ExamName is given the exam type code itself.
        QStringList cols{"KSNO", "ClassNO", "DepartNO", "TheYear", "TheTerm", "ExamTypeNO", "ExamName"};
        QStringList marks{":k", ":c", ":d", ":y", ":t", ":e", ":m"};
        QVariantMap p{{"k", ksno},  {"c", "C01"},    {"d", "D01"},   {"y", kYear},
                      {"t", kTerm}, {"e", examType}, {"m", examType}};
        int i = 0;
        // Every course also gets a ks_CJNote row with grading system 'A'; audited sets CHK_ID to
        // 'T' for all of them at once. The counter i keeps each bound name s0, s1, … paired with
        // its column, in the QMap's sorted key order.
        for (auto it = columnCourse.begin(); it != columnCourse.end(); ++it, ++i) {
            cols << it.key();
            marks << QStringLiteral(":s%1").arg(i);
            p.insert(QStringLiteral("s%1").arg(i), it.value());
            conn().exec(QStringLiteral("insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                       "ExamTypeNO, CourseNO, JiFenZhi_ID, CHK_ID) values (:k, 'C01', 'D01', "
                                       ":y, :t, :e, :c, 'A', :a)"),
                        {{"k", ksno},
                         {"y", kYear},
                         {"t", kTerm},
                         {"e", examType},
                         {"c", it.value()},
                         {"a", audited ? "T" : "F"}});
        }
        conn().exec(
            QStringLiteral("insert into ks_CJMain (%1) values (%2)").arg(cols.join(','), marks.join(',')), p);
        // One ks_CJDetail row per student in scores. An empty inner map gives a row with every
        // score column null, which is how S3 is set up in several tests.
        for (auto s = scores.begin(); s != scores.end(); ++s) {
            QStringList dc{"KSNO", "StudentNO", "ClassNO", "DepartNO"}, dm{":k", ":s", ":c", ":d"};
            QVariantMap dp{{"k", ksno}, {"s", s.key()}, {"c", "C01"}, {"d", "D01"}};
            int j = 0;
            for (auto v = s.value().begin(); v != s.value().end(); ++v, ++j) {
                dc << v.key();
                dm << QStringLiteral(":v%1").arg(j);
                dp.insert(QStringLiteral("v%1").arg(j), v.value());
            }
            conn().exec(
                QStringLiteral("insert into ks_CJDetail (%1) values (%2)").arg(dc.join(','), dm.join(',')),
                dp);
        }
    }
    double score(const QString& ksno, const QString& student, const QString& column) {
        return scalar(QStringLiteral("select %1 from ks_CJDetail where KSNO=:k and StudentNO=:s").arg(column),
                      {{"k", ksno}, {"s", student}})
            .toDouble();
    }

    // Runs fn on the next modal dialog, then closes it.
    static void onNextDialog(std::function<void(QDialog*)> fn) {
        // The zero-delay timer fires only once the event loop runs, which is inside the modal
        // dialog's own loop started by the next click. So this must be called before that click. A
        // failed ASSERT leaves only this lambda, not the test.
        QTimer::singleShot(0, [fn] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr) << "no dialog opened";
            fn(d);
            // fn may already have closed the dialog, for example through an OK button. Only a
            // dialog that is still open is rejected, so the click that opened it always returns.
            if (d->isVisible()) d->reject();
        });
    }
    static bool chooseCourse(QWidget* w, const QString& code) {
        auto* box = child<QComboBox>(w, "edtCourseNO");
        // Courses are matched by item data, not by shown text. A missing box or an unknown code
        // both give -1 and a false result, with the selection left as it was.
        const int i = box ? box->findData(code) : -1;
        if (i < 0) return false;
        box->setCurrentIndex(i);
        return true;
    }
    // Single-course entry on the existing E3 sheet, course K01.
    QWidget* openCourse(const QString& course = QStringLiteral("K01")) {
        // Filters on department D01, class C01, the test year and term and exam type E3, then
        // picks the course and confirms. This yields null when the module does not open.
        QWidget* w = open(402);
        if (!w) return nullptr;
        pick(w, "D01", "C01", kYear, kTerm, "E3");
        click(w, "btnFilter");
        EXPECT_TRUE(chooseCourse(w, course));
        click(w, "btnYes");
        return w;
    }
    // The overall sheet on the existing E3 sheet.
    QWidget* openOverall() {
        // Same filter as openCourse but with no course to choose, since the overall sheet shows
        // every course.
        QWidget* w = open(403);
        if (!w) return nullptr;
        pick(w, "D01", "C01", kYear, kTerm, "E3");
        click(w, "btnFilter");
        click(w, "btnYes");
        return w;
    }
    static void setSource(QDialog* d, const QString& examType, bool chosen, double percent) {
        // The grid columns used here are 0 for the tick box, 1 for the exam type code and 3 for
        // the percentage. The first row whose code matches is set and the search stops there.
        auto* g = child<QTableWidget>(d, "DBGridEh1");
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, 1)->text() == examType) {
                g->item(r, 0)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
                g->item(r, 3)->setData(Qt::EditRole, percent);
                return;
            }
        // Reached only when no row carries the code, which fails the test but lets it go on.
        ADD_FAILURE() << "no exam type " << examType.toStdString();
    }
};

// The classic weighting, a special value, an exam type without a sheet ahead of the others, and a
// student missing in the first sheet found: each student's first contribution replaces his value.
TEST_P(RecordCardMergeTest, SingleCourseMergeReplacesThenAdds) {
    // The target K01 column starts at 5, 5 and 99. The sources keep K01 in different columns
    // (Score4 in T1, Score2 in T2), so the merge has to find the column by course.
    sheet("T3", "E3", {{"Score1", "K01"}},
          {{"S1", {{"Score1", 5}}}, {"S2", {{"Score1", 5}}}, {"S3", {{"Score1", 99}}}});
    // -901 is the special value under test; the merge counts it as 0.
    sheet("T1", "E1", {{"Score4", "K01"}}, {{"S1", {{"Score4", 80}}}, {"S2", {{"Score4", -901}}}});
    sheet("T2", "E2", {{"Score2", "K01"}},
          {{"S1", {{"Score2", 90}}}, {"S2", {{"Score2", 100}}}, {"S3", {{"Score2", 50}}}});
    QWidget* w = openCourse();
    ASSERT_NE(w, nullptr);

    // outside edit state: the text, no dialog
    click(w, "btnHeCheng");
    // Outside edit state the merge button only prompts and opens no dialog, so no onNextDialog is
    // queued before this click.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先点[修改]按钮，再进行此操作！"));

    click(w, "btnEdit");
    QString report;
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("成绩合成(单科成绩)"));
        // E0 gets 10% but has no sheet, so it adds nothing. The weights of the sheets found sum to
        // 100.
        setSource(d, "E0", true, 10);
        setSource(d, "E1", true, 30);
        setSource(d, "E2", true, 70);
        child<QAbstractButton>(d, "btnGo")->click();
        report = child<QPlainTextEdit>(d, "edtReport")->toPlainText();
    });
    click(w, "btnHeCheng");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("成绩合成完毕！"));
    EXPECT_TRUE(report.contains(QStringLiteral("正在查找考试：单元测验\n未找到相关成绩 ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("找到成绩，流水号：T1")));
    // The report line ending in 0 is S2's first contribution, 30% of a special value counted as 0.
    EXPECT_TRUE(report.contains(QStringLiteral("查找学号成功，已更新成绩==>0")));

    // nothing written before the save; the percentages are never written
    EXPECT_EQ(score("T3", "S1", "Score1"), 5.0);
    EXPECT_EQ(count("select count(*) from bs_ExamType where ScorePercent<>0"), 0);
    click(w, "btnSave");
    // S1: 30% of 80 is 24 and 70% of 90 is 63, and the first of these replaces the old 5.
    EXPECT_EQ(score("T3", "S1", "Score1"), 87.0); // 24 + 63
    EXPECT_EQ(score("T3", "S2", "Score1"), 70.0); // -901 counts 0, then 70
    // S3 has no row in T1, so T2's 35 (70% of 50) is its first contribution and replaces 99 rather
    // than adding to it.
    EXPECT_EQ(score("T3", "S3", "Score1"), 35.0); // missing in T1: 35 replaces 99
}

// A run where no sheet exists changes nothing; a student whom no sheet holds keeps his value.
TEST_P(RecordCardMergeTest, WithoutSourcesTheScoresStay) {
    // S3's row has no scores, and T1 holds only S1.
    sheet("T3", "E3", {{"Score1", "K01"}}, {{"S1", {{"Score1", 5}}}, {"S2", {{"Score1", 6}}}, {"S3", {}}});
    sheet("T1", "E1", {{"Score1", "K01"}}, {{"S1", {{"Score1", 40}}}});
    QWidget* w = openCourse();
    ASSERT_NE(w, nullptr);
    click(w, "btnEdit");
    onNextDialog([&](QDialog* d) {
        setSource(d, "E0", true, 50);
        setSource(d, "E1", true, 50);
        child<QAbstractButton>(d, "btnGo")->click();
    });
    click(w, "btnHeCheng");
    click(w, "btnSave");
    // S1 becomes 50% of 40. E0 is ticked too, but with no sheet it adds nothing.
    EXPECT_EQ(score("T3", "S1", "Score1"), 20.0);
    // S2 appears in no source sheet, so no contribution ever replaces his 6.
    EXPECT_EQ(score("T3", "S2", "Score1"), 6.0);
    // S3's null also stays null, not 0.
    EXPECT_TRUE(scalar("select Score1 from ks_CJDetail where KSNO='T3' and StudentNO='S3'").isNull());
}

// The several-course dialog: a course a source sheet lacks is skipped there; an audited course is
// refused and nothing is merged.
TEST_P(RecordCardMergeTest, MultiMergeSkipsMissingCoursesAndRefusesAudited) {
    sheet("T3", "E3", {{"Score1", "K01"}, {"Score2", "K02"}},
          {{"S1", {{"Score1", 1}, {"Score2", 1}}}, {"S2", {{"Score1", 1}, {"Score2", 1}}}, {"S3", {}}});
    // T1 holds only K01, in Score3. T2 holds both courses with their columns swapped against the
    // target: K02 in Score1 and K01 in Score2.
    sheet("T1", "E1", {{"Score3", "K01"}}, {{"S1", {{"Score3", 80}}}, {"S2", {{"Score3", 60}}}});
    sheet("T2", "E2", {{"Score1", "K02"}, {"Score2", "K01"}},
          {{"S1", {{"Score1", 70}, {"Score2", 90}}}, {"S2", {{"Score1", 50}, {"Score2", 100}}}});
    QWidget* w = openOverall();
    ASSERT_NE(w, nullptr);

    click(w, "btnHeCheng");
    // The overall sheet prompts with its own wording when not in edit state.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请先点[修改]按钮，使记录集进入修改状态！"));

    click(w, "btnEdit");
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("成绩合成(多科成绩)"));
        // With no target course ticked, btnGo only prompts and the dialog stays open for the next
        // steps.
        child<QAbstractButton>(d, "btnGo")->click(); // no course ticked
        EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起，您尚未选择要合成的目标成绩！ "));
        // btnAll ticks every target course, here K01 and K02.
        child<QAbstractButton>(d, "btnAll")->click();
        setSource(d, "E1", true, 30);
        setSource(d, "E2", true, 70);
        child<QAbstractButton>(d, "btnGo")->click();
    });
    click(w, "btnHeCheng");
    click(w, "btnSave");
    EXPECT_EQ(score("T3", "S1", "Score1"), 87.0);
    // S2 on K01: 30% of 60 is 18 and 70% of 100 is 70.
    EXPECT_EQ(score("T3", "S2", "Score1"), 88.0); // 18 + 70
    // K02 has no column in T1, so that sheet is skipped for this course. T2's 70% of 70 is 49 and
    // replaces the 1.
    EXPECT_EQ(score("T3", "S1", "Score2"), 49.0); // T1 lacks K02: T2's 70 % replaces
    EXPECT_EQ(score("T3", "S2", "Score2"), 35.0);

    // K02 audited on the target sheet: the run is refused
    conn().exec(QStringLiteral("update ks_CJNote set CHK_ID='T' where KSNO='T3' and CourseNO='K02'"));
    // Stepping back and confirming reloads the window so the new audit flag is read before editing
    // again.
    click(w, "btnPrior");
    click(w, "btnYes");
    click(w, "btnEdit");
    onNextDialog([&](QDialog* d) {
        child<QAbstractButton>(d, "btnAll")->click();
        setSource(d, "E1", true, 100);
        child<QAbstractButton>(d, "btnGo")->click();
    });
    click(w, "btnHeCheng");
    // The refusal names the audited course and comes before anything is merged. After the cancel,
    // K01's saved 87 is unchanged, although K01 itself was not audited.
    EXPECT_EQ(prompts->lastText(), QStringLiteral("科目[课程2]的成绩已审核，不能合成！"));
    click(w, "btnCancel");
    EXPECT_EQ(score("T3", "S1", "Score1"), 87.0);
}

// Where a sheet's term goes on the card, and the two refusals.
// Merged scores are written by the window's save: a course audited after the window opened keeps
// its scores, in single-course entry and in the overall sheet alike.
TEST_P(RecordCardMergeTest, MergedScoresOfACourseAuditedMeanwhileAreNotSaved) {
    // Both courses on both sheets start unaudited. The audit flag is set only after edit state
    // begins, so the merge runs and only the save can catch it.
    sheet("T3", "E3", {{"Score1", "K01"}, {"Score2", "K02"}},
          {{"S1", {{"Score1", 5}, {"Score2", 6}}}, {"S2", {{"Score1", 5}}}, {"S3", {}}});
    sheet("T1", "E1", {{"Score1", "K01"}, {"Score2", "K02"}},
          {{"S1", {{"Score1", 80}, {"Score2", 70}}}, {"S2", {{"Score1", 60}}}});
    const auto mergeE1 = [](QDialog* d) {
        // Only the overall sheet's dialog has btnAll, so its absence in the single-course dialog
        // is allowed.
        if (auto* all = d->findChild<QAbstractButton*>(QStringLiteral("btnAll"))) all->click();
        setSource(d, "E1", true, 100);
        child<QAbstractButton>(d, "btnGo")->click();
    };

    QWidget* single = openCourse();
    ASSERT_NE(single, nullptr);
    click(single, "btnEdit");
    conn().exec(QStringLiteral("update ks_CJNote set CHK_ID='T' where KSNO='T3' and CourseNO='K01'"));
    onNextDialog(mergeE1);
    click(single, "btnHeCheng");
    // The merge itself succeeds on the audited course; ASSERT stops the test if it did not.
    ASSERT_EQ(prompts->lastText(), QStringLiteral("成绩合成完毕！"));
    click(single, "btnSave");
    // The save refuses the audited course, and the stored 5 remains.
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("已审核成绩不能修改")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(score("T3", "S1", "Score1"), 5.0);
    click(single, "btnCancel");
    // The single-course window is deleted before the overall sheet is opened, so the next modal
    // dialog and prompts belong to the new window only.
    delete single;

    // All audit flags are cleared so that only the K02 flag set below applies.
    conn().exec(QStringLiteral("update ks_CJNote set CHK_ID='F'"));
    QWidget* overall = openOverall();
    ASSERT_NE(overall, nullptr);
    click(overall, "btnEdit");
    conn().exec(QStringLiteral("update ks_CJNote set CHK_ID='T' where KSNO='T3' and CourseNO='K02'"));
    onNextDialog(mergeE1);
    click(overall, "btnHeCheng");
    click(overall, "btnSave");
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("课程[课程2]的成绩已审核")))
        << prompts->lastText().toStdString();
    // K01 was not audited, yet its merged score is not saved either: the save refuses the whole
    // batch.
    EXPECT_EQ(score("T3", "S1", "Score1"), 5.0); // nothing of the batch
    EXPECT_EQ(score("T3", "S1", "Score2"), 6.0);
    click(overall, "btnCancel");
}

TEST_P(RecordCardMergeTest, CardTermFromEntryYearSheetYearAndTerm) {
    // inYear is written into bs_Class, year and term describe the sheet, n and t are the expected
    // card year and term, and refusalPart is a fragment of the expected refusal, or null when none
    // is expected.
    struct Case {
        int inYear;
        int year;
        QVariant term;
        int n, t;
        const char* refusalPart;
    };
    // Card year is sheet year minus entry year plus one, so 2007 against 2005 gives 3. A term that
    // is not a number, here "x", gives term 1. Year 7, as with 2011, and year 0, as with 2004, are
    // refused, as are entry years 1990 and 0 with the entry-year message.
    const Case cases[] = {
        {2005, 2007, 2, 3, 2, nullptr},
        {2005, 2005, 1, 1, 1, nullptr},
        {2005, 2010, QStringLiteral("x"), 6, 1, nullptr},
        {2005, 2011, 1, 0, 0, "第7个学年"},
        {2005, 2004, 1, 0, 0, "第0个学年"},
        {1990, 2007, 1, 0, 0, "入学年份没有输入或输入的日期早于 1990 年。"},
        {0, 2007, 1, 0, 0, "入学年份没有输入"},
    };
    for (const Case& c : cases) {
        // The entry year is read from the database on each call, so updating bs_Class changes the
        // next cardTermOf result.
        conn().exec(QStringLiteral("update bs_Class set InYear=:y where ClassNO='C01'"), {{"y", c.inYear}});
        const ovelti::CardTerm t = ovelti::cardTermOf(conn(), QStringLiteral("C01"), c.year, c.term);
        // Marks each case's failures with entry and sheet year joined into one number, such as
        // 20052007.
        SCOPED_TRACE(c.inYear * 10000 + c.year);
        if (c.refusalPart) {
            EXPECT_TRUE(t.refusal.contains(QString::fromUtf8(c.refusalPart))) << t.refusal.toStdString();
            // Every refusal, whatever its reason, begins with the same heading line ended by a
            // carriage return.
            EXPECT_TRUE(
                t.refusal.startsWith(QStringLiteral("系统无法同步更新学籍卡中的成绩栏目。原因如下：\r")));
        } else {
            EXPECT_TRUE(t.refusal.isEmpty()) << t.refusal.toStdString();
            EXPECT_EQ(t.year, c.n);
            EXPECT_EQ(t.term, c.t);
        }
    }
}

// "更新学籍卡": an existing card row is updated in the term's columns (the rest stays), students
// without one get a row; a refusal writes nothing.
TEST_P(RecordCardMergeTest, TransferUpdatesAndAddsCardRows) {
    // No student has scores. The card values come from the SumScore, ranking, failed-count and
    // evaluation columns set below; S3 keeps these null.
    sheet("T3", "E3", {{"Score1", "K01"}}, {{"S1", {}}, {"S2", {}}, {"S3", {}}});
    conn().exec(
        QStringLiteral("update ks_CJDetail set SumScore=250.5, ZMingCi=1, FailedNums=0, ZongHeCPScore=88, "
                       "MingCiZongHeCP=2 where StudentNO='S1'"));
    conn().exec(
        QStringLiteral("update ks_CJDetail set SumScore=190, ZMingCi=2, FailedNums=1 where StudentNO='S2'"));
    // S1's existing card row has a first-year value and a remark that the update must leave alone.
    conn().exec(QStringLiteral("insert into xjCard_SumScore (StudentNO, Year11, Year32, Remark) "
                               "values ('S1', 300, 1, '保留')"));
    // With entry year 2024, the test year gives card year 3 and term 2, so the columns written are
    // Year32, MingCi32 and FailNum32.
    conn().exec(QStringLiteral("update bs_Class set InYear=2024 where ClassNO='C01'")); // 2026 is year 3
    QWidget* w = openOverall();
    ASSERT_NE(w, nullptr);

    // refused: nothing written
    conn().exec(QStringLiteral("update bs_Class set InYear=2019 where ClassNO='C01'"));
    click(w, "btnUpdateCard");
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("第8个学年")))
        << prompts->lastText().toStdString();
    conn().exec(QStringLiteral("update bs_Class set InYear=2024 where ClassNO='C01'"));
    EXPECT_EQ(count("select count(*) from xjCard_SumScore"), 1);
    EXPECT_EQ(count("select count(*) from xjCard_ZongHeCP"), 0);

    // "no" to the question: nothing written
    prompts->answer(false);
    click(w, "btnUpdateCard");
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("第3学年，\r第2学期。")));
    EXPECT_EQ(count("select count(*) from xjCard_ZongHeCP"), 0);

    prompts->answer(true);
    click(w, "btnUpdateCard");
    // S3 gets rows in both card tables although its values are null, so each of the three students
    // has one row.
    EXPECT_EQ(count("select count(*) from xjCard_SumScore"), 3);
    EXPECT_EQ(count("select count(*) from xjCard_ZongHeCP"), 3);
    EXPECT_DOUBLE_EQ(scalar("select Year32 from xjCard_SumScore where StudentNO='S1'").toDouble(), 250.5);
    EXPECT_EQ(scalar("select MingCi32 from xjCard_SumScore where StudentNO='S1'").toInt(), 1);
    EXPECT_EQ(scalar("select FailNum32 from xjCard_SumScore where StudentNO='S1'").toInt(), 0);
    // Columns of other terms, and the remark, keep their earlier values in an existing row.
    EXPECT_DOUBLE_EQ(scalar("select Year11 from xjCard_SumScore where StudentNO='S1'").toDouble(), 300.0);
    EXPECT_EQ(scalar("select Remark from xjCard_SumScore where StudentNO='S1'").toString(),
              QStringLiteral("保留"));
    EXPECT_DOUBLE_EQ(scalar("select Year32 from xjCard_SumScore where StudentNO='S2'").toDouble(), 190.0);
    EXPECT_EQ(scalar("select FailNum32 from xjCard_SumScore where StudentNO='S2'").toInt(), 1);
    // A new row holds only the term's columns, so S2's Year11 and Remark stay null.
    EXPECT_TRUE(scalar("select Year11 from xjCard_SumScore where StudentNO='S2'").isNull());
    EXPECT_TRUE(scalar("select Remark from xjCard_SumScore where StudentNO='S2'").isNull());
    EXPECT_DOUBLE_EQ(scalar("select Year32 from xjCard_ZongHeCP where StudentNO='S1'").toDouble(), 88.0);
    EXPECT_EQ(scalar("select MingCi32 from xjCard_ZongHeCP where StudentNO='S1'").toInt(), 2);
    // The report lists each card table in turn, and for each student whether an existing row is
    // changed or a new one added, with the values written.
    const QString report = child<QPlainTextEdit>(w, "edtReport")->toPlainText();
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("****** 更新[学习总分]表(学籍专用表) *******\n=>学号：S1\n"
                       "已有此学号记录，正在修改......\n操作成功。总成绩：250.5；总名次：1；"
                       "不及格课程数：0  。")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("=>学号：S2\n新记录，正在加入......")));
    EXPECT_TRUE(report.contains(QStringLiteral("****** 更新[综合测评]表(学籍专用表) *******")));

    // a second run updates the rows it made
    conn().exec(QStringLiteral("update ks_CJDetail set SumScore=200 where StudentNO='S2'"));
    // Refreshing reloads the changed SumScore; the rows added by the first run are then updated,
    // not added again.
    click(w, "btnRefresh");
    prompts->answer(true);
    click(w, "btnUpdateCard");
    EXPECT_EQ(count("select count(*) from xjCard_SumScore"), 3);
    EXPECT_DOUBLE_EQ(scalar("select Year32 from xjCard_SumScore where StudentNO='S2'").toDouble(), 200.0);
}

// The grading dialog: a stored "B" stays when no shown system is ticked; the pass mark's limits; an
// empty pass mark shows 60; system, pass mark and credit are written together.
TEST_P(RecordCardMergeTest, GradingDialogKeepsBAndWritesTogether) {
    // One student is enough, since the grading dialog works on the sheet's course note, not on
    // scores.
    sheet("T3", "E3", {{"Score1", "K01"}}, {{"S1", {}}});
    // 'B' matches neither radio button shown, and a null pass mark is used to show the default.
    conn().exec(
        QStringLiteral("update ks_CJNote set JiFenZhi_ID='B', PassedScore=null, XueFen=2 where KSNO='T3'"));
    QWidget* w = openCourse();
    ASSERT_NE(w, nullptr);
    onNextDialog([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("成绩分数制修改"));
        EXPECT_EQ(child<QLineEdit>(d, "edtKSNO")->text(), QStringLiteral("T3"));
        EXPECT_EQ(child<QLineEdit>(d, "edtCourseNO")->text(), QStringLiteral("K01"));
        EXPECT_FALSE(child<QRadioButton>(d, "rad100")->isChecked());
        EXPECT_FALSE(child<QRadioButton>(d, "radLevel")->isChecked());
        auto* pass = child<QSpinBox>(d, "edtPassedScore");
        // The null pass mark shows as 60, and the box accepts only 1 to 200.
        EXPECT_EQ(pass->value(), 60);
        EXPECT_EQ(pass->minimum(), 1);
        EXPECT_EQ(pass->maximum(), 200);
        pass->setValue(1);
        child<QAbstractButton>(d, "btnOK")->click();
    });
    click(w, "btnScoreStyle");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("计分制已修改成功！"));
    // With no radio ticked the stored 'B' is kept, while the pass mark 1 and the unchanged credit
    // 2 are still written.
    EXPECT_EQ(scalar("select JiFenZhi_ID from ks_CJNote where KSNO='T3'").toString(), QStringLiteral("B"));
    EXPECT_EQ(scalar("select PassedScore from ks_CJNote where KSNO='T3'").toDouble(), 1.0);
    EXPECT_EQ(scalar("select XueFen from ks_CJNote where KSNO='T3'").toDouble(), 2.0);

    onNextDialog([&](QDialog* d) {
        // The dialog reads back the pass mark saved by the first run.
        EXPECT_EQ(child<QSpinBox>(d, "edtPassedScore")->value(), 1);
        child<QRadioButton>(d, "radLevel")->setChecked(true);
        // The spin box clamps 250 to its maximum of 200, which is the value written.
        child<QSpinBox>(d, "edtPassedScore")->setValue(250); // held at the limit
        child<QLineEdit>(d, "edtXueFen")->setText(QStringLiteral("3.5"));
        child<QAbstractButton>(d, "btnOK")->click();
    });
    click(w, "btnScoreStyle");
    // The level radio stores 'L'; the system, pass mark and credit 3.5 are all written by the same
    // OK.
    EXPECT_EQ(scalar("select JiFenZhi_ID from ks_CJNote where KSNO='T3'").toString(), QStringLiteral("L"));
    EXPECT_EQ(scalar("select PassedScore from ks_CJNote where KSNO='T3'").toDouble(), 200.0);
    EXPECT_EQ(scalar("select XueFen from ks_CJNote where KSNO='T3'").toDouble(), 3.5);

    // "取消" writes nothing
    onNextDialog([&](QDialog* d) {
        child<QRadioButton>(d, "rad100")->setChecked(true);
        // Cancel discards the ticked radio, so 'L' remains.
        child<QAbstractButton>(d, "btnCancel")->click();
    });
    click(w, "btnScoreStyle");
    EXPECT_EQ(scalar("select JiFenZhi_ID from ks_CJNote where KSNO='T3'").toString(), QStringLiteral("L"));
}

// Every test runs once for each database kind in TAVU_DB_KINDS, named through TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, RecordCardMergeTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
