// Every window of the menus, opened as the clerk does (the menu item of the real program with the
// real module libraries, on the demonstration school, in a main window of 1024×768): the focus is
// on its first input, Tab walks its controls and stays inside it, F1 shows its help page, its
// accelerators are unique and free of the main menu's, and nothing of it lies outside the screen.
#include "common/globals.h"
#include "common/grid/cellkeys.h"
#include "common/help.h"
#include "common/windowkeys.h"
#include "main/launcher.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/settings/paths.h"
#include "schema/setup.h"
#include "tests/main/dialogwatch.h"
#include "tests/main/mainwindowstart.h"
#include "tests/support/scriptedprompter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {
namespace {

// One program folder with the demonstration school and the module libraries, one login and one main
// window for the whole table.
struct Program {
    QTemporaryDir programDir, dataDir;
    PrompterScope prompts;
    std::unique_ptr<TfmMain> main;

    Program() {
        qputenv("TAVU_PROGRAM_DIR", programDir.path().toLocal8Bit());
        qputenv("TAVU_DATA_DIR", dataDir.path().toLocal8Bit());
        schema::prepareFileInstallation(programDir.path());
        linkModules(programDir.path());
        installWindowKeys(qApp);
        main = loggedInMainWindow();
    }
};

Program& program() {
    static Program* p = new Program; // lives until the process ends, like the program's main window
    return *p;
}

// The accelerator of a caption ("科系(&D)：" → "Alt+D"), empty when it has none.
QString accelerator(const QString& caption) {
    return QKeySequence::mnemonic(caption).toString(QKeySequence::PortableText);
}

QStringList mainMenuAccelerators() {
    QStringList out;
    for (QAction* a : program().main->menuBar()->actions())
        if (a->isVisible() && !accelerator(a->text()).isEmpty()) out << accelerator(a->text());
    return out;
}

// The widget belongs to this window, not to a dialog or another window inside it.
bool ownWidget(QWidget* window, QWidget* w) {
    for (QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p)) return false;
    return true;
}

// An accelerator of a window: its key, the caption that carries it, the pages it lies on (a page of
// a stack or tab set is shown alone).
struct Accelerator {
    QString key, caption;
    QList<QWidget*> pages;
};

// Two accelerators can be pressed while both are shown: neither lies on a page the other's hides.
bool shownTogether(const Accelerator& a, const Accelerator& b) {
    const qsizetype n = std::min(a.pages.size(), b.pages.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a.pages[i] != b.pages[i]) return a.pages[i]->parentWidget() != b.pages[i]->parentWidget();
    return true;
}

// The accelerators of the window's controls (not of those it keeps hidden).
QList<Accelerator> acceleratorsOf(QWidget* window) {
    QList<Accelerator> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!ownWidget(window, w)) continue;
        QList<QWidget*> pages;
        bool hidden = false;
        for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
            if (qobject_cast<QStackedWidget*>(p->parentWidget()))
                pages.prepend(p);
            else if (p->isHidden())
                hidden = true;
        }
        if (hidden) continue;
        const auto add = [&](const QString& caption) {
            const QString a = accelerator(caption);
            if (!a.isEmpty()) out.append({a, caption, pages});
        };
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) add(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable()) add(g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
    }
    return out;
}

// Shown widgets that lie outside the window (cut at its edge), not counting what scrolls inside a
// grid or a scroll area.
QStringList outside(QWidget* window) {
    QStringList out;
    const QRect area = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !ownWidget(window, w)) continue;
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !scrolled; p = p->parentWidget())
            scrolled = qobject_cast<QAbstractScrollArea*>(p) != nullptr;
        if (scrolled) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!area.contains(r))
            out << QStringLiteral("%1 %2 (%3,%4 %5×%6)")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    return out;
}

// The help window shown (found by name: each module library has its own copy of the class).
QWidget* shownHelp() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fmHelp") && w->isVisible()) return w;
    return nullptr;
}

