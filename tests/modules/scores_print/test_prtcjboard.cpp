// Score books and rosters: the class list, the printed blank books and the roster exports.

#include "common/dbfuncs.h"
#include "modules/scores/hecheng_dialog.h"
#include "modules/scores/prtcjboard_report.h"
#include "modules/scores/prtcjboard_window.h"
#include "platform/spreadsheet/firstsheet.h"
#include "tests/modules/scores_print/printfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>

namespace tavu::test {
namespace {

using ovelti::Tfmcj_PrtCjBoard;

// Student lines of a book: the rectangles of its detail rows (five ruled cells a line).
int bookLines(const report::Document& doc) {
    // Counts the ruled cells lower than 7.5 mm. With five cells a line, 35 students padded to 70
    // lines give 350 cells, and 350 / 5 = 70.
    int cells = 0;
    for (const report::Page& p : doc.pages)
        for (const report::RectItem* r : p.rects())
            if (r->box.height() < 7.5) ++cells; // the titles are 8 mm high, the lines less
    return cells / 5;
}

int printedStudents(const report::Document& doc) {
    int n = 0;
    for (const QString& t : doc.allTexts())
        if (t.startsWith(QLatin1Char('S')) && t.size() <= 4) ++n;
    return n;
}

TEST(ScoreBook, PaddingToWholePagesAndSafeFileNames) {
    const auto lines = [](int n) {
        QVector<ovelti::ScoreBookLine> v;
        for (int i = 0; i < n; ++i)
            v.push_back({QStringLiteral("S%1").arg(i + 1), QStringLiteral("学生")});
        return v;
    };
    // Pairs of {students, padded lines}: padding rounds up to a multiple of 70, and an empty book
    // stays empty (71 becomes 140, 1 becomes 70).
    const int cases[][2] = {{35, 70}, {70, 70}, {0, 0}, {1, 70}, {71, 140}};
    for (const auto& c : cases) {
        const QVector<ovelti::ScoreBookLine> padded = ovelti::padScoreBook(lines(c[0]));
        EXPECT_EQ(padded.size(), c[1]) << c[0];
        // Filler lines carry an empty student number.
        for (qsizetype i = c[0]; i < padded.size(); ++i)
            EXPECT_TRUE(padded[i].studentNo.isEmpty());
    }
    // Path separators, tabs and newlines become underscores, a climbing path is flattened, and CJK
    // characters and parentheses are kept.
    EXPECT_EQ(ovelti::safeFileNamePart(QStringLiteral("软件/二班")), QStringLiteral("软件_二班"));
    EXPECT_EQ(ovelti::safeFileNamePart(QStringLiteral("..\\..\\x")), QStringLiteral("____x"));
    EXPECT_EQ(ovelti::safeFileNamePart(QStringLiteral("a\tb\nc")), QStringLiteral("a_b_c"));
    EXPECT_EQ(ovelti::safeFileNamePart(QStringLiteral("2024级(C01)")), QStringLiteral("2024级(C01)"));
}

class PrtCjBoardTest : public PrintTest {
protected:
    // Opens code 401, picks department D01 and the entry year, then runs the class query with
    // btnYes. It returns nullptr when the window is not a Tfmcj_PrtCjBoard.
    Tfmcj_PrtCjBoard* board(int year = 2024, const QString& user = QStringLiteral("admin")) {
        auto* w = qobject_cast<Tfmcj_PrtCjBoard*>(openHere(401, user));
        if (!w) return nullptr;
        // EXPECT rather than ASSERT, because this helper returns a pointer.
        EXPECT_TRUE(choose(w, "edtDepartNO", QStringLiteral("D01")));
        w->edtTheYear->setValue(year);
        click(w, "btnYes");
        return w;
    }
    void fillClass(const QString& classNo, int from, int to) {
        for (int i = from; i <= to; ++i)
            addStudent(classNo, QStringLiteral("S%1").arg(i), i);
    }
    static QStringList column(QTableView* g, const QString& title, int rows) {
        QStringList out;
        for (int r = 0; r < rows; ++r)
            out << cell(g, r, title);
        return out;
    }
};

// Through the library itself: one window per code, the merge dialog made with it and kept hidden.
TEST_P(PrtCjBoardTest, TheLibraryEntryOpensOneWindow) {
    QWidget* w = open(401);
    ASSERT_NE(w, nullptr);
    // Opening the same code again returns the existing window instead of a second one.
    EXPECT_EQ(open(401), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("成绩册/花名册"));
    auto* merge = w->findChild<QDialog*>(QStringLiteral("fmCJ_HeCheng_More"));
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->isVisible());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_P(PrtCjBoardTest, ClassesOfTheEntryYearAndTheirRosters) {
    // A class in department D02, which the D01 filter must leave out.
    addStudent("C09", "X1", 1, "D02");
    // Moving C02 to 2023 takes it out of the 2024 list.
    conn().exec("update bs_Class set InYear=2023 where ClassNO='C02'");
    auto* w = board();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->heChengMore);
    EXPECT_FALSE(w->heChengMore->isVisible());
    EXPECT_EQ(w->Page1->currentIndex(), 1);
    EXPECT_EQ(w->lbTheYear->text(), QStringLiteral("入学时间(&N)："));
    EXPECT_FALSE(w->edtTheTerm->isVisibleTo(w));
    // not graduated and entered in 2024: C01 only (C02 entered in 2023, C03 has graduated)
    ASSERT_EQ(w->adoClass->rowCount(), 1);
    EXPECT_EQ(column(w->DBGridEhMain, QStringLiteral("学号"), 3), (QStringList{"S1", "S2", "S3"}));
    const int score = w->DBGridEhMain->columnOfField(QStringLiteral("Score"));
    // The Score column is in the grid but hidden until chkShowScore is checked.
    EXPECT_FALSE(w->DBGridEhMain->isColumnShown(score));
    w->chkShowScore->setChecked(true);
    EXPECT_TRUE(w->DBGridEhMain->isColumnShown(score));

