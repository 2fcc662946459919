#include "common/dbfuncs.h"

#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace tavu {

namespace {

QString keyForCompare(const QVariant& v) {
    QString s = v.isNull() ? QString() : v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

ExportFileChooser& chooserSlot() {
    static ExportFileChooser chooser;
    return chooser;
}

std::optional<ExportChoice> dialogChoice(QWidget* parent, const QString& caption, const QString& filter,
                                         const QString& proposedName) {
    QFileDialog dlg(parent, caption, QDir::home().filePath(proposedName), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    const int idx = filter.split(QStringLiteral(";;")).indexOf(dlg.selectedNameFilter());
    return ExportChoice{dlg.selectedFiles().first(), ExportKind(std::clamp(idx + 1, 1, 5))};
}

} // namespace

bool CheckKeyDup(db::DataSet* ds, const QString& keyField, const QString& keyCaption, const QVariant&) {
    bool result = true;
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
    const int rows = ds->rowCount();
    if (rows <= 1) return result;
    const int col = ds->fieldIndex(keyField);
    if (col < 0) throw db::DbError(QStringLiteral("数据集中没有字段“%1”。").arg(keyField));

    // Read every key without moving the current row, then compare neighbours in sorted order.
    QStringList keys;
    keys.reserve(rows);
    for (int r = 0; r < rows; ++r)
        keys << keyForCompare(ds->value(r, col));
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (int i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].compare(keys[i + 1], Qt::CaseInsensitive) != 0) continue;
        if (db::Connection* conn = ds->connection(); conn && conn->inTransaction()) conn->rollback();
        ErrMsg(QStringLiteral("字段名[") + keyCaption +
               QStringLiteral("] 是主键，系统依靠它区分记录的唯一性！\n") +
               QStringLiteral("但您刚才输入的数据发生主键值重复，以下是重复的主键值，请更改！\n") + keys[i]);
        return false;
    }
    return result;
}

bool PostDS(db::DataSet* ds) {
    if (ds->isEditing()) {
        ds->post();
        ds->applyUpdates();
    }
    return true;
}

bool SaveDS(db::DataSet* ds) {
    const int recNo = ds->recNo();
    const bool inserting = ds->state() == db::DataSetState::Insert;
    gErrShown = false;
    gCheckFailed = false;
    gCheckPassed = true;

    // The undo copy; writing it posts a pending edit, which runs the window's record checks.
    const QString undoPath = QDir(gUserPath).filePath(kSaveUndoFile);
    try {
        QDir().mkpath(gUserPath);
        ds->saveToFile(undoPath);
    } catch (const db::AbortPost&) {
        return false;
    } catch (const std::exception& e) {
        if (gCheckPassed && !gErrShown)
            ErrMsg(QStringLiteral("保存Main表数据时失败！原因:\n") + exceptionText(e));
        return false;
    }
    if (!gCheckPassed) return false;

    db::Connection* conn = ds->connection();
    QString why;
    try {
        if (!conn) throw db::DbError(QStringLiteral("数据集没有连接到数据库。"));
        conn->beginUnlessOpen();
        if (ds->isEditing()) ds->post();
        ds->applyUpdates();
        if (conn->inTransaction()) conn->commit();
        MsgBox(QStringLiteral("数据已成功保存！"), QStringLiteral("保存"));
        return true;
    } catch (const db::AbortPost&) {
        why = QStringLiteral("数据检查未通过。");
    } catch (const std::exception& e) {
        why = exceptionText(e);
    }

    // The database refused: nothing of the batch stays, the rows come back from the undo copy.
    why += restoreAfterRefusedSave(ds, undoPath, inserting, recNo);
    if (!gErrShown) ErrMsg(QStringLiteral("保存Main表数据时失败！原因:\n") + why);
    return false;
}

ExportFileChooser setExportFileChooser(ExportFileChooser chooser) {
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
        if (proposedName.isEmpty()) return false;
        fileName = exportFileName(proposedName, ExportKind::Excel);
    }
    try {
        writeGridTable(kind, fileName, grid->snapshot(), QFileInfo(fileName).completeBaseName());
    } catch (const std::exception& e) {
        ErrMsg(QStringLiteral("数据导出失败！原因：\n") + exceptionText(e));
        return false;
    }
    if (report) MsgBox(QStringLiteral("恭喜您！数据已经成功导出！"), QStringLiteral("数据导出"));
    return true;
}

QString exceptionText(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) return d->text();
    if (const auto* x = dynamic_cast<const ExportError*>(&e)) return x->text();
    return QString::fromUtf8(e.what());
}

QString restoreAfterRefusedSave(db::DataSet* ds, const QString& undoPath, bool inserting, int recNo) {
    QString problem;
    try {
        if (db::Connection* conn = ds->connection(); conn && conn->inTransaction()) conn->rollback();
    } catch (...) {
    }
    try {
        ds->loadFromFile(undoPath);
    } catch (const std::exception& e) {
        problem = QStringLiteral("\n恢复修改前的数据时出错：") + exceptionText(e);
    }
    try {
        if (inserting)
            ds->last();
        else if (recNo >= 0 && recNo < ds->rowCount())
            ds->setRecNo(recNo);
    } catch (...) {
    }
    return problem;
}

} // namespace tavu
