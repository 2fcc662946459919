/*
 * Puts a status-change kind's save rules on the base window's maintenance object. One is a
 * required-field check built from the kind's column list and message. Kinds whose student number
 * is typed also get a row check of StudentNO against the student table's column rule. The required
 * check keeps its own copies of the kind's list and message, so it can run at save time on its
 * own.
 */
#include "modules/status/xjkind_rules.h"

#include "common/core/fieldrules.h"
#include "common/core/maintenance.h"
#include "modules/status/xjkinds.h"
#include "platform/db/dataset.h"

namespace tavu::vardosi {

namespace {

// A data set without the column gives empty text, so a missing column counts as an empty required
// field.
QString textOf(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    return col < 0 ? QString() : ds.value(row, col).toString().trimmed();
}

} // namespace

void applyXJKindRules(core::Maintenance& m, const XJKind& kind) {
    m.duplicateKeyField.clear();
    const QStringList required = kind.requiredFields();
    const QString requiredText = QString::fromUtf8(kind.requiredText);
    m.requiredCheck = [required, requiredText](const db::DataSet& ds, int row, bool) -> core::Refusal {
        // Fields are tested in list order; e.g. with kThree, DepartNO filled and ClassNO blank,
        // the refusal names ClassNO and StudentNO is not checked.
        for (const QString& f : required)
            if (textOf(ds, row, f).isEmpty()) return core::refuse(requiredText, row, f);
        return {};
    };
    // Kinds without TypedStudent keep only the required check.
    if (!kind.has(TypedStudent)) return;
    m.rowCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const core::ColumnDesc* rule =
            core::table(QStringLiteral("bs_Student")).column(QStringLiteral("StudentNO"));
        // The rule is looked up on every call; when the student table has no StudentNO rule, the
        // row passes.
        core::Refusal r =
            rule ? core::checkValue(*rule, ds.value(row, ds.fieldIndex(QStringLiteral("StudentNO"))))
                 : core::Refusal{};
        // A refusal is tied to this row and the StudentNO column.
        if (r) {
            r.row = row;
            r.column = QStringLiteral("StudentNO");
        }
        return r;
    };
}

} // namespace tavu::vardosi