// The checks every window gets, opened from the menu or as a dialog of it.
void checkWindow(QWidget* window, const QString& key) {
    SCOPED_TRACE(key.toStdString());
    // The focus: on the first input (or the first control of a window without one). A dialog gets
    // it once the window system has made it the active window: wait for that.
    (void)QTest::qWaitFor(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && (window->isAncestorOf(f) || window == f);
        },
        3000);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(window->isAncestorOf(focus) || window == focus)
        << "focus on " << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    const QList<QWidget*> order = tabOrderOf(childWindowOf(window));
    ASSERT_FALSE(order.isEmpty());
    const auto takesInput = [](QWidget* w) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        return (edit && !edit->isReadOnly()) || qobject_cast<QComboBox*>(w) ||
               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w);
    };
    // An empty list or grid is passed over while the window has another input.
    const auto isEmptyView = [](QWidget* w) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        return view && (!view->model() || view->model()->rowCount(view->rootIndex()) == 0);
    };
    auto firstInput = std::find_if(order.begin(), order.end(),
                                   [&](QWidget* w) { return takesInput(w) && !isEmptyView(w); });
    if (firstInput == order.end()) firstInput = std::find_if(order.begin(), order.end(), takesInput);
    // A window whose search modes are radio buttons starts on the field of the mode that is checked.
    const QHash<QString, QString> startsOn = {
        {QStringLiteral("fmrm_adjustroom"), QStringLiteral("edtStudentNO")}};
    if (const QString field = startsOn.value(key.toLower()); !field.isEmpty()) {
        firstInput =
            std::find_if(order.begin(), order.end(), [&](QWidget* w) { return w->objectName() == field; });
        EXPECT_NE(firstInput, order.end()) << field.toStdString() << " is not walked by Tab";
    }
    if (firstInput != order.end()) {
        EXPECT_EQ(focus, *firstInput)
            << "focus on " << focus->metaObject()->className() << " " << focus->objectName().toStdString()
            << " instead of " << (*firstInput)->objectName().toStdString();
    }

    // Every input the keyboard reaches is named by its caption (a buddy label) or an accessible name,
    // so that a screen reader says what it is.
    QSet<QWidget*> labelled;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy()) labelled.insert(l->buddy());
    for (QWidget* w : order) {
        if (!takesInput(w) && !qobject_cast<QTextEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w)) continue;
        EXPECT_TRUE(labelled.contains(w) || !w->accessibleName().trimmed().isEmpty())
            << "no caption for " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }

    // Tab walks every control once and comes back (a group of radio buttons is one stop, as Qt
    // makes it once one of them has had the focus).
    QWidget* start = QApplication::focusWidget();
    QList<QWidget*> walked;
    for (int i = 0; i < 2 * order.size() + 2 && (walked.isEmpty() || walked.last() != start); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
        ASSERT_TRUE(walked.last() && (window->isAncestorOf(walked.last()) || walked.last() == window))
            << "Tab left the window after " << i << " steps";
    }
    const auto names = [](const QList<QWidget*>& ws) {
        QStringList out;
        for (QWidget* w : ws)
            out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const QList<QWidget*> stops = tabOrderOf(childWindowOf(window));
    EXPECT_EQ(walked.last(), start) << "walked " << names(walked);
    EXPECT_EQ(QSet<QWidget*>(walked.begin(), walked.end()), QSet<QWidget*>(stops.begin(), stops.end()))
        << "stops " << names(stops) << "\nwalked " << names(walked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), walked.value(walked.size() - 2));

    // F1: the window's own page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QWidget* help = shownHelp();
    ASSERT_NE(help, nullptr) << "F1 showed no help";
    if (helpWindowNames().contains(key.toLower())) {
        auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->source().toString(), QStringLiteral("qrc") + helpPageFor(key));
    }
    help->close();

    // Accelerators: one caption each, none taken from the main menu (a dialog keeps the main window
    // from taking keys while it is open).
    const QList<Accelerator> accels = acceleratorsOf(window);
    const QStringList menu = qobject_cast<QDialog*>(window) ? QStringList() : mainMenuAccelerators();
    for (qsizetype i = 0; i < accels.size(); ++i) {
        const Accelerator& a = accels[i];
        EXPECT_FALSE(menu.contains(a.key))
            << a.key.toStdString() << " of the main menu: " << a.caption.toStdString();
        for (qsizetype j = i + 1; j < accels.size(); ++j)
            EXPECT_FALSE(accels[j].key == a.key && shownTogether(a, accels[j]))
                << a.key.toStdString() << ": " << a.caption.toStdString() << " | "
                << accels[j].caption.toStdString();
    }

    // 1024×768: the window fits and shows everything it holds.
    const QStringList cut = outside(window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1String("; ")).toStdString();
}

