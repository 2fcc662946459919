// Single-course score entry, driven headless through "Load_Ovelti" as the menu opens it: creating a
// sheet (and refusing to), a course that finds no free column, the input and edit stamps, audited
// courses, bad scores and removing a student; the tools of the sheet page (rank, statistics,
// credits, grade points, printout).

#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/keysound.h"
#include "common/moduleentry.h"
#include "modules/scores/keysounds.h"
#include "modules/scores/onescore_rules.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"
#include "schema/steps.h"
#include "tests/support/nextdialog.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace tavu::test {
namespace {

// Resolves the module's entry function once per process through a function-local static, so every
// test shares one loaded library. If dlopen fails, a non-fatal failure is recorded and an empty
// function is cached, so each later call returns null and SetUp's assertion stops that test. The
// handle is never closed, so the library stays loaded for the whole run.
LoadModuleFn entry() {
    static LoadModuleFn fn = [] {
        // RTLD_NOW resolves every symbol at load time, so a library with unresolved references
        // fails here rather than partway through a test. RTLD_LOCAL keeps its symbols out of the
        // global lookup scope.
        void* h = dlopen(TAVU_OVELTI_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            ADD_FAILURE() << "cannot load " << TAVU_OVELTI_FILE << ": " << dlerror();
            return LoadModuleFn{};
        }
        // If the library loads but lacks the symbol, dlsym gives null and the cached function is
        // null as well.
        return reinterpret_cast<LoadModuleFn>(dlsym(h, "Load_Ovelti"));
    }();
    return fn;
}

// findChild searches recursively by object name. A missing widget records a non-fatal failure and
// returns null, so callers that need it must check or assert themselves.
template <class T = QWidget> T* child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no child " << name;
    return w;
}

// Read once at static initialisation. The plan rows in SetUp and the year expected in the window's
// year spin box both use it, so the window must default to the current year for the course lookups
// to match.
const int kYear = QDate::currentDate().year();

// Each TEST_P runs once per database kind given to the instantiation at the end of the file,
// against a fresh database each time.
class OneScoreTest : public ::testing::TestWithParam<db::DbKind> {
protected:
    // Builds the fixture data. Department D01 has class C01 with students S1 to S3 (SN_NO 1 to 3).
    // Courses YW and SX and exam type QM are added. Both courses are planned for this class in the
    // current year, term 1, with credit 3 and KHFS_ID 'T'.
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        schema::applyTrack(conn(), schema::accountTrack());
        // The host hands the module the test prompter, so its questions and messages are answered
        // and recorded through `prompts` instead of waiting for a person.
        m_host.prompter = &tavu::prompter;
        // An assertion in SetUp ends the test before the body runs, so no test body ever calls a
        // null entry.
        ASSERT_NE(entry(), nullptr);
        // The input and edit stamp tests compare against this real name.
        exec("update sy_Users set RealName = '管理员' where UserID = 'admin'");
        exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D01', '计算机系', 0)");
        exec("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, IsGraduated) "
             "values ('D01', 'C01', '一班', 2024, 0)");
        for (int i = 1; i <= 3; ++i)
            conn().exec(
                QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                               "values (:s, 'D01', 'C01', :n, :m)"),
                {{QStringLiteral("s"), QStringLiteral("S%1").arg(i)},
                 {QStringLiteral("n"), i},
                 {QStringLiteral("m"), QStringLiteral("学生%1").arg(i)}});
        exec("insert into bs_Course (CourseNO, CourseName) values ('YW', '语文')");
        exec("insert into bs_Course (CourseNO, CourseName) values ('SX', '数学')");
        exec("insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex) values ('QM', '期末考试', 1)");
        for (const char* c : {"YW", "SX"})
            conn().exec(
                QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, "
                               "XueFen, KHFS_ID) values ('D01', 'C01', :y, 1, :c, 3, 'T')"),
                {{QStringLiteral("y"), kYear}, {QStringLiteral("c"), QString::fromLatin1(c)}});
    }
    // The windows whose names start with fmcj_ are gathered first, because deleting while
    // iterating topLevelWidgets would change the list being walked. Each is held by QPointer, so a
    // window already destroyed, by a test or as a child of another, becomes null and deleting it
    // does nothing. The windows go before the database, so none outlives its connection.
    void TearDown() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("fmcj_"), Qt::CaseInsensitive)) windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        m_db.reset();
    }

    db::Connection& conn() { return m_db->conn(); }
    void exec(const char* sql) { conn().exec(QString::fromUtf8(sql)); }
    QVariant scalar(const QString& sql, const QVariantMap& p = {}) { return conn().scalar(sql, p); }
    // A null result, or no row at all, converts to 0.
    int count(const QString& sql) { return scalar(sql).toInt(); }

    // The user name is passed as UTF-8 bytes. `u` must stay alive until the call returns, because
    // constData points into it. The result is the module's window, or null when the start fails.
    QWidget* open(const QString& user = QStringLiteral("admin")) {
        const QByteArray u = user.toUtf8();
        return entry()(qApp, &m_host, 402, u.constData(), "", &conn());
    }

    // Items are found by their data, the bare code, because their text is "code name".
    // setCurrentIndex does not emit activated, which Qt sends only on a user choice. `activate`
    // emits it by hand for handlers that listen only to that signal.
    static void choose(QWidget* w, const char* combo, const QString& code, bool activate = false) {
        auto* box = child<QComboBox>(w, combo);
        ASSERT_NE(box, nullptr);
        const int i = box->findData(code);
        // An assertion inside a void helper returns only from the helper; the calling test goes on
        // after the failure is recorded.
        ASSERT_GE(i, 0) << combo << " has no " << code.toStdString();
        box->setCurrentIndex(i);
        if (activate) emit box->activated(i);
    }
    static void click(QWidget* w, const char* name) {
        auto* b = child<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        // QAbstractButton::click does nothing on a disabled button, so without this check a
        // disabled button would let a test pass silently.
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        b->click();
    }
    // The condition page filled for the course, up to the confirm.
    void pick(QWidget* w, const QString& course) {
        // Only the department is activated. The course is chosen after btnFilter, because choose
        // asserts that the code is already listed in the course combo at that moment.
        choose(w, "edtDepartNO", QStringLiteral("D01"), true);
        choose(w, "edtClassNO", QStringLiteral("C01"));
        choose(w, "edtExamTypeNO", QStringLiteral("QM"));
        click(w, "btnFilter");
        choose(w, "edtCourseNO", course);
    }
    // Confirms; the new-course dialog, when it comes, is answered by script (default: "确定").
    void confirm(QWidget* w, std::function<void(QDialog*)> dialog = {}) {
        // The handler must be registered before the click, because the dialog is modal and the
        // click does not return until the dialog closes.
        if (dialog) onNextDialog(std::move(dialog));
        click(w, "btnYes");
    }
    static QTableView* grid(QWidget* w) { return child<QTableView>(w, "DBGridEhOneKC"); }
    // 修改 pressed on the sheet page, its window shown and active as the clerk's is: the grid typed into.
    static QTableView* editingOnScreen(QWidget* w) {
        // The window is shown and made active, and the test waits for that, because typed keys
        // reach only the focus widget, and only an active window has one.
        click(w, "btnEdit");
        QWidget* top = w->window();
        top->show();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top));
        return grid(w);
    }
    // Finds a column by its header title. When no title matches it returns -1, and an index built
    // from that column is invalid.
    static int columnOf(QTableView* g, const QString& title) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
        return -1;
    }
    // Writes through the model with EditRole, bypassing the cell editor. The result is setData's
    // own success flag, which the audited-course tests expect to be false.
    static bool setScore(QWidget* w, int row, const QVariant& v) {
        QTableView* g = grid(w);
        const int c = columnOf(g, QStringLiteral("分数"));
        return g->model()->setData(g->model()->index(row, c), v, Qt::EditRole);
    }
    // Reads the display text, so a special mark such as 缺考 shows as its word even though a number
    // is stored.
    static QString shownScore(QWidget* w, int row) {
        QTableView* g = grid(w);
        return g->model()->data(g->model()->index(row, columnOf(g, QStringLiteral("分数")))).toString();
    }
    // Page 0 is the condition page, 1 the score sheet and 2 the statistics page, as the tests
    // below use them.
    static int page(QWidget* w) { return child<QStackedWidget>(w, "Page1")->currentIndex(); }
    QString ksno(QWidget* w) { return child<QLineEdit>(w, "edtKSNO")->text(); }
    // The field name is spliced into the SQL text, while the sheet number and course are bound as
    // parameters.
    QVariant note(const QString& ksno, const QString& course, const QString& field) {
        return scalar(QStringLiteral("select %1 from ks_CJNote where KSNO = :k and CourseNO = :c").arg(field),
                      {{QStringLiteral("k"), ksno}, {QStringLiteral("c"), course}});
    }
    // A sheet made through the window for YW, with the dialog's defaults.
    QWidget* sheetFor(const QString& course = QStringLiteral("YW")) {
        QWidget* w = open();
        EXPECT_NE(w, nullptr);
        pick(w, course);
        // Scripts "yes" to the question whether a new exam record should be added; the parameter
        // dialog then closes with its defaults.
        prompts->answer(true);
        confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
        return w;
    }

    PrompterScope prompts;

