// The two score-entry windows in the real program, opened from the main window as its menu does
// (module libraries, the demonstration school, SQLite and PostgreSQL) at 1024×768, every key sent to
// the widget that has the focus: what the sheet page shows, the totals, ranks and top marks of a sheet
// with the shapes schools have, what an unreadable score says, and a save that another office
// overtook.
#include "tests/main/mainwindowfixture.h"
#include "tests/support/scoreshapes.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTableView>

namespace tavu::test {
namespace {

const QString kClass = QStringLiteral("2024001010101"); // 24级计算机应用1班 of department 001

class ScoreSheetsTest : public DemoProgramTest {
protected:
    // The window of the score menu item (402 单科成绩, 403 总成绩) with the demonstration class's
    // sheet of the year, term and exam type confirmed (and the course, for single-course entry).
    QWidget* openSheet(int tag, int year, int term, const QString& examType, const QString& course = {}) {
        QWidget* w = openFromMenu(*m_main, MenuHandler::CJMenuFunc, tag);
        if (!w) return nullptr;
        fillScoreConditions(w, kClass, year, term, examType, course);
        const QString ksno = w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text();
        EXPECT_FALSE(ksno.isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        return ksno.isEmpty() ? nullptr : w;
    }
    static QTableView* gridOf(QWidget* w, const char* name) {
        return w->findChild<QTableView*>(QString::fromLatin1(name));
    }
    // The column of a grid under a title; -1 when none.
    static int columnTitled(QTableView* g, const QString& title) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
        return -1;
    }
    // The row of a student in a grid (by the 学号 column); -1 when none.
    static int rowOf(QTableView* g, const QString& studentNo) {
        const int c = columnTitled(g, QStringLiteral("学号"));
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, c).data().toString() == studentNo) return r;
        return -1;
    }
    static QString cell(QTableView* g, int row, int column) {
        return g->model()->index(row, column).data().toString();
    }
    // Puts the grid's cursor on a cell, as the arrow keys would, and types into it.
    static void typeInto(QTableView* g, int row, int column, const QString& text) {
        ASSERT_TRUE(g->hasFocus() || g->isAncestorOf(focused()));
        const QModelIndex at = g->model()->index(row, column);
        g->scrollTo(at);
        g->setCurrentIndex(at);
        QCoreApplication::processEvents();
        typeText(text);
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return account().scalar(sql, params);
    }
    // After 修改, types a score into a cell and saves with Ctrl+S: the refusal expected (when one is)
    // is shown and nothing is written, and the edit is given up; else the save says so and the score
    // read back by sql is the number stored.
    void saveTypedScore(QWidget* w, QTableView* grid, int row, int column, const QString& typed,
                        const QString& sql, const QVariantMap& key, const QString& refusal, double stored) {
        const QVariant before = value(sql, key);
        pressButton(w, "btnEdit");
        prompts->clear();
        typeInto(grid, row, column, typed);
        sendKey(Qt::Key_S, Qt::ControlModifier);
        if (!refusal.isEmpty()) {
            EXPECT_EQ(prompts->lastText(), refusal) << prompts->lastText().toStdString();
            EXPECT_EQ(value(sql, key), before);
            pressButton(w, "btnCancel");
        } else {
            EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"))
                << prompts->lastText().toStdString();
            EXPECT_EQ(value(sql, key).toDouble(), stored);
        }
    }
    // The shaped sheet of the demonstration class in 2025, term 2, exam 03 (期末考试), its three
    // courses in the class's plan of that term.
    ShapedSheet addShaped(int fillers = 0) {
        const ShapedSheet sheet =
            shapedSheet(kClass, QStringLiteral("001"), 2025, 2, QStringLiteral("03"), QStringLiteral("00001"),
                        QStringLiteral("00002"), QStringLiteral("00003"), fillers);
        addShapedSheet(account(), sheet);
        plan(2, {sheet.courses[0], sheet.courses[1], sheet.courses[2]});
        return sheet;
    }
    // The demonstration class's course plan of a term of 2025 (its sheets of term 1 carry these five).
    void plan(int term, const QStringList& courses = {"00001", "00002", "00003", "01002", "01003"}) {
        for (const QString& course : courses)
            account().exec(
                QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, "
                               "CourseNO, KHFS_ID) values ('001', :C, 2025, :T, :K, 'T')"),
                {{QStringLiteral("C"), kClass}, {QStringLiteral("T"), term}, {QStringLiteral("K"), course}});
    }
    QString courseName(const QString& course) {
        return value(QStringLiteral("select CourseName from bs_Course where CourseNO = :c"),
                     {{QStringLiteral("c"), course}})
            .toString()
            .trimmed();
    }
};

