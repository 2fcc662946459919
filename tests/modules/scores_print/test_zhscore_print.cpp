// The overall sheet's prints and their settings: the whole sheet, the grid as shown, both totals lists.

#include "common/globals.h"
#include "common/helpers.h"
#include "modules/scores/zhscore_print.h"
#include "modules/scores/zhscore_prtset_dialog.h"
#include "modules/scores/zhscore_window.h"
#include "platform/settings/ini.h"
#include "tests/modules/scores_print/printfixture.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace tavu::test {
namespace {

using ovelti::ZHPrintSettings;

// Display width counts a CJK character as one place and an ASCII character as half. "C语言程" uses
// 0.5 + 3 = 3.5 places, and adding 序 would reach 4.5 > 4, so the line breaks there. CR and LF are
// dropped, text past the third line is cut (十四 characters lose 三四), and an empty name gives no
// lines.
TEST(ZHPrintText, CourseHeadingsWrapByDisplayWidthInThreeLinesAtMost) {
    struct Case {
        const char* name;
        int perLine;
        QStringList lines;
    };
    const Case cases[] = {
        {"计算机应用基础", 4, {"计算机应", "用基础"}},
        {"C语言程序设计", 4, {"C语言程", "序设计"}},   // "C" takes half a place
        {"VB\r\n程序设计", 2, {"VB程", "序设", "计"}}, // line breaks dropped
        {"一二三四五六七八九十一二三四", 4, {"一二三四", "五六七八", "九十一二"}},
        {"ABCDEFGHIJ", 2, {"ABCD", "EFGH", "IJ"}},
        {"体育", 5, {"体育"}},
        {"", 4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovelti::courseHeadingLines(QString::fromUtf8(c.name), c.perLine), c.lines) << c.name;
}

TEST(ZHPrintText, ScoreWordsAndAlignment) {
    // The codes -901, -902 and -903 map to their words whether they arrive as an int, a double or
    // a string.
    EXPECT_EQ(ovelti::zhScorePrintText(-901), QStringLiteral("缺考"));
    EXPECT_EQ(ovelti::zhScorePrintText(-902.0), QStringLiteral("缓考"));
    EXPECT_EQ(ovelti::zhScorePrintText(QStringLiteral("-903")), QStringLiteral("作弊"));
    EXPECT_EQ(ovelti::zhScorePrintText(85.5), QStringLiteral("85.5"));
    // Whole numbers print without decimals. A null value prints empty, and a non-numeric word
    // passes through unchanged.
    EXPECT_EQ(ovelti::zhScorePrintText(100.0), QStringLiteral("100"));
    EXPECT_EQ(ovelti::zhScorePrintText(QVariant()), QString());
    EXPECT_EQ(ovelti::zhScorePrintText(QStringLiteral("优")), QStringLiteral("优"));
    // "1" aligns left, "2" centres and "3" aligns right; any other code, such as "7", centres.
    EXPECT_EQ(ovelti::scoreAlignment("1"), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(ovelti::scoreAlignment("2"), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(ovelti::scoreAlignment("3"), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(ovelti::scoreAlignment("7"), Qt::AlignHCenter | Qt::AlignVCenter);
}

class ZHPrintTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        // Adds courses K06 to K20, named 课程6 to 课程20, so a sheet can plan up to twenty courses.
        for (int i = 6; i <= 20; ++i)
            conn().exec(QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:c, :n)"),
                        {{QStringLiteral("c"), QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'))},
                         {QStringLiteral("n"), QStringLiteral("课程%1").arg(i)}});
        // A seven-character name, so the default heading width of four places has to wrap it.
        conn().exec(QStringLiteral("update bs_Course set CourseName='计算机应用基础' where CourseNO='K01'"));
    }
    // The overall sheet of C01, 2026 term 1, E1 with the given number of planned courses.
    ovelti::TfmCJ_ZHScore* sheet(int courses) {
        // Plans are added before the window opens, so the sheet sees all of them.
        for (int i = 1; i <= courses; ++i)
            addPlan("C01", 2026, 1, QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')));
        auto* w = qobject_cast<ovelti::TfmCJ_ZHScore*>(openHere(403));
        if (!w) return nullptr;
        // Removed after the window opens and before the query, so the sheet is built with no saved
        // print settings.
        QFile::remove(gMyConfigFile); // every test starts without print settings
        pick(w, "D01", "C01", 2026, 1, "E1");
        click(w, "btnFilter");
        // Queues a yes for the confirmation that btnYes asks for.
        prompts->answer(true);
        click(w, "btnYes");
        return w;
    }
    void setScore(const QString& student, const QString& column, const QVariant& v) {
        // The column name is put straight into the SQL text; callers pass course columns taken
        // from courses().
        conn().exec(QStringLiteral("update ks_CJDetail set %1=:v where StudentNO=:s").arg(column),
                    {{"v", v}, {"s", student}});
    }
    void settings(const QString& key, const QString& value) {
        // The file must exist before WriteIniStr can add keys under [AllScore].
        ASSERT_TRUE(EnsureConfigFile(gMyConfigFile, true));
        ASSERT_TRUE(WriteIniStr(gMyConfigFile, QStringLiteral("AllScore"), key, value));
    }
    void print(QWidget* w, const char* item) {
        auto* a = w->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        // Printing is expected to be enabled once the sheet has loaded.
        ASSERT_TRUE(child<QWidget>(w, "btnPrint")->isEnabled());
        printed.clear();
        a->trigger();
        // Exactly one document is expected; on failure the message lists every prompt shown.
        ASSERT_EQ(printed.size(), 1u) << prompts->texts().join("|").toStdString();
    }
    static const report::TextItem* find(const report::Document& doc, int page, const QString& text) {
        return doc.pages[size_t(page)].findText(text);
    }
};

// Twenty courses in landscape: eighteen on the first page, the other two on the next one; a student
// absent in the tenth course; ScoreAlign "7" centres the scores; headings wrap.
TEST_P(ZHPrintTest, WholeSheetPrintsEveryCourseWithWrappedHeadings) {
    auto* w = sheet(20);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->courses().size(), 20);
    // Index 9 is the tenth course; -901 is the absent code.
    setScore("S2", w->courses()[9].column, -901);
    setScore("S2", w->courses()[0].column, 88.5);
    setScore("S1", w->courses()[19].column, 61);
    conn().exec("update ks_CJDetail set SumScore=149.5, ZMingCi=1 where StudentNO='S2'");
    // Reloads the grid, so the print sees the direct database edits.
    click(w, "btnRefresh");
    // Width 210 selects landscape, and the unknown ScoreAlign "7" centres scores.
    settings("Width", "210");
    settings("ScoreAlign", "7");
    print(w, "mnStyle1");
    const report::Document& doc = printed[0].doc;
    EXPECT_EQ(doc.setup.orientation, QPageLayout::Landscape);
    ASSERT_EQ(doc.pageCount(), 2);
    // Title, class, term, school, totals header and page number repeat on each page.
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(find(doc, p, QStringLiteral("学生成绩表(期中考试)")));
        EXPECT_TRUE(find(doc, p, QStringLiteral("班级：(C01)软件一班")));
        EXPECT_TRUE(find(doc, p, QStringLiteral("学期：2026学年第1学期")));
        EXPECT_TRUE(find(doc, p, GetSchoolName()));
        EXPECT_TRUE(find(doc, p, QStringLiteral("总分")));
        EXPECT_TRUE(find(doc, p, QStringLiteral("学生S3")));
        EXPECT_TRUE(find(doc, p, QStringLiteral("第%1页(共2页)").arg(p + 1)));
    }
    // Four places a line by default: "计算机应" and "用基础", joined by a newline.
    EXPECT_TRUE(find(doc, 0, QStringLiteral("计算机应\n用基础")));
    EXPECT_TRUE(find(doc, 0, QStringLiteral("课程18")));
    // Landscape holds eighteen courses; courses 19 and 20 go to page two.
    EXPECT_FALSE(find(doc, 0, QStringLiteral("课程19")));
    EXPECT_TRUE(find(doc, 1, QStringLiteral("课程19")));
    EXPECT_TRUE(find(doc, 1, QStringLiteral("课程20")));
    EXPECT_TRUE(find(doc, 1, QStringLiteral("61")));
    const report::TextItem* absent = find(doc, 0, QStringLiteral("缺考"));
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->align, Qt::AlignHCenter | Qt::AlignVCenter);
    // 缺考 stands in the tenth course's column, on S2's line
    const report::TextItem* tenth = find(doc, 0, QStringLiteral("课程10"));
    const report::TextItem* s2 = find(doc, 0, QStringLiteral("S2"));
    ASSERT_TRUE(tenth && s2);
    // Matching box centres place 缺考 under the tenth heading and level with S2.
    EXPECT_NEAR(absent->box.center().x(), tenth->box.center().x(), 0.01);
    EXPECT_NEAR(absent->box.center().y(), s2->box.center().y(), 0.01);
    EXPECT_TRUE(find(doc, 0, QStringLiteral("88.5")));
    EXPECT_TRUE(find(doc, 0, QStringLiteral("149.5")));
    const QString pdf = pdfText(doc);
    if (!pdf.isEmpty()) {
        EXPECT_TRUE(pdf.contains(QStringLiteral("缺考")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("第2页(共2页)")));
    }

    // portrait (any other width) takes fewer courses a page, still with total and rank on each
    settings("Width", "140");
    settings("ScoreAlign", "3");
    print(w, "mnStyle1");
    const report::Document& tall = printed[0].doc;
    EXPECT_EQ(tall.setup.orientation, QPageLayout::Portrait);
    ASSERT_EQ(tall.pageCount(), 2);
    EXPECT_FALSE(find(tall, 0, QStringLiteral("课程17")));
    EXPECT_TRUE(find(tall, 1, QStringLiteral("课程17")));
    for (int p = 0; p < tall.pageCount(); ++p)
        EXPECT_TRUE(find(tall, p, QStringLiteral("名次")));
    EXPECT_TRUE(allText(tall).contains(QStringLiteral("缺考")));
    // ScoreAlign "3" right-aligns the scores.
    EXPECT_EQ(find(tall, 0, QStringLiteral("88.5"))->align, Qt::AlignRight | Qt::AlignVCenter);

    // narrow headings still put no more than eighteen courses on a page
    settings("Width", "210");
    // Two places a line wraps 课程18 as 课程 and 18, yet page one still ends at course 18.
    settings("CourseName_GBHZNum", "2");
    print(w, "mnStyle1");
    ASSERT_EQ(printed[0].doc.pageCount(), 2);
    EXPECT_TRUE(find(printed[0].doc, 0, QStringLiteral("课程\n18")));
    EXPECT_TRUE(find(printed[0].doc, 1, QStringLiteral("课程\n19")));
}

// Both totals lists: 70 lines a page, the padding prints nothing, the evaluation list its own columns.
TEST_P(ZHPrintTest, TotalsListsAndTheGridAsShown) {
    auto* w = sheet(3);
    ASSERT_NE(w, nullptr);
    // Direct values for S1's totals, failed-course count and evaluation score and rank.
    conn().exec("update ks_CJDetail set SumScore=250, ZMingCi=2, FailedNums=1, ZongHeCPScore=91.5, "
                "MingCiZongHeCP=3 where StudentNO='S1'");
    click(w, "btnRefresh");
    print(w, "mnSumScore");
    const report::Document& study = printed[0].doc;
    ASSERT_EQ(study.pageCount(), 1);
    const QString text = allText(study);
    EXPECT_TRUE(text.contains(QStringLiteral("学生学习成绩统计总表")));
    EXPECT_TRUE(text.contains(QStringLiteral("不及格\n课程数")));
    // Row texts in order: number, name, SumScore, FailedNums, ZMingCi.
    EXPECT_TRUE(text.contains(QStringLiteral("S1|学生S1|250|1|2"))) << text.toStdString();
    // Filler rows marked *.* print nothing.
    EXPECT_FALSE(text.contains(QStringLiteral("*.*")));
    EXPECT_FALSE(text.contains(QStringLiteral("91.5")));
    EXPECT_TRUE(text.contains(QStringLiteral("第1页(共1页)")));
    // the left column holds the first 35 lines: all three students sit in it
    const report::TextItem* s3 = study.pages[0].findText(QStringLiteral("S3"));
    ASSERT_TRUE(s3);
    // Left of the page's midline, so all three students sit in the left column.
    EXPECT_LT(s3->box.left(), study.setup.pageSizeMm().width() / 2);

    print(w, "mnZHCPSum");
    const QString eval = allText(printed[0].doc);
    EXPECT_TRUE(eval.contains(QStringLiteral("学生综合素质测评成绩统计总表")));
    EXPECT_TRUE(eval.contains(QStringLiteral("备注")));
    EXPECT_TRUE(eval.contains(QStringLiteral("91.5")));
    // The evaluation list drops the failed-course count and the total score.
    EXPECT_FALSE(eval.contains(QStringLiteral("不及格")));
    EXPECT_FALSE(eval.contains(QStringLiteral("250")));

    // style 2: the grid with its current columns; afterwards its first column is frozen
    child<QCheckBox>(w, "chkHideNo")->setChecked(true);
    print(w, "mnStyle2");
    const report::Document& grid = printed[0].doc;
    const QString g = allText(grid);
    EXPECT_TRUE(g.contains(QStringLiteral("软件一班 成绩汇总表")));
    EXPECT_TRUE(g.contains(QStringLiteral("(2026学年第1学期)")));
    EXPECT_TRUE(g.contains(QStringLiteral("计算机应用基础")));
    EXPECT_TRUE(g.contains(QStringLiteral("学生S2")));
    EXPECT_FALSE(g.contains(QStringLiteral("学号"))); // hidden on screen, so not printed
    // After printing, the grid keeps its first column frozen.
    EXPECT_EQ(w->DBGridEh_AllScore->frozenColumns(), 1);
}

// The settings dialog: a missing file is created and shows the dialog's defaults; 确定 writes every
// key, 关闭 writes nothing; the prints read what was written.
TEST_P(ZHPrintTest, SettingsDialogCreatesTheFileAndWritesOnlyOnConfirm) {
    auto* w = sheet(2);
    ASSERT_NE(w, nullptr);
    QFile::remove(gMyConfigFile);
    ASSERT_FALSE(QFile::exists(gMyConfigFile));
    bool shown = false;
    // Runs when the settings dialog opens. By then the dialog has created the file, and it shows
    // its own defaults: width 140 (portrait), centred scores, STDNoBlank 1 and five places a
    // heading line.
    onNextDialog([&](QDialog* d) {
        shown = true;
        auto* dlg = qobject_cast<ovelti::TfmKS_ZHScorePRTSet*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(QFile::exists(gMyConfigFile));
        const ZHPrintSettings s = dlg->chosen();
        const ZHPrintSettings def = ZHPrintSettings::dialogDefaults();
        EXPECT_EQ(s.stdNoBlank, def.stdNoBlank);
        EXPECT_EQ(s.fontSize, def.fontSize);
        EXPECT_EQ(s.charsPerLine, def.charsPerLine);
        EXPECT_EQ(s.width, QStringLiteral("140"));
        EXPECT_EQ(s.scoreAlign, QStringLiteral("2"));
        EXPECT_EQ(dlg->edtSTDNoBlank->value(), 1);
        EXPECT_EQ(dlg->edtGBHZNum->value(), 5);
        dlg->edtGBHZNum->setValue(3);
        // 关闭 discards the change to 3, so the key must still be missing afterwards.
        dlg->btnClose->click();
    });
    click(w, "btnPrintSet");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(
        IniFile(gMyConfigFile).hasKey(QStringLiteral("AllScore"), QStringLiteral("CourseName_GBHZNum")));

    onNextDialog([&](QDialog* d) {
        auto* dlg = qobject_cast<ovelti::TfmKS_ZHScorePRTSet*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->edtGBHZNum->setValue(3);
        dlg->edtSTDNoBlank->setValue(7);
        dlg->radLandscape->setChecked(true);
        dlg->radLeft->setChecked(true);
        // SpeedButton1 confirms and writes every key: landscape saves Width 210, radLeft saves
        // ScoreAlign "1", and the untouched font size keeps 8.
        dlg->SpeedButton1->click();
    });
    click(w, "btnPrintSet");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您的设置已保存!"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("设置"));
    const ZHPrintSettings s = ovelti::readZHPrintSettings(gMyConfigFile);
    EXPECT_EQ(s.charsPerLine, 3);
    EXPECT_EQ(s.stdNoBlank, 7);
    EXPECT_EQ(s.fontSize, 8);
    EXPECT_EQ(s.width, QStringLiteral("210"));
    EXPECT_EQ(s.scoreAlign, QStringLiteral("1"));
    print(w, "mnStyle1");
    EXPECT_EQ(printed[0].doc.setup.orientation, QPageLayout::Landscape);
    // Three places a line gives 计算机, 应用基 and 础.
    EXPECT_TRUE(printed[0].doc.pages[0].findText(QStringLiteral("计算机\n应用基\n础")));
}

TEST(ZHPrintSettingsFile, MissingOrBrokenKeysTakeThePrintDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("MyConFig.Ini"));
    ZHPrintSettings s = ovelti::readZHPrintSettings(file);
    // With no file, the print defaults are STDNoBlank 5 and four places a line. These differ from
    // the dialog's defaults of 1 and 5.
    EXPECT_EQ(s.stdNoBlank, 5);
    EXPECT_EQ(s.charsPerLine, 4);
    EXPECT_EQ(s.fontSize, 8);
    EXPECT_FALSE(s.landscape());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A non-numeric STDNoBlank falls back to 5, 99 places is capped at 10, and Width 210 means
    // landscape.
    f.write("[AllScore]\nSTDNoBlank=abc\nCourseName_GBHZNum=99\nWidth=210\n");
    f.close();
    s = ovelti::readZHPrintSettings(file);
    EXPECT_EQ(s.stdNoBlank, 5);
    EXPECT_EQ(s.charsPerLine, 10);
    EXPECT_TRUE(s.landscape());
}

// Runs every ZHPrintTest once for each database kind.
INSTANTIATE_TEST_SUITE_P(Db, ZHPrintTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