struct MenuWindow {
    MenuHandler handler;
    int tag;
    QString key;
    QString caption;
};

std::vector<MenuWindow> menuWindows() {
    std::vector<MenuWindow> out;
    for (const ModuleCommand& c : moduleCommands()) {
        // The education-bureau edition's windows are not built.
        if (!c.enabled || c.tag == 9901 || c.tag == 9902 ||
            (c.tag == 703 && c.library == QLatin1String("Zentaro")))
            continue;
        out.push_back({c.handler, c.tag, c.windowKey, c.caption});
    }
    return out;
}

void PrintTo(const MenuWindow& m, std::ostream* os) {
    *os << m.tag << " " << m.key.toStdString();
}

class MenuWindows : public ::testing::TestWithParam<MenuWindow> {};

TEST_P(MenuWindows, KeyboardReachesEveryPartAndTheWindowFits) {
    Program& p = program();
    const MenuWindow& m = GetParam();
    p.prompts->clear();
    // A dialog opened from the menu runs its own loop: it is checked there and closed.
    DialogWatch dialogs([](QDialog* dlg) {
        checkWindow(dlg, dlg->objectName());
        dlg->reject();
    });
    const int before = p.main->mdiArea()->subWindowList().size();
    ModuleLauncher& launcher = p.main->launcher();
    const auto cmd = moduleCommand(m.handler, m.tag);
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(launcher.run(*cmd)) << p.prompts->texts().join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
    dialogs.stop();
    if (dialogs.seen()) return;
    ASSERT_EQ(p.main->mdiArea()->subWindowList().size(), before + 1)
        << p.prompts->texts().join(QLatin1Char('|')).toStdString();
    QMdiSubWindow* sub = p.main->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    QPointer<QWidget> window = sub->widget();
    EXPECT_TRUE(sub->geometry().width() <= p.main->mdiArea()->viewport()->width() &&
                sub->geometry().height() <= p.main->mdiArea()->viewport()->height())
        << sub->geometry().width() << "×" << sub->geometry().height() << [&] {
               std::string out;
               for (QWidget* w : window->findChildren<QWidget*>())
                   if (w->isVisible() && w->minimumSizeHint().width() > 300)
                       out += "\n  " + std::string(w->metaObject()->className()) + ":" +
                              w->objectName().toStdString() + " " +
                              std::to_string(w->minimumSizeHint().width()) + " min " +
                              std::to_string(w->minimumWidth());
               return out;
           }();
    checkWindow(window, window->objectName());
    sub->close();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuWindows, ::testing::ValuesIn(menuWindows()),
                         [](const ::testing::TestParamInfo<MenuWindow>& i) {
                             return "Tag" + std::to_string(i.param.tag) + "_" + i.param.key.toStdString();
                         });

// --- the keys themselves, on windows made for the purpose ----------------------------------------

class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override { installWindowKeys(qApp); }
    static void show(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
};

