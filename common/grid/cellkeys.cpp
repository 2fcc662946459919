#include "common/grid/cellkeys.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

namespace tavu {

namespace {

const char* const kCellKeys = "tavuCellKeys";

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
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

} // namespace

CellKeys::CellKeys(QTableView* view, Enter enter) : QObject(view), m_view(view), m_enter(enter) {
    view->setProperty(kCellKeys, true);
    view->installEventFilter(this);
    // Enter in any cell editor (started by typing, F2 or a double-click) closes it through the
    // delegate with SubmitModelCache; the view has closed the editor when this runs.
    if (QAbstractItemDelegate* d = view->itemDelegate()) {
        connect(d, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    if (hint == QAbstractItemDelegate::SubmitModelCache) closedByEnter();
                });
    }
}

void CellKeys::attach(QTableView* view, Enter enter) {
    if (view && !isAttached(view)) new CellKeys(view, enter);
}

bool CellKeys::isAttached(const QTableView* view) {
    return view && view->property(kCellKeys).toBool();
}

bool CellKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_view) return viewKey(key);
    if (m_typedEditor && m_typedEditor->isVisible() &&
        (watched == m_typedEditor || m_typedEditor->isAncestorOf(qobject_cast<QWidget*>(watched))))
        return typedEditorKey(key);
    return false;
}

bool CellKeys::editing() const {
    QWidget* f = QApplication::focusWidget();
    return f && m_view->viewport()->isAncestorOf(f);
}

bool CellKeys::viewKey(QKeyEvent* key) {
    if (editing()) return false; // a key the cell editor passed on
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || !(m_view->editTriggers() & QAbstractItemView::AnyKeyPressed)) return false;
    if (isEnter(key) && plainKey(key))
        return m_enter == Enter::GoesDown && moveTo(current.row() + 1, current.column());
    if (!typesText(key) || !(current.flags() & Qt::ItemIsEditable)) return false;

    const QList<QWidget*> before = m_view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    m_view->edit(current);
    // The new editor: it has the focus, or it is the new shown child of the viewport over the cell.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !m_view->viewport()->isAncestorOf(editor)) {
        editor = nullptr;
        const QRect cell = m_view->visualRect(current);
        for (QWidget* w : m_view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!before.contains(w) && w->isVisible() && w->geometry().intersects(cell)) editor = w;
    }
    if (!editor) return false;
    while (editor->parentWidget() != m_view->viewport() && editor->parentWidget())
        editor = editor->parentWidget();
    QWidget* target = editor;
    while (target->focusProxy())
        target = target->focusProxy();
    m_typedEditor = editor;
    editor->installEventFilter(this);
    if (target != editor) target->installEventFilter(this);
    // The editor starts with its whole text selected, so the typed character replaces it.
    QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                    key->count());
    QCoreApplication::sendEvent(target, &typed);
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
        break;
    default:
        return false;
    }
    // At the edge of the table the cell keeps what was typed and stays the current one: the editor
    // commits and closes when the table takes the focus back.
    if (!moved) m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

int CellKeys::neighbourColumn(int column, int step) const {
    const QHeaderView* h = m_view->horizontalHeader();
    for (int v = h->visualIndex(column) + step; v >= 0 && v < h->count(); v += step) {
        const int logical = h->logicalIndex(v);
        if (!m_view->isColumnHidden(logical)) return logical;
    }
    return -1;
}

// Makes a cell the current one: an open editor keeps what was typed and closes (the view commits it
// when the current cell changes). False when there is no such cell.
bool CellKeys::moveTo(int row, int column) {
    QAbstractItemModel* model = m_view->model();
    if (!model) return false;
    const int step = row < m_view->currentIndex().row() ? -1 : 1;
    while (row >= 0 && row < model->rowCount(m_view->rootIndex()) && m_view->isRowHidden(row))
        row += step;
    const QModelIndex target = model->index(row, column, m_view->rootIndex());
    if (!target.isValid()) return false;
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target);
    return true;
}

void CellKeys::closedByEnter() {
    if (m_enter != Enter::GoesDown) return;
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) moveTo(current.row() + 1, current.column());
}

} // namespace tavu