private:
    std::unique_ptr<TestDatabase> m_db;
    HostScreen m_host;
};

// Answering no to the creation question writes nothing, leaves no open transaction, draws no sheet
// number and stays on the condition page.
TEST_P(OneScoreTest, NoToTheQuestionLeavesNothing) {
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("单科成绩"));
    EXPECT_EQ(child<QSpinBox>(w, "edtTheYear")->value(), kYear);
    // This counter row supplies the sheet numbers, so an unchanged value shows that no number was
    // taken.
    const int counterBefore =
        scalar(QStringLiteral("select NowNo from bs_TableNo where TableName = 'ks_CJMain'")).toInt();
    pick(w, QStringLiteral("YW"));
    prompts->answer(false);
    confirm(w);
    EXPECT_TRUE(
        prompts->anyContains(QStringLiteral("当前成绩库中不存在以下条件的记录，是否新增此考试的记录？")));
    EXPECT_FALSE(conn().inTransaction());
    for (const char* t : {"ks_CJMain", "ks_CJNote", "ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(scalar(QStringLiteral("select NowNo from bs_TableNo where TableName = 'ks_CJMain'")).toInt(),
              counterBefore);
    EXPECT_EQ(page(w), 0);
}

// Without its counter row, creation stops with a message naming the table, and no main or detail
// rows are left behind.
TEST_P(OneScoreTest, MissingCounterRowStopsTheCreation) {
    exec("delete from bs_TableNo where TableName = 'ks_CJMain'");
    QWidget* w = open();
    pick(w, QStringLiteral("YW"));
    prompts->answer(true);
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("ks_CJMain"))) << prompts->lastText().toStdString();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJMain")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJDetail")), 0);
    EXPECT_EQ(page(w), 0);
}

// The dialog's settings are stored in the course note. The dialog opens with rbA checked and a
// pass mark of 60; choosing lbL and 70 gives JiFenZhi_ID 'L' and PassedScore 70. The plan supplies
// KHFS_ID 'T'.
TEST_P(OneScoreTest, NewSheetTakesTheDialogsSettingsAndThePlansCourseFacts) {
    QWidget* w = open();
    pick(w, QStringLiteral("YW"));
    prompts->answer(true);
    confirm(w, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("单科成绩参数设定"));
        EXPECT_TRUE(child<QRadioButton>(d, "rbA")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "edtPassedScore")->value(), 60);
        child<QRadioButton>(d, "lbL")->setChecked(true);
        child<QSpinBox>(d, "edtPassedScore")->setValue(70);
        child<QAbstractButton>(d, "btnOK")->click();
    });
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    EXPECT_FALSE(conn().inTransaction());
    const QString k = ksno(w);
    // The sheet number begins with the department code.
    EXPECT_TRUE(k.startsWith(QStringLiteral("KSD01/"))) << k.toStdString();
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("JiFenZhi_ID")).toString(), QStringLiteral("L"));
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("PassedScore")).toDouble(), 70.0);
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("KHFS_ID")).toString(), QStringLiteral("T"));
    // The first course on a sheet takes the first score column.
    EXPECT_EQ(child<QLineEdit>(w, "edtScoreColName")->text(), QStringLiteral("SCORE1"));
    // One grid row per student of the class, so three.
    EXPECT_EQ(grid(w)->model()->rowCount(), 3);
    EXPECT_EQ(child<QLabel>(w, "lbKHFS")->text(), QStringLiteral("考试"));

    // An assessed course of the plan is shown in levels, also for a course of another sheet.
    exec("update bs_ClassCourse set KHFS_ID = 'F' where CourseNO = 'SX'");
    // Going back and choosing SX for the same department, class and exam type adds the course to
    // the existing sheet. It takes the next column, SCORE2, and keeps the same sheet number.
    click(w, "btnPrior");
    choose(w, "edtCourseNO", QStringLiteral("SX"));
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    EXPECT_EQ(ksno(w), k);
    EXPECT_EQ(child<QLineEdit>(w, "edtScoreColName")->text(), QStringLiteral("SCORE2"));
    // The label follows the plan, now 'F', while the note stored for SX still holds 'T'.
    EXPECT_EQ(child<QLabel>(w, "lbKHFS")->text(), QStringLiteral("考查"));
    EXPECT_EQ(note(k, QStringLiteral("SX"), QStringLiteral("KHFS_ID")).toString(), QStringLiteral("T"));
}

