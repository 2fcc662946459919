#include "common/grid/cellkeys.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QChildEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace tavu {

namespace {

// The settings live on the view itself: the window's keys ask them from the program's copy of this
// code, the table's own keys from a module library's copy.
const char* const kCellKeys = "tavuCellKeys";
const char* const kEnter = "tavuCellEnter";
const char* const kTabFollowsEnter = "tavuCellTabFollowsEnter";
// The keys' own object below the view, found by the window's keys of the program.
const char* const kKeysObject = "tavuCellKeysObject";

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool isTab(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
}

bool tabForward(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
}

bool isDown(const QKeyEvent* key) {
    return key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A key that types a character into a cell (letters, digits, signs; Shift allowed).
bool typesText(const QKeyEvent* key) {
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
    const QString t = key->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

bool plainKey(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

CellKeys::Enter enterOf(const QTableView* v) {
    return CellKeys::Enter(v->property(kEnter).toInt());
}

// The table may be typed into now (not a list being browsed).
bool typable(const QTableView* v) {
    return v->model() && (v->editTriggers() & QAbstractItemView::AnyKeyPressed);
}

bool opensForInput(const QModelIndex& cell) {
    return cell.isValid() && (cell.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

// The next shown row after (step 1) or before (step -1) a row; -1 when there is none.
int nextRow(const QTableView* v, int row, int step) {
    const int rows = v->model()->rowCount(v->rootIndex());
    for (int r = row + step; r >= 0 && r < rows; r += step)
        if (!v->isRowHidden(r)) return r;
    return -1;
}

// The cell below (step 1) or above (step -1) in the same column.
QModelIndex cellDown(const QTableView* v, const QModelIndex& from, int step) {
    const int r = nextRow(v, from.row(), step);
    return r < 0 ? QModelIndex() : v->model()->index(r, from.column(), v->rootIndex());
}

// The next cell that may be typed into along the row in screen order (step 1) or the previous one
// (step -1), going on in the next or the previous row at the row's end.
QModelIndex cellAcross(const QTableView* v, const QModelIndex& from, int step) {
    const QHeaderView* h = v->horizontalHeader();
    const int count = h->count();
    int row = from.row();
    int visual = h->visualIndex(from.column()) + step;
    while (row >= 0) {
        for (; visual >= 0 && visual < count; visual += step) {
            const int column = h->logicalIndex(visual);
            if (v->isColumnHidden(column)) continue;
            const QModelIndex cell = v->model()->index(row, column, v->rootIndex());
            if (opensForInput(cell)) return cell;
        }
        row = nextRow(v, row, step);
        visual = step > 0 ? 0 : count - 1;
    }
    return {};
}

QModelIndex enterTarget(const QTableView* v, const QModelIndex& from) {
    if (!from.isValid()) return {};
    switch (enterOf(v)) {
    case CellKeys::Enter::GoesDown:
        return cellDown(v, from, 1);
    case CellKeys::Enter::GoesRight:
        return cellAcross(v, from, 1);
    case CellKeys::Enter::Stays:
        break;
    }
    return {};
}

QModelIndex tabTarget(const QTableView* v, const QModelIndex& from, bool forward) {
    if (!from.isValid()) return {};
    const int step = forward ? 1 : -1;
    if (v->property(kTabFollowsEnter).toBool() && enterOf(v) == CellKeys::Enter::GoesDown)
        return cellDown(v, from, step);
    return cellAcross(v, from, step);
}

} // namespace

int shownNeighbour(const QList<int>& screenOrder, const QList<int>& hidden, int column, int step) {
    const qsizetype at = screenOrder.indexOf(column);
    if (at < 0) return -1;
    for (qsizetype v = at + step; v >= 0 && v < screenOrder.size(); v += step)
        if (!hidden.contains(screenOrder[v])) return screenOrder[v];
    return -1;
}

CellKeys::CellKeys(QTableView* view) : QObject(view), m_view(view), m_viewport(view->viewport()) {
    setObjectName(QString::fromLatin1(kKeysObject));
    view->setProperty(kCellKeys, true);
    // Tab is this table's own (see takesTab); the view's built-in walk would wrap round its cells.
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // The cell editors take their keys here before the delegate does (which would close the editor
    // later, once more, and move the cursor a second time): the filters are put in front whenever an
    // editor of this table takes the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_viewport && m_viewport->isAncestorOf(now)) {
            if (QWidget* editor = editorOf(now)) watchEditor(editor);
        }
    });
}

void CellKeys::attach(QTableView* view, Enter enter) {
    if (!view) return;
    if (!isAttached(view)) new CellKeys(view);
    view->setProperty(kEnter, int(enter));
}

bool CellKeys::isAttached(const QTableView* view) {
    return view && view->property(kCellKeys).toBool();
}

void CellKeys::setEnter(QTableView* view, Enter enter, bool tabFollowsEnter) {
    if (!isAttached(view)) return;
    view->setProperty(kEnter, int(enter));
    view->setProperty(kTabFollowsEnter, tabFollowsEnter);
}

void CellKeys::setRowAppender(QTableView* view, std::function<bool()> canAppend,
                              std::function<void()> append) {
    if (!view) return;
    if (!isAttached(view)) attach(view);
    auto* keys = view->findChild<CellKeys*>(QString::fromLatin1(kKeysObject), Qt::FindDirectChildrenOnly);
    if (!keys) return;
    keys->m_canAppend = std::move(canAppend);
    keys->m_append = std::move(append);
}

bool CellKeys::takesTab(QWidget* focus, bool forward) {
    QTableView* view = nullptr;
    for (QWidget* w = focus; w && !w->isWindow() && !view; w = w->parentWidget()) {
        auto* t = qobject_cast<QTableView*>(w);
        if (t && isAttached(t) && (t == focus || t->viewport()->isAncestorOf(focus))) view = t;
    }
    if (!view || !typable(view)) return false;
    if (tabTarget(view, view->currentIndex(), forward).isValid()) return true;
    if (!forward) return false;
    // Past the last cell: a table that adds rows by the keys decides once what was typed is taken.
    QObject* keys = view->findChild<QObject*>(QString::fromLatin1(kKeysObject), Qt::FindDirectChildrenOnly);
    bool appends = false;
    if (keys)
        QMetaObject::invokeMethod(keys, "canAppendRow", Qt::DirectConnection, Q_RETURN_ARG(bool, appends));
    return appends;
}

bool CellKeys::canAppendRow() const {
    if (!m_append || !m_canAppend || !typable(m_view) || !onLastRow()) return false;
    // An editor's text is taken first: the row may then be one typed into.
    return editing() || m_canAppend();
}

bool CellKeys::onLastRow() const {
    const QAbstractItemModel* model = m_view->model();
    if (!model) return false;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return nextRow(m_view, -1, 1) < 0; // no row at all
    return nextRow(m_view, current.row(), 1) < 0;
}

bool CellKeys::appendRow() {
    if (!m_append || !m_canAppend || !onLastRow() || !m_canAppend()) return false;
    m_append();
    return true;
}

bool CellKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport) {
        // an editor is polished as it is shown, after its delegate began to watch it
        if (event->type() == QEvent::ChildPolished)
            if (auto* editor = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watchEditor(editor);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_view) return viewKey(key);
    QWidget* editor = editorOf(watched);
    if (!editor || !editor->isVisible()) return false;
    if (editorKey(editor, key)) return true;
    if (editor == m_typedEditor) return typedEditorKey(key);
    return false;
}

QWidget* CellKeys::editorOf(QObject* watched) const {
    if (!m_viewport) return nullptr;
    auto* w = qobject_cast<QWidget*>(watched);
    while (w && w->parentWidget() != m_viewport)
        w = w->isWindow() ? nullptr : w->parentWidget();
    return w;
}

void CellKeys::watchEditor(QWidget* editor) {
    QList<QWidget*> parts = editor->findChildren<QWidget*>();
    parts.prepend(editor);
    for (QWidget* part : parts) {
        part->removeEventFilter(this);
        part->installEventFilter(this);
    }
}

bool CellKeys::editing() const {
    QWidget* f = QApplication::focusWidget();
    return f && m_view->viewport()->isAncestorOf(f);
}

bool CellKeys::viewKey(QKeyEvent* key) {
    if (editing()) return false; // a key the cell editor passed on
    if (!typable(m_view)) return false;
    if (isDown(key) && appendRow()) return true;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return false;
    if (isTab(key)) {
        if (moveTo(tabTarget(m_view, current, tabForward(key)))) return true;
        return tabForward(key) && appendRow();
    }
    if (isEnter(key) && plainKey(key)) return moveTo(enterTarget(m_view, current));
    if (!typesText(key) || !(current.flags() & Qt::ItemIsEditable)) return false;

    const QList<QWidget*> before = m_view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    m_view->edit(current);
    // The new editor: it has the focus, or it is the new shown child of the viewport over the cell.
    QWidget* editor = editorOf(QApplication::focusWidget());
    if (!editor) {
        const QRect cell = m_view->visualRect(current);
        for (QWidget* w : m_view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(w) && w->isVisible() && w->geometry().intersects(cell)) editor = w;
    }
    if (!editor) return false;
    QWidget* target = editor;
    while (target->focusProxy())
        target = target->focusProxy();
    m_typedEditor = editor;
    watchEditor(editor);
    // The editor starts with its whole text selected, so the typed character replaces it.
    QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                    key->count());
    QCoreApplication::sendEvent(target, &typed);
    return true;
}

