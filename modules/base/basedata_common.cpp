#include "modules/base/basedata_common.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/basewin/mbfm_treebaseinfo.h"
#include "common/core/maintenance.h"
#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/settings/paths.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::prandel {

db::ColumnSpec gridColumn(const QString& field, const QString& title, db::ColumnSpec::Kind kind,
                          bool readOnly) {
    db::ColumnSpec c;
    c.field = field;
    c.title = title;
    c.kind = kind;
    c.readOnly = readOnly;
    return c;
}

QString rowText(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    if (col < 0 || row < 0) return {};
    const QVariant v = ds.value(row, col);
    return v.isNull() ? QString() : v.toString().trimmed();
}

bool isSafeCode(const QString& code) {
    return isSafeFileNamePart(code);
}

namespace {

bool isDateValue(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().isValid() || v.toDate().isValid();
    const QString s = v.toString().trimmed();
    if (QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).isValid()) return true;
    return QDateTime::fromString(s, Qt::ISODate).isValid();
}

} // namespace

QString checkFieldRules(const db::DataSet& ds, int row, const QVector<FieldRule>& rules) {
    for (const FieldRule& r : rules) {
        const int col = ds.fieldIndex(r.field);
        if (col < 0) continue;
        const QVariant v = ds.value(row, col);
        if (v.isNull()) continue;
        const QString text = r.kind == FieldRule::Kind::Code ? v.toString().trimmed() : v.toString();
        if (text.trimmed().isEmpty()) continue;
        switch (r.kind) {
        case FieldRule::Kind::Code:
            if (!isSafeCode(text))
                return QStringLiteral("[%1]中不可含有“/”、“\\”、“..”或控制字符！\n错误的代码:%2")
                    .arg(r.caption, text.simplified());
            [[fallthrough]];
        case FieldRule::Kind::Text:
            if (r.maxLength > 0 && text.size() > r.maxLength)
                return QStringLiteral("[%1]最长只能有%2个字符！\n过长的内容:%3")
                    .arg(r.caption)
                    .arg(r.maxLength)
                    .arg(text);
            break;
        case FieldRule::Kind::Integer: {
            bool ok = false;
            v.toString().trimmed().toLongLong(&ok);
            if (!ok || qAbs(v.toString().trimmed().toLongLong()) > 2147483647LL)
                return QStringLiteral("[%1]必须是整数！\n错误的内容:%2").arg(r.caption, v.toString());
            break;
        }
        case FieldRule::Kind::Date:
            if (!isDateValue(v))
                return QStringLiteral("[%1]不是有效的日期！\n错误的内容:%2").arg(r.caption, v.toString());
            break;
        }
    }
    return {};
}

bool saveMainDataSet(TMBFM_BaseInfo* window, db::DataSet* ds, const SaveSpec& spec) {
    if (!ds || !ds->isOpen()) return false;
    core::Maintenance save(*ds);
    save.setUndoFile(gUserPath, spec.undoFile);
    save.duplicateKeyField = spec.keyField;
    save.duplicateKeyCaption = spec.keyCaption;
    if (spec.checkPendingRow)
        save.rowCheck = [&spec](const db::DataSet& d, int row, bool) {
            return core::refuse(spec.checkPendingRow(const_cast<db::DataSet&>(d), row), row);
        };
    if (spec.inTransaction) save.extraWrites = spec.inTransaction;
    const core::Result r = save.save();
    window->btnSetBtns->click();
    SaveTexts texts;
    texts.success = spec.successText;
    texts.successCaption = spec.successCaption;
    texts.failurePrefix = spec.failurePrefix;
    if (r.outcome == core::Result::Outcome::Refused && r.refusal) {
        window->showRefusal(core::refuse(r.refusal.text, r.refusal.row));
        gCheckPassed = false;
        gCheckFailed = gErrShown = true;
        return false;
    }
    return showSaveResult(r, texts, window);
}

bool refuseWhilePending(db::DataSet* ds) {
    if (!ds || !ds->isOpen() || (!ds->hasPendingChanges() && !ds->isEditing())) return false;
    ErrMsg(QStringLiteral("当前还有尚未保存的修改，请先保存或取消后再删除！"));
    return true;
}

bool lockTreeWhilePending(TMBFM_TreeBaseInfo* window) {
    db::DataSet* ds = window->adoMain;
    const bool locked = ds && ds->isOpen() && (ds->isEditing() || ds->hasPendingChanges());
    if (locked) window->TreeView1->setEnabled(false);
    return locked;
}

bool isUserDepart(db::Connection& conn, const QString& departTable, const QString& departNo) {
    if (departNo.isEmpty()) return false;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    return conn.scalar(QStringLiteral("select count(*) from ") + departTable +
                           QStringLiteral(" where DepartNO=:DepartNO and DepartNO in ") + rights.sql,
                       rights.merged({{QStringLiteral("DepartNO"), departNo}}))
               .toInt() > 0;
}

void rereadKeepingRow(db::DataSet* ds, int recNo) {
    try {
        ds->close();
        ds->open();
        if (ds->rowCount() > 0 && recNo >= 0) ds->setRecNo(qMin(recNo, ds->rowCount() - 1));
    } catch (...) {
    }
}