// With Score2 to Score40 on the main row all filled, SX finds no free column. The module reports
// ShowOneKCToGrid with ColName=OUT, goes back to the condition page and leaves only YW's note.
TEST_P(OneScoreTest, CourseWithoutAFreeColumnLeavesNoNote) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    const QString k = ksno(w);
    for (int i = 2; i <= 40; ++i)
        conn().exec(QStringLiteral("update ks_CJMain set Score%1 = :c where KSNO = :k").arg(i),
                    {{QStringLiteral("c"), QStringLiteral("K%1").arg(i)}, {QStringLiteral("k"), k}});
    click(w, "btnPrior");
    choose(w, "edtCourseNO", QStringLiteral("SX"));
    prompts->clear();
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("ShowOneKCToGrid"))) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("ColName=OUT")));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJNote where CourseNO = 'SX'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJNote")), 1);
    EXPECT_EQ(page(w), 0);
}

TEST_P(OneScoreTest, SavesStampInputThenEdit) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    const QString k = ksno(w);
    click(w, "btnEdit");
    // 95 is stored as a number. 缺考 is stored as -901 and still shows as its word.
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("95")));
    ASSERT_TRUE(setScore(w, 1, QStringLiteral("缺考")));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).toDouble(),
              95.0);
    EXPECT_EQ(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S2'")).toDouble(),
              -901.0);
    EXPECT_EQ(shownScore(w, 1), QStringLiteral("缺考"));
    // The first save on a sheet created by this confirm fills the input stamp with the user id,
    // real name and time. The edit stamp stays null.
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("Input_UserID")).toString(),
              QStringLiteral("admin"));
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("Input_UserRealName")).toString(),
              QStringLiteral("管理员"));
    EXPECT_FALSE(note(k, QStringLiteral("YW"), QStringLiteral("Input_DateTime")).isNull());
    EXPECT_TRUE(note(k, QStringLiteral("YW"), QStringLiteral("Edit_UserID")).isNull());

    // A second save on the sheet this confirm made: still no edit stamp.
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 2, 80));
    click(w, "btnSave");
    EXPECT_TRUE(note(k, QStringLiteral("YW"), QStringLiteral("Edit_UserID")).isNull());

    // Opened again, the sheet is an existing one: the save stamps the edit, the input stays.
    const QVariant inputAt = note(k, QStringLiteral("YW"), QStringLiteral("Input_DateTime"));
    // Confirming again finds the existing sheet, so no question or dialog appears. The save then
    // stamps the edit, and the input time is kept unchanged.
    click(w, "btnPrior");
    prompts->clear();
    confirm(w);
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->lastText().toStdString(); // no question, no dialog
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 2, 81));
    click(w, "btnSave");
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("Edit_UserID")).toString(),
              QStringLiteral("admin"));
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("Edit_UserRealName")).toString(),
              QStringLiteral("管理员"));
    EXPECT_EQ(note(k, QStringLiteral("YW"), QStringLiteral("Input_DateTime")), inputAt);
    EXPECT_FALSE(conn().inTransaction());
}

// A stamp the database refuses takes the scores of the batch back with it.
TEST_P(OneScoreTest, FailingStampKeepsTheScoresUnsaved) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    // The trigger makes every update of ks_CJNote fail. SQLite does this with raise(abort) in the
    // trigger body; PostgreSQL needs a plpgsql function that raises an exception.
    if (GetParam() == db::DbKind::SQLite) {
        exec("create trigger no_stamp before update on ks_CJNote begin select raise(abort, 'stamp refused'); "
             "end");
    } else {
        exec("create function no_stamp() returns trigger as $$ begin raise exception 'stamp refused'; end $$ "
             "language plpgsql");
        exec("create trigger no_stamp before update on ks_CJNote for each row execute function no_stamp()");
    }
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("77")));
    click(w, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据保存出错！原因：")))
        << prompts->lastText().toStdString();
    // Score1 stays null, so the detail writes went in the same transaction as the refused stamp
    // and were rolled back with it.
    EXPECT_TRUE(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).isNull());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(shownScore(w, 0), QStringLiteral("77")); // still in the grid, to be saved again
}

// Each case sets the grading system on every note, then gives S1 a stored 50 and refreshes, so the
// window reads both changes. It then types one value and saves. Accepted values are saved with the
// success message. Refused ones leave 50 in the table and are cancelled, so the next case starts
// from a clean grid. Under A, 101, -5 and "8O" (letter O) are refused, while 100, -902 and the
// words 作弊, 旷考 and 舞弊 are taken. B takes 120 but refuses 121, and C takes 150.
TEST_P(OneScoreTest, BadScoresAreRefused) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    struct Case {
        QString grading;
        QVariant typed;
        bool accepted;
    };
    const Case cases[] = {
        {"A", QStringLiteral("abc"), false}, {"A", QStringLiteral("101"), false},
        {"A", QStringLiteral("-5"), false},  {"A", QStringLiteral("-902"), true},
        {"A", QStringLiteral("作弊"), true}, {"A", QStringLiteral("100"), true},
        {"B", QStringLiteral("120"), true},  {"B", QStringLiteral("121"), false},
        {"C", QStringLiteral("150"), true},  {"A", QStringLiteral("旷考"), true},
        {"A", QStringLiteral("舞弊"), true}, {"A", QStringLiteral("8O"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.grading + QLatin1Char(' ') + c.typed.toString()).toStdString());
        conn().exec(QStringLiteral("update ks_CJNote set JiFenZhi_ID = :g"),
                    {{QStringLiteral("g"), c.grading}});
        click(w, "btnRefresh");
        exec("update ks_CJDetail set Score1 = 50 where StudentNO = 'S1'");
        click(w, "btnRefresh");
        prompts->clear();
        click(w, "btnEdit");
        // The result is not checked, because a refusal may come either from setData or from the
        // save.
        setScore(w, 0, c.typed);
        click(w, "btnSave");
        const double stored =
            scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).toDouble();
        if (c.accepted) {
            EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
            EXPECT_NE(stored, 50.0);
        } else {
            EXPECT_TRUE(prompts->anyContains(QStringLiteral("成绩"))) << prompts->lastText().toStdString();
            EXPECT_NE(prompts->lastText(), QStringLiteral("数据已成功保存！"));
            EXPECT_EQ(stored, 50.0);
            click(w, "btnCancel");
        }
    }
}