// Every label of the sheet page shows its whole text in the main window of 1024×768, also with the
// audit line of an audited exam: the facts of the sheet (class, term, class code, sheet number, course
// count) beside each other, the audit line below them.
TEST_P(ScoreSheetsTest, TheSheetPageShowsEveryLabelWholeAt1024x768) {
    struct Case {
        const char* name;
        int tag;
        const char* course;
    };
    plan(1);
    for (const Case c : {Case{"总成绩", 403, ""}, Case{"单科成绩", 402, "00001"}}) {
        SCOPED_TRACE(c.name);
        QWidget* w = openSheet(c.tag, 2025, 1, QStringLiteral("02"), QString::fromLatin1(c.course));
        ASSERT_NE(w, nullptr);
        ASSERT_LE(m_main->width(), 1024);
        auto* page = w->findChild<QWidget*>(QStringLiteral("Tab2"));
        ASSERT_TRUE(page && page->isVisible());
        auto* warning = page->findChild<QLabel*>(QStringLiteral("lbCHKWarning"));
        ASSERT_TRUE(warning && warning->isVisible()) << "the demonstration exam 02 is audited";
        int shown = 0;
        for (QLabel* l : page->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            ++shown;
            SCOPED_TRACE(l->text().toStdString());
            if (l->wordWrap()) {
                EXPECT_LE(l->heightForWidth(l->contentsRect().width()), l->contentsRect().height());
            } else {
                const QSize need = l->fontMetrics().size(Qt::TextShowMnemonic, l->text());
                EXPECT_LE(need.width(), l->contentsRect().width());
                EXPECT_LE(need.height(), l->contentsRect().height());
            }
            // inside the page as it is shown
            const QRect onPage(l->mapTo(page, QPoint(0, 0)), l->size());
            EXPECT_TRUE(page->rect().contains(onPage)) << onPage.x() << "," << onPage.right();
        }
        EXPECT_GE(shown, 5);
        auto* ksno = page->findChild<QLineEdit*>(QStringLiteral("edtKSNO"));
        ASSERT_NE(ksno, nullptr);
        EXPECT_LE(ksno->fontMetrics().horizontalAdvance(ksno->text()), ksno->contentsRect().width() - 4)
            << ksno->text().toStdString();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// What is typed into a single-course score cell is stored as the mark or special value it reads as;
// a score the sheet cannot take names the student it was typed for, with what was typed, and
// nothing is written. A mistyped letter is never dropped on the way.
TEST_P(ScoreSheetsTest, ATypedSingleCourseScoreIsStoredOrRefusedNamingTheStudent) {
    struct Case {
        const char* typed;
        const char* why; // null: taken
        double stored;
    };
    plan(1);
    QWidget* w = openSheet(402, 2025, 1, QStringLiteral("03"), QStringLiteral("00001"));
    ASSERT_NE(w, nullptr);
    const QString ksno = w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text();
    QTableView* grid = gridOf(w, "DBGridEhOneKC");
    ASSERT_NE(grid, nullptr);
    const int score = columnTitled(grid, QStringLiteral("分数"));
    ASSERT_GE(score, 0);
    int row = 0;
    for (const Case c : {Case{"8O", "无法识别", 0}, Case{"101", "超出范围", 0}, Case{"-5", "超出范围", 0},
                         Case{"缺考", nullptr, -901}, Case{"66.35", nullptr, 66.35}}) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const QString student = cell(grid, row, columnTitled(grid, QStringLiteral("学号")));
        const QString name = cell(grid, row, columnTitled(grid, QStringLiteral("姓名")));
        ASSERT_FALSE(student.isEmpty() || name.isEmpty());
        const QString sql = QStringLiteral("select Score1 from ks_CJDetail where KSNO=:K and StudentNO=:S");
        const QVariantMap key{{QStringLiteral("K"), ksno}, {QStringLiteral("S"), student}};
        const QString refusal =
            c.why ? QStringLiteral("学生[%1 %2]的成绩“%3”%4！")
                            .arg(student, name, typed, QString::fromUtf8(c.why)) +
                        QStringLiteral("成绩必须是0到100之间的数字，或者填写缺考(旷考)、缓考、作弊(舞弊)"
                                       "（-901、-902、-903）。")
                  : QString();
        saveTypedScore(w, grid, row, score, typed, sql, key, refusal, c.stored);
        ++row;
    }
}

// The overall sheet of a class with the shapes schools have: totals of every course column up to the
// last one, rounded to hundredths; equal totals share a rank in both ranking styles; digit-only
// student numbers keep their leading zero; another class's sheet keeps its total and rank. More
// students than a save reads back at once.
TEST_P(ScoreSheetsTest, TotalsAndRanksOfAShapedSheet) {
    const ShapedSheet sheet = addShaped(520);
    QWidget* w = openSheet(403, 2025, 2, QStringLiteral("03"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text(), sheet.ksno);
    QTableView* grid = gridOf(w, "DBGridEh_AllScore");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), sheet.students.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(columnTitled(grid, courseName(sheet.courses[i])), 0) << sheet.courses[i].toStdString();

    const int total = columnTitled(grid, QStringLiteral("总分"));
    const int rank = columnTitled(grid, QStringLiteral("名次"));
    ASSERT_GE(total, 0);
    ASSERT_GE(rank, 0);
    const auto stored = [&](const ShapedStudent& st, const char* column) {
        return value(QStringLiteral("select %1 from ks_CJDetail where KSNO = :K and StudentNO = :S")
                         .arg(QString::fromLatin1(column)),
                     {{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), st.studentNo}});
    };

    // Ranked before 计算总分: by the totals stored, here as the database's own sum of the first two
    // courses wrote them (77.3 + 66.35 on a database file lies a hair below 143.65).
    for (const ShapedStudent& st : sheet.students)
        account().exec(
            QStringLiteral("update ks_CJDetail set SumScore = :T where KSNO = :K and StudentNO = :S"),
            {{QStringLiteral("T"), st.total},
             {QStringLiteral("K"), sheet.ksno},
             {QStringLiteral("S"), st.studentNo}});
    account().exec(QStringLiteral("update ks_CJDetail set SumScore = Score1 + Score2 where KSNO = :K and "
                                  "StudentNO = :S"),
                   {{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), sheet.students[0].studentNo}});
    pressButton(w, "btnMingCi");
    for (const ShapedStudent& st : sheet.students)
        EXPECT_EQ(stored(st, "ZMingCi").toInt(), st.competition) << st.studentNo.toStdString();
    account().exec(QStringLiteral("update ks_CJDetail set SumScore = null, ZMingCi = null where KSNO = :K"),
                   {{QStringLiteral("K"), sheet.ksno}});
    pressButton(w, "btnRefresh");

    pressButton(w, "btnSumScore");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("总分计算完毕！")) << prompts->lastText().toStdString();
    for (const ShapedStudent& st : sheet.students) {
        SCOPED_TRACE(st.studentNo.toStdString());
        EXPECT_EQ(stored(st, "SumScore").toDouble(), st.total);
        const int r = rowOf(grid, st.studentNo);
        ASSERT_GE(r, 0);
        EXPECT_EQ(cell(grid, r, total).toDouble(), st.total) << cell(grid, r, total).toStdString();
    }

    struct Style {
        const char* mingCiStyle;
        int ShapedStudent::*rank;
    };
    for (const Style s : {Style{"1", &ShapedStudent::competition}, Style{"2", &ShapedStudent::dense}}) {
        SCOPED_TRACE(s.mingCiStyle);
        account().exec(
            QStringLiteral("update ks_CJMain set MingCiStyle = :S where KSNO = :K"),
            {{QStringLiteral("S"), QString::fromLatin1(s.mingCiStyle)}, {QStringLiteral("K"), sheet.ksno}});
        pressButton(w, "btnMingCi");
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("恭喜！成绩排名已成功完成！")));
        for (const ShapedStudent& st : sheet.students) {
            SCOPED_TRACE(st.studentNo.toStdString());
            EXPECT_EQ(stored(st, "ZMingCi").toInt(), st.*s.rank);
            EXPECT_EQ(cell(grid, rowOf(grid, st.studentNo), rank), QString::number(st.*s.rank));
        }
    }
    const QVariantMap other{{QStringLiteral("K"), sheet.otherKsno}};
    EXPECT_EQ(value(QStringLiteral("select SumScore from ks_CJDetail where KSNO = :K"), other).toDouble(),
              sheet.otherTotal);
    EXPECT_EQ(value(QStringLiteral("select ZMingCi from ks_CJDetail where KSNO = :K"), other).toInt(),
              sheet.otherRank);
}