    // radAllClass adds graduated classes. The year filter still applies, so C02 (2023) stays out.
    w->radAllClass->setChecked(true);
    click(w, "SpeedButton3");
    click(w, "btnYes");
    ASSERT_EQ(w->adoClass->rowCount(), 2); // C01 and the graduated C03
    // Choosing a class reloads adoMain with that class's students: C03 has none, C01 has three.
    w->adoClass->setRecNo(1);
    EXPECT_EQ(w->adoMain->rowCount(), 0);
    w->adoClass->setRecNo(0);
    EXPECT_EQ(w->adoMain->rowCount(), 3);
}

// 35 students: 35 lines and 35 blank ones; 70: no blank line; an empty class: no line at all.
TEST_P(PrtCjBoardTest, ScoreBooksFillWholePagesWithTheCopiesAsked) {
    // C01 already holds S1 to S3, so adding S4 to S35 brings it to 35 students.
    fillClass("C01", 4, 35);
    // Numbers S1001 to S1070 are five characters long, so printedStudents will not count them.
    fillClass("C02", 1001, 1070);
    auto* w = board();
    ASSERT_NE(w, nullptr);
    w->edtCopyNums->setValue(3);
    click(w, "btnPrint");
    ASSERT_EQ(printed.size(), 1u);
    const report::Document& book = printed[0].doc;
    EXPECT_EQ(printed[0].copies, 3);
    // 35 students padded to 70 lines fill exactly one page of two 35-line columns.
    ASSERT_EQ(book.pageCount(), 1);
    EXPECT_EQ(bookLines(book), 70);
    EXPECT_EQ(printedStudents(book), 35);
    const QString text = PrintTest::allText(book);
    for (const char* t : {"2024级软件一班", "成绩册", "总人数：35", "任课教师签名：__________", "平时",
                          "期末", "总评", "______年____月____日"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    // No text item ends in a bare 签名 while cbSign is off; the only signature text is the teacher's
    // line with its colon.
    EXPECT_FALSE(text.contains(QStringLiteral("签名|")));
    // the left column is filled first: S2 under S1, S35 at the foot of the left column
    const report::TextItem* s1 = book.pages[0].findText(QStringLiteral("S1"));
    const report::TextItem* s2 = book.pages[0].findText(QStringLiteral("S2"));
    const report::TextItem* s35 = book.pages[0].findText(QStringLiteral("S35"));
    ASSERT_TRUE(s1 && s2 && s35);
    EXPECT_NEAR(s1->box.left(), s2->box.left(), 0.01);
    EXPECT_NEAR(s1->box.left(), s35->box.left(), 0.01);
    EXPECT_GT(s2->box.top(), s1->box.top());
    EXPECT_TRUE(child<QPushButton>(w, "btnPrint")->isEnabled());
    const QString pdf = pdfText(book);
    if (!pdf.isEmpty()) {
        EXPECT_TRUE(pdf.contains(QStringLiteral("总人数：35")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("S35")));
    }

    // With cbSign on, the book prints a 签名 column in place of the 平时/期末/总评 ones, as the checks
    // below show.
    w->cbSign->setChecked(true);
    conn().exec("update bs_Class set InYear=2024 where ClassNO='C02'");
    click(w, "SpeedButton3");
    click(w, "btnYes");
    // After C02 is moved into 2024 and the query re-runs, C02 is the second class in the list.
    w->adoClass->setRecNo(1); // C02: 70 students
    printed.clear();
    click(w, "btnPrint");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(bookLines(printed[0].doc), 70);
    EXPECT_EQ(printedStudents(printed[0].doc), 0); // numbers from S1001 are longer
    EXPECT_TRUE(PrintTest::allText(printed[0].doc).contains(QStringLiteral("总人数：70")));
    EXPECT_TRUE(PrintTest::allText(printed[0].doc).contains(QStringLiteral("签名")));
    EXPECT_FALSE(PrintTest::allText(printed[0].doc).contains(QStringLiteral("平时")));

    // An emptied class still prints one document, with zero lines and a count of 0.
    conn().exec("delete from bs_Student where ClassNO='C02'");
    printed.clear();
    click(w, "btnPrint");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(bookLines(printed[0].doc), 0);
    EXPECT_TRUE(PrintTest::allText(printed[0].doc).contains(QStringLiteral("总人数：0")));
}

// Every listed class into the chosen file's folder, one awkward name made safe; a folder that cannot
// be written says so; an empty list writes nothing and reports zero classes.
TEST_P(PrtCjBoardTest, RostersOfAllClassesGoIntoOneFolder) {
    addStudent("C02", "T1", 1);
    // A class name containing "../", a slash and a tab, to drive the file name through
    // safeFileNamePart.
    conn().exec(QStringLiteral("update bs_Class set ClassName=:n where ClassNO='C02'"),
                {{QStringLiteral("n"), QStringLiteral("../软件/二\t班")}});
    auto* w = board();
    ASSERT_NE(w, nullptr);
    w->radAllClass->setChecked(true);
    click(w, "SpeedButton3");
    click(w, "btnYes");
    ASSERT_EQ(w->adoClass->rowCount(), 3);
    w->adoClass->setRecNo(1);
    QTemporaryDir dir;
    QString proposed;
    // Only the folder of the returned path is used; the chosen file name itself never appears
    // among the outputs. The previous chooser is kept in old so it can be put back.
    const auto old = Tfmcj_PrtCjBoard::setSaveFileChooser([&](QWidget*, const QString& p) {
        proposed = p;
        return dir.filePath(QStringLiteral("随便.xlsx"));
    });
    w->chkAllClass->setChecked(true);
    click(w, "btnExport");
    // The proposed starting path lies under the program directory named by TAVU_PROGRAM_DIR.
    EXPECT_TRUE(proposed.startsWith(QDir(qEnvironmentVariable("TAVU_PROGRAM_DIR")).absolutePath()))
        << proposed.toStdString();
    // The message reports the folder in native separators.
    const QString folder = QDir::toNativeSeparators(QFileInfo(dir.filePath("x")).absolutePath());
    // The message breaks its lines with \r and reports the number of classes written.
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("花名册已成功导出!\r\r班级数:3\r文件保存在以下路径:\r") + folder);
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("导出"));
    QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // Each file is named after its class, made safe, followed by "(ClassNO).xlsx"; entryList sorts
    // the names.
    EXPECT_EQ(files, (QStringList{"__软件_二_班(C02).xlsx", "老班(C03).xlsx", "软件一班(C01).xlsx"}));
    const sheet::ReadResult one = sheet::readFirstSheet(dir.filePath(QStringLiteral("软件一班(C01).xlsx")));
    ASSERT_TRUE(one.ok()) << one.error.toStdString();
    EXPECT_EQ(one.sheet->cell(1, 1), QStringLiteral("学号"));
    EXPECT_EQ(one.sheet->cell(2, 1), QStringLiteral("S1"));
    EXPECT_EQ(one.sheet->cell(4, 2), QStringLiteral("学生S3"));
    // One header row plus the three students of C01.
    EXPECT_EQ(one.sheet->rowCount(), 4);
    const sheet::ReadResult two =
        sheet::readFirstSheet(dir.filePath(QStringLiteral("__软件_二_班(C02).xlsx")));
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.sheet->cell(2, 1), QStringLiteral("T1"));
    EXPECT_EQ(w->adoClass->recNo(), 1); // back on the class the user had chosen

