#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QApplication;
class QMenu;
class QWidget;

namespace tavu {

namespace db {
class DataSet;
}

// The keyboard of every window and dialog of the program, installed once on the application (the
// program does it at start; module libraries share the program's application object):
// - Tab and Shift+Tab go to the next and the previous control of the same child window in reading
//   order (from a grid's cell editor: the control after the grid), never into another child window;
//   a table being typed into keeps Tab for its cells up to its last one (see CellKeys);
// - F1 opens the help page of the window or dialog that has the focus;
// - Enter on a focused button presses it; Enter in a field of a child window presses the window's
//   default button (dialogs do that themselves);
// - Ctrl+S presses the window's 保存 button when it is enabled, keeping what a cell editor holds.
// Calling it again does nothing.
void installWindowKeys(QApplication* app);

// The child window a control belongs to: the module window inside its MDI frame, or the top-level
// window (dialog) it is part of.
QWidget* childWindowOf(QWidget* w);

// The controls of a window that Tab walks, in reading order: the order of the layouts (rows of a
// grid layout, then columns), controls placed without a layout by their position, top to bottom and
// left to right. Only the controls shown and enabled now. A grid counts as one control.
QList<QWidget*> tabOrderOf(QWidget* window);

// Tab walks the controls of a group (a toolbar) right after the control given (the grid the toolbar
// works on, or a container of it), instead of where the group stands in reading order. The control
// is found by its object name inside the same window; while it is not walked the group keeps its
// place.
void walkAfter(QWidget* group, const QString& controlName);

// Puts the focus on the first input of a window in reading order (a field, a list or a grid; an
// empty list or grid only when the window has no other input),
// or on its first control when it has no input. Returns the widget that got the focus (null: none).
// A window that named the input it starts on (setFirstInput) starts there while it takes the focus.
QWidget* focusFirstInput(QWidget* window);

// The input a window starts on instead of its first one in reading order (the field of the search
// mode that is checked). The input is found by its object name inside the window.
void setFirstInput(QWidget* window, QWidget* input);

// After 新增 or 修改: the focus where the clerk types next, never on a button (where the next Enter
// would press it) nor on a list or tree. In the shown grid that may be typed into now (the one on the
// data set main first): on the row being changed, on its current cell when that may be typed into,
// else on its first cell that may; in a window that edits in a form, on its first field. A field that
// the window's own step gave the focus to (another than before, the widget that had it when the button
// was pressed) keeps it.
void focusForTyping(QWidget* window, const db::DataSet* main = nullptr, QWidget* before = nullptr);

// Connects a 新增 or 修改 button of a window: each click runs the handler (an exception is shown
// through ErrMsg) and then focusForTyping, with the data set that main gives then.
void connectTypingButton(QAbstractButton* button, QWidget* window, std::function<void()> handler,
                         std::function<const db::DataSet*()> main = {});

// A button that opens a menu (打印>>, 删除>>): clicked with the mouse the menu opens where the mouse
// is, pressed by the keys (Enter, Space, its accelerator) it opens under the button. watchMenuButton
// once when the button is made; popupMenuOf at each press.
void watchMenuButton(QAbstractButton* button);
void popupMenuOf(QAbstractButton* button, QMenu* menu);

// For a window just opened (fresh) or brought to the front: the focus on its first input, now and
// once more after the events at hand (a menu that opened it hands the focus back when it closes).
// A window brought to the front that holds the focus keeps it where it is.
void focusOnOpen(QWidget* window, bool fresh = true);

// Shows a window that does not block the one it was opened from (a search window, a picker) as the
// active window, raised above the others and with the focus on its first input; one shown already
// keeps the focus where the clerk left it.
void showInFront(QWidget* window);

// The window name whose help page F1 shows for a widget with the focus: the nearest window or
// dialog around it that has a page of its own (empty when none has).
QString helpOwnerName(QWidget* focus);

} // namespace tavu
