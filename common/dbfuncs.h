#pragma once

#include "common/grid/gridexport.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace tavu {

namespace db {
class DataSet;
}
namespace core {
struct Result;
}
class DataGrid;

// Name of the shared undo copy in the per-user folder.
inline const QString kSaveUndoFile = QStringLiteral("Course.Dat");

// True when no value of the key column occurs twice among the loaded rows (compared without
// regard to letter case and trailing blanks). A pending edit is posted first; a failed post shows
// "数据提交时出错!原因:" and makes the result false. A duplicate is shown with the caption and the
// repeated value; a transaction the caller has open is left as it is.
bool CheckKeyDup(db::DataSet* ds, const QString& keyField, const QString& keyCaption,
                 const QVariant& unused = {});

// Posts a pending edit and sends the batch. Errors reach the caller as exceptions.
bool PostDS(db::DataSet* ds);

// Saves every pending change of the data set through the maintenance core: one transaction (a
// savepoint inside one the caller has open), the undo copy "Course.Dat" in the per-user folder, the
// rows back as they were when the database refuses. True on success, after "数据已成功保存！".
bool SaveDS(db::DataSet* ds);

// How a window words the outcome of a save.
struct SaveTexts {
    QString success = QStringLiteral("数据已成功保存！");
    QString successCaption = QStringLiteral("保存");
    QString failurePrefix = QStringLiteral("保存Main表数据时失败！原因:\n");
};

// Shows the outcome of a save: a refusal's text, a failure as the prefix and the reason, success as
// the information box, and a warning about the undo copy in the status bar of the main window (once
// per folder). The save flags gCheckPassed, gCheckFailed and gErrShown follow it for callers that
// still read them. True on success.
bool showSaveResult(const core::Result& result, const SaveTexts& texts, QWidget* from = nullptr);

// A short note in the status bar of the main window that holds the widget (or of the program's main
// window when there is no widget).
void showStatusNote(QWidget* from, const QString& text);

// The text of an exception for "原因：" (data layer and export errors carry their own Chinese text).
QString exceptionText(const std::exception& e);

// Runs a command of a window: a failure is shown in an error box and never reaches the event loop;
// a record check that refused a row has told the user why already and shows nothing more.
void runGuarded(const std::function<void()>& fn);

// Exports the rows of a grid. With the dialog the user chooses the file and the kind; without it,
// a spreadsheet is written to the proposed name. With report set, a successful export is
// announced. A failure says why and leaves no partial file. True when a file was written.
bool ExportGrid(DataGrid* grid, const QString& proposedName, bool withDialog, bool report);

// The save dialog of ExportGrid, replaceable (tests answer it without a window).
struct ExportChoice {
    QString fileName;
    ExportKind kind = ExportKind::Excel;
};
using ExportFileChooser = std::function<std::optional<ExportChoice>(
    QWidget* parent, const QString& caption, const QString& filter, const QString& proposedName)>;
// Installs a chooser; an empty function restores the real dialog. Returns the previous one.
ExportFileChooser setExportFileChooser(ExportFileChooser chooser);

} // namespace tavu