TEST_P(OneScoreTest, AuditedCourseIsReadOnly) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    // The audit flag is set in the table, and going back and confirming makes the window read it
    // again.
    exec("update ks_CJNote set CHK_ID = 'T'");
    click(w, "btnPrior");
    confirm(w);
    ASSERT_EQ(page(w), 1);
    // Edit, import, student removal, credits and grade points are all disabled, the warning is
    // shown and the audit box is ticked.
    EXPECT_FALSE(child<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnImport")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnDelStudent")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnXueFen")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnJiDian")->isEnabled());
    EXPECT_TRUE(child<QLabel>(w, "lbCHKWarning")->isVisibleTo(w));
    EXPECT_TRUE(child<QCheckBox>(w, "chkCHK_Yes")->isChecked());
    // Nothing can be typed in, not even through the model.
    EXPECT_FALSE(setScore(w, 0, 99));
    EXPECT_TRUE(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).isNull());
}

// Ticking credits and grade points before creating the sheet gives it rows in all three detail
// tables, three in each.
TEST_P(OneScoreTest, DeleteStudentRemovesHimFromAllThreeTables) {
    QWidget* w = open();
    pick(w, QStringLiteral("YW"));
    child<QCheckBox>(w, "chkXueFen")->setChecked(true);
    child<QCheckBox>(w, "chkJiDian")->setChecked(true);
    prompts->answer(true);
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"})
        ASSERT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 3) << t;
    QTableView* g = grid(w);
    // The current row decides which student goes. Their number is read from the 学号 column so the
    // check afterwards can look for that exact student.
    g->setCurrentIndex(g->model()->index(1, 0));
    const QString removed =
        g->model()->data(g->model()->index(1, columnOf(g, QStringLiteral("学号")))).toString();
    // Answering no to the confirmation removes nothing.
    prompts->answer(false);
    click(w, "btnDelStudent");
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJDetail")), 3);
    prompts->answer(true);
    click(w, "btnDelStudent");
    EXPECT_TRUE(prompts->anyContains(
        QStringLiteral("删除此学生后，与本次流水号相同的其它科目成绩也会被删除，确认删除吗？")));
    // After a yes, that student is gone from all three tables and the grid drops to two rows.
    for (const char* t : {"ks_CJDetail", "ks_CJDetail_XueF", "ks_CJDetail_JiD"}) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 2) << t;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where StudentNO = :s").arg(QLatin1String(t)),
                         {{QStringLiteral("s"), removed}})
                      .toInt(),
                  0)
            << t;
    }
    EXPECT_EQ(g->model()->rowCount(), 2);
    EXPECT_FALSE(conn().inTransaction());
}

// u1 may use the module, but only department D02 is granted, so D01 is missing from the department
// list and D02 is present.
TEST_P(OneScoreTest, DepartmentRightsLimitTheLists) {
    exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D02', '外语系', 0)");
    exec("insert into sy_Users (UserID, RealName, IsEnabled) values ('u1', '教师一', 1)");
    exec("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanBrowse, "
         "CanSeek, "
         "CanPrint, CanExport) values ('u1', 'FMCJ_ONESCORE', 1, 1, 0, 1, 1, 1, 1)");
    exec("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', 'D02', 1)");
    QWidget* w = open(QStringLiteral("u1"));
    ASSERT_NE(w, nullptr) << prompts->lastText().toStdString();
    auto* departs = child<QComboBox>(w, "edtDepartNO");
    EXPECT_EQ(departs->findData(QStringLiteral("D01")), -1);
    EXPECT_GE(departs->findData(QStringLiteral("D02")), 0);
}

// Updating the students adds the new S4 to the detail table and to the grid. The sheet was made
// without credits, so its credit table gets no row.
TEST_P(OneScoreTest, UpdateStudentsAddsTheClasssNewStudents) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    exec("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
         "values ('S4', 'D01', 'C01', 4, '新生')");
    prompts->clear();
    click(w, "btnUpdateStudents");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("中之学生信息已更新！")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJDetail where StudentNO = 'S4'")), 1);
    // The credit and grade-point tables are not used by this sheet: nothing is added there.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJDetail_XueF")), 0);
    EXPECT_EQ(grid(w)->model()->rowCount(), 4);
    EXPECT_FALSE(conn().inTransaction());
}

// The import needs a separate library; when that cannot be loaded, the message carries the marker
// #1.
TEST_P(OneScoreTest, ImportWithoutTheLibraryTellsWhy) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    prompts->clear();
    click(w, "btnImport");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("加载 DLL 文件失败#1！")))
        << prompts->lastText().toStdString();
}

// Grading system from the note; credit from the note, else the plan; exam/assessed flag from the plan.
TEST_P(OneScoreTest, CourseSettingsComeFromTheNoteAndThePlan) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    // readCourseSettings fills `c` in place; the same object is reused for every case.
    ovelti::OpenCourse c;
    c.ksno = ksno(w);
    c.courseNo = QStringLiteral("YW");
    c.classNo = QStringLiteral("C01");
    c.year = kYear;
    c.term = 1;
    struct Case {
        const char* noteSystem;
        QVariant noteCredit;
        const char* planFlag;
        QString system;
        double credit;
        QString flag;
    };
    // Case one has no credit in the note, so the plan's 3 is used. Case two's note credit 2.5 and
    // the plan flag F pass straight through. In case three, a blank system reads as A and a blank
    // flag as T, while the note's credit of 0 is kept rather than replaced by the plan's 3.
    const Case cases[] = {
        {"B", QVariant(), "T", "B", 3.0, "T"},
        {"L", 2.5, "F", "L", 2.5, "F"},
        {"", 0.0, "", "A", 0.0, "T"},
    };
    for (const Case& k : cases) {
        conn().exec(
            QStringLiteral("update ks_CJNote set JiFenZhi_ID = :g, XueFen = :x"),
            {{QStringLiteral("g"), QString::fromLatin1(k.noteSystem)}, {QStringLiteral("x"), k.noteCredit}});
        conn().exec(QStringLiteral("update bs_ClassCourse set KHFS_ID = :f where CourseNO = 'YW'"),
                    {{QStringLiteral("f"), QString::fromLatin1(k.planFlag)}});
        ovelti::readCourseSettings(conn(), c);
        EXPECT_EQ(c.gradingSystem, k.system) << k.noteSystem;
        EXPECT_DOUBLE_EQ(c.credit, k.credit) << k.noteSystem;
        EXPECT_EQ(c.examFlag, k.flag) << k.noteSystem;
    }
}

