// The keys inside the grids where the clerk types, in the real program: each window opened from the
// main window as its menu does (module libraries, the demonstration school, SQLite and PostgreSQL),
// every key sent to the widget that has the focus, what was typed read back from the database.
#include "common/globals.h"
#include "common/grid/cellkeys.h"
#include "common/windowkeys.h"
#include "main/launcher.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/db/command.h"
#include "platform/db/datasetmodel.h"
#include "schema/schema.h"
#include "tests/main/dialogwatch.h"
#include "tests/main/mainwindowstart.h"
#include "tests/main/menukeys.h"
#include "tests/main/programfixture.h"
#include "tests/support/sheetfiles.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace tavu::test {
namespace {

class GridKeysTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // the demonstration school is a school edition's data
        if (accountNames() == db::ColumnNames::School) schema::ensureDemoData(account());
        linkModules(programPath());
        installWindowKeys(qApp);
    }
    void TearDown() override {
        closeMainWindow(m_main);
        ProgramFixture::TearDown();
    }

    // The main window after the administrator's login; the bureau's edition on request.
    void start(bool bureau = false) {
        if (bureau)
            writeProgramFile(QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=903\n"));
        m_main = loggedInMainWindow();
    }

    // A window of the menus, as its menu item opens it; keys, text and buttons as the clerk gives them.
    QWidget* open(MenuHandler handler, int tag) { return openFromMenu(*m_main, handler, tag); }
    static QWidget* focus() { return focused(); }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { sendKey(k, mods); }
    static void type(const QString& text) { typeText(text); }
    static void press(QWidget* w, const char* name) { pressButton(w, name); }
    static QTableView* gridOf(QWidget* w, const char* name) {
        return w->findChild<QTableView*>(QString::fromLatin1(name));
    }
    static bool inside(QWidget* outer, QWidget* w) { return w && (w == outer || outer->isAncestorOf(w)); }
    // The data model of a grid made by a module library (whose own copy of the class qobject_cast
    // does not know): found by the class's name.
    static const db::DataSetModel* dataModelOf(QTableView* grid) {
        QAbstractItemModel* m = grid ? grid->model() : nullptr;
        return m && m->inherits("tavu::db::DataSetModel") ? static_cast<const db::DataSetModel*>(m) : nullptr;
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return account().scalar(sql, params);
    }

    std::unique_ptr<TfmMain> m_main;
};

// ---------------------------------------------------------------- the overall and single-course sheets

const QString kClass = QStringLiteral("2024001010101");

// The demonstration class's plan for the term of its sheets: its five courses.
void planCourses(db::Connection& conn) {
    for (const char* course : {"00001", "00002", "00003", "01002", "01003"})
        conn.exec(QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, "
                                 "KHFS_ID) values ('001', :C, 2025, 1, :K, 'T')"),
                  {{QStringLiteral("C"), kClass}, {QStringLiteral("K"), QString::fromLatin1(course)}});
}

// The condition page of a score window filled for the demonstration class's term (2025, term 1).
void pickSheet(QWidget* w, const QString& examType, const QString& course = {}) {
    fillScoreConditions(w, kClass, 2025, 1, examType, course);
}

// The students of the sheet in the grid's order (by student number).
QStringList studentsOf(db::Connection& conn, const QString& ksno) {
    QStringList out;
    db::Command q(conn, QStringLiteral("select StudentNO from ks_CJDetail where KSNO=:K order by StudentNO"));
    q.bind(QStringLiteral("K"), ksno).exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

struct SheetCase {
    const char* name;
    bool enterDown;
    bool secondCourseMoved; // the clerk dragged the second course's title after the third's
    // where 61, 62 and 63 land: row (student) and score column
    std::array<std::pair<int, int>, 3> cells;
};

class OverallSheetKeys : public GridKeysTest {};

// 61 Tab 62 Enter 63 after 修改, saved by Ctrl+S: each score on the student and
// course it was typed into, with either Enter setting; Tab follows Enter on this sheet, and going
// right both follow the courses as the titles stand.
TEST_P(OverallSheetKeys, EachTypedScoreLandsWhereItWasTyped) {
    const SheetCase cases[] = {
        {"enter goes right", false, false, {{{0, 1}, {0, 2}, {0, 3}}}},
        {"enter goes right, a course moved", false, true, {{{0, 1}, {0, 3}, {0, 2}}}},
        {"enter goes down", true, false, {{{0, 1}, {1, 1}, {2, 1}}}},
    };
    planCourses(account());
    start();
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = open(MenuHandler::CJMenuFunc, 403);
        ASSERT_NE(w, nullptr);
        pickSheet(w, QStringLiteral("03"));
        const QString ksno = w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text();
        ASSERT_FALSE(ksno.isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        if (c.enterDown) w->findChild<QRadioButton*>(QStringLiteral("radEnterDown"))->setChecked(true);
        QTableView* grid = gridOf(w, "DBGridEh_AllScore");
        if (c.secondCourseMoved) {
            const db::DataSetModel* sheet = dataModelOf(grid);
            ASSERT_NE(sheet, nullptr);
            QHeaderView* titles = grid->horizontalHeader();
            titles->moveSection(titles->visualIndex(sheet->columnOfField(QStringLiteral("Score2"))),
                                titles->visualIndex(sheet->columnOfField(QStringLiteral("Score3"))));
        }
        grid->setFocus();
        press(w, "btnEdit"); // 修改
        ASSERT_TRUE(inside(grid, focus())) << "focus on " << focus()->objectName().toStdString();
        EXPECT_EQ(grid->currentIndex().row(), 0);
        EXPECT_TRUE(grid->currentIndex().flags() & Qt::ItemIsEditable);
        type(QStringLiteral("61"));
        key(Qt::Key_Tab);
        type(QStringLiteral("62"));
        key(Qt::Key_Return);
        type(QStringLiteral("63"));
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功保存")))
            << prompts->lastText().toStdString();
        const QStringList students = studentsOf(account(), ksno);
        for (int i = 0; i < 3; ++i) {
            const auto [row, score] = c.cells[size_t(i)];
            EXPECT_EQ(value(QStringLiteral("select Score%1 from ks_CJDetail where KSNO=:K and StudentNO=:S")
                                .arg(score),
                            {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), students.value(row)}})
                          .toDouble(),
                      61 + i)
                << "student " << row << " score " << score;
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// An audited exam: its course titles say so, the header names them in red, and a digit typed into
// one says why nothing changes.
TEST_P(OverallSheetKeys, AnAuditedCourseSaysWhyTypingChangesNothing) {
    planCourses(account());
    start();
    QWidget* w = open(MenuHandler::CJMenuFunc, 403);
    ASSERT_NE(w, nullptr);
    pickSheet(w, QStringLiteral("02"));
    const QString ksno = w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text();
    ASSERT_FALSE(ksno.isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    QTableView* grid = gridOf(w, "DBGridEh_AllScore");
    auto* warning = w->findChild<QLabel*>(QStringLiteral("lbCHKWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(warning->text().startsWith(QStringLiteral("(已审核成绩不能修改：")))
        << warning->text().toStdString();
    const QString title = grid->model()->headerData(4, Qt::Horizontal).toString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("(已审核)"))) << title.toStdString();
    const QVariant before =
        value(QStringLiteral("select Score1 from ks_CJDetail where KSNO=:K and StudentNO=:S"),
              {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), studentsOf(account(), ksno).value(0)}});
    grid->setFocus();
    press(w, "btnEdit");
    ASSERT_TRUE(inside(grid, focus()));
    grid->setCurrentIndex(grid->model()->index(0, 4));
    prompts->clear();
    type(QStringLiteral("5"));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("已审核成绩不能修改")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(focus(), grid); // no editor opened
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(
        value(QStringLiteral("select Score1 from ks_CJDetail where KSNO=:K and StudentNO=:S"),
              {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), studentsOf(account(), ksno).value(0)}}),
        before);
}

