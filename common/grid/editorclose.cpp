#include "common/grid/editorclose.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QPointer>
#include <QWidget>

namespace tavu {

namespace {

// Each view of the window with an editor open on its current cell, and that editor.
template <typename Fn> void forOpenEditors(QWidget* root, Fn fn) {
    if (!root) return;
    QList<QAbstractItemView*> views = root->findChildren<QAbstractItemView*>();
    if (auto* view = qobject_cast<QAbstractItemView*>(root)) views.prepend(view);
    for (const QPointer<QAbstractItemView> view : views) {
        if (!view || !view->model()) continue;
        const QModelIndex current = view->currentIndex();
        QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
        // (isPersistentEditorOpen would not tell: it says true of any open editor)
        if (editor) fn(view.data(), editor);
    }
}

} // namespace

void dropOpenEditors(QWidget* root) {
    forOpenEditors(root, [](QAbstractItemView* view, QWidget* editor) {
        // The view's own close: the delegate stops watching the editor before it loses the focus,
        // so nothing is written.
        QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    });
}

void commitOpenEditors(QWidget* root) {
    forOpenEditors(root, [](QAbstractItemView* view, QWidget* editor) {
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    });
}

} // namespace tavu
