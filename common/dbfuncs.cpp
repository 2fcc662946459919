/*
 * Collects the data set and grid operations that windows call: posting and duplicate-key checks,
 * saving through core::Maintenance and reporting its Result, exporting a grid's rows to a file,
 * and running commands so that exceptions end in an error box. SaveDS hands its Result to
 * showSaveResult, which also sets the global save flags and may post a status note through
 * showStatusNote. ExportGrid gets its file from the chooser kept in a function-local static slot,
 * or from a QFileDialog when that slot holds an empty function. exceptionText turns caught
 * exceptions into message text for ExportGrid, CheckKeyDup and runGuarded.
 */
#include "common/dbfuncs.h"

#include "common/core/maintenance.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QSet>
#include <QStatusBar>
#include <algorithm>

namespace tavu {

namespace {

// A function-local static, so the installed chooser lasts for the whole program and starts empty,
// which selects the real dialog.
ExportFileChooser& chooserSlot() {
    static ExportFileChooser chooser;
    return chooser;
}

std::optional<ExportChoice> dialogChoice(QWidget* parent, const QString& caption, const QString& filter,
                                         const QString& proposedName) {
    // The proposed name is placed in the user's home folder; ExportGrid has already stripped
    // slashes from it, so it stays a plain file name there.
    QFileDialog dlg(parent, caption, QDir::home().filePath(proposedName), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancelling, or accepting with no file, yields nullopt, which ExportGrid treats as nothing
    // exported.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    // The kind follows the chosen filter's position in the ";;"-separated list: the third filter
    // gives index 2 and kind 3. A filter that is not found gives -1, which the clamp turns into
    // kind 1, and the clamp keeps any later filter within kinds 1 to 5.
    const int idx = filter.split(QStringLiteral(";;")).indexOf(dlg.selectedNameFilter());
    return ExportChoice{dlg.selectedFiles().first(), ExportKind(std::clamp(idx + 1, 1, 5))};
}

} // namespace

bool CheckKeyDup(db::DataSet* ds, const QString& keyField, const QString& keyCaption, const QVariant&) {
    bool result = true;
    // A pending edit must reach the loaded rows before they are compared; a failed post makes the
    // result false, but the duplicate check still runs.
    if (ds->isEditing()) {
        try {
            ds->post();
        } catch (const db::AbortPost&) {
            result = false; // the record check has told the user why
        } catch (const std::exception& e) {
            ErrMsg(QStringLiteral("数据提交时出错!原因:\n") + exceptionText(e));
            result = false;
        }
    }
    // With zero or one row no key can repeat, so only the outcome of the post counts.
    if (ds->rowCount() <= 1) return result;
    // A missing key column is thrown as db::DbError instead of being shown.
    if (ds->fieldIndex(keyField) < 0)
        throw db::DbError(QStringLiteral("数据集中没有字段“%1”。").arg(keyField));
    core::Maintenance check(*ds);
    check.duplicateKeyField = keyField;
    check.duplicateKeyCaption = keyCaption;
    // The Refusal tests true when a duplicate was found; its text is shown and false returned even
    // if the post succeeded.
    if (const core::Refusal r = check.checkDuplicateKeys()) {
        ErrMsg(r.text);
        return false;
    }
    return result;
}

bool PostDS(db::DataSet* ds) {
    // Only an editing data set is posted and its batch applied; otherwise nothing is sent. The
    // function returns true whenever it returns, and failures leave it as exceptions.
    if (ds->isEditing()) {
        ds->post();
        ds->applyUpdates();
    }
    return true;
}

bool SaveDS(db::DataSet* ds) {
    core::Maintenance save(*ds);
    save.setUndoFile(gUserPath, kSaveUndoFile);
    return showSaveResult(save.save(), SaveTexts{});
}

bool showSaveResult(const core::Result& result, const SaveTexts& texts, QWidget* from) {
    if (!result.undoWarning.isEmpty()) {
        // Function-local and never cleared, so each distinct warning text is noted once for the
        // life of the process.
        static QSet<QString> warned;
        if (!warned.contains(result.undoWarning)) {
            warned.insert(result.undoWarning);
            showStatusNote(from, result.undoWarning);
        }
    }
    // gCheckPassed is false only for a refusal, gCheckFailed is the inverse of result.done(), and
    // gErrShown is cleared here and set again only where an error box follows.
    gCheckPassed = result.outcome != core::Result::Outcome::Refused;
    gCheckFailed = !result.done();
    gErrShown = false;
    switch (result.outcome) {
    case core::Result::Outcome::Done:
        MsgBox(texts.success, texts.successCaption);
        return true;
    case core::Result::Outcome::Refused:
        // an empty refusal comes from a post check of the window's own, which has spoken
        if (!result.refusal.text.isEmpty()) ErrMsg(result.refusal.text);
        gErrShown = true;
        return false;
    case core::Result::Outcome::Failed:
        ErrMsg(texts.failurePrefix + result.error);
        gErrShown = true;
        return false;
    // Nothing to save shows no message and returns false.
    case core::Result::Outcome::Nothing:
        return false;
    }
    return false;
}

void showStatusNote(QWidget* from, const QString& text) {
    // The widget's own top-level window is tried first, then the first QMainWindow among the
    // application's top-level widgets; with neither, the note is dropped.
    QMainWindow* main = from ? qobject_cast<QMainWindow*>(from->window()) : nullptr;
    if (!main) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            main = qobject_cast<QMainWindow*>(w);
            if (main) break;
        }
    }
    // The timeout is in milliseconds, so the note stays for 15 seconds.
    if (main) main->statusBar()->showMessage(text, 15000);
}

