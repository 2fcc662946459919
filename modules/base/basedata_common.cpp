/*
 * Shared helpers of the base data windows. They read trimmed row values, check the user's
 * department rights and code uniqueness against the database, and count existing keys in batches.
 * Failed checks become core::Refusal values, which applyDepartCodeListRules installs as the checks
 * of a core::Maintenance. The tree windows also use these helpers to build their department band,
 * re-open their list for the chosen node and switch between a browsing grid and an editing grid;
 * setEditingGrid must run before showGridFor.
 */
#include "modules/base/basedata_common.h"

#include "common/core/maintenance.h"

#include "common/basewin/mbfm_baseinfo.h"
#include "common/basewin/mbfm_treebaseinfo.h"
#include "common/dbfuncs.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace tavu::prandel {

DepartListWording schoolDepartListWording() {
    return {};
}

DepartListWording bureauDepartListWording() {
    DepartListWording w;
    w.treeRoot = QStringLiteral("所有系/学部");
    w.titleSort = false;
    w.atPosDefault = false;
    return w;
}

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
    // A field the data set lacks, or a negative row, reads as empty.
    if (col < 0 || row < 0) return {};
    const QVariant v = ds.value(row, col);
    return v.isNull() ? QString() : v.toString().trimmed();
}

bool lockTreeWhilePending(TMBFM_TreeBaseInfo* window) {
    db::DataSet* ds = window->adoMain;
    const bool locked = ds && ds->isOpen() && (ds->isEditing() || ds->hasPendingChanges());
    // This only disables the tree; enabling it again is left to the caller. A null or closed data
    // set never locks it.
    if (locked) window->TreeView1->setEnabled(false);
    return locked;
}

bool isUserDepart(db::Connection& conn, const QString& departTable, const QString& departNo) {
    if (departNo.isEmpty()) return false;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    // The department must both match the code and appear in the rights subquery; the rights'
    // parameters are merged with DepartNO into one statement.
    return conn.scalar(QStringLiteral("select count(*) from ") + departTable +
                           QStringLiteral(" where DepartNO=:DepartNO and DepartNO in ") + rights.sql,
                       rights.merged({{QStringLiteral("DepartNO"), departNo}}))
               .toInt() > 0;
}

bool isKeyTaken(db::Connection& conn, const QString& table, const QString& keyField, const QString& key,
                bool inserting) {
    db::Command c(conn, QStringLiteral("Select Count(*) as SumRec from ") + table +
                            QStringLiteral(" Where ") + keyField + QStringLiteral("=:KeyValue"));
    c.bind(QStringLiteral("KeyValue"), key);
    const int count = c.scalar().toInt();
    // An existing row counts among its own matches, so it clashes only when a second row has the
    // key. When editing a row coded 01, a count of 1 passes and 2 is taken; when inserting, a
    // count of 1 is taken.
    return (inserting && count >= 1) || (!inserting && count >= 2);
}

