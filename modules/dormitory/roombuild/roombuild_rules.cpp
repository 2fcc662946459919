/*
 * Installs the buildings table's checks on a Maintenance object: a required-fields check, a
 * per-row code uniqueness check and the caption used when loaded codes repeat.
 */
#include "modules/dormitory/roombuild/roombuild_rules.h"

#include "common/core/maintenance.h"
#include "modules/dormitory/dorm_maint.h"
#include "platform/db/dataset.h"

namespace tavu::hulvane {

void applyRoomBuildRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("楼宇代码");
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, QStringLiteral("RoomBuildNO")).isEmpty();
        // When both fields are empty, the refusal points at RoomBuildNO, the first one missing.
        if (noCode || rowText(ds, row, QStringLiteral("RoomBuildName")).isEmpty())
            return core::refuse(QStringLiteral("楼宇建筑体代码和名称不可为空!"), row,
                                noCode ? QStringLiteral("RoomBuildNO") : QStringLiteral("RoomBuildName"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        return refuseTakenCode(ds, row, inserting, QStringLiteral("bs_RoomBuild"),
                               QStringLiteral("RoomBuildNO"), QStringLiteral("当前楼宇代码已经存在!"));
    };
}

} // namespace tavu::hulvane
