#include "common/windowkeys.h"

#include "common/dbfuncs.h"
#include "common/grid/cellkeys.h"
#include "common/grid/datagrid.h"
#include "common/help.h"
#include "platform/db/dataset.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <tuple>

namespace tavu {

namespace {

const char* const kInstalled = "tavuWindowKeys";

// Controls whose inside belongs to them (their own line edit, viewport, cell editors).
bool isWholeControl(const QWidget* w) {
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w);
}

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled();
}

// A control that takes what the user types or picks.
bool isInput(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return !s->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// The widgets of a layout in reading order: rows of a grid or form layout left to right, the items of
// a box layout in its direction; nested layouts in place.
void layoutWidgets(QLayout* layout, QList<QWidget*>& out) {
    struct Item {
        int row, column;
        QLayoutItem* item;
    };
    QList<Item> items;
    auto* grid = qobject_cast<QGridLayout*>(layout);
    auto* form = qobject_cast<QFormLayout*>(layout);
    auto* box = qobject_cast<QBoxLayout*>(layout);
    const bool reversed =
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < layout->count(); ++i) {
        int row = i, column = 0;
        if (grid) {
            int rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        } else if (form) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        } else if (reversed) {
            row = layout->count() - 1 - i;
        }
        items.append({row, column, layout->itemAt(i)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    for (const Item& it : items) {
        if (QWidget* w = it.item->widget())
            out.append(w);
        else if (QLayout* inner = it.item->layout())
            layoutWidgets(inner, out);
    }
}

// The child widgets of a container in reading order: those of its layout first, the others by their
// place on the screen.
QList<QWidget*> childrenInReadingOrder(QWidget* container) {
    QList<QWidget*> ordered;
    if (QLayout* l = container->layout()) layoutWidgets(l, ordered);
    ordered.erase(std::remove_if(ordered.begin(), ordered.end(),
                                 [container](QWidget* w) { return w->parentWidget() != container; }),
                  ordered.end());
    QList<QWidget*> placed;
    for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && !ordered.contains(w)) placed.append(w);
    std::stable_sort(placed.begin(), placed.end(), [](QWidget* a, QWidget* b) {
        const QRect ra = a->geometry(), rb = b->geometry();
        // The same line when either starts above the middle of the other.
        const bool sameLine = ra.top() < rb.center().y() && rb.top() < ra.center().y();
        if (!sameLine) return ra.top() < rb.top();
        return ra.left() < rb.left();
    });
    return ordered + placed;
}

void collect(QWidget* container, QList<QWidget*>& out) {
    for (QWidget* w : childrenInReadingOrder(container)) {
        if (w->isHidden()) continue;
        if (takesTab(w)) out.append(w);
        // Other child windows and the MDI area are not part of this window.
        if (isWholeControl(w) || qobject_cast<QMdiArea*>(w) || qobject_cast<QMdiSubWindow*>(w)) continue;
        collect(w, out);
    }
}

// The widget that holds a child window's controls: the module window inside its MDI frame.
QWidget* contentOf(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) return sub->widget();
    return window;
}

// From a cell editor or a part of a control, the control that Tab knows.
QWidget* controlOf(QWidget* focus) {
    QWidget* from = focus;
    for (QWidget* p = focus->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
            qobject_cast<QComboBox*>(p))
            from = p;
    return from;
}

bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool insideItemView(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return true;
    return false;
}

bool isSaveButton(const QAbstractButton* b) {
    if (b->objectName().compare(QLatin1String("btnSave"), Qt::CaseInsensitive) == 0) return true;
    QString t = b->text();
    t.remove(QLatin1Char('&')).remove(QLatin1Char(' '));
    return t == QStringLiteral("保存") || t.startsWith(QStringLiteral("保存("));
}

class WindowKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            dialogShown(static_cast<QWidget*>(watched));
            return false;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (QApplication::activePopupWidget()) return false; // open lists and menus keep their keys
        // Keys reaching the window itself after its controls let them pass.
        if (isEnter(key) && focus && target == contentOf(childWindowOf(focus)) && target != focus)
            return pressDefaultButton(target, focus);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !focus && target->isWindow()) {
            showHelp(helpOwnerName(target), target); // a window without a control that takes the focus
            return true;
        }
        if (!focus || target != focus) return false;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            // inside a table being typed into, Tab goes from cell to cell until its last one
            if (CellKeys::takesTab(focus, forward)) return false;
            return moveFocus(focus, forward);
        }
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            showHelp(helpOwnerName(focus), focus);
            return true;
        }
        if (isEnter(key)) {
            auto* button = qobject_cast<QAbstractButton*>(focus);
            if (button && (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
                button->click();
                return true;
            }
            return false;
        }
        if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) return pressSave(focus);
        return false;
    }

private:
    // A dialog of the program's own starts on its first input (Qt would take the first control it
    // made, often a button); a dialog that put the focus on an input itself keeps it.
    static void dialogShown(QWidget* w) {
        if (!w->isWindow() || !qobject_cast<QDialog*>(w) ||
            !QByteArray(w->metaObject()->className()).startsWith("tavu::"))
            return;
        QTimer::singleShot(0, w, [dialog = QPointer<QWidget>(w)] {
            if (!dialog || !dialog->isVisible()) return;
            QWidget* f = QApplication::focusWidget();
            if (!f || !dialog->isAncestorOf(f) || !isInput(controlOf(f))) focusFirstInput(dialog);
        });
    }

    static bool moveFocus(QWidget* focus, bool forward) {
        QWidget* from = controlOf(focus);
        const QList<QWidget*> order = tabOrderOf(childWindowOf(from));
        if (order.isEmpty()) return true; // nothing to go to in this window: the focus stays
        qsizetype at = order.indexOf(from);
        if (at < 0) {
            // A control that Tab does not walk (a button clicked with the mouse, the frame): the
            // nearest walked control around it.
            for (QWidget* p = from->parentWidget(); p && at < 0; p = p->parentWidget())
                at = order.indexOf(p);
        }
        qsizetype next = 0;
        if (at < 0)
            next = forward ? 0 : order.size() - 1;
        else
            next = (at + (forward ? 1 : order.size() - 1)) % order.size();
        order.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // Enter in a field of a child window (dialogs press their own default button).
    static bool pressDefaultButton(QWidget* window, QWidget* focus) {
        if (qobject_cast<QDialog*>(window) || insideItemView(focus) || qobject_cast<QAbstractButton*>(focus))
            return false;
        if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) return false;
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        return false;
    }

    // The field's own "takeTyped" (a date input or a pick-list of the modules' copy of the code).
    static bool takeTypedOf(QWidget* focus, QWidget* window) {
        for (QWidget* p = focus; p && p != window; p = p->parentWidget()) {
            if (p->metaObject()->indexOfMethod("takeTyped()") < 0) continue;
            bool taken = true;
            QMetaObject::invokeMethod(p, "takeTyped", Qt::DirectConnection, Q_RETURN_ARG(bool, taken));
            return taken;
        }
        return true;
    }

    static bool pressSave(QWidget* focus) {
        QWidget* window = contentOf(childWindowOf(focus));
        if (!window) return false;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!isSaveButton(b) || !b->isVisible() || !b->isEnabled()) continue;
            // A cell being edited keeps what was typed: it is committed when its grid takes the focus.
            QPointer<QWidget> grid;
            for (QWidget* p = focus; p && p != window; p = p->parentWidget())
                if (qobject_cast<QAbstractItemView*>(p)) grid = p;
            if (grid && grid != focus) grid->setFocus(Qt::OtherFocusReason);
            // A date or code being typed into a field of the form is taken first; one that names
            // nothing is refused there, and nothing is saved.
            if (!grid && !takeTypedOf(focus, window)) return true;
            if (!b->isEnabled()) return true;
            b->click();
            return true;
        }
        return false;
    }
};

} // namespace

void installWindowKeys(QApplication* app) {
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new WindowKeys(app));
}

QWidget* childWindowOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p)) return p;
        if (p->isWindow()) return p;
    }
    return nullptr;
}