// Tab follows the rows of the window as they read, not the order the fields were made in; Shift+Tab
// goes back; a field that is off is passed over.
TEST_F(WindowKeysTest, TabWalksTheFieldsInReadingOrder) {
    QWidget w;
    auto* g = new QGridLayout(&w);
    QLineEdit* e[5];
    for (int i = 4; i >= 0; --i) { // made last to first
        e[i] = new QLineEdit(&w);
        e[i]->setObjectName(QStringLiteral("e%1").arg(i));
    }
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(QStringLiteral("项%1").arg(i), &w), i / 2, (i % 2) * 2);
        g->addWidget(e[i], i / 2, (i % 2) * 2 + 1);
    }
    e[3]->setEnabled(false);
    show(w);
    e[0]->setFocus();
    QStringList walked;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(walked, (QStringList{"e1", "e2", "e4", "e0"}));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), e[4]);
    EXPECT_EQ(focusFirstInput(&w), e[0]);
}

// Enter presses the button that has the focus, and in a field the window's default button; in a
// grid it stays the grid's (it goes to the next row).
TEST_F(WindowKeysTest, EnterPressesTheFocusedOrTheDefaultButton) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* name = new QLineEdit(&w);
    auto* table = new QTableWidget(2, 1, &w);
    auto* tool = new QToolButton(&w);
    auto* ok = new QPushButton(QStringLiteral("确定"), &w);
    ok->setDefault(true);
    for (QWidget* c : {static_cast<QWidget*>(name), static_cast<QWidget*>(table), static_cast<QWidget*>(tool),
                       static_cast<QWidget*>(ok)})
        lay->addWidget(c);
    int okClicks = 0, toolClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(tool, &QToolButton::clicked, [&] { ++toolClicks; });
    show(w);
    tool->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(toolClicks, 1);
    EXPECT_EQ(okClicks, 0);
    name->setFocus();
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(okClicks, 1);
    table->setFocus();
    table->setCurrentCell(0, 0);
    press(Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    ok->setEnabled(false);
    name->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
}

// Ctrl+S presses 保存 when it is on, with what a cell editor holds already in its cell.
TEST_F(WindowKeysTest, CtrlSSavesWhatTheCellEditorHolds) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* table = new QTableWidget(2, 1, &w);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("60")));
    table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("70")));
    table->setEditTriggers(kTypingEditTriggers);
    CellKeys::attach(table);
    auto* save = new QToolButton(&w);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setText(QStringLiteral("保存"));
    lay->addWidget(table);
    lay->addWidget(save);
    QStringList saved;
    QObject::connect(save, &QToolButton::clicked, [&] { saved << table->item(0, 0)->text(); });
    show(w);
    table->setFocus();
    table->setCurrentCell(0, 0);
    press(Qt::Key_4);
    press(Qt::Key_2);
    ASSERT_NE(QApplication::focusWidget(), table); // the cell editor is open
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, QStringList{"42"});
    EXPECT_EQ(QApplication::focusWidget(), table);
    save->setEnabled(false);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved.size(), 1);
}

// F1 in a dialog opened from a window shows the dialog's page; in a dialog without a page, the
// page of the window it was opened from.
TEST_F(WindowKeysTest, F1ShowsThePageOfTheWindowWithTheFocus) {
    QWidget owner;
    owner.setObjectName(QStringLiteral("fmcj_OneScore"));
    new QLineEdit(&owner);
    for (const auto& [name, page] : std::initializer_list<std::pair<const char*, const char*>>{
             {"fmcj_ScoreStyle", "fmcj_scorestyle"}, {"dlgWithoutPage", "fmcj_onescore"}}) {
        SCOPED_TRACE(name);
        QDialog dlg(&owner);
        dlg.setObjectName(QString::fromLatin1(name));
        auto* edit = new QLineEdit(&dlg);
        show(dlg);
        edit->setFocus();
        press(Qt::Key_F1);
        QWidget* help = shownHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"))->source().toString(),
                  QStringLiteral("qrc:/help/%1.html").arg(QString::fromLatin1(page)));
        help->close();
    }
}

} // namespace
} // namespace tavu::test
