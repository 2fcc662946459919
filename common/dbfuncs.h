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
class DataGrid;

// Name of the shared undo copy in the per-user folder.
inline const QString kSaveUndoFile = QStringLiteral("Course.Dat");

// True when no value of the key column occurs twice among the loaded rows (compared without
// regard to letter case and trailing blanks). A pending edit is posted first; a failed post shows
// "数据提交时出错!原因:" and makes the result false. On a duplicate the connection's open
// transaction is rolled back and the message names the caption and the repeated value.
bool CheckKeyDup(db::DataSet* ds, const QString& keyField, const QString& keyCaption,
                 const QVariant& unused = {});

// Posts a pending edit and sends the batch. Errors reach the caller as exceptions.
bool PostDS(db::DataSet* ds);

// Saves every pending change of the data set in one transaction (started unless one is open).
// Writes the undo copy "Course.Dat" into the per-user folder first; when the database refuses,
// rolls back, reloads the undo copy, returns to the row (the last row when a row was being
// inserted) and says why unless a check has already spoken (gErrShown). True on success, after
// "数据已成功保存！".
bool SaveDS(db::DataSet* ds);

// After the database refused a save: rolls the connection's transaction back, reloads the undo copy
// and returns to the row (the last one when a row was being inserted). Returns the text to add to
// the failure message when the undo copy could not be reloaded, else the empty text.
QString restoreAfterRefusedSave(db::DataSet* ds, const QString& undoPath, bool inserting, int recNo);
// The text of an exception for "原因：" (data layer and export errors carry their own Chinese text).
QString exceptionText(const std::exception& e);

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