// Enter and Tab in any cell editor of the table: what was typed is kept, the editor closes and the
// cursor moves once.
bool CellKeys::editorKey(QWidget* editor, QKeyEvent* key) {
    const bool enter = isEnter(key) && plainKey(key);
    if (!enter && !isTab(key)) return false;
    commitAndClose(editor);
    const QModelIndex current = m_view->currentIndex();
    if (enter) {
        moveTo(enterTarget(m_view, current));
        return true;
    }
    if (!moveTo(tabTarget(m_view, current, tabForward(key)))) {
        // past the last cell: as Tab on the table itself goes (a new row, or the window's next control)
        QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(m_view, &tab);
    }
    return true;
}

bool CellKeys::typedEditorKey(QKeyEvent* key) {
    if (!plainKey(key)) return false;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return false;
    bool moved = false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int column = neighbourColumn(current.column(), key->key() == Qt::Key_Left ? -1 : 1);
        moved = column >= 0 && moveTo(current.row(), column);
        break;
    }
    case Qt::Key_Up:
        moved = moveTo(current.row() - 1, current.column());
        break;
    case Qt::Key_Down:
        moved = moveTo(current.row() + 1, current.column());
        if (!moved && m_append && onLastRow()) {
            // below the last row: what was typed is kept, and the table may add a row
            if (m_typedEditor) commitAndClose(m_typedEditor);
            if (appendRow()) return true;
        }
        break;
    default:
        return false;
    }
    // At the edge of the table the cell keeps what was typed and stays the current one: the editor
    // commits and closes when the table takes the focus back.
    if (!moved) m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