ExportFileChooser setExportFileChooser(ExportFileChooser chooser) {
    // The current chooser is moved out before the new one is stored, so the caller gets back what
    // was installed and can restore it later.
    ExportFileChooser old = std::move(chooserSlot());
    chooserSlot() = std::move(chooser);
    return old;
}

bool ExportGrid(DataGrid* grid, const QString& proposedName, bool withDialog, bool report) {
    if (!grid) return false;
    QString fileName;
    ExportKind kind = ExportKind::Excel;
    if (withDialog) {
        QString proposed = proposedName;
        // Both kinds of slash are removed, so the dialog's path stays inside the home folder.
        proposed.remove(QLatin1Char('/'));
        proposed.remove(QLatin1Char('\\'));
        const QString caption = QStringLiteral("导出表格内容");
        const std::optional<ExportChoice> choice =
            chooserSlot() ? chooserSlot()(grid, caption, exportDialogFilter(), proposed)
                          : dialogChoice(grid, caption, exportDialogFilter(), proposed);
        if (!choice || choice->fileName.isEmpty()) return false;
        kind = choice->kind;
        fileName = exportFileName(choice->fileName, kind);
    } else {
        // Without the dialog an empty name means nothing to write, and the kind is always
        // ExportKind::Excel.
        if (proposedName.isEmpty()) return false;
        fileName = exportFileName(proposedName, ExportKind::Excel);
    }
    try {
        // The grid's rows go as a snapshot, together with the file's complete base name, e.g.
        // "a.b.xls" gives "a.b".
        writeGridTable(kind, fileName, grid->snapshot(), QFileInfo(fileName).completeBaseName());
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("数据导出失败！原因：\n") + exceptionText(e));
        return false;
    }
    if (report) MsgBox(QStringLiteral("恭喜您！数据已经成功导出！"), QStringLiteral("数据导出"));
    return true;
}

QString exceptionText(const std::exception& e) {
    // Export errors are tested first because they carry their own text; every other exception goes
    // through core::errorTextOf.
    if (const auto* x = dynamic_cast<const ExportError*>(&e)) return x->text();
    return core::errorTextOf(e);
}

void runGuarded(const std::function<void()>& fn) {
    try {
        // AbortPost is caught first and shows nothing, other standard exceptions show their text,
        // and anything else shows a generic message, so no exception leaves this function.
        fn();
    } catch (const db::AbortPost&) {
        // the record check has told the user why
    } catch (const std::exception& e) {
        ErrMsg(exceptionText(e));
    } catch (...) {
        ErrMsg(QStringLiteral("发生未知错误。"));
    }
}

} // namespace tavu