INSTANTIATE_TEST_SUITE_P(Db, OverallSheetKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

class SingleCourseKeys : public GridKeysTest {};

// The one score column: Tab and Enter both go on to the next student's score.
TEST_P(SingleCourseKeys, TabAndEnterGoToTheNextStudent) {
    planCourses(account());
    start();
    QWidget* w = open(MenuHandler::CJMenuFunc, 402);
    ASSERT_NE(w, nullptr);
    pickSheet(w, QStringLiteral("03"), QStringLiteral("00001"));
    const QString ksno = w->findChild<QLineEdit*>(QStringLiteral("edtKSNO"))->text();
    ASSERT_FALSE(ksno.isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    QTableView* grid = gridOf(w, "DBGridEhOneKC");
    grid->setFocus();
    press(w, "btnEdit");
    ASSERT_TRUE(inside(grid, focus()));
    type(QStringLiteral("71"));
    key(Qt::Key_Tab);
    type(QStringLiteral("72"));
    key(Qt::Key_Return);
    type(QStringLiteral("73"));
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功保存")))
        << prompts->lastText().toStdString();
    const QStringList students = studentsOf(account(), ksno);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(value(QStringLiteral("select Score1 from ks_CJDetail where KSNO=:K and StudentNO=:S"),
                        {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), students.value(i)}})
                      .toDouble(),
                  71 + i)
            << "student " << i;
}