    // a folder that cannot be written
    Tfmcj_PrtCjBoard::setSaveFileChooser(
        [&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("missing/sub/x.xlsx")); });
    click(w, "btnExport");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据导出失败！")))
        << prompts->lastText().toStdString();
    // The failed export leaves no folders behind.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());

    // no class entered in 2030
    QTemporaryDir empty;
    Tfmcj_PrtCjBoard::setSaveFileChooser([&](QWidget*, const QString&) { return empty.filePath("x.xlsx"); });
    click(w, "SpeedButton3");
    w->edtTheYear->setValue(2030);
    click(w, "btnYes");
    // No class entered in 2030; the export still reports success, with 0 classes, and writes no
    // file.
    EXPECT_EQ(w->adoClass->rowCount(), 0);
    click(w, "btnExport");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("花名册已成功导出!\r\r班级数:0\r")));
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::Files).isEmpty());
    Tfmcj_PrtCjBoard::setSaveFileChooser(old);
}

TEST_P(PrtCjBoardTest, OneRosterThroughTheGridExportAndNoRightAtAll) {
    conn().exec("update bs_Class set ClassName='软件/一班' where ClassNO='C01'");
    auto* w = board();
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    QString proposed;
    // With chkAllClass off, the export goes through the shared export chooser. The name it
    // proposes is the safe class name followed by _花名册, and the Excel kind adds the .xlsx
    // extension to the returned path "one".
    const auto old = setExportFileChooser([&](QWidget*, const QString&, const QString&, const QString& p) {
        proposed = p;
        return std::optional<ExportChoice>(
            ExportChoice{dir.filePath(QStringLiteral("one")), ExportKind::Excel});
    });
    click(w, "btnExport");
    // Restored straight after the click, so a failing check below cannot leave the stub in place.
    setExportFileChooser(old);
    EXPECT_EQ(proposed, QStringLiteral("软件_一班_花名册"));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));
    const sheet::ReadResult r = sheet::readFirstSheet(dir.filePath(QStringLiteral("one.xlsx")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sheet->rowCount(), 4);

    // Deleting the cached window makes the next openHere build a new one for user u1.
    delete w; // one window per code: the next opening makes a new one
    // u1 holds a right for a different module only, so this one grants nothing.
    addUser(QStringLiteral("u1"), QStringLiteral("fmcj_Other"), {QStringLiteral("D01")});
    auto* refused = qobject_cast<Tfmcj_PrtCjBoard*>(openHere(401, QStringLiteral("u1")));
    ASSERT_NE(refused, nullptr); // the window stays open
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("对不起,在当前模块中您没有任何执行权限！")));
    // The refused window stays open, but it cannot run a query.
    EXPECT_FALSE(refused->btnYes->isEnabled());
}

// Runs every PrtCjBoardTest once for each database kind.
INSTANTIATE_TEST_SUITE_P(Db, PrtCjBoardTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
