// The frame of every window as the clerk meets it in the real main window (the menu item of the
// real program with the real module libraries, on the demonstration school): its close button
// closes that window alone and the program runs on; a window it opens without blocking it (the
// student search) takes the keyboard. Run once on the file installation and once on the server
// installation (TAVU_WINDOWS_ON_SERVER=1).
#include "common/globals.h"
#include "common/windowkeys.h"
#include "main/launcher.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "schema/setup.h"
#include "tests/main/dialogwatch.h"
#include "tests/main/mainwindowstart.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace tavu::test {
namespace {

bool onServer() {
    return qEnvironmentVariable("TAVU_WINDOWS_ON_SERVER") == QLatin1String("1");
}

// One program folder with the demonstration school (in SQLite files, or in databases of the test
// server) and the module libraries, one login and one main window for the whole run.
struct Program {
    QTemporaryDir programDir, dataDir;
    PrompterScope prompts;
    std::unique_ptr<TfmMain> main;
    QStringList serverDatabases;

    Program() {
        qputenv("TAVU_PROGRAM_DIR", programDir.path().toLocal8Bit());
        qputenv("TAVU_DATA_DIR", dataDir.path().toLocal8Bit());
        if (onServer()) {
            const QString prefix = QStringLiteral("tavu_wc%1_%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
            serverDatabases = {prefix + "_std", prefix + "_hist", prefix + "_demo", prefix + "_sys"};
            const db::ConnectionSpec admin = postgresAdminSpec();
            QFile ini(programDir.path() + QStringLiteral("/DBConFig.Ini"));
            (void)ini.open(QIODevice::WriteOnly);
            ini.write(QStringLiteral("[OtherPara]\nDBIndex=2\n[SQLServer]\nNormalDB=%1\nSchoolTestDB=%2\n"
                                     "TAVUTestDB=%3\nSystemDB=%4\nShowLogErrMSG=0\n")
                          .arg(serverDatabases[0], serverDatabases[1], serverDatabases[2], serverDatabases[3])
                          .toUtf8());
            ini.close();
            schema::setupServerInstallation(programDir.path(), {admin.host, admin.port, admin.user});
        }
        schema::prepareFileInstallation(programDir.path());
        linkModules(programDir.path());
        installWindowKeys(qApp);
        main = loggedInMainWindow(2); // the demonstration school
    }
};

Program& program() {
    static Program* p = new Program; // lives until the process ends, like the program's main window
    return *p;
}

class Chrome : public ::testing::Test {
protected:
    void SetUp() override {
        if (onServer() && !postgresAvailable()) {
            if (postgresRequired()) FAIL() << "PostgreSQL test server required";
            GTEST_SKIP() << "no PostgreSQL test server";
        }
        ASSERT_TRUE(program().main->isVisible()) << "the main window was closed by an earlier case";
        program().prompts->clear();
    }

    // Opens a menu window as the menu does; null when it is a dialog or did not open.
    static QMdiSubWindow* open(int tag, MenuHandler handler) {
        Program& p = program();
        const auto cmd = moduleCommand(handler, tag);
        EXPECT_TRUE(cmd);
        if (!cmd) return nullptr;
        // A dialog opened from the menu runs its own loop: it is closed at once.
        DialogWatch dialogs([](QDialog* dlg) { dlg->reject(); });
        const qsizetype before = p.main->mdiArea()->subWindowList().size();
        EXPECT_TRUE(p.main->launcher().run(*cmd)) << p.prompts->texts().join(QLatin1Char('|')).toStdString();
        QCoreApplication::processEvents();
        dialogs.stop();
        if (dialogs.seen()) return nullptr;
        EXPECT_EQ(p.main->mdiArea()->subWindowList().size(), before + 1)
            << p.prompts->texts().join(QLatin1Char('|')).toStdString();
        return p.main->mdiArea()->activeSubWindow();
    }
};

// The button that closes a window: its caption reads 关闭 or 退出 (blanks, accelerator and the key
// in brackets left out).
QAbstractButton* closeButtonOf(QWidget* window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled()) continue;
        QString t = b->text();
        t.remove(QLatin1Char('&')).remove(QLatin1Char(' ')).remove(QChar(0x3000));
        t = t.section(QLatin1Char('('), 0, 0);
        if (t == QStringLiteral("关闭") || t == QStringLiteral("退出") || t == QStringLiteral("关闭窗口"))
            return b;
    }
    return nullptr;
}