INSTANTIATE_TEST_SUITE_P(Db, SingleCourseKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- rows added with 新增

struct NewRowCase {
    const char* name;
    bool bureau;
    int tag;
    QStringList keys; // texts to type, or "Tab", "BackTab", "Enter"
    QString check;    // a query on the saved row
    QStringList expected;
    bool leavesGrid; // the last Tab went past the grid's last cell
};

class NewRowKeys : public GridKeysTest {
protected:
    // 新增 pressed by the keyboard puts the cursor on the new row's first cell; what is typed with Tab,
    // Shift+Tab and Enter between the cells is saved in the cells it was typed into (Ctrl+S), also when
    // the last Tab left the grid.
    void typeNewRows(std::initializer_list<NewRowCase> cases) {
        for (const NewRowCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (m_main) {
                for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
                    sub->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                m_main.reset();
            }
            QFile::remove(programPath() + QStringLiteral("/SoftVerType.ini"));
            start(c.bureau);
            QWidget* w = open(MenuHandler::MenuFunc, c.tag);
            ASSERT_NE(w, nullptr);
            QTableView* grid = gridOf(w, "DBGridEhMain");
            ASSERT_NE(grid, nullptr);
            press(w, "btnNew");
            ASSERT_TRUE(inside(grid, focus())) << "focus on " << focus()->objectName().toStdString();
            const int newRow = grid->currentIndex().row();
            EXPECT_EQ(newRow, grid->model()->rowCount() - 1);
            EXPECT_EQ(grid->currentIndex().column(), 0);
            for (const QString& k : c.keys) {
                if (k == QLatin1String("Tab"))
                    key(Qt::Key_Tab);
                else if (k == QLatin1String("BackTab"))
                    key(Qt::Key_Backtab, Qt::ShiftModifier);
                else if (k == QLatin1String("Enter"))
                    key(Qt::Key_Return);
                else
                    type(k);
            }
            EXPECT_EQ(inside(grid, focus()), !c.leavesGrid)
                << "focus on " << focus()->objectName().toStdString();
            if (!c.leavesGrid) {
                EXPECT_EQ(grid->currentIndex().row(), newRow); // Enter on the last row stays
            }
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功保存")))
                << prompts->lastText().toStdString();
            db::Command q(account(), c.check);
            q.exec();
            ASSERT_TRUE(q.next()) << c.check.toStdString();
            for (int i = 0; i < c.expected.size(); ++i)
                EXPECT_EQ(q.value(i).toString().trimmed(), c.expected[i]) << i;
        }
    }
};

// The bureau's windows run on a database of the bureau's column names.
class BureauNewRowKeys : public NewRowKeys {
protected:
    db::ColumnNames accountNames() const override { return db::ColumnNames::Bureau; }
};

TEST_P(NewRowKeys, TypedCellsAreSavedWhereTheyWereTyped) {
    typeNewRows({
        {"department",
         false,
         101,
         {"009", "Tab", "化学系", "Enter"},
         "select DepartName from bs_Depart where DepartNO='009'",
         {"化学系"},
         false},
    });
}

TEST_P(BureauNewRowKeys, TypedCellsAreSavedWhereTheyWereTyped) {
    typeNewRows({
        {"school",
         true,
         9901,
         {"S03", "Tab", "南湖中学", "Tab", "王老师", "Enter"},
         "select SchoolName, LinkMan from bs_EduSchool where SchoolNO='S03'",
         {"南湖中学", "王老师"},
         false},
        {"school, back and past the last cell",
         true,
         9901,
         {"S04", "Tab", "x", "BackTab", "S05", "Tab", "北湖中学", "Tab", "李", "Tab", "8801", "Tab", "a@b",
          "Tab", "备注", "Tab"},
         "select SchoolName, LinkMan, TelNO, EMail, Remark from bs_EduSchool where SchoolNO='S05'",
         {"北湖中学", "李", "8801", "a@b", "备注"},
         true},
    });
}

// The bureau's student search, opened by Enter on 查找, is the active window with the focus in it,
// and what the clerk types lands there, not in the window behind.
TEST_P(BureauNewRowKeys, TheStudentSearchTakesTheKeyboard) {
    start(true);
    QWidget* w = open(MenuHandler::MenuFunc, 9902);
    ASSERT_NE(w, nullptr);
    press(w, "btnSeek");
    QWidget* dlg = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("fmbs_SeekStudent") && top->isVisible()) dlg = top;
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dlg; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside(dlg, focus()); }, 3000));
    for (int i = 0; i < 20 && !qobject_cast<QLineEdit*>(focus()); ++i)
        key(Qt::Key_Tab);
    auto* edit = qobject_cast<QLineEdit*>(focus());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(inside(dlg, edit));
    edit->clear();
    type(QStringLiteral("S0"));
    EXPECT_EQ(edit->text(), QStringLiteral("S0"));
    dlg->close();
}

INSTANTIATE_TEST_SUITE_P(Db, BureauNewRowKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, NewRowKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- columns moved and hidden

struct ArrowCase {
    const char* name;
    const char* columns; // the clerk's saved order of the columns ("" for none saved)
    const char* hidden;
    QStringList keys; // texts to type, or "Left", "Right"
    QString code, name_, remark;
};

class ArrowKeys : public GridKeysTest {};

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text.toUtf8());
}

