// The keys of an editable table as a clerk types: a typed value replaces the cell, the arrows leave
// a typed cell, Enter goes down, F2 edits within the text.
#include "basewinfixture.h"

#include "common/grid/cellkeys.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavu;

namespace tavu::test {

void typeKeys(QWidget* fallback, const QString& keys) {
    for (const QChar c : keys) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        switch (c.unicode()) {
        case u'⏎':
            QTest::keyClick(to, Qt::Key_Return);
            break;
        case u'↑':
            QTest::keyClick(to, Qt::Key_Up);
            break;
        case u'↓':
            QTest::keyClick(to, Qt::Key_Down);
            break;
        case u'←':
            QTest::keyClick(to, Qt::Key_Left);
            break;
        case u'→':
            QTest::keyClick(to, Qt::Key_Right);
            break;
        case u'§':
            QTest::keyClick(to, Qt::Key_F2);
            break;
        default:
            QTest::keyClick(to, c.toLatin1());
        }
        QCoreApplication::processEvents(); // Enter closes its editor through a queued call
    }
}

namespace {

struct KeysCase {
    const char* name;
    CellKeys::Enter enter;
    int row, column; // where the cursor starts
    QString keys;
    QStringList cells; // the table afterwards, row by row, "|" between cells
    int endRow, endColumn;
};

// The cashier's lines: code, reduction, amount; the code column cannot be typed into.
std::unique_ptr<QTableWidget> deskLines(CellKeys::Enter enter = CellKeys::Enter::GoesDown) {
    auto t = std::make_unique<QTableWidget>(3, 3);
    const QStringList rows{QStringLiteral("101|0.00|650.00"), QStringLiteral("102|0.00|6500.00"),
                           QStringLiteral("103|0.00|80.00")};
    for (int r = 0; r < 3; ++r) {
        const QStringList cells = rows[r].split(QLatin1Char('|'));
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            if (c == 0) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            t->setItem(r, c, it);
        }
    }
    t->setEditTriggers(kTypingEditTriggers);
    CellKeys::attach(t.get(), enter);
    return t;
}

QStringList cellsOf(const QTableWidget& t) {
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t.columnCount(); ++c)
            row << t.item(r, c)->text();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

TEST(CellKeys, TypingReplacesArrowsLeaveEnterGoesDown) {
    using E = CellKeys::Enter;
    const std::vector<KeysCase> cases{
        // The cashier's keys: each amount comes out as typed, on the line it was typed on; Enter
        // keeps the line.
        {"desk",
         E::Stays,
         0,
         2,
         QStringLiteral("2000⏎↓←100→500↓"),
         {"101|0.00|2000", "102|100|500", "103|0.00|80.00"},
         2,
         2},
        // The same keys where Enter goes down.
        {"desk down",
         E::GoesDown,
         0,
         2,
         QStringLiteral("2000⏎↓←100→500↓"),
         {"101|0.00|2000", "102|0.00|6500.00", "103|100|500"},
         2,
         2},
        // A column of scores: Enter after each goes to the next student.
        {"column",
         E::GoesDown,
         0,
         2,
         QStringLiteral("85⏎90⏎77⏎"),
         {"101|0.00|85", "102|0.00|90", "103|0.00|77"},
         2,
         2},
        // Enter on a cell not being edited goes down too; the cell keeps its value.
        {"skip",
         E::GoesDown,
         0,
         2,
         QStringLiteral("⏎66⏎"),
         {"101|0.00|650.00", "102|0.00|66", "103|0.00|80.00"},
         2,
         2},
        // F2 edits within the text: the arrows move in it, Enter keeps it.
        {"f2",
         E::GoesDown,
         1,
         2,
         QStringLiteral("§←←←5⏎"),
         {"101|0.00|650.00", "102|0.00|65005.00", "103|0.00|80.00"},
         2,
         2},
        {"f2 stays",
         E::Stays,
         1,
         2,
         QStringLiteral("§←←←5⏎"),
         {"101|0.00|650.00", "102|0.00|65005.00", "103|0.00|80.00"},
         1,
         2},
        // At the edge of the table the typed value is kept and the cursor stays.
        {"edge",
         E::GoesDown,
         2,
         2,
         QStringLiteral("9↓→"),
         {"101|0.00|650.00", "102|0.00|6500.00", "103|0.00|9"},
         2,
         2},
        // A cell that cannot be typed into is left alone; the keys do not open an editor beside it.
        {"locked",
         E::GoesDown,
         1,
         0,
         QStringLiteral("7→3⏎"),
         {"101|0.00|650.00", "102|3|6500.00", "103|0.00|80.00"},
         2,
         1},
    };
    for (const KeysCase& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = deskLines(k.enter);
        t->show();
        QApplication::setActiveWindow(t.get());
        t->setFocus();
        t->setCurrentCell(k.row, k.column);
        typeKeys(t.get(), k.keys);
        EXPECT_EQ(cellsOf(*t).join(QStringLiteral(" / ")).toStdString(),
                  k.cells.join(QStringLiteral(" / ")).toStdString());
        EXPECT_EQ(t->currentRow(), k.endRow);
        EXPECT_EQ(t->currentColumn(), k.endColumn);
        EXPECT_EQ(QApplication::focusWidget(), t.get()); // no cell editor left open
    }
}