namespace {

const char* const kWalkAfter = "tavuWalkAfter";

// Moves the controls of groups that are walked after another control to their place.
void placeGroups(QWidget* content, QList<QWidget*>& order) {
    for (QWidget* group : content->findChildren<QWidget*>()) {
        const QString name = group->property(kWalkAfter).toString();
        if (name.isEmpty()) continue;
        auto* control = content->findChild<QWidget*>(name);
        if (!control || control == group || group->isAncestorOf(control)) continue;
        QList<QWidget*> members;
        for (QWidget* w : order)
            if (w == group || group->isAncestorOf(w)) members << w;
        if (members.isEmpty()) continue;
        QList<QWidget*> rest;
        for (QWidget* w : order)
            if (!members.contains(w)) rest << w;
        qsizetype last = -1;
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (rest[i] == control || control->isAncestorOf(rest[i])) last = i;
        if (last < 0) continue;
        for (qsizetype i = 0; i < members.size(); ++i)
            rest.insert(last + 1 + i, members[i]);
        order = rest;
    }
}

} // namespace

void walkAfter(QWidget* group, const QString& controlName) {
    if (group) group->setProperty(kWalkAfter, controlName);
}

QList<QWidget*> tabOrderOf(QWidget* window) {
    QList<QWidget*> out;
    if (QWidget* content = window ? contentOf(window) : nullptr) {
        if (content != window && takesTab(content)) out.append(content);
        collect(content, out);
        placeGroups(content, out);
    }
    return out;
}

namespace {

const char* const kFirstInput = "tavuFirstInput";

} // namespace

void setFirstInput(QWidget* window, QWidget* input) {
    if (window && input) window->setProperty(kFirstInput, input->objectName());
}

QWidget* focusFirstInput(QWidget* window) {
    const QList<QWidget*> order = tabOrderOf(window);
    if (order.isEmpty()) return nullptr;
    // An empty list offers nothing to work on yet: the conditions that fill it come first.
    QWidget* first = nullptr;
    QWidget* emptyList = nullptr;
    if (QWidget* content = contentOf(window)) {
        const QString named = content->property(kFirstInput).toString();
        if (!named.isEmpty())
            if (auto* w = content->findChild<QWidget*>(named); w && order.contains(w)) first = w;
    }
    for (QWidget* w : first ? QList<QWidget*>() : order) {
        if (!isInput(w)) continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(w);
            view && (!view->model() || view->model()->rowCount(view->rootIndex()) == 0)) {
            if (!emptyList) emptyList = w;
            continue;
        }
        first = w;
        break;
    }
    if (!first) first = emptyList ? emptyList : order.first();
    // A list or tree given the focus makes its first line current, which its window would take as
    // the clerk's choice (a department picked, a row to delete). Focus alone chooses nothing: a view
    // told once that no line is current keeps it so until the clerk moves in it.
    if (auto* view = qobject_cast<QAbstractItemView*>(first); view && view->selectionModel() &&
                                                              !view->currentIndex().isValid() &&
                                                              !view->selectionModel()->hasSelection())
        view->setCurrentIndex(QModelIndex());
    first->setFocus(Qt::OtherFocusReason);
    return first;
}

namespace {

// The window is the one in front: the active MDI child, or the active top-level window.
bool inFront(QWidget* window) {
    QWidget* frame = childWindowOf(window);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return frame && frame->isActiveWindow();
}

bool holdsFocus(QWidget* window) {
    QWidget* f = QApplication::focusWidget();
    return f && (f == window || window->isAncestorOf(f));
}

} // namespace