// ← and →, Tab and Shift+Tab from a typed cell of a new department go to the column shown beside it,
// as the clerk's saved layout puts the columns: moved ones where they were put, hidden ones passed
// over. What was typed is saved in the column it was typed into.
TEST_P(ArrowKeys, ArrowsFollowTheColumnsOnScreen) {
    const ArrowCase cases[] = {
        {"as designed", "", "", {"061", "Right", "化学系"}, "061", "化学系", ""},
        {"hidden",
         "DepartNO,DepartName,HasMajor,Remark",
         "HasMajor",
         {"062", "Right", "化学系", "Right", "夜校", "Left", "化学二系"},
         "062",
         "化学二系",
         "夜校"},
        {"moved",
         "DepartNO,Remark,DepartName,HasMajor",
         "",
         {"063", "Right", "夜校", "Right", "化学系"},
         "063",
         "化学系",
         "夜校"},
        // the new row starts on the first column shown
        {"moved and hidden",
         "Remark,DepartName,HasMajor,DepartNO",
         "HasMajor",
         {"夜校", "Right", "化学系", "Right", "064", "Left", "化学二系"},
         "064",
         "化学二系",
         "夜校"},
        // Tab and Shift+Tab go the same way, passing over hidden columns (the check box of 有专业
        // is a stop of its own where it is shown)
        {"Tab, as designed",
         "",
         "",
         {"065", "Tab", "化学系", "Tab", "Tab", "夜校", "BackTab", "BackTab", "化学二系"},
         "065",
         "化学二系",
         "夜校"},
        {"Tab, hidden",
         "DepartNO,DepartName,HasMajor,Remark",
         "HasMajor",
         {"066", "Tab", "化学系", "Tab", "夜校", "BackTab", "化学二系"},
         "066",
         "化学二系",
         "夜校"},
        {"Tab, moved",
         "DepartNO,Remark,DepartName,HasMajor",
         "",
         {"067", "Tab", "夜校", "Tab", "化学系", "BackTab", "夜校二"},
         "067",
         "化学系",
         "夜校二"},
        {"Tab, moved and hidden",
         "Remark,DepartName,HasMajor,DepartNO",
         "HasMajor",
         {"夜校", "Tab", "化学系", "Tab", "068", "BackTab", "化学二系"},
         "068",
         "化学二系",
         "夜校"},
    };
    start();
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString layout = gUserPath + QStringLiteral("/Prandel.Ini");
        QFile::remove(layout);
        if (*c.columns)
            writeText(layout, QStringLiteral("[fmbs_Depart]\nColumns=%1\nHidden=%2\n")
                                  .arg(QLatin1String(c.columns), QLatin1String(c.hidden)));
        QWidget* w = open(MenuHandler::MenuFunc, 101);
        ASSERT_NE(w, nullptr);
        QTableView* grid = gridOf(w, "DBGridEhMain");
        ASSERT_NE(grid, nullptr);
        press(w, "btnNew");
        ASSERT_TRUE(inside(grid, focus())) << "focus on " << focus()->objectName().toStdString();
        for (const QString& k : c.keys) {
            if (k == QLatin1String("Left"))
                key(Qt::Key_Left);
            else if (k == QLatin1String("Right"))
                key(Qt::Key_Right);
            else if (k == QLatin1String("Tab"))
                key(Qt::Key_Tab);
            else if (k == QLatin1String("BackTab"))
                key(Qt::Key_Backtab, Qt::ShiftModifier);
            else
                type(k);
        }
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功保存")))
            << prompts->lastText().toStdString();
        db::Command q(account(),
                      QStringLiteral("select DepartName, Remark from bs_Depart where DepartNO=:D"));
        q.bind(QStringLiteral("D"), c.code).exec();
        ASSERT_TRUE(q.next()) << c.code.toStdString();
        EXPECT_EQ(q.value(0).toString().trimmed(), c.name_);
        EXPECT_EQ(q.value(1).toString().trimmed(), c.remark);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ArrowKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- every window of the menus

// A make-up list of the demonstration class: its first two students sit the first course again.
void seedMakeupList(db::Connection& conn) {
    const QString ksno = conn.scalar(QStringLiteral("select KSNO from ks_CJMain where ClassNO=:C and "
                                                    "ExamTypeNO='03' and TheYear=2025 and TheTerm=1"),
                                     {{QStringLiteral("C"), kClass}})
                             .toString();
    ASSERT_FALSE(ksno.isEmpty());
    const QStringList students = studentsOf(conn, ksno);
    ASSERT_GE(students.size(), 2);
    for (int i = 0; i < 2; ++i)
        conn.exec(QStringLiteral("insert into ks_BuKaoList (KSNO, CourseNO, StudentNO, DepartNO, ClassNO, "
                                 "TheYear, TheTerm, ExamTypeNO, FirstScore, PassedScore) values (:K, "
                                 "'00001', :S, '001', :C, 2025, 1, '03', :F, 60)"),
                  {{QStringLiteral("K"), ksno},
                   {QStringLiteral("S"), students[i]},
                   {QStringLiteral("C"), kClass},
                   {QStringLiteral("F"), 41 + i}});
}

// The condition page of 补考成绩 filled for the seeded list (2025 term 1, the final exam).
void pickMakeupList(QWidget* w) {
    chooseCode(w, "edtDepartNO", QStringLiteral("001"));
    for (const char* year : {"edtTheYear1", "edtTheYear2"})
        w->findChild<QSpinBox*>(QString::fromLatin1(year))->setValue(2025);
    for (const char* term : {"edtTheTerm1", "edtTheTerm2"})
        w->findChild<QComboBox*>(QString::fromLatin1(term))->setCurrentIndex(0);
    chooseCode(w, "edtExamTypeNO", QStringLiteral("03"));
    w->findChild<QAbstractButton*>(QStringLiteral("btnTab1_Yes"))->click();
    QCoreApplication::processEvents();
}

// The condition page of 等级考试成绩: the demonstration class, the English level exams.
void pickLevelExams(QWidget* w) {
    chooseCode(w, "edtDepartNO", QStringLiteral("001"));
    chooseCode(w, "edtClassNO_BY", kClass);
    w->findChild<QCheckBox*>(QStringLiteral("chkCET"))->setChecked(true);
    w->findChild<QAbstractButton*>(QStringLiteral("btnTab1_Yes"))->click();
    QCoreApplication::processEvents();
}

// The windows whose 新增 and 修改 stand on a page that conditions lead to, or that take a new row
// only under a branch of their tree: what the clerk does there first. Every other window of the
// menus starts a change as it opens.
const std::map<int, std::function<void(QWidget*)>>& pagesOfTheButtons() {
    static const std::map<int, std::function<void(QWidget*)>> steps = {
        {102, [](QWidget* w) { chooseBranch(w, QStringLiteral("001")); }},
        {103, [](QWidget* w) { chooseBranch(w, QStringLiteral("001")); }},
        {105, [](QWidget* w) { chooseBranch(w, kClass); }},
        {110, [](QWidget* w) { chooseBranch(w); }},
        {302, [](QWidget* w) { chooseBranch(w); }},
        {402, [](QWidget* w) { pickSheet(w, QStringLiteral("03"), QStringLiteral("00001")); }},
        {403, [](QWidget* w) { pickSheet(w, QStringLiteral("03")); }},
        {405, pickMakeupList},
        {406, pickLevelExams},
    };
    return steps;
}

// A grid being typed into: it has the keys of the cells and its cells start an editor by typing now.
QTableView* typedGridOf(QWidget* focus) {
    for (QWidget* w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (auto* g = qobject_cast<QTableView*>(w);
            g && CellKeys::isAttached(g) && (g->editTriggers() & QAbstractItemView::AnyKeyPressed))
            return g;
    return nullptr;
}

// The focus is where the clerk types: a field that takes text or a choice, or a cell of a grid being
// typed into that may be typed into.
bool typeable(QWidget* focus) {
    if (!focus || !focus->isEnabled() || qobject_cast<QAbstractButton*>(focus)) return false;
    if (QTableView* g = typedGridOf(focus))
        return focus != g || (g->currentIndex().flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    if (auto* e = qobject_cast<QLineEdit*>(focus)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(focus)) return !e->isReadOnly();
    return qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
           qobject_cast<QComboBox*>(focus->parentWidget()) ||
           qobject_cast<QAbstractSpinBox*>(focus->parentWidget());
}

// A cell of the current row whose editor takes typed text: the current one when it does, else the
// first such cell in the columns' order on screen.
QModelIndex textCellOf(QTableView* g, const db::DataSetModel* model) {
    if (!model) return {};
    const auto takesText = [g, model](const QModelIndex& cell) {
        return cell.isValid() && !g->isColumnHidden(cell.column()) && (cell.flags() & Qt::ItemIsEditable) &&
               cell.column() < model->columns().size() &&
               model->columns()[cell.column()].kind == db::ColumnSpec::Kind::Text;
    };
    const QModelIndex current = g->currentIndex();
    if (takesText(current)) return current;
    const QHeaderView* titles = g->horizontalHeader();
    for (int v = 0; v < titles->count(); ++v)
        if (const QModelIndex cell = g->model()->index(current.row(), titles->logicalIndex(v));
            takesText(cell))
            return cell;
    return {};
}

class ChangeFocus : public GridKeysTest {};

// 新增 and 修改 pressed by the keyboard in any window of the menus: the focus goes where the clerk
// types next (a field or a cell that may be typed into), never on to a button (where the next Enter
// would close the window or delete a row). Where it goes into a grid, a click on the cell that has
// the cursor followed at once by digits puts the digits into that cell, all of them.
TEST_P(ChangeFocus, AfterNewOrEditTheKeysLandWhereTheClerkTypes) {
    planCourses(account());
    seedMakeupList(account());
    start();
    int typedIntoGrids = 0;
    // 修改 with no row to change: the demonstration school has no fee task, due order or voucher yet
    // (their windows share the base window's 修改, which the others show).
    const QStringList nothingToChange = {QStringLiteral("505 btnEdit"), QStringLiteral("506 btnEdit"),
                                         QStringLiteral("508 btnEdit"), QStringLiteral("509 btnEdit")};
    // The windows whose 取消 asks before it throws typed rows away.
    const QList<int> asksBeforeCancel = {304};
    for (const ModuleCommand& cmd : moduleCommands()) {
        if (!cmd.enabled || cmd.tag == 9901 || cmd.tag == 9902 || cmd.library == QLatin1String("Zentaro"))
            continue;
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(cmd.tag).arg(cmd.windowKey).toStdString());
        // a window that is a dialog of its own is closed as it comes
        DialogWatch dialogs([](QDialog* dlg) { dlg->reject(); });
        const int before = int(m_main->mdiArea()->subWindowList().size());
        m_main->launcher().run(cmd);
        QCoreApplication::processEvents();
        dialogs.stop();
        if (int(m_main->mdiArea()->subWindowList().size()) != before + 1) continue;
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        QPointer<QWidget> w = sub->widget();
        const auto steps = pagesOfTheButtons().find(cmd.tag);
        if (steps != pagesOfTheButtons().end()) steps->second(w);
        for (const char* button : {"btnNew", "btnEdit"}) {
            auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
            if (!b || b->isHidden()) continue; // none, or none in this window's design
            // a button on a page not shown yet needs the steps that lead there in the table above
            ASSERT_TRUE(b->isVisible()) << button << " is on a page the table of steps does not reach";
            const QString which = QStringLiteral("%1 %2").arg(cmd.tag).arg(QLatin1String(button));
            if (!b->isEnabled()) {
                EXPECT_TRUE(nothingToChange.contains(which))
                    << button << " is off: the table of steps needs the "
                    << "choice that turns it on";
                continue;
            }
            prompts->clear();
            press(w, button);
            const std::string at = focus() ? focus()->objectName().toStdString() : "nothing";
            ASSERT_NE(focus(), nullptr) << button;
            EXPECT_TRUE(inside(w, focus()) && focus() != w) << button << ": focus on " << at;
            EXPECT_TRUE(typeable(focus()))
                << button << ": focus on " << focus()->metaObject()->className() << " " << at << " | "
                << prompts->texts().join(QLatin1Char('|')).toStdString();
            bool typed = false;
            if (QTableView* g = typedGridOf(focus())) {
                const QModelIndex cell = textCellOf(g, dataModelOf(g));
                if (cell.isValid()) {
                    ++typedIntoGrids;
                    typed = true;
                    if (g->currentIndex() != cell) clickCell(g, cell); // the cursor onto it first
                    clickCell(g, cell);                                // then the click on the current cell
                    type(QStringLiteral("85"));
                    EXPECT_TRUE(inside(g, focus())) << button;
                    key(Qt::Key_Tab); // keeps what was typed
                    const QString shown = cell.data().toString();
                    EXPECT_TRUE(shown == QLatin1String("85") || shown == QLatin1String("85.00"))
                        << button << ": column "
                        << g->model()->headerData(cell.column(), Qt::Horizontal).toString().toStdString()
                        << " shows " << shown.toStdString() << " | "
                        << prompts->texts().join(QLatin1Char('|')).toStdString();
                }
            }
            if (auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
                cancel && cancel->isVisible() && cancel->isEnabled()) {
                if (typed && asksBeforeCancel.contains(cmd.tag)) prompts->answer(true);
                cancel->click();
            }
            QCoreApplication::processEvents();
        }
        if (w) sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(typedIntoGrids, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeFocus, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// The record card, opened from 学生基本资料 by 学籍卡方式...: after 修改 and 新增 pressed by the keys,
// and on the new card that follows a save, the focus is on its first field (学号), not on 删除; a name
// typed after Tab is saved by Ctrl+S, and Enter in between asks nothing (no question to delete the
// student).
TEST_P(ChangeFocus, TheRecordCardStartsOnItsFirstField) {
    start();
    QWidget* w = open(MenuHandler::MenuFunc, 105);
    ASSERT_NE(w, nullptr);
    chooseBranch(w, kClass);
    const int students = value(QStringLiteral("select count(*) from bs_Student")).toInt();
    QString number;
    bool seen = false;
    DialogWatch cards([&](QDialog* card) {
        seen = true;
        const auto close = qScopeGuard([card] { card->reject(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == card; }, 3000));
        auto* first = card->findChild<QLineEdit*>(QStringLiteral("edtStudentNO"));
        ASSERT_NE(first, nullptr);
        number = first->text();
        press(card, "btnEdit");
        EXPECT_EQ(focus(), first) << "focus on "
                                  << (focus() ? focus()->objectName().toStdString() : "nothing");
        card->findChild<QCheckBox*>(QStringLiteral("ckAutoNew"))->setChecked(true); // 保存后自动新增
        key(Qt::Key_Tab);
        EXPECT_EQ(focus(), card->findChild<QLineEdit*>(QStringLiteral("edtStudentName")));
        type(QStringLiteral("王小明"));
        key(Qt::Key_Return);
        key(Qt::Key_S, Qt::ControlModifier);
        // the new card that follows the save starts on its first field too
        EXPECT_EQ(focus(), first) << "focus on "
                                  << (focus() ? focus()->objectName().toStdString() : "nothing");
        EXPECT_TRUE(first->text().isEmpty());
        press(card, "btnCancel");
        press(card, "btnNew");
        EXPECT_EQ(focus(), first) << "focus on "
                                  << (focus() ? focus()->objectName().toStdString() : "nothing");
        EXPECT_TRUE(first->text().isEmpty());
        press(card, "btnCancel");
    });
    press(w, "btnXJCard");
    cards.stop();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(prompts->texts().join(QLatin1Char('|')).contains(QStringLiteral("删除")))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from bs_Student")).toInt(), students);
    EXPECT_EQ(value(QStringLiteral("select StudentName from bs_Student where StudentNO=:S"),
                    {{QStringLiteral("S"), number}})
                  .toString()
                  .trimmed(),
              QStringLiteral("王小明"));
}

// 宿舍调整 opens on the field of the search mode that is checked (指定学号): a student number typed at
// once is the one the search looks for.
TEST_P(ChangeFocus, TheRoomMoveStartsOnTheCheckedSearchMode) {
    start();
    const QString resident =
        value(QStringLiteral("select min(a.StudentNO) from bs_Student a, bs_Room b, "
                             "bs_Class c where a.RoomNO=b.RoomNO and a.ClassNO=c.ClassNO"))
            .toString()
            .trimmed();
    ASSERT_FALSE(resident.isEmpty());
    QWidget* w = open(MenuHandler::RoomMenuFunc, 306);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->findChild<QRadioButton*>(QStringLiteral("rbStudent"))->isChecked());
    EXPECT_EQ(focus(), w->findChild<QLineEdit*>(QStringLiteral("edtStudentNO")))
        << "focus on " << (focus() ? focus()->objectName().toStdString() : "nothing");
    type(resident);
    press(w, "btnSearch");
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lbCount"))->text(), QStringLiteral("记录数:1"));
}

// ---------------------------------------------------------------- a click on a cell, then the keys

struct ClickTypeCase {
    const char* name;
    MenuHandler handler;
    int tag;
    const char* button; // 新增 or 修改
    const char* grid;
    // cells clicked and typed into: the row (-1: the row of the cursor) and the field, and the text
    QVector<std::tuple<int, const char*, const char*>> typed;
    QString check; // what the save wrote, read back (:C the demonstration class)
    QStringList expected;
};

class ClickThenType : public GridKeysTest {};

// In the grids the clerk types into, a click on the cell that has the cursor followed at once by the
// keys: every key lands in the cell (a first click on another cell moves the cursor there), and the
// save writes what was typed.
TEST_P(ClickThenType, EveryKeyTypedRightAfterAClickIsSaved) {
    const ClickTypeCase cases[] = {
        {"new department",
         MenuHandler::MenuFunc,
         101,
         "btnNew",
         "DBGridEhMain",
         {{-1, "DepartNO", "069"}, {-1, "DepartName", "化学系"}},
         "select DepartName from bs_Depart where DepartNO='069'",
         {"化学系"}},
        {"level exams",
         MenuHandler::CJMenuFunc,
         406,
         "btnEdit",
         "DBGridEhMain",
         {{0, "CET3", "85"}, {1, "CET3", "72"}, {1, "CET4", "64"}},
         "select b.CET3, b.CET4 from bs_Student a join ks_CET_JSJ b on b.StudentNO=a.StudentNO "
         "where a.ClassNO=:C order by a.SN_NO, a.StudentNO",
         {"85|", "72|64"}},
        {"make-up scores",
         MenuHandler::CJMenuFunc,
         405,
         "btnEdit",
         "DBGridEhMain",
         {{0, "BKScore", "85"}, {1, "BKScore", "58"}},
         "select BKScore, BKPassedID from ks_BuKaoList where ClassNO=:C order by StudentNO",
         {"85|T", "58|F"}},
        {"overall sheet",
         MenuHandler::CJMenuFunc,
         403,
         "btnEdit",
         "DBGridEh_AllScore",
         {{0, "Score1", "85"}, {1, "Score1", "77"}},
         "select d.Score1 from ks_CJDetail d join ks_CJMain m on m.KSNO=d.KSNO where m.ClassNO=:C and "
         "m.ExamTypeNO='03' and m.TheYear=2025 and m.TheTerm=1 order by d.StudentNO",
         {"85", "77"}},
    };
    planCourses(account());
    seedMakeupList(account());
    start();
    for (const ClickTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = open(c.handler, c.tag);
        ASSERT_NE(w, nullptr);
        if (const auto steps = pagesOfTheButtons().find(c.tag); steps != pagesOfTheButtons().end())
            steps->second(w);
        QTableView* grid = gridOf(w, c.grid);
        const db::DataSetModel* model = dataModelOf(grid);
        ASSERT_NE(model, nullptr);
        press(w, c.button);
        ASSERT_TRUE(inside(grid, focus())) << "focus on " << focus()->objectName().toStdString();
        const int cursorRow = grid->currentIndex().row();
        for (const auto& [row, field, text] : c.typed) {
            const QModelIndex cell = grid->model()->index(row < 0 ? cursorRow : row,
                                                          model->columnOfField(QString::fromLatin1(field)));
            if (grid->currentIndex() != cell) clickCell(grid, cell);
            clickCell(grid, cell);
            type(QString::fromUtf8(text));
        }
        prompts->clear();
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("成功")))
            << prompts->lastText().toStdString();
        QStringList saved =
            rowsOf(account(), c.check, {{QStringLiteral("C"), kClass}}).mid(0, c.expected.size());
        for (QString& line : saved) { // numbers as the clerk typed them ("85.00" → "85")
            QStringList fields = line.split(QLatin1Char('|'));
            for (QString& f : fields) {
                bool number = false;
                const double v = f.toDouble(&number);
                if (number) f = QString::number(v);
            }
            line = fields.join(QLatin1Char('|'));
        }
        EXPECT_EQ(saved, c.expected);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ClickThenType, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- the residents of a room, row by row

class ResidentKeys : public GridKeysTest {
protected:
    // The demonstration school's eight-bed boys' room, empty, and three boys who live elsewhere.
    void SetUp() override {
        GridKeysTest::SetUp();
        ASSERT_EQ(value(QStringLiteral("select count(*) from bs_Student where RoomNO='1203'")).toInt(), 0);
        boys = rowsOf(account(),
                      QStringLiteral("select StudentNO from bs_Student where Sex='男' and ClassNO=:C "
                                     "order by StudentNO"),
                      {{QStringLiteral("C"), kClass}})
                   .mid(0, 3);
        ASSERT_EQ(boys.size(), 3);
    }
    // The room's residents as saved: rm_RoomMan and the students' own records.
    QStringList residents() {
        return rowsOf(account(), QStringLiteral("select StudentNO, BedNO from rm_RoomMan where RoomNO='1203' "
                                                "order by StudentNO")) +
               rowsOf(account(), QStringLiteral("select StudentNO, BedNO, RoomTelNO from bs_Student where "
                                                "RoomNO='1203' order by StudentNO"));
    }
    // 宿舍入住人员信息 opened from the menu on that room; its grid.
    QTableView* openRoom() {
        start();
        QWidget* w = open(MenuHandler::RoomMenuFunc, 304);
        if (!w) return nullptr;
        chooseBranch(w, QStringLiteral("1203"));
        window = w;
        return gridOf(w, "DBGridEhMain");
    }
    QModelIndex cellOf(QTableView* grid, int row, const char* field) {
        const db::DataSetModel* m = dataModelOf(grid);
        return m ? grid->model()->index(row, m->columnOfField(QString::fromLatin1(field))) : QModelIndex();
    }
    QStringList boys;
    QWidget* window = nullptr;
};

// An empty room, 修改, a click on the first row's 床位编号: ↓ adds a row; a bed, Tab, a student
// number and ↓ add the next row, so the digit typed then is the next bed, not a change of that
// number; Tab past the row's last cell adds the one after, and ↓ on that untouched row adds none. A
// number that is no student's is refused at 保存 with its row and number, nothing written; put
// right, the room holds exactly the residents typed.
TEST_P(ResidentKeys, TypedRowsAreAddedByTheKeysAndOnlyRealStudentsAreSaved) {
    QTableView* grid = openRoom();
    ASSERT_NE(grid, nullptr);
    QWidget* w = window;
    ASSERT_EQ(grid->model()->rowCount(), 1); // the room without a student
    press(w, "btnEdit");
    clickCell(grid, cellOf(grid, 0, "BedNO"));
    key(Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex(), cellOf(grid, 1, "BedNO"));
    type(QStringLiteral("1"));
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), cellOf(grid, 1, "StudentNO"));
    type(boys[0]);
    key(Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cellOf(grid, 1, "StudentNO").data().toString(), boys[0]);
    type(QStringLiteral("2"));
    EXPECT_EQ(cellOf(grid, 1, "StudentNO").data().toString(), boys[0]); // the digit went below
    key(Qt::Key_Tab);
    type(boys[1]);
    key(Qt::Key_Tab);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_TRUE(inside(grid, focus())) << "focus on " << focus()->objectName().toStdString();
    EXPECT_EQ(grid->currentIndex(), cellOf(grid, 3, "BedNO"));
    key(Qt::Key_Down); // an untouched new row: no other one below it
    EXPECT_EQ(grid->model()->rowCount(), 4);
    type(QStringLiteral("3"));
    key(Qt::Key_Tab);
    type(QStringLiteral("3")); // a student number that is no student's
    prompts->clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("第4行[学号]“3”在[学生信息]中不存在！\n请更正后再保存。"))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(residents(), QStringList());
    EXPECT_EQ(grid->currentIndex(), cellOf(grid, 3, "StudentNO"));

    // the number put right, in the cell the refusal points at
    clickCell(grid, cellOf(grid, 3, "StudentNO"));
    type(boys[2].toLower() + QLatin1Char(' '));
    prompts->clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据保存成功！"))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        residents(),
        (QStringList{boys[0] + QStringLiteral("|1"), boys[1] + QStringLiteral("|2"),
                     boys[2] + QStringLiteral("|3"), boys[0] + QStringLiteral("|1|86001203"),
                     boys[1] + QStringLiteral("|2|86001203"), boys[2] + QStringLiteral("|3|86001203")}));
}

