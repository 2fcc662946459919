/*
 * Shared checks for the dormitory maintenance windows. They cover trimmed reads of a row's current
 * and loaded values, and a count query deciding whether a code is used by another row, with the
 * refusal built from it. They also test a department's visibility under the user's rights and lock
 * a tree while edits are unsaved.
 */
#include "modules/dormitory/dorm_maint.h"

#include "common/depttree.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QWidget>

namespace tavu::hulvane {

QString rowText(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    if (col < 0 || row < 0) return QString();
    const QVariant v = ds.value(row, col);
    return v.isNull() ? QString() : v.toString().trimmed(); // a null number reads "0" otherwise
}

QString originalText(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    if (col < 0 || row < 0) return QString();
    return ds.originalValue(row, col).toString().trimmed();
}

// Example: a row loaded as A1 and still A1 finds a count of 1, its own row, so the code is free,
// while a count of 2 means it is taken; changed to B2, any count above 0 is taken, as for a new
// row.
bool codeTakenByAnotherRow(db::Connection& conn, const QString& table, const QString& field,
                           const QString& code, const QString& loadedCode, bool inserting) {
    if (code.isEmpty()) return false;
    const int n =
        conn.scalar(QStringLiteral("Select Count(*) as SumRec from %1 Where %2=:Code").arg(table, field),
                    {{QStringLiteral("Code"), code}})
            .toInt();
    if (inserting || loadedCode.isEmpty()) return n > 0;
    // A changed row: its own stored row counts only while it still carries the code.
    const bool own = loadedCode.compare(code, Qt::CaseInsensitive) == 0;
    return n > (own ? 1 : 0);
}

core::Refusal refuseTakenCode(const db::DataSet& ds, int row, bool inserting, const QString& table,
                              const QString& field, const QString& takenText) {
    // Without a connection nothing is refused.
    if (!ds.connection()) return {};
    const QString code = rowText(ds, row, field);
    if (!codeTakenByAnotherRow(*ds.connection(), table, field, code, originalText(ds, row, field), inserting))
        return {};
    return core::refuse(takenText + QStringLiteral("\n重复的代码:") + code, row, field);
}

bool isUserDepart(db::Connection& conn, const QString& departNo) {
    if (departNo.isEmpty()) return false;
    const DeptRightsFilter rights = DepartRightsSQL(false);
    return conn.scalar(QStringLiteral(
                           "select count(*) from bs_Depart where DepartNO=:DepartNO and DepartNO in ") +
                           rights.sql,
                       rights.merged({{QStringLiteral("DepartNO"), departNo}}))
               .toInt() > 0;
}

// It only disables the tree; enabling it again is left to the caller.
void lockTreeWhilePending(QWidget* tree, const db::DataSet& ds) {
    if (tree && ds.isOpen() && (ds.isEditing() || ds.hasPendingChanges())) tree->setEnabled(false);
}

} // namespace tavu::hulvane
