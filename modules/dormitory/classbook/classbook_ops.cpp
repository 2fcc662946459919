/*
 * Keeps bs_Room.BookedByClassesList in step with the classes actually living in each room.
 * bookingCodes splits such a semicolon list, dropping blank entries. rebuildBookings reads every
 * room and queries the distinct classes of its residents in rm_RoomMan. It sets the new list only
 * where it differs, then applies the changes inside one transaction.
 */
#include "modules/dormitory/classbook/classbook_ops.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

namespace tavu::hulvane {

// Pieces are trimmed and empty ones dropped, so " C1;;C2 ;" gives ["C1", "C2"].
QStringList bookingCodes(const QString& list) {
    QStringList codes;
    for (const QString& piece : list.split(QLatin1Char(';')))
        if (!piece.trimmed().isEmpty()) codes << piece.trimmed();
    return codes;
}

void rebuildBookings(db::Connection& conn, const std::function<void(const QString&, int, int)>& status) {
    db::DataSet rooms(&conn);
    rooms.setCommandText(QStringLiteral("Select RoomBuildNO,RoomNO,BookedByClassesList from bs_Room "));
    rooms.setUpdateTable(QStringLiteral("bs_Room"), {QStringLiteral("RoomNO")});
    rooms.open();
    const int count = rooms.rowCount();
    db::Command classes(conn,
                        QStringLiteral("Select ClassNO from rm_RoomMan  Where (StudentNO is Not NULL and "
                                       "StudentNO <>'') and ( ClassNO is Not NULL and ClassNO <>'') and "
                                       "RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO  Group by ClassNO "
                                       "Order by ClassNO"));
    // One prepared class query is re-bound and run again for each room; status gets the room
    // number, the 1-based position and the room count.
    for (int row = 0; row < count; ++row) {
        rooms.setRecNo(row);
        const QString room = rooms.value(QStringLiteral("RoomNO")).toString();
        classes.bind(QStringLiteral("RoomBuildNO"), rooms.value(QStringLiteral("RoomBuildNO")));
        classes.bind(QStringLiteral("RoomNO"), room);
        classes.exec();
        QStringList codes;
        while (classes.next())
            codes << classes.value(0).toString().trimmed();
        if (status) status(QStringLiteral("正在更新的宿舍号：") + room.trimmed(), row + 1, count);
        const QString list = codes.join(QLatin1Char(';'));
        const QVariant old = rooms.value(QStringLiteral("BookedByClassesList"));
        // An empty list is stored as NULL, and a NULL old value counts as empty, so a room with no
        // residents and NULL or "" is left alone. A room that changes from "C1;C2" to "C1" is
        // written.
        const QVariant now = list.isEmpty() ? QVariant() : QVariant(list);
        // Only rooms whose list changes are written.
        if ((old.isNull() ? QString() : old.toString()) != list) {
            rooms.setValue(QStringLiteral("BookedByClassesList"), now);
            rooms.post();
        }
    }
    // applyUpdates runs inside a transaction opened here, after the loop, and is committed only
    // once it returns.
    db::Transaction tx(conn);
    rooms.applyUpdates();
    tx.commit();
}

} // namespace tavu::hulvane
