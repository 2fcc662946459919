/*
 * Rules of the rooms table: a required room code, a department check, a code uniqueness check, and
 * deletion of the room's resident rows along with it. completeRoomRow fills in derived values
 * before a row is posted.
 */
#include "modules/dormitory/roominfo/roominfo_rules.h"

#include "common/core/maintenance.h"
#include "modules/dormitory/dorm_maint.h"
#include "modules/dormitory/dorm_rules.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::hulvane {

void applyRoomInfoRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("房间代码");
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        if (rowText(ds, row, QStringLiteral("RoomNO")).isEmpty())
            return core::refuse(QStringLiteral("房间代码不可为空！"), row, QStringLiteral("RoomNO"));
        return {};
    };
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        const QString depart = rowText(ds, row, QStringLiteral("DepartNO"));
        // The department is checked only when one is given and the dataset has a connection. The
        // code check runs after it, so a bad department is reported first.
        if (!depart.isEmpty() && ds.connection() && !isUserDepart(*ds.connection(), depart))
            return core::refuse(QStringLiteral("科系代码[%1]不存在或您无权使用该科系！").arg(depart), row,
                                QStringLiteral("DepartNO"));
        return refuseTakenCode(ds, row, inserting, QStringLiteral("bs_Room"), QStringLiteral("RoomNO"),
                               QStringLiteral("当前房间代码已经存在!"));
    };
    m.cascade = [](db::Connection& conn, const db::DataSet& ds, int row) {
        // The originally loaded building and room codes are used, so a room whose code was edited
        // before deleting still finds its rows.
        conn.exec(QStringLiteral("Delete from rm_RoomMan  Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO"),
                  {{QStringLiteral("RoomBuildNO"), originalText(ds, row, QStringLiteral("RoomBuildNO"))},
                   {QStringLiteral("RoomNO"), originalText(ds, row, QStringLiteral("RoomNO"))}});
    };
}

void completeRoomRow(db::DataSet& ds) {
    const QString name = ds.value(QStringLiteral("RoomName")).toString().trimmed();
    // A blank name becomes the building code followed by the room code: building "B1" and room
    // "203" give "B1203".
    if (name.isEmpty())
        ds.setValue(QStringLiteral("RoomName"), ds.value(QStringLiteral("RoomBuildNO")).toString().trimmed() +
                                                    ds.value(QStringLiteral("RoomNO")).toString().trimmed());
    const QString typed = ds.value(QStringLiteral("RoomSex")).toString();
    const QString loaded = ds.originalValue(QStringLiteral("RoomSex")).toString();
    const QString sex = typedRoomSex(typed, loaded);
    // The field is written only when the completed sex differs from what was typed.
    if (sex != typed) ds.setValue(QStringLiteral("RoomSex"), sex);
}

} // namespace tavu::hulvane