void installRecordCheck(db::DataSet* ds,
                        const std::function<QString(db::DataSet& ds, int row, bool inserting)>& check) {
    ds->beforePost = [check](db::DataSet& ds) {
        gSaveRecNo = ds.recNo();
        gErrShown = gCheckFailed = gCheckPassed = false;
        const QString why = check(ds, ds.recNo(), ds.state() == db::DataSetState::Insert);
        if (!why.isEmpty()) {
            ErrMsg(why);
            gErrShown = gCheckFailed = true;
            throw db::AbortPost();
        }
        gCheckPassed = true;
    };
}

bool isKeyTaken(db::Connection& conn, const QString& table, const QString& keyField, const QString& key,
                bool inserting) {
    db::Command c(conn, QStringLiteral("Select Count(*) as SumRec from ") + table +
                            QStringLiteral(" Where ") + keyField + QStringLiteral("=:KeyValue"));
    c.bind(QStringLiteral("KeyValue"), key);
    const int count = c.scalar().toInt();
    return (inserting && count >= 1) || (!inserting && count >= 2);
}

void deleteCurrentRow(TMBFM_BaseInfo* window, db::DataSet* ds, const QString& question,
                      const QString& failurePrefix, const std::function<void(int recNo)>& remove) {
    if (refuseWhilePending(ds)) return;
    if (!Ask(question, QStringLiteral("删除"))) return;
    const int recNo = ds->recNo();
    try {
        remove(recNo);
    } catch (const std::exception& e) {
        ErrMsg(failurePrefix + exceptionText(e));
        return;
    }
    rereadKeepingRow(ds, recNo);
    window->btnSetBtns->click();
}

void deleteCurrentRow(TMBFM_BaseInfo* window, db::DataSet* ds, const QString& question,
                      const QString& failurePrefix, const QString& deleteSql, const QString& keyField) {
    deleteCurrentRow(window, ds, question, failurePrefix, [&](int recNo) {
        db::Command del(*window->connection(), deleteSql);
        del.bind(keyField, rowText(*ds, recNo, keyField));
        del.exec();
    });
}

QBoxLayout* addDepartBand(TMBFM_TreeBaseInfo* window, QLineEdit*& edtDepartNO, QLineEdit*& edtDepartName) {
    edtDepartNO = new QLineEdit(window->pnRight_TopBand);
    edtDepartNO->setObjectName(QStringLiteral("edtDepartNO"));
    edtDepartNO->setReadOnly(true);
    edtDepartName = new QLineEdit(window->pnRight_TopBand);
    edtDepartName->setObjectName(QStringLiteral("edtDepartName"));
    edtDepartName->setReadOnly(true);
    window->lbCode->setBuddy(edtDepartNO);
    window->lbName->setBuddy(edtDepartName);
    auto* top = qobject_cast<QBoxLayout*>(window->pnRight_TopBand->layout());
    if (top) {
        top->insertWidget(1, edtDepartName);
        top->insertWidget(3, edtDepartNO);
    }
    return top;
}

QString showChosenDepart(QTreeWidgetItem* node, QLineEdit* edtDepartNO, QLineEdit* edtDepartName) {
    const bool onDepart = node->parent() != nullptr;
    const QString code = onDepart ? BracketPart(node->text(0), 1).trimmed() : QString();
    edtDepartNO->setText(code);
    edtDepartName->setText(onDepart ? BracketPart(node->text(0), 2).trimmed() : node->text(0));
    return code;
}

void openDepartList(db::DataSet* ds, const QString& selectSql, const std::optional<QString>& departNo,
                    const QString& orderBy) {
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QString sql = selectSql;
    ds->close();
    ds->clearParams();
    if (departNo) {
        sql += QStringLiteral(" and  DepartNO=:DepartNO ");
        ds->setParam(QStringLiteral("DepartNO"), *departNo);
    }
    sql += QStringLiteral(" and DepartNO in ") + rights.sql + QStringLiteral(" order by ") + orderBy;
    rights.bindTo(*ds);
    ds->setCommandText(sql);
    ds->open();
}

void setEditingGrid(DataGrid*& grid, QWidget* host, QVBoxLayout* hostLayout, db::DataSet* ds,
                    const QVector<db::ColumnSpec>& columns, const QString& accessibleName) {
    if (grid) {
        grid->setColumns(columns);
        return;
    }
    grid = new DataGrid(host);
    grid->setObjectName(QStringLiteral("wwDBGridMain"));
    grid->setAccessibleName(accessibleName);
    grid->setTitleSort(false);
    hostLayout->addWidget(grid);
    grid->setDataSet(ds, columns);
    grid->hide();
}

void showGridFor(bool editing, DataGrid* browsingGrid, DataGrid* editingGrid) {
    editingGrid->setGridReadOnly(!editing);
    editingGrid->setVisible(editing);
    browsingGrid->setVisible(!editing);
    if (editing) editingGrid->syncCurrentRow();
}

} // namespace tavu::prandel