namespace {

// The rows whose key is one of keys[from, from + count): each key alone when some row matches, so
// that every count is the database's own comparison of that key.
void countKeys(db::Connection& conn, const QString& table, const QString& keyField, const QStringList& keys,
               qsizetype from, qsizetype count, QHash<QString, int>& out) {
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral(":K%1").arg(i);
    db::Command q(conn, QStringLiteral("Select ") + keyField + QStringLiteral(" from ") + table +
                            QStringLiteral(" Where ") + keyField + QStringLiteral(" in (") +
                            marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (qsizetype i = 0; i < count; ++i)
        q.bind(QStringLiteral("K%1").arg(i), keys[from + i]);
    q.exec();
    int found = 0;
    while (q.next())
        ++found;
    // Rows are only counted, never matched back by their returned text. A part that no row matches
    // gives all its keys 0 in one statement, and a single key gets its own count; any other part
    // is halved. For four keys with one used once: the first statement finds 1, one half reads 0,
    // and the other half splits into two single-key statements.
    if (found == 0 || count == 1) {
        for (qsizetype i = 0; i < count; ++i)
            out.insert(keys[from + i], found);
        return;
    }
    const qsizetype half = count / 2;
    countKeys(conn, table, keyField, keys, from, half, out);
    countKeys(conn, table, keyField, keys, from + half, count - half, out);
}

} // namespace

QHash<QString, int> keyCounts(db::Connection& conn, const QString& table, const QString& keyField,
                              const QStringList& keys) {
    QStringList distinct;
    {
        QSet<QString> seen;
        // Duplicates are dropped in first-seen order, so each key is bound once and has one entry
        // in the result.
        for (const QString& k : keys)
            if (!seen.contains(k)) {
                seen.insert(k);
                distinct << k;
            }
    }
    QHash<QString, int> out;
    // Parts hold at most 500 keys per statement: 1200 distinct keys make parts of 500, 500 and
    // 200.
    constexpr qsizetype kPart = 500;
    for (qsizetype from = 0; from < distinct.size(); from += kPart)
        countKeys(conn, table, keyField, distinct, from, std::min(kPart, distinct.size() - from), out);
    return out;
}

core::Refusal refuseTakenCode(const db::DataSet& ds, int row, bool inserting, const QString& table,
                              const QString& codeField, const QString& takenText) {
    const QString code = rowText(ds, row, codeField);
    // Without a connection the code is not checked and nothing is refused.
    if (!ds.connection() || !isKeyTaken(*ds.connection(), table, codeField, code, inserting)) return {};
    return core::refuse(takenText + QStringLiteral("\n重复的代码:") + code, row, codeField);
}

core::Refusal refuseUnknownDepart(const QString& departCaption, const QString& depart, int row) {
    return core::refuse(
        QStringLiteral("第%1行：%2代码[%3]不存在或您无权使用该%2！").arg(row + 1).arg(departCaption, depart),
        row, QStringLiteral("DepartNO"));
}

void applyDepartCodeListRules(core::Maintenance& m, const DepartCodeListRules& r) {
    m.duplicateKeyCaption = r.keyCaption;
    // The rules are captured by value, so the checks outlive the caller's struct. A missing code
    // is reported on the code column before a missing name is reported on the name column.
    m.requiredCheck = [r](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, r.codeField).isEmpty();
        if (noCode || rowText(ds, row, r.nameField).isEmpty())
            return core::refuse(r.requiredText, row, noCode ? r.codeField : r.nameField);
        return {};
    };
    m.rowCheck = [r](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (!ds.connection()) return {};
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        // The department is checked before the code, so each row gets at most one refusal. An
        // empty department skips that check, but the code is still checked.
        if (!depart.isEmpty() && !isUserDepart(*ds.connection(), QStringLiteral("bs_Depart"), depart))
            return refuseUnknownDepart(QStringLiteral("科系"), depart, row);
        return refuseTakenCode(ds, row, inserting, r.table, r.codeField, r.takenText);
    };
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
        // The name box goes in first at 1, so the code box's index 3 counts it. When the band's
        // layout is not a QBoxLayout, the boxes are made but not placed.
        top->insertWidget(1, edtDepartName);
        top->insertWidget(3, edtDepartNO);
    }
    return top;
}

QString showChosenDepart(QTreeWidgetItem* node, QLineEdit* edtDepartNO, QLineEdit* edtDepartName) {
    // Only the root has no parent; a department node's text gives the code and name as parts 1 and
    // 2 of BracketPart.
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
    // The old parameters are cleared, so choosing the root after a department drops the DepartNO
    // filter.
    ds->clearParams();
    if (departNo) {
        sql += QStringLiteral(" and  DepartNO=:DepartNO ");
        ds->setParam(QStringLiteral("DepartNO"), *departNo);
    }
    // The added text begins with and, so selectSql must already end in a where clause, such as
    // where 1=1.
    sql += QStringLiteral(" and DepartNO in ") + rights.sql + QStringLiteral(" order by ") + orderBy;
    rights.bindTo(*ds);
    ds->setCommandText(sql);
    ds->open();
}

void setEditingGrid(DataGrid*& grid, QWidget* host, QVBoxLayout* hostLayout, db::DataSet* ds,
                    const QVector<db::ColumnSpec>& columns, const QString& accessibleName) {
    // Later calls only give the same grid new columns; its data set and place stay.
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
    // The editing grid starts hidden until showGridFor shows it for editing.
    grid->hide();
}

void showGridFor(bool editing, DataGrid* browsingGrid, DataGrid* editingGrid) {
    editingGrid->setGridReadOnly(!editing);
    editingGrid->setVisible(editing);
    browsingGrid->setVisible(!editing);
    // syncCurrentRow runs only on the editing grid, once it has just been made visible.
    if (editing) editingGrid->syncCurrentRow();
}

} // namespace tavu::prandel