namespace {

// A control that takes what the clerk types: a field that is not read-only, a choice, or a cell of a
// grid (its editor, or the grid itself on a cell that may be typed into).
bool typesInto(QWidget* focus) {
    if (!focus || !focus->isEnabled() || qobject_cast<QAbstractButton*>(focus)) return false;
    QWidget* control = controlOf(focus);
    if (auto* view = qobject_cast<QTableView*>(control)) {
        if (!(view->editTriggers() & QAbstractItemView::AnyKeyPressed)) return false;
        return control != focus ||
               (view->currentIndex().flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    }
    if (qobject_cast<QAbstractItemView*>(control)) return false; // a list or tree to pick from
    return isInput(control);
}

// The first control of a window in reading order that takes typed text; its first input when none
// does.
void focusFirstTypedInput(QWidget* window) {
    for (QWidget* w : tabOrderOf(window)) {
        if (!qobject_cast<QAbstractItemView*>(w) && typesInto(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    focusFirstInput(window);
}

} // namespace

void focusForTyping(QWidget* window, const db::DataSet* main, QWidget* before) {
    if (!window) return;
    QWidget* now = QApplication::focusWidget();
    // A field the window's own step gave the focus to keeps it.
    const bool ownChoice = now && now != before && window->isAncestorOf(now) && typesInto(now);
    // The grid that may be typed into now, the main data set's first.
    DataGrid* grid = nullptr;
    for (DataGrid* g : window->findChildren<DataGrid*>()) {
        if (!g->isVisible() || !g->isEnabled() || g->isGridReadOnly() || !g->model() ||
            g->model()->rowCount() == 0)
            continue;
        if (!grid || (main && g->dataSet() == main && grid->dataSet() != main)) grid = g;
    }
    if (!grid) {
        // A window that edits in a form: its first field.
        if (!ownChoice) focusFirstTypedInput(window);
        return;
    }
    const auto typable = [grid](const QModelIndex& cell) {
        return cell.isValid() && grid->isColumnShown(cell.column()) &&
               (grid->model()->flags(cell) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    };
    const bool inGrid = now && (now == grid || grid->isAncestorOf(now));
    if (inGrid && typable(grid->currentIndex())) return;
    if (!inGrid && ownChoice) return;
    int row = grid->currentIndex().row();
    if (grid->dataSet() && grid->dataSet()->isOpen() && grid->dataSet()->recNo() >= 0)
        row = grid->dataSet()->recNo();
    row = std::clamp(row, 0, grid->model()->rowCount() - 1);
    // a cell of that row the window's own step chose stays the current one
    const QModelIndex current = grid->currentIndex();
    if (current.row() != row || !typable(current)) {
        for (const int c : grid->columnsInScreenOrder()) {
            if (!grid->isColumnShown(c)) continue;
            const QModelIndex cell = grid->model()->index(row, c);
            if (!typable(cell)) continue;
            grid->setCurrentIndex(cell);
            static_cast<QAbstractItemView*>(grid)->scrollTo(cell);
            break;
        }
    }
    grid->setFocus(Qt::OtherFocusReason);
}

void connectTypingButton(QAbstractButton* button, QWidget* window, std::function<void()> handler,
                         std::function<const db::DataSet*()> main) {
    if (!button || !window) return;
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [window, handler = std::move(handler), main = std::move(main)] {
                         const QPointer<QWidget> before = QApplication::focusWidget();
                         runGuarded(handler);
                         focusForTyping(window, main ? main() : nullptr, before.data());
                     });
}

namespace {

const char* const kClickedByMouse = "tavuClickedByMouse";
const char* const kMenuWatched = "tavuMenuWatched";

// Marks a button as clicked with the mouse while its release is handled (the click is emitted then).
class MenuButtonWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            watched->setProperty(kClickedByMouse, true);
            QTimer::singleShot(0, watched, [watched] { watched->setProperty(kClickedByMouse, false); });
        }
        return false;
    }
};

} // namespace

void watchMenuButton(QAbstractButton* button) {
    if (!button || button->property(kMenuWatched).toBool()) return;
    button->setProperty(kMenuWatched, true);
    button->installEventFilter(new MenuButtonWatch(button));
}

void popupMenuOf(QAbstractButton* button, QMenu* menu) {
    if (!button || !menu) return;
    if (button->property(kClickedByMouse).toBool())
        menu->popup(QCursor::pos());
    else
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void focusOnOpen(QWidget* window, bool fresh) {
    if (!window || !window->isVisible()) return;
    if (fresh || !holdsFocus(window)) focusFirstInput(window);
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
        if (w && w->isVisible() && inFront(w) && !holdsFocus(w)) focusFirstInput(w);
    });
}

void showInFront(QWidget* window) {
    if (!window) return;
    const bool fresh = !window->isVisible();
    window->show();
    window->raise();
    window->activateWindow();
    focusOnOpen(window, fresh);
}

QString helpOwnerName(QWidget* focus) {
    const QString index = helpPageFor(QString());
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && helpPageFor(w->objectName()) != index) return w->objectName();
    return {};
}

} // namespace tavu