struct MenuWindow {
    MenuHandler handler;
    int tag;
    QString key;
};

void PrintTo(const MenuWindow& m, std::ostream* os) {
    *os << m.tag << " " << m.key.toStdString();
}

std::vector<MenuWindow> menuWindows() {
    std::vector<MenuWindow> out;
    for (const ModuleCommand& c : moduleCommands())
        if (c.enabled) out.push_back({c.handler, c.tag, c.windowKey});
    return out;
}

// The widget belongs to this window, not to a dialog or another window inside it, and does not
// scroll inside a grid or a scroll area.
bool ownFixedWidget(QWidget* window, QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p) || qobject_cast<QAbstractScrollArea*>(p))
            return false;
    return true;
}

// Shown buttons whose caption is cut (narrower or lower than the caption needs).
QStringList cutCaptions(QWidget* window) {
    QStringList out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || !ownFixedWidget(window, b)) continue;
        // A push or tool button needs its caption's width; a check box or radio button its mark too.
        QSize need = b->sizeHint();
        if (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) {
            QString caption = b->text();
            caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            need.setWidth(b->fontMetrics().horizontalAdvance(caption) + 6);
            need.setHeight(b->fontMetrics().height());
        }
        if (b->width() < need.width() || b->height() < need.height() - 4)
            out << QStringLiteral("%1 \"%2\" %3×%4 < %5×%6")
                       .arg(b->objectName(), b->text())
                       .arg(b->width())
                       .arg(b->height())
                       .arg(need.width())
                       .arg(need.height());
    }
    return out;
}

// Shown captions whose field is hidden: a caption that names nothing.
QStringList orphanCaptions(QWidget* window) {
    QStringList out;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy() && l->buddy()->isHidden() && ownFixedWidget(window, l))
            out << l->text();
    return out;
}

class MenuWindowClose : public Chrome, public ::testing::WithParamInterface<MenuWindow> {};

// In a main window of 1024×768 every caption of the window shows whole and names a field that is
// shown. The window's own close button (or its frame's, for a window without one) closes it and
// nothing else: the main window stays open and the other windows with it.
TEST_P(MenuWindowClose, ShowsWholeCaptionsAndClosesAlone) {
    Program& p = program();
    const MenuWindow& m = GetParam();
    QMdiSubWindow* sub = open(m.tag, m.handler);
    if (!sub) return; // a dialog: it closed itself
    QPointer<QWidget> window = sub->widget();
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("CHROME_DEBUG_SIZES"))
        std::cerr << "SIZE " << m.tag << " " << window->minimumSizeHint().width() << "x"
                  << window->minimumSizeHint().height() << " sub " << sub->minimumSizeHint().width()
                  << " area " << p.main->mdiArea()->viewport()->width() << "\n";
    // Every page of the window's page sets (the pages of a tab set among them), each shown in turn.
    QStringList cut = cutCaptions(window);
    for (QStackedWidget* pages : window->findChildren<QStackedWidget*>()) {
        if (!pages->isVisible() || !ownFixedWidget(window, pages)) continue;
        const int was = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString& c : cutCaptions(window))
                if (!cut.contains(c)) cut << c;
        }
        pages->setCurrentIndex(was);
    }
    p.prompts->clear(); // a page may say that it waits for a choice
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1String("; ")).toStdString();
    const QStringList orphans = orphanCaptions(window);
    EXPECT_TRUE(orphans.isEmpty()) << orphans.join(QLatin1String("; ")).toStdString();
    QPointer<QMdiSubWindow> frame = sub;
    const qsizetype open = p.main->mdiArea()->subWindowList().size();
    if (QAbstractButton* close = closeButtonOf(window)) {
        SCOPED_TRACE(close->objectName().toStdString());
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        sub->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.main->isVisible()) << "the main window was closed";
    EXPECT_TRUE(frame.isNull() || !frame->isVisible()) << "the window stayed open";
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(p.main->mdiArea()->subWindowList().size(), open - 1);
    EXPECT_TRUE(p.prompts->texts().isEmpty()) << p.prompts->texts().join(QLatin1Char('|')).toStdString();
    if (frame) frame->close(); // a failed case leaves no window behind for the next
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuWindowClose, ::testing::ValuesIn(menuWindows()),
                         [](const ::testing::TestParamInfo<MenuWindow>& i) {
                             return "Tag" + std::to_string(i.param.tag) + "_" + i.param.key.toStdString();
                         });