// The view's own commit and close (not the delegate's signals, which every view sharing the
// delegate would hear); the table takes the focus back.
void CellKeys::commitAndClose(QWidget* editor) {
    QPointer<QWidget> e = editor;
    const bool hadFocus = editing();
    QMetaObject::invokeMethod(m_view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    if (e)
        QMetaObject::invokeMethod(m_view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    if (m_typedEditor == editor) m_typedEditor = nullptr;
    if (hadFocus && !m_view->hasFocus()) m_view->setFocus(Qt::OtherFocusReason);
}

int CellKeys::neighbourColumn(int column, int step) const {
    const QHeaderView* h = m_view->horizontalHeader();
    QList<int> screenOrder, hidden;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        screenOrder << logical;
        if (m_view->isColumnHidden(logical)) hidden << logical;
    }
    return shownNeighbour(screenOrder, hidden, column, step);
}

// Makes a cell the current one: an open editor keeps what was typed and closes (the view commits it
// when the current cell changes). False when there is no such cell.
bool CellKeys::moveTo(int row, int column) {
    QAbstractItemModel* model = m_view->model();
    if (!model) return false;
    const int step = row < m_view->currentIndex().row() ? -1 : 1;
    while (row >= 0 && row < model->rowCount(m_view->rootIndex()) && m_view->isRowHidden(row))
        row += step;
    return moveTo(model->index(row, column, m_view->rootIndex()));
}

bool CellKeys::moveTo(const QModelIndex& cell) {
    if (!cell.isValid()) return false;
    m_view->setCurrentIndex(cell);
    m_view->scrollTo(cell);
    return true;
}

} // namespace tavu
