#pragma once

// Typing into a grid cell as a clerk does in one of several windows open at once (two offices, or two
// windows of one program): the click brings the cell's window to the front and puts the cursor on the
// cell (scrolled into sight first), each key goes to what has the focus then (the cell's editor once
// the first key has opened it), and Enter ends the cell.

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace tavu::test {

inline void typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(cell.isValid());
    view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(cell).center());
    for (const QChar ch : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace tavu::test