// A read-only table (no typing trigger) is not edited by typing, and Enter leaves it to the window.
TEST(CellKeys, ReadOnlyTableIsNotTypedInto) {
    auto t = deskLines();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->show();
    QApplication::setActiveWindow(t.get());
    t->setFocus();
    t->setCurrentCell(1, 2);
    typeKeys(t.get(), QStringLiteral("5⏎"));
    EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("6500.00"));
    EXPECT_EQ(t->currentRow(), 1);
}

} // namespace tavu::test

namespace tavu::test {

// ← and → from a typed cell go to the column shown beside it: in the order on screen after a column
// was moved, past hidden columns, nowhere at the edge.
TEST(CellKeys, NeighbourFollowsTheScreenAndSkipsHiddenColumns) {
    const struct {
        const char* name;
        QList<int> screen; // the model's columns from left to right
        QList<int> hidden;
        int column, step, expected;
    } cases[] = {
        {"plain right", {0, 1, 2, 3}, {}, 1, 1, 2},
        {"plain left", {0, 1, 2, 3}, {}, 1, -1, 0},
        {"hidden passed right", {0, 1, 2, 3}, {2}, 1, 1, 3},
        {"hidden passed left", {0, 1, 2, 3}, {2}, 3, -1, 1},
        {"two hidden passed", {0, 1, 2, 3}, {1, 2}, 0, 1, 3},
        {"moved right", {0, 3, 1, 2}, {}, 0, 1, 3},
        {"moved on", {0, 3, 1, 2}, {}, 3, 1, 1},
        {"moved left", {0, 3, 1, 2}, {}, 1, -1, 3},
        {"moved and hidden right", {0, 3, 2, 1}, {2}, 3, 1, 1},
        {"moved and hidden left", {0, 3, 2, 1}, {2}, 1, -1, 3},
        {"right edge", {0, 1, 2, 3}, {}, 3, 1, -1},
        {"left edge", {0, 1, 2, 3}, {}, 0, -1, -1},
        {"moved to the edge", {1, 2, 3, 0}, {}, 0, 1, -1},
        {"only hidden beyond", {0, 1, 2, 3}, {2, 3}, 1, 1, -1},
        {"only hidden before", {0, 1, 2, 3}, {0}, 1, -1, -1},
        {"a column the table does not have", {0, 1, 2}, {}, 5, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownNeighbour(c.screen, c.hidden, c.column, c.step), c.expected);
    }
}

} // namespace tavu::test