// Escape closes the tip of the day and the help window, as it closes a dialog.
TEST_F(Chrome, EscapeClosesTheTipAndTheHelp) {
    Program& p = program();
    p.main->HelpMenuFunc(903);
    QCoreApplication::processEvents();
    const auto tipShown = [&] {
        for (QMdiSubWindow* sub : p.main->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("fmSy_Tips") &&
                sub->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(tipShown());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), p.main.get());
    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tipShown());
    EXPECT_TRUE(p.main->isVisible());

    QMdiSubWindow* sub = open(101, MenuHandler::MenuFunc);
    ASSERT_NE(sub, nullptr);
    QPointer<QMdiSubWindow> frame = sub;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fmHelp") && w->isVisible()) help = w;
    ASSERT_NE(help, nullptr);
    QPointer<QWidget> helpAlive = help;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }, 3000));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(helpAlive.isNull() || !helpAlive->isVisible());
    EXPECT_TRUE(frame && frame->isVisible()) << "Escape in the help closed the window behind it";
    if (frame) frame->close();
    QCoreApplication::processEvents();
}

// A window opened without blocking its owner (the student search of both editions), by Enter on the
// focused button and by the mouse: it is the active window, the focus is on its first input and what
// the clerk types lands there.
struct OwnedDialog {
    const char* name;
    int tag;
    MenuHandler handler;
    const char* edition; // "SoftVerType.ini" VerType when the window is made
    const char* button;
    const char* dialog;
};

void PrintTo(const OwnedDialog& d, std::ostream* os) {
    *os << d.name;
}

class OwnedDialogs : public Chrome, public ::testing::WithParamInterface<OwnedDialog> {};

TEST_P(OwnedDialogs, TakeTheKeyboard) {
    Program& p = program();
    const OwnedDialog& d = GetParam();
    QFile edition(p.programDir.path() + QStringLiteral("/SoftVerType.ini"));
    ASSERT_TRUE(edition.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edition.write(QStringLiteral("[Style]\nVerType=%1\n").arg(QString::fromLatin1(d.edition)).toUtf8());
    edition.close();
    QMdiSubWindow* sub = open(d.tag, d.handler);
    edition.remove();
    ASSERT_NE(sub, nullptr);
    QPointer<QMdiSubWindow> frame = sub;
    auto* button = sub->widget()->findChild<QAbstractButton*>(QString::fromLatin1(d.button));
    ASSERT_NE(button, nullptr);
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Enter" : "mouse");
        QApplication::setActiveWindow(p.main.get());
        button->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), button);
        if (byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QWidget* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(d.dialog) && w->isVisible()) dlg = w;
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dlg; }, 3000));
        (void)QTest::qWaitFor(
            [&] { return QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()); },
            3000);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(dlg->isAncestorOf(focus)) << "focus on " << focus->objectName().toStdString();
        const QList<QWidget*> order = tabOrderOf(dlg);
        const auto firstInput = std::find_if(order.begin(), order.end(), [](QWidget* w) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            return (edit && !edit->isReadOnly()) || qobject_cast<QComboBox*>(w);
        });
        ASSERT_NE(firstInput, order.end());
        EXPECT_EQ(focus, *firstInput) << focus->objectName().toStdString();
        // Typed keys stay in the dialog: Tab walks to its first text box and the text lands there.
        for (int i = 0; i < order.size() && !qobject_cast<QLineEdit*>(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(dlg->isAncestorOf(edit));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("S0"));
        EXPECT_EQ(edit->text(), QStringLiteral("S0"));
        dlg->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    if (frame) frame->close();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Windows, OwnedDialogs,
                         // the bureau's search runs on a bureau database: see the grid keys' tests
                         ::testing::Values(OwnedDialog{"StudentSearch", 105, MenuHandler::MenuFunc, "901",
                                                       "btnSeek", "fmbs_SeekStudent"}),
                         [](const ::testing::TestParamInfo<OwnedDialog>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace tavu::test
