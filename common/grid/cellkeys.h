#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QTableView;
class QWidget;

namespace tavu {

// How an editable table starts its editors: by typing, F2, a double-click or a click on the current
// cell; never merely by moving onto a cell (the arrows would then edit the text of every cell passed).
inline constexpr QAbstractItemView::EditTriggers kTypingEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
    QAbstractItemView::SelectedClicked;

// The keys of an editable table, as in a spreadsheet:
// - typing into a cell (without F2 or a double-click) starts its editor with the typed text in place
//   of what stood there;
// - in a cell started by typing, ← and → keep what was typed and go to the neighbouring cell of the
//   row (after F2 or a double-click they move within the text);
// - Enter keeps what was typed and goes to the cell below (the next student's score); on a cell that
//   is not being edited it goes down as well. A table of lines whose cells are filled across (the
//   cashier's amounts) keeps the cursor on the line instead.
// Whether a cell may be typed into at all stays the view's own choice: its edit triggers (typing
// edits only with AnyKeyPressed) and the model's editable flags.
class CellKeys : public QObject {
    Q_OBJECT
public:
    enum class Enter { GoesDown, Stays };
    // Gives a table these keys (once; later calls do nothing). The view owns what is made here.
    static void attach(QTableView* view, Enter enter = Enter::GoesDown);
    static bool isAttached(const QTableView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CellKeys(QTableView* view, Enter enter);
    bool editing() const;
    bool viewKey(QKeyEvent* key);
    bool typedEditorKey(QKeyEvent* key);
    bool moveTo(int row, int column);
    int neighbourColumn(int column, int step) const;
    void closedByEnter();

    QTableView* m_view;
    Enter m_enter;
    QPointer<QWidget> m_typedEditor; // the editor started by typing, while it is open
    bool m_enterInEditor = false;    // an editor is being closed by Enter
};

} // namespace tavu