// Typing scores needs the new or the edit right: a user with the new right alone may enter them.
TEST_P(OneScoreTest, NewRightAloneEntersScores) {
    exec("insert into sy_Users (UserID, RealName, IsEnabled) values ('u2', '录入员', 1)");
    exec("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanBrowse, "
         "CanSeek, "
         "CanPrint, CanExport) values ('u2', 'FMCJ_ONESCORE', 1, 0, 0, 1, 1, 1, 1)");
    exec("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u2', 'D01', 1)");
    QWidget* w = open(QStringLiteral("u2"));
    ASSERT_NE(w, nullptr) << prompts->lastText().toStdString();
    pick(w, QStringLiteral("YW"));
    prompts->answer(true);
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    EXPECT_FALSE(child<QAbstractButton>(w, "btnDelStudent")->isEnabled());
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("66")));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).toDouble(),
              66.0);
    EXPECT_EQ(note(ksno(w), QStringLiteral("YW"), QStringLiteral("Input_UserID")).toString(),
              QStringLiteral("u2"));
}

// Another clerk audits the course while this window is open: the save is refused inside its own
// transaction, nothing is written or stamped, and the window follows the lock from then on.
TEST_P(OneScoreTest, CourseAuditedAfterTheWindowOpenedIsNotSaved) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    const QString k = ksno(w);
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("72")));
    click(w, "btnSave");
    ASSERT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));

    // The audit is written behind the window's back by u9, so the window still offers editing.
    exec("update ks_CJNote set CHK_ID = 'T', CHK_UserID = 'u9'");
    click(w, "btnEdit"); // the window does not know yet
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("40")));
    prompts->clear();
    click(w, "btnSave");
    // The refusal names the course. Score1 keeps the 72 saved earlier and no edit stamp is
    // written.
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("已审核成绩不能修改")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("语文")));
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("数据已成功保存！")));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).toDouble(),
              72.0);
    EXPECT_TRUE(note(k, QStringLiteral("YW"), QStringLiteral("Edit_UserID")).isNull());
    // After the refusal the window follows the lock: editing is disabled and the warning is shown.
    // Cancelling brings back the stored 72.
    EXPECT_FALSE(child<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_TRUE(child<QLabel>(w, "lbCHKWarning")->isVisibleTo(w));
    click(w, "btnCancel");
    EXPECT_EQ(shownScore(w, 0), QStringLiteral("72"));

    // Removing a student would take the audited scores with him.
    const core::Refusal r = ovelti::deleteStudentScores(conn(), k, QStringLiteral("S2"));
    EXPECT_TRUE(r.text.contains(QStringLiteral("不能删除学生"))) << r.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJDetail")), 3);
}

// 上一步 with a typed score not yet saved asks as closing does: 取消 stays, 保存 saves and leaves.
TEST_P(OneScoreTest, BackAsksBeforeLeavingTypedScores) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    click(w, "btnEdit");
    ASSERT_TRUE(setScore(w, 0, QStringLiteral("88")));
    // Choice 2 answers the save question with the staying option: the page, the typed 88 and the
    // empty stored score are all unchanged.
    prompts->answerChoice(2);
    click(w, "btnPrior");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("数据已修改，是否保存？")));
    EXPECT_EQ(page(w), 1);
    EXPECT_EQ(shownScore(w, 0), QStringLiteral("88"));
    EXPECT_TRUE(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).isNull());
    // Choice 0 saves the 88 and then returns to the condition page.
    prompts->answerChoice(0);
    click(w, "btnPrior");
    EXPECT_EQ(page(w), 0);
    EXPECT_EQ(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).toDouble(),
              88.0);
}

// The pickers show the name beside each code; a start that fails names the step it reached.
TEST_P(OneScoreTest, PickersShowNamesAndAFailedStartNamesItsStep) {
    QWidget* w = open();
    ASSERT_NE(w, nullptr);
    pick(w, QStringLiteral("YW"));
    // Gives the visible text of the item whose data is the given code.
    const auto text = [&](const char* combo, const char* code) {
        auto* box = child<QComboBox>(w, combo);
        return box->itemText(box->findData(QString::fromLatin1(code)));
    };
    EXPECT_EQ(text("edtDepartNO", "D01"), QStringLiteral("D01 计算机系"));
    EXPECT_EQ(text("edtClassNO", "C01"), QStringLiteral("C01 一班"));
    EXPECT_EQ(text("edtExamTypeNO", "QM"), QStringLiteral("QM 期末考试"));
    EXPECT_EQ(text("edtCourseNO", "SX"), QStringLiteral("SX 数学"));
    // The label shows the name of the course chosen by pick.
    EXPECT_EQ(child<QLabel>(w, "lbCourseName")->text(), QStringLiteral("语文"));
    delete w;

    // Each table the start reads names its own step.
    for (const auto& [table, step] :
         {std::pair{"bs_ExamType", "打开考试类型表"}, std::pair{"bs_Class", "打开班级信息表"},
          std::pair{"bs_ClassCourse", "打开班级排课表"}}) {
        const QString name = QString::fromLatin1(table);
        conn().exec(QStringLiteral("alter table %1 rename to %1_gone").arg(name));
        prompts->clear();
        w = open();
        // The expected message is the fixed prefix, then the step, then the line that opens the
        // other reasons.
        EXPECT_TRUE(prompts->anyContains(QStringLiteral("初始化数据时失败！断点跟踪信息:") +
                                         QString::fromUtf8(step) + QStringLiteral("\n其它原因:\n")))
            << table << ": " << prompts->lastText().toStdString();
        delete w;
        conn().exec(QStringLiteral("alter table %1_gone rename to %1").arg(name));
    }
}

// A failure while the grid's titles are set names the three noted positions and the open column.
TEST(OneScoreRules, GridTitleErrorNamesPositionsAndColumn) {
    // The three noted positions are printed as given, -1 included, together with the name of the
    // open column.
    const int positions[3] = {2, 3, -1};
    EXPECT_EQ(ovelti::gridTitleError(QStringLiteral("列位置无效：-1"), positions, QStringLiteral("Score7")),
              QStringLiteral("在执行 InitGridTitle过程时出错！原因:列位置无效：-1\n"
                             "如果是系统代码重写,可能是没有对FieldIndex1~3 (数值型)进行初始化操作！\n"
                             "FieldIndex1=2\nFieldIndex2=3\nFieldIndex3=-1\n"
                             "也可能是此行引起：adoMain.FieldByName[OneScoreColFieldName]"
                             "=>OneScoreColFieldName=Score7"));
}

