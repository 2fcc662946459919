#pragma once

// Reaching a window as the clerk does: opened from the main window's menu command, keys sent to the
// widget that has the focus, buttons pressed by the keyboard.

#include "main/launcher.h"
#include "main/mainwin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace tavu::test {

// The window a menu item opens; null (and a failure) when none opened.
inline QWidget* openFromMenu(TfmMain& main, MenuHandler handler, int tag) {
    const auto cmd = moduleCommand(handler, tag);
    EXPECT_TRUE(cmd) << tag;
    if (!cmd) return nullptr;
    EXPECT_TRUE(main.launcher().run(*cmd)) << tag;
    QCoreApplication::processEvents();
    QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
    EXPECT_NE(sub, nullptr) << tag;
    return sub ? sub->widget() : nullptr;
}

inline QWidget* focused() {
    return QApplication::focusWidget();
}

inline void sendKey(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

// Types text key by key into whatever has the focus: digits, letters, the point, the minus sign and
// @ by their keys; other characters (Chinese as an input method delivers them) as a key event that
// carries the text.
inline void typeText(const QString& text) {
    for (const QChar ch : text) {
        ASSERT_NE(focused(), nullptr);
        int code = 0;
        if (ch.isDigit())
            code = Qt::Key_0 + ch.digitValue();
        else if (ch.unicode() < 128 && ch.isLetter())
            code = Qt::Key_A + (ch.toUpper().unicode() - 'A');
        else if (ch == QLatin1Char('.'))
            code = Qt::Key_Period;
        else if (ch == QLatin1Char('-'))
            code = Qt::Key_Minus;
        else if (ch == QLatin1Char('@'))
            code = Qt::Key_At;
        QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(code), QString(ch), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// Presses a button of the window by the keyboard: the focus on it, then Enter.
inline void pressButton(QWidget* w, const char* name) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    b->setFocus(Qt::TabFocusReason);
    sendKey(Qt::Key_Return);
}

// A click of the mouse on the place of a cell in its grid.
inline void clickCell(QTableView* grid, const QModelIndex& cell) {
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    QCoreApplication::processEvents();
}

// A branch of a window's tree (the department, class or room of that code, else its first branch) or
// the first line of its list (a kind of codes), clicked as the clerk does before 新增.
inline void chooseBranch(QWidget* w, const QString& code = {}) {
    if (auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"))) {
        QTreeWidgetItem* root = tree->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        QTreeWidgetItem* node = root->childCount() > 0 ? root->child(0) : root;
        const QString bracketed = QLatin1Char('[') + code + QLatin1Char(']');
        for (QTreeWidgetItemIterator it(tree); *it && !code.isEmpty(); ++it) {
            const QString text = (*it)->text(0);
            // a room's node carries its sex after the code: "二楼203[1203]--男"
            if (text.endsWith(bracketed) || text.contains(bracketed + QStringLiteral("--"))) node = *it;
        }
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(node).center());
    } else {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("ListMain"));
        ASSERT_NE(list, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(0)).center());
    }
    QCoreApplication::processEvents();
}

// Picks the entry of a code in a choice box as the clerk does.
inline void chooseCode(QWidget* w, const char* name, const QString& code) {
    auto* box = w->findChild<QComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(box, nullptr) << name;
    const int i = box ? box->findData(code) : -1;
    EXPECT_GE(i, 0) << name << " has no " << code.toStdString();
    if (i < 0) return;
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
    QCoreApplication::processEvents();
}

// The condition page of a score window filled and confirmed: department 001, the class, the year,
// term and exam type, and after 筛选 the course when one is given.
inline void fillScoreConditions(QWidget* w, const QString& classNo, int year, int term,
                                const QString& examType, const QString& course = {}) {
    chooseCode(w, "edtDepartNO", QStringLiteral("001"));
    chooseCode(w, "edtClassNO", classNo);
    w->findChild<QSpinBox*>(QStringLiteral("edtTheYear"))->setValue(year);
    w->findChild<QComboBox*>(QStringLiteral("edtTheTerm"))->setCurrentIndex(term - 1);
    chooseCode(w, "edtExamTypeNO", examType);
    w->findChild<QAbstractButton*>(QStringLiteral("btnFilter"))->click();
    if (!course.isEmpty()) chooseCode(w, "edtCourseNO", course);
    w->findChild<QAbstractButton*>(QStringLiteral("btnYes"))->click();
    QCoreApplication::processEvents();
}

// The main window's windows closed, each as its close button would.
inline void closeChildWindows(TfmMain& main) {
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// At a test's end: the main window's windows closed, then the main window itself.
inline void closeMainWindow(std::unique_ptr<TfmMain>& main) {
    if (main) {
        closeChildWindows(*main);
        main.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace tavu::test
