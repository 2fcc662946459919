/*
 * Installs the majors table's checks on a Maintenance object: the duplicate key, a check of the
 * required values, and a per-row check of the department and the code. The table's field rules run
 * only once a required value is found missing, so that a value breaking its own rule is reported
 * ahead of the general message.
 */
#include "modules/base/major_rules.h"

#include "common/core/fieldrules.h"
#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

void applyMajorRules(core::Maintenance& m) {
    const QString code = QStringLiteral("MajorNO");
    m.duplicateKeyField = code;
    m.duplicateKeyCaption = QStringLiteral("专业代码");
    // The table is captured when the rules are applied; when it is null, the field-rule pass is
    // skipped.
    m.requiredCheck = [code, table = m.table()](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const QString years = rowText(ds, row, QStringLiteral("StudyYears"));
        QString missing;
        if (rowText(ds, row, code).isEmpty())
            missing = code;
        else if (rowText(ds, row, QStringLiteral("MajorName")).isEmpty())
            missing = QStringLiteral("MajorName");
        else if (years.isEmpty() || years.toLongLong() == 0)
            missing = QStringLiteral("StudyYears");
        if (missing.isEmpty()) return {};
        // A value that breaks its own rule ("学制" typed as text) is named before the missing one.
        if (table)
            if (core::Refusal bad = core::checkFields(*table, ds, row)) return bad;
        return core::refuse(QStringLiteral("专业代码、名称不可为空或学制不可为0！"), row, missing);
    };
    m.rowCheck = [code](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        // Without a connection, the department and code checks are skipped and the row passes.
        db::Connection* conn = ds.connection();
        if (!conn) return {};
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        if (!isUserDepart(*conn, QStringLiteral("bs_Depart"), depart))
            return refuseUnknownDepart(QStringLiteral("科系"), depart, row);
        return refuseTakenCode(ds, row, inserting, QStringLiteral("bs_Major"), code,
                               QStringLiteral("当前专业代码已经存在!"));
    };
}

} // namespace tavu::prandel
