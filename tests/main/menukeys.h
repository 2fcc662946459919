#pragma once

// Reaching a window as the clerk does: opened from the main window's menu command, keys sent to the
// widget that has the focus, buttons pressed by the keyboard.

#include "main/launcher.h"
#include "main/mainwin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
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

// At a test's end: the main window's windows closed (each as its close button would), then the main
// window itself.
inline void closeMainWindow(std::unique_ptr<TfmMain>& main) {
    if (main) {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace tavu::test
