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
#include "schema/schema.h"
#include "tests/main/dialogwatch.h"
#include "tests/main/mainwindowstart.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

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
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
                sub->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_main.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramFixture::TearDown();
    }

    // The main window after the administrator's login; the bureau's edition on request.
    void start(bool bureau = false) {
        if (bureau)
            writeProgramFile(QStringLiteral("SoftVerType.ini"), QStringLiteral("[Style]\nVerType=903\n"));
        m_main = loggedInMainWindow();
    }

    // A window of the menus, as its menu item opens it.
    QWidget* open(MenuHandler handler, int tag) {
        const auto cmd = moduleCommand(handler, tag);
        EXPECT_TRUE(cmd) << tag;
        if (!cmd) return nullptr;
        EXPECT_TRUE(m_main->launcher().run(*cmd)) << prompts->texts().join(QLatin1Char('|')).toStdString();
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        EXPECT_NE(sub, nullptr) << tag;
        return sub ? sub->widget() : nullptr;
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ASSERT_NE(focus(), nullptr);
        QTest::keyClick(focus(), Qt::Key(k), mods);
        QCoreApplication::processEvents();
    }
    // Types text key by key into whatever has the focus (Chinese characters as an input method
    // delivers them: a key event that carries the text).
    static void type(const QString& text) {
        for (const QChar ch : text) {
            ASSERT_NE(focus(), nullptr);
            int code = 0;
            if (ch.isDigit())
                code = Qt::Key_0 + ch.digitValue();
            else if (ch.unicode() < 128 && ch.isLetter())
                code = Qt::Key_A + (ch.toUpper().unicode() - 'A');
            else if (ch == QLatin1Char('@'))
                code = Qt::Key_At;
            QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key(code), QString(ch), Qt::NoModifier);
            QCoreApplication::processEvents();
        }
    }
    // Presses a button by the keyboard: the focus on it, then Enter.
    static void press(QWidget* w, const char* name) {
        auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        b->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
    }
    static QTableView* gridOf(QWidget* w, const char* name) {
        return w->findChild<QTableView*>(QString::fromLatin1(name));
    }
    static bool inside(QWidget* outer, QWidget* w) { return w && (w == outer || outer->isAncestorOf(w)); }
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
    const auto choose = [w](const char* name, const QString& code) {
        auto* box = w->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        const int i = box->findData(code);
        ASSERT_GE(i, 0) << name << " has no " << code.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    };
    choose("edtDepartNO", QStringLiteral("001"));
    choose("edtClassNO", kClass);
    w->findChild<QSpinBox*>(QStringLiteral("edtTheYear"))->setValue(2025);
    w->findChild<QComboBox*>(QStringLiteral("edtTheTerm"))->setCurrentIndex(0);
    choose("edtExamTypeNO", examType);
    w->findChild<QAbstractButton*>(QStringLiteral("btnFilter"))->click();
    if (!course.isEmpty()) choose("edtCourseNO", course);
    w->findChild<QAbstractButton*>(QStringLiteral("btnYes"))->click();
    QCoreApplication::processEvents();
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
    // where 61, 62 and 63 land: row (student) and score column
    std::array<std::pair<int, int>, 3> cells;
};

class OverallSheetKeys : public GridKeysTest {};

// 61 Tab 62 Enter 63 after 修改, saved by Ctrl+S: each score on the student and
// course it was typed into, with either Enter setting; Tab follows Enter on this sheet.
TEST_P(OverallSheetKeys, EachTypedScoreLandsWhereItWasTyped) {
    const SheetCase cases[] = {
        {"enter goes right", false, {{{0, 1}, {0, 2}, {0, 3}}}},
        {"enter goes down", true, {{{0, 1}, {1, 1}, {2, 1}}}},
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

// ← and → from a typed cell of a new department go to the column shown beside it, as the clerk's
// saved layout puts the columns: moved ones where they were put, hidden ones passed over. What was
// typed is saved in the column it was typed into.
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

class ChangeFocus : public GridKeysTest {};

// 新增 and 修改 pressed by the keyboard in any window of the menus: the focus goes where the clerk
// types next, never on to the next button (where the next Enter would close the window). Where a grid
// may be typed into afterwards, it is in that grid on a cell that may be typed into, unless the
// window put it into a field of its own (a form beside the grid).
TEST_P(ChangeFocus, AfterNewOrEditTheFocusIsInTheGrid) {
    start();
    int checked = 0;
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
        for (const char* button : {"btnNew", "btnEdit"}) {
            auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
            if (!b || !b->isVisible() || !b->isEnabled()) continue;
            prompts->clear();
            press(w, button);
            const std::string at = focus() ? focus()->objectName().toStdString() : "nothing";
            ASSERT_NE(focus(), nullptr) << button;
            EXPECT_TRUE(inside(w, focus()) && focus() != w) << button << ": focus on " << at;
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(focus())) << button << ": focus on " << at;
            QTableView* typed = nullptr;
            for (QTableView* g : w->findChildren<QTableView*>())
                if (g->isVisible() && g->isEnabled() && CellKeys::isAttached(g) &&
                    (g->editTriggers() & QAbstractItemView::AnyKeyPressed) && g->model() &&
                    g->model()->rowCount() > 0)
                    typed = g;
            if (typed && inside(typed, focus())) {
                ++checked;
                EXPECT_TRUE(typed->currentIndex().flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
                    << button;
            }
            if (auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
                cancel && cancel->isVisible() && cancel->isEnabled())
                cancel->click();
            QCoreApplication::processEvents();
        }
        if (w) sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ChangeFocus, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