// Each mark of the overall sheet is held against its own course's top mark: 100, 150 and 120 on one
// sheet, the last score column among them; then the same sheet with its first course out of 150 and
// its second out of 100, where 130 typed in the second course is refused although the first takes it.
TEST_P(ScoreSheetsTest, EachMarkIsCheckedAgainstItsOwnCoursesTopMark) {
    const ShapedSheet sheet = addShaped();
    struct Case {
        int course; // 0: Score1, 1: Score2, 2: the last column
        const char* typed;
        double top; // 0: taken
    };
    struct Shape {
        const char* name;
        const char* grading[2]; // of the first two courses; the last is out of 120
        std::vector<Case> cases;
    };
    const Shape shapes[] = {
        {"100, 150, 120",
         {"A", "C"},
         {{0, "100.5", 100},
          {0, "100", 0},
          {1, "150.01", 150},
          {1, "130.5", 0},
          {2, "130", 120},
          {2, "120", 0},
          {2, "-1", 120},
          {1, "缓考", 0}}},
        {"150, 100, 120", {"C", "A"}, {{1, "130", 100}, {0, "130", 0}, {1, "100", 0}, {0, "150.5", 150}}},
    };
    const QString columns[3] = {QStringLiteral("Score1"), QStringLiteral("Score2"), sheet.lastColumn};
    const ShapedStudent& st = sheet.students[5]; // 陈五: no mark in the first two courses
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (int i = 0; i < 2; ++i)
            account().exec(
                QStringLiteral("update ks_CJNote set JiFenZhi_ID = :G where KSNO = :K and CourseNO = :C"),
                {{QStringLiteral("G"), QString::fromLatin1(shape.grading[i])},
                 {QStringLiteral("K"), sheet.ksno},
                 {QStringLiteral("C"), sheet.courses[i]}});
        QWidget* w = openSheet(403, 2025, 2, QStringLiteral("03"));
        ASSERT_NE(w, nullptr);
        QTableView* grid = gridOf(w, "DBGridEh_AllScore");
        ASSERT_NE(grid, nullptr);
        for (const Case& c : shape.cases) {
            SCOPED_TRACE(std::to_string(c.course) + " " + c.typed);
            const QString typedText = QString::fromUtf8(c.typed);
            const QString name = courseName(sheet.courses[c.course]);
            const int column = columnTitled(grid, name);
            ASSERT_GE(column, 0) << name.toStdString();
            const QString sql =
                QStringLiteral("select %1 from ks_CJDetail where KSNO = :K and StudentNO = :S")
                    .arg(columns[c.course]);
            const QVariantMap key{{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), st.studentNo}};
            const QString refusal =
                c.top > 0
                    ? QStringLiteral("学生[%1]的[%2]成绩不正确：%3\n成绩必须是0到%4之间的数字，或者填写缺考("
                                     "旷考)、缓考、作弊(舞弊)（-901、-902、-903）。")
                          .arg(st.studentNo, name, typedText)
                          .arg(c.top)
                    : QString();
            saveTypedScore(w, grid, rowOf(grid, st.studentNo), column, typedText, sql, key, refusal,
                           typedText == QStringLiteral("缓考") ? -902.0 : typedText.toDouble());
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A save that another office overtook (it changed one of the rows meanwhile) is refused in the words
// the clerk knows, the sheet's caption and its key's captions with the row's values; nothing of the
// batch is written and the typed scores stay for another try.
TEST_P(ScoreSheetsTest, ASaveAnotherOfficeOvertookNamesTheSheetByItsCaptions) {
    const ShapedSheet sheet = addShaped();
    struct Case {
        const char* name;
        int tag;
        const char* grid;
        const char* course;
        const char* failure; // what the window puts before the reason
    };
    for (const Case c : {Case{"总成绩", 403, "DBGridEh_AllScore", "", "数据保存出错！原因：\r"},
                         Case{"单科成绩", 402, "DBGridEhOneKC", "00001", "数据保存出错！原因：\n"}}) {
        SCOPED_TRACE(c.name);
        QWidget* w = openSheet(c.tag, 2025, 2, QStringLiteral("03"), QString::fromLatin1(c.course));
        ASSERT_NE(w, nullptr);
        QTableView* grid = gridOf(w, c.grid);
        const int column = c.tag == 403 ? columnTitled(grid, courseName(sheet.courses[0]))
                                        : columnTitled(grid, QStringLiteral("分数"));
        ASSERT_GE(column, 0);
        const ShapedStudent& mine = sheet.students[2];   // 0024003
        const ShapedStudent& theirs = sheet.students[1]; // 2024002
        pressButton(w, "btnEdit");
        typeInto(grid, rowOf(grid, mine.studentNo), column, QStringLiteral("61.5"));
        sendKey(Qt::Key_Return);
        typeInto(grid, rowOf(grid, theirs.studentNo), column, QStringLiteral("62.25"));
        sendKey(Qt::Key_Return);
        const QString sql =
            QStringLiteral("select Score1 from ks_CJDetail where KSNO = :K and StudentNO = :S");
        const auto stored = [&](const ShapedStudent& st) {
            return value(sql, {{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), st.studentNo}});
        };
        // the other office
        account().exec(
            QStringLiteral("update ks_CJDetail set Score1 = 88 where KSNO = :K and StudentNO = :S"),
            {{QStringLiteral("K"), sheet.ksno}, {QStringLiteral("S"), theirs.studentNo}});
        prompts->clear();
        sendKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(
            prompts->lastText(),
            QString::fromUtf8(c.failure) +
                QStringLiteral("数据已被其他用户修改或删除（表 原始成绩表，关键字 考试流水号=%1，学号=%2），"
                               "请重新打开后再修改！")
                    .arg(sheet.ksno, theirs.studentNo))
            << prompts->lastText().toStdString();
        EXPECT_EQ(stored(mine).toDouble(), mine.first.toDouble());
        EXPECT_EQ(stored(theirs).toDouble(), 88.0);
        EXPECT_EQ(cell(grid, rowOf(grid, mine.studentNo), column), QStringLiteral("61.5"));
        EXPECT_EQ(cell(grid, rowOf(grid, theirs.studentNo), column), QStringLiteral("62.25"));
        auto* save = w->findChild<QAbstractButton*>(QStringLiteral("btnSave"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isEnabled());
        pressButton(w, "btnCancel");
        // put the row back for the next window
        account().exec(
            QStringLiteral("update ks_CJDetail set Score1 = :V where KSNO = :K and StudentNO = :S"),
            {{QStringLiteral("V"), theirs.first},
             {QStringLiteral("K"), sheet.ksno},
             {QStringLiteral("S"), theirs.studentNo}});
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ScoreSheetsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