// "语音报分": digits and the point typed into a score cell are spoken, nothing else, only when ticked.
TEST_P(OneScoreTest, VoiceSpeaksWhatIsTypedIntoScoreCells) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    EXPECT_EQ(child<QCheckBox>(w, "chkVoice")->text(), QStringLiteral("语音报分"));

    // A separate grid over its own data set, not the window's grid, so the key sounds can be
    // driven without the module window in the way.
    db::DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select StudentNO, Score1 from ks_CJDetail order by StudentNO"));
    ds.open();
    DataGrid grid;
    grid.setDataSet(&ds);
    grid.setGridReadOnly(false);
    QCheckBox box;
    bool scoreColumn = true;
    QString spoken;
    // setPlayer swaps the process-wide player and hands back the previous one, which is put back
    // at the end so later tests play as before.
    const auto former = ovelti::ScoreKeySounds::setPlayer([&spoken](QChar c) { spoken += c; });
    // The predicate says which field is a score field. Flipping `scoreColumn` lets one grid cover
    // both a score cell and a non-score cell.
    new ovelti::ScoreKeySounds(&grid, &box, [&scoreColumn](const QString& field) {
        return scoreColumn && field.compare(QLatin1String("Score1"), Qt::CaseInsensitive) == 0;
    });
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.currentIndex());
    QWidget* editor = nullptr;
    // After edit(), the cell editor is the visible child of the viewport.
    for (QWidget* c : grid.viewport()->findChildren<QWidget*>())
        if (c->isVisibleTo(&grid)) editor = c;
    ASSERT_NE(editor, nullptr);
    const auto type = [&](const QString& keys) {
        for (QChar k : keys) {
            // Key code 0 with text only: what is spoken depends on the event's text.
            QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
            QApplication::sendEvent(editor, &e);
        }
    };
    type(QStringLiteral("12"));
    EXPECT_TRUE(spoken.isEmpty()); // not ticked
    box.setChecked(true);
    // Only the digits and the point are spoken; "a" and "-" are dropped.
    type(QStringLiteral("9.5a-"));
    EXPECT_EQ(spoken, QStringLiteral("9.5"));
    scoreColumn = false;
    type(QStringLiteral("7"));
    EXPECT_EQ(spoken, QStringLiteral("9.5"));
    ovelti::ScoreKeySounds::setPlayer(former);
}

// The installed key sounds: each digit and the point typed into the open course's score cell reach
// a wave file of the program folder's "Sound" folder, and each of them loads as a sound.
TEST_P(OneScoreTest, EveryScoreKeyReachesAnInstalledSoundThatLoads) {
    // The program folder gets the built sounds as scripts/run.sh gives them to it.
    const QDir built(QStringLiteral(TAVU_BUILT_SOUNDS));
    const QStringList sounds = built.entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_FALSE(sounds.isEmpty()) << "no sounds in " << TAVU_BUILT_SOUNDS;
    // QFile::copy does not overwrite an existing file, so any old copy is removed first and each
    // sound is the freshly built one.
    ASSERT_TRUE(QDir().mkpath(programDir() + QStringLiteral("/Sound")));
    for (const QString& f : sounds) {
        QFile::remove(programDir() + QStringLiteral("/Sound/") + f);
        ASSERT_TRUE(QFile::copy(built.filePath(f), programDir() + QStringLiteral("/Sound/") + f));
    }

    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    child<QCheckBox>(w, "chkVoice")->setChecked(true);
    QTableView* g = editingOnScreen(w);
    ASSERT_TRUE(g && g->window()->isActiveWindow());
    // The window's key sounds (of the module library's own copy of the class) report each key spoken.
    QObject* speaker = g->findChild<QObject*>(QStringLiteral("keySounds"));
    ASSERT_NE(speaker, nullptr);
    // A string-based signal name is used, so the spy needs no compiled type for the library's
    // class. Each emission carries the key and the path it reached.
    QSignalSpy spoken(speaker, SIGNAL(keySound(QString, QString)));
    ASSERT_TRUE(spoken.isValid());
    g->setFocus();
    // The current cell is put on the score column of the first row, so the keys below type into
    // the open course's score.
    g->setCurrentIndex(g->model()->index(0, columnOf(g, QStringLiteral("分数"))));
    const QString typed = QStringLiteral("0123456789.");
    for (QChar k : typed) {
        // The focus widget is fetched again for each key, because the first key opens a cell
        // editor and focus moves into it.
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, k.toLatin1());
    }
    QString keys;
    QStringList reached;
    for (const QList<QVariant>& s : spoken) {
        keys += s.value(0).toString();
        reached << s.value(1).toString();
    }
    EXPECT_EQ(keys, typed);
    ASSERT_EQ(reached.size(), typed.size());
    for (int i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(QString(typed[i]).toStdString());
        // Digits map to files named after the digit, and the point maps to point.wav.
        const QString expected = typed[i] == QLatin1Char('.') ? QStringLiteral("point.wav")
                                                              : QString(typed[i]) + QStringLiteral(".wav");
        EXPECT_EQ(QFileInfo(reached[i]).fileName(), expected);
        EXPECT_TRUE(QFileInfo(reached[i]).absolutePath().startsWith(programDir()));
        // The sound effect reads and parses the file whether or not a sound device is there.
        QSoundEffect effect;
        effect.setSource(QUrl::fromLocalFile(reached[i]));
        // Polls for up to 5000 ms until loading ends, then requires the Ready status rather than
        // Error.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return effect.status() != QSoundEffect::Loading && effect.status() != QSoundEffect::Null; },
            5000));
        EXPECT_EQ(effect.status(), QSoundEffect::Ready);
    }
}

// Deleted while a typed score is still in its cell editor (the program deletes its windows so when
// it ends): the editor is dropped before the window's parts go, so nothing is written into the rows
// or checked against the window's rights while it is torn down, and nothing crashes.
TEST_P(OneScoreTest, DeletedWhileAScoreIsBeingTypedWritesNothing) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    QTableView* g = editingOnScreen(w);
    ASSERT_TRUE(g && g->window()->isActiveWindow());
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, columnOf(g, QStringLiteral("分数"))));
    // The first key opens the cell editor with 7 typed into it, which the next lines check.
    QTest::keyClick(QApplication::focusWidget(), '7');
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && g->viewport()->isAncestorOf(editor)) << "typing opened no cell editor";
    QObject* rows = w->findChild<QObject*>(QStringLiteral("adoMain"));
    ASSERT_NE(rows, nullptr);
    // rowChanged on the window's rows object is counted; any write into a row during the delete
    // would show up here.
    QSignalSpy written(rows, SIGNAL(rowChanged(int)));
    ASSERT_TRUE(written.isValid());
    delete w;
    EXPECT_EQ(written.count(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("select Score1 from ks_CJDetail where StudentNO = 'S1'")).isNull());
}