// 取消 asks before it throws typed rows away, and only then: 否 keeps them for the save.
TEST_P(ResidentKeys, CancelAsksBeforeItThrowsTypedRowsAway) {
    QTableView* grid = openRoom();
    ASSERT_NE(grid, nullptr);
    QWidget* w = window;
    press(w, "btnEdit");
    prompts->clear();
    press(w, "btnCancel"); // nothing typed: nothing asked
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();

    press(w, "btnEdit");
    clickCell(grid, cellOf(grid, 0, "StudentNO"));
    type(boys[0]);
    prompts->answer(false);
    press(w, "btnCancel");
    EXPECT_EQ(prompts->lastText(), kDiscardTypedQuestion);
    EXPECT_EQ(cellOf(grid, 0, "StudentNO").data().toString(), boys[0]);
    prompts->answer(true);
    press(w, "btnCancel");
    EXPECT_EQ(cellOf(grid, 0, "StudentNO").data().toString(), QString());
    EXPECT_FALSE(w->findChild<QAbstractButton*>(QStringLiteral("btnSave"))->isEnabled());
    EXPECT_EQ(residents(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, ResidentKeys, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// ---------------------------------------------------------------- menus opened by a button

struct MenuButtonCase {
    const char* name;
    const char* button;
    const char* menu;
};

class MenuButtons : public GridKeysTest {
protected:
    // The button pressed by the keys opens its menu under it; clicked with the mouse, where the mouse
    // is.
    void checkMenuButton(QWidget* w, const MenuButtonCase& c) {
        SCOPED_TRACE(c.name);
        auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(c.button));
        auto* menu = w->findChild<QMenu*>(QString::fromLatin1(c.menu));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled());
        // the window in front again after the progress windows of the steps before
        if (QApplication::activeWindow() != b->window()) QApplication::setActiveWindow(b->window());
        press(w, c.button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        EXPECT_EQ(menu->pos(), b->mapToGlobal(QPoint(0, b->height())));
        menu->hide();
        QCoreApplication::processEvents();
        const QPoint at(b->width() * 3 / 4, b->height() / 3);
        QCursor::setPos(b->mapToGlobal(at));
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        EXPECT_EQ(menu->pos(), b->mapToGlobal(at));
        menu->hide();
        QCoreApplication::processEvents();
    }
};

TEST_P(MenuButtons, PressedByTheKeysTheMenuOpensUnderTheButton) {
    start();
    // 数据检测>> of the student import, on the page of the rows read
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("students.xlsx"));
    ASSERT_TRUE(writeXlsx(file, {{XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名"))},
                                 {XCell::t(QStringLiteral("S01")), XCell::t(QStringLiteral("张三"))}}));
    QWidget* import = open(MenuHandler::DataMenuFunc, 701);
    ASSERT_NE(import, nullptr);
    import->findChild<QLineEdit*>(QStringLiteral("edtFile"))->setText(file);
    const auto next = [import] {
        import->findChild<QAbstractButton*>(QStringLiteral("btnNext"))->click();
        QCoreApplication::processEvents();
    };
    next();
    next(); // reads the header
    auto* available = import->findChild<QListWidget*>(QStringLiteral("lstAvailable"));
    auto* chosen = import->findChild<QListWidget*>(QStringLiteral("lstChosen"));
    while (chosen->count() > 0)
        available->addItem(chosen->takeItem(0));
    for (const QString& caption : {QStringLiteral("学号"), QStringLiteral("姓名")}) {
        const auto found = available->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        chosen->addItem(available->takeItem(available->row(found.first())));
    }
    next();
    checkMenuButton(import, {"student import", "btnCheck", "pmCheck"});
    // 删除>> of the students, for a class's students
    QWidget* students = open(MenuHandler::MenuFunc, 105);
    ASSERT_NE(students, nullptr);
    chooseBranch(students, kClass);
    checkMenuButton(students, {"students", "btnDelete", "pmDelete"});
    // 打印>> of the record card opened from there
    bool seen = false;
    DialogWatch cards([&](QDialog* card) {
        seen = true;
        const auto close = qScopeGuard([card] { card->reject(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == card; }, 3000));
        checkMenuButton(card, {"record card", "btnPrint", "pmPrint"});
    });
    press(students, "btnXJCard");
    cards.stop();
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Db, MenuButtons, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
