#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>

#include <QList>
#include <functional>

class QKeyEvent;
class QTableView;
class QWidget;

namespace tavu {

// The column beside a column as the table shows them: to its right (step 1) or to its left (step -1),
// passing over hidden columns; -1 at the edge. screenOrder lists the model's columns from left to
// right as the header shows them (a moved column where it was put), hidden lists the model's columns
// not shown.
int shownNeighbour(const QList<int>& screenOrder, const QList<int>& hidden, int column, int step);

// How an editable table starts its editors: by typing, F2 or a double-click; never merely by moving
// onto a cell (the arrows would then edit the text of every cell passed), nor by a click on the
// current cell: that click would start its editor only after the double-click time, and the keys
// typed meanwhile would be lost. As in a spreadsheet, keys typed after any click land in the cell.
inline constexpr QAbstractItemView::EditTriggers kTypingEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// The keys of an editable table, as in a spreadsheet:
// - typing into a cell (without F2 or a double-click) starts its editor with the typed text in place
//   of what stood there;
// - in a cell started by typing, ← and → keep what was typed and go to the neighbouring cell of the
//   row (after F2 or a double-click they move within the text);
// - Enter keeps what was typed and moves once: to the cell below (the next student's score), to the
//   next cell that may be typed into along the row (wrapping to the next row), or nowhere (a table
//   of lines whose cells are filled across, as the cashier's amounts). On a cell that is not being
//   edited it moves the same way;
// - Tab and Shift+Tab keep what was typed and go to the next and the previous cell that may be typed
//   into (along the row, wrapping to the next or the previous row); past the table's last cell (or
//   before its first) they leave the table for the window's next control. A table can have Tab
//   follow Enter's direction instead.
// - in a table whose rows the clerk adds by the keys (setRowAppender), ↓ on the last row and Tab past
//   the last cell of the last row keep what was typed and add a row below; where the table adds none
//   (its last row is a new one with nothing typed yet), ↓ stays and Tab leaves the table.
// Whether a cell may be typed into at all stays the view's own choice: its edit triggers (typing
// edits only with AnyKeyPressed) and the model's editable flags. A table that may not be typed into
// leaves Tab to the window.
class CellKeys : public QObject {
    Q_OBJECT
public:
    enum class Enter { GoesDown, GoesRight, Stays };
    // Gives a table these keys (once; later calls only set Enter). The view owns what is made here.
    static void attach(QTableView* view, Enter enter = Enter::GoesDown);
    static bool isAttached(const QTableView* view);
    // Where Enter goes in a table that has these keys; tabFollowsEnter: Tab and Shift+Tab go the
    // same way (forward and back) instead of along the row.
    static void setEnter(QTableView* view, Enter enter, bool tabFollowsEnter = false);
    // Tab (forward) or Shift+Tab pressed in this widget moves inside its table: the widget is a table
    // with these keys, or a cell editor of one, the table may be typed into and has a cell to go to.
    // The window's keys leave such a Tab to the table.
    static bool takesTab(QWidget* focus, bool forward);
    // The rows of the table are added by the keys: canAppend tells whether a row may be added below
    // the last one now (asked after what was typed has been taken), append adds it and puts the
    // cursor in it.
    static void setRowAppender(QTableView* view, std::function<bool()> canAppend,
                               std::function<void()> append);

    // Asked by the window's keys of the program, whose copy of this class is not this object's.
    Q_INVOKABLE bool canAppendRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CellKeys(QTableView* view);
    bool editing() const;
    bool viewKey(QKeyEvent* key);
    bool editorKey(QWidget* editor, QKeyEvent* key);
    bool typedEditorKey(QKeyEvent* key);
    void watchEditor(QWidget* editor);
    QWidget* editorOf(QObject* watched) const;
    void commitAndClose(QWidget* editor);
    bool moveTo(int row, int column);
    bool moveTo(const QModelIndex& cell);
    int neighbourColumn(int column, int step) const;
    bool onLastRow() const;
    // ↓ or Tab past the end: a row added below (false when the table adds none).
    bool appendRow();

    QTableView* m_view;
    // The view's viewport, asked without the view: the focus moves and events come while the view
    // is being destroyed, when it is no table any more.
    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_typedEditor; // the editor started by typing, while it is open
    std::function<bool()> m_canAppend;
    std::function<void()> m_append;
};

} // namespace tavu