// --- the tools of the sheet page: statistics, rank, credits, grade points, printout

// Students S4.. of class C01 beyond the three of the fixture.
void addStudents(db::Connection& c, int upTo) {
    // Numbers go on from 4, so a call with 7 gives seven students in all.
    for (int i = 4; i <= upTo; ++i)
        c.exec(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                              "values (:s, 'D01', 'C01', :n, :m)"),
               {{QStringLiteral("s"), QStringLiteral("S%1").arg(i)},
                {QStringLiteral("n"), i},
                {QStringLiteral("m"), QStringLiteral("学生%1").arg(i)}});
}

// Stores the scores of S1, S2, ... in the sheet's first column (an invalid value: no score).
void storeScores(db::Connection& c, const QString& ksno, const QVector<QVariant>& scores) {
    // scores[i] goes to student S(i+1); an invalid QVariant binds as null. Students beyond the
    // list keep what they had.
    for (int i = 0; i < scores.size(); ++i)
        c.exec(QStringLiteral("update ks_CJDetail set Score1 = :v where KSNO = :k and StudentNO = :s"),
               {{QStringLiteral("v"), scores[i]},
                {QStringLiteral("k"), ksno},
                {QStringLiteral("s"), QStringLiteral("S%1").arg(i + 1)}});
}

// The statistics page as shown: caption -> (value, percentage).
QMap<QString, QPair<QString, QString>> shownStatistics(QWidget* w) {
    // Rows with a blank caption are skipped. Columns 1 and 2 give the count or value and the
    // percentage as they are displayed.
    QMap<QString, QPair<QString, QString>> out;
    auto* g = child<QTableView>(w, "DBGridEhTJ");
    QAbstractItemModel* m = g->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString item = m->data(m->index(r, 0)).toString();
        if (!item.isEmpty())
            out[item] = {m->data(m->index(r, 1)).toString(), m->data(m->index(r, 2)).toString()};
    }
    return out;
}

// Ties share a rank and the next rank skips: two at 2 are followed by 4. The absent mark, the null
// and the 0 all rank as 0 and share 5. The gauge ends at 7, one step per student.
TEST_P(OneScoreTest, RankTiesAndCountsSpecialAndEmptyAsZero) {
    addStudents(conn(), 7);
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    const QString k = ksno(w);
    // 95, 80, 80, 70, absent, no score, 0: the last three share the rank after 70.
    storeScores(conn(), k, {95, 80, 80, 70, -901, QVariant(), 0});
    click(w, "btnRefresh");
    prompts->clear();
    click(w, "btnMingCi");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("排名已经成功完成！"));
    EXPECT_EQ(child<QProgressBar>(w, "Gauge1")->value(), 7);
    EXPECT_FALSE(conn().inTransaction());
    const int expected[] = {1, 2, 2, 4, 5, 5, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(
            scalar(QStringLiteral("select DKMingCi from ks_CJDetail where KSNO = :k and StudentNO = :s"),
                   {{QStringLiteral("k"), k}, {QStringLiteral("s"), QStringLiteral("S%1").arg(i + 1)}})
                .toInt(),
            expected[i])
            << "S" << i + 1;
    QTableView* g = grid(w);
    EXPECT_EQ(g->model()->data(g->model()->index(3, columnOf(g, QStringLiteral("名次")))).toString(),
              QStringLiteral("4"));

    // A failing row leaves every rank as it was and says why.
    storeScores(conn(), k, {10, 20, 30});
    if (GetParam() == db::DbKind::SQLite) {
        // The SQLite trigger fires only on updates of DKMingCi. The PostgreSQL one fires on any
        // update, but the scores were stored before it was created.
        exec("create trigger tavu_refuse before update of DKMingCi on ks_CJDetail when new.StudentNO = 'S5' "
             "begin select raise(abort, 'refused by test'); end");
    } else {
        exec("create function tavu_refuse() returns trigger as $$ begin if new.StudentNO = 'S5' then "
             "raise exception 'refused by test'; end if; return new; end $$ language plpgsql");
        exec("create trigger tavu_refuse before update on ks_CJDetail for each row "
             "execute function tavu_refuse()");
    }
    prompts->clear();
    click(w, "btnMingCi");
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("排名时出错！"))) << prompts->lastText().toStdString();
    EXPECT_FALSE(prompts->anyContains(QStringLiteral("排名已经成功完成！")));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select DKMingCi from ks_CJDetail where StudentNO = 'S1'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select DKMingCi from ks_CJDetail where StudentNO = 'S3'")).toInt(), 2);
}

