/*
 * Fills in a Maintenance for bs_Depart from a DepartWording: a required check on code and name, a
 * check against codes already in the table, the caption for duplicate loaded codes, and a guard
 * that counts the department's classes before a delete.
 */
#include "modules/base/depart_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

DepartWording schoolDepartWording() {
    return {};
}

// Only the key caption and the class refusal differ; the other texts keep the struct's defaults.
DepartWording bureauDepartWording() {
    DepartWording w;
    w.keyCaption = QStringLiteral("系/学部代码");
    w.hasClasses = QStringLiteral("该系/学部已经建立了班级，请先删除相关班级后再删除此系/学部！");
    return w;
}

void applyDepartRules(core::Maintenance& m, const DepartWording& wording) {
    const QString code = QStringLiteral("DepartNO");
    m.duplicateKeyField = code;
    m.duplicateKeyCaption = wording.keyCaption;
    // A missing code is reported before a missing name, and the refusal names the field to go back
    // to.
    m.requiredCheck = [code, text = wording.notEmpty](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, code).isEmpty();
        if (noCode || rowText(ds, row, QStringLiteral("DepartName")).isEmpty())
            return core::refuse(text, row, noCode ? code : QStringLiteral("DepartName"));
        return {};
    };
    m.rowCheck = [code, text = wording.exists](const db::DataSet& ds, int row,
                                               bool inserting) -> core::Refusal {
        return refuseTakenCode(ds, row, inserting, QStringLiteral("bs_Depart"), code, text);
    };
    m.deleteGuard = [code, text = wording.hasClasses](const db::DataSet& ds, int row) -> core::Refusal {
        // With no connection the count cannot be made, so the delete is let through.
        if (!ds.connection()) return {};
        const int classes =
            ds.connection()
                ->scalar(QStringLiteral("SElect count(*) as NUM from bs_Class Where DepartNO=:DepartNO"),
                         {{QStringLiteral("DepartNO"), rowText(ds, row, code)}})
                .toInt();
        // For example, a department with 3 rows in bs_Class is refused with hasClasses.
        return classes > 0 ? core::refuse(text, row) : core::Refusal{};
    };
}

} // namespace tavu::prandel
