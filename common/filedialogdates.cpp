/*
 * A filter on the whole application watches for file dialogs being shown. When a dialog is shown
 * with no proxy model yet, the filter gives it one. That proxy replaces the display text of the
 * time column with the file model's modification time as year-month-day hours:minutes, and passes
 * every other column and role through unchanged.
 */
#include "common/filedialogdates.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace tavu {

namespace {

// The column the proxy rewrites, counted from zero in the file model's order.
constexpr int kTimeColumn = 3; // name, size, kind, time

class FileTimes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kTimeColumn)
            return fileDialogTimeText(mapToSource(index));
        return QIdentityProxyModel::data(index, role);
    }
};

class DialogWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // When it shows, once its views stand (they are made after the dialog itself).
        if (event->type() == QEvent::Show)
            if (auto* dlg = qobject_cast<QFileDialog*>(watched); dlg && !dlg->proxyModel())
                dlg->setProxyModel(new FileTimes(dlg));
        return false;
    }
};

} // namespace

QString fileDialogTimeText(const QModelIndex& index) {
    const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
    // An index from any model other than a file system model keeps its own display text.
    if (!files) return index.data().toString();
    const QDateTime at = files->lastModified(index);
    // A time that is not valid shows as an empty cell, not as a zero date.
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

void installFileDialogDates(QApplication* app) {
    static const char* const kInstalled = "tavuFileDialogDates";
    // The property on the application stops repeated calls from stacking a second filter.
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new DialogWatch(app));
}

} // namespace tavu