// Grading C lets 130 be stored. Each band is counted out of all six students: one of six is 16.67%
// and two of six is 33.33%. The cheat and the null fill the band below 60.
TEST_P(OneScoreTest, StatisticsBandsAndExtremes) {
    addStudents(conn(), 6);
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    const QString k = ksno(w);
    exec("update ks_CJNote set JiFenZhi_ID = 'C'");
    // 130 of 150 counts in the total only; cheating and no score fall below 60.
    storeScores(conn(), k, {130, 95, 85, 75, -903, QVariant()});
    click(w, "btnRefresh");
    click(w, "btnTJ");
    ASSERT_EQ(page(w), 2);
    auto s = shownStatistics(w);
    EXPECT_EQ(s[QStringLiteral("总人数")].first, QStringLiteral("6"));
    EXPECT_EQ(s[QStringLiteral("90-100分")], qMakePair(QStringLiteral("1"), QStringLiteral("16.67%")));
    EXPECT_EQ(s[QStringLiteral("80-89分")], qMakePair(QStringLiteral("1"), QStringLiteral("16.67%")));
    EXPECT_EQ(s[QStringLiteral("70-79分")], qMakePair(QStringLiteral("1"), QStringLiteral("16.67%")));
    EXPECT_EQ(s[QStringLiteral("60-69分")], qMakePair(QStringLiteral("0"), QStringLiteral("0.00%")));
    EXPECT_EQ(s[QStringLiteral("60分以下")], qMakePair(QStringLiteral("2"), QStringLiteral("33.33%")));
    // The cheat is left out of highest, lowest and average; no score counts as 0.
    EXPECT_EQ(s[QStringLiteral("最高分")].first, QStringLiteral("130"));
    EXPECT_EQ(s[QStringLiteral("最低分")].first, QStringLiteral("0"));
    // (130 + 95 + 85 + 75 + 0) / 5 = 77
    EXPECT_EQ(s[QStringLiteral("平均分")].first, QStringLiteral("77"));
    // The statistics are only shown; nothing is written into this table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_CJ_TJ_OneScore")), 0);

    // Nobody sat: counted below 60, no highest, lowest or average.
    click(w, "btnTJBack");
    // When every student carries a special mark, all six fall below 60 at 100.00%, and highest,
    // lowest and average are listed but left blank.
    storeScores(conn(), k, {-901, -902, -903, -901, -901, -901});
    click(w, "btnRefresh");
    click(w, "btnTJ");
    s = shownStatistics(w);
    EXPECT_EQ(s[QStringLiteral("60分以下")], qMakePair(QStringLiteral("6"), QStringLiteral("100.00%")));
    for (const char* item : {"最高分", "最低分", "平均分"}) {
        EXPECT_TRUE(s.contains(QString::fromUtf8(item))) << item;
        EXPECT_TRUE(s[QString::fromUtf8(item)].first.isEmpty()) << item;
    }

    // Back to the sheet; a sheet without students shows 0 and neither percentages nor an average.
    click(w, "btnTJBack");
    EXPECT_EQ(page(w), 1);
    // With no detail rows, every band count is 0 with a blank percentage, highest and lowest show
    // 0, and the average is blank.
    exec("delete from ks_CJDetail");
    click(w, "btnRefresh");
    click(w, "btnTJ");
    s = shownStatistics(w);
    EXPECT_EQ(s[QStringLiteral("总人数")].first, QStringLiteral("0"));
    for (const char* band : {"90-100分", "80-89分", "70-79分", "60-69分", "60分以下"})
        EXPECT_EQ(s[QString::fromUtf8(band)], qMakePair(QStringLiteral("0"), QString())) << band;
    EXPECT_EQ(s[QStringLiteral("最高分")].first, QStringLiteral("0"));
    EXPECT_EQ(s[QStringLiteral("最低分")].first, QStringLiteral("0"));
    EXPECT_TRUE(s.contains(QStringLiteral("平均分")));
    EXPECT_TRUE(s[QStringLiteral("平均分")].first.isEmpty());
}

TEST_P(OneScoreTest, CreditsAndGradePointsAtTheEdges) {
    addStudents(conn(), 5);
    // Grade point table rows sit on either side of 60 and of 90, so the lookups at the edges can
    // be told apart.
    for (const auto& [score, point] : {std::pair{59, 0.5}, {60, 1.0}, {89, 3.7}, {90, 4.0}})
        conn().exec(QStringLiteral("insert into bs_ScoreJiDian (Score, JiDian) values (:s, :j)"),
                    {{QStringLiteral("s"), score}, {QStringLiteral("j"), point}});
    QWidget* w = open();
    pick(w, QStringLiteral("YW"));
    child<QCheckBox>(w, "chkXueFen")->setChecked(true);
    child<QCheckBox>(w, "chkJiDian")->setChecked(true);
    prompts->answer(true);
    confirm(w, [](QDialog* d) { child<QAbstractButton>(d, "btnOK")->click(); });
    ASSERT_EQ(page(w), 1) << prompts->lastText().toStdString();
    const QString k = ksno(w);
    // A pass mark of 90 changes nothing: 60 earns the credit.
    exec("update ks_CJNote set PassedScore = 90");
    // With a pass mark of 90 in the note, 60 and 89.99 still earn the credit and 59.9 does not.
    // The absent mark and the null earn 0.
    storeScores(conn(), k, {59.9, 60, 89.99, -901, QVariant()});
    click(w, "btnRefresh");

    const auto column = [&](const char* table, int student) {
        return scalar(QStringLiteral("select Score1 from %1 where KSNO = :k and StudentNO = :s")
                          .arg(QLatin1String(table)),
                      {{QStringLiteral("k"), k}, {QStringLiteral("s"), QStringLiteral("S%1").arg(student)}})
            .toDouble();
    };
    // The note has no credit: the plan's 3 counts.
    click(w, "btnXueFen");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("学分计算已经成功完成！"));
    // With no credit in the note, the plan's 3 goes to each passing student.
    const double planCredits[] = {0, 3, 3, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(column("ks_CJDetail_XueF", i + 1), planCredits[i]) << "S" << i + 1;
    QTableView* g = grid(w);
    EXPECT_EQ(g->model()->data(g->model()->index(1, columnOf(g, QStringLiteral("学分")))).toString(),
              QStringLiteral("3"));

    // The note's own credit wins over the plan's.
    exec("update ks_CJNote set XueFen = 4.5");
    click(w, "btnRefresh");
    click(w, "btnXueFen");
    const double noteCredits[] = {0, 4.5, 4.5, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(column("ks_CJDetail_XueF", i + 1), noteCredits[i]) << "S" << i + 1;

    // 59.9 looks up row 59, 89.99 row 89; absent and no score get 0.
    click(w, "btnJiDian");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("绩点计算已经成功完成！"));
    // 59.9 gives 0.5, not row 60's 1.0, and 89.99 gives 3.7, not row 90's 4.0: the score is cut
    // down to a whole number before the lookup.
    const double points[] = {0.5, 1.0, 3.7, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(column("ks_CJDetail_JiD", i + 1), points[i]) << "S" << i + 1;
    EXPECT_FALSE(conn().inTransaction());

    // Audited: neither can be run.
    exec("update ks_CJNote set CHK_ID = 'T'");
    click(w, "btnRefresh");
    EXPECT_FALSE(child<QAbstractButton>(w, "btnXueFen")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnJiDian")->isEnabled());
}

TEST_P(OneScoreTest, PrintShowsThePreviewAndWritesNoRows) {
    QWidget* w = sheetFor();
    ASSERT_EQ(page(w), 1);
    int pages = -1;
    QString title;
    // The handler runs while the preview dialog is open; it records the title and the page count
    // of the preview widget it finds.
    onNextDialog([&](QDialog* d) {
        title = d->windowTitle();
        if (auto* p = d->findChild<QPrintPreviewWidget*>()) pages = p->pageCount();
    });
    click(w, "btnPrint");
    // Three students fit on one page, and the printout leaves no rows in its print table.
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ks_PrintOneScore")), 0);
    EXPECT_FALSE(conn().inTransaction());
}

// Runs every OneScoreTest once per database kind, with names taken from the kind.
INSTANTIATE_TEST_SUITE_P(Db, OneScoreTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
