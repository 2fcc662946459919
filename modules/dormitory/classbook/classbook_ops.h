#pragma once

// Rebuilding the booking lists of the rooms from the classes of their residents, apart from the
// dialog.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// The class codes of a booking list ("001;002"); empty pieces are left out.
QStringList bookingCodes(const QString& list);

// For every room: the classes of its rm_RoomMan rows that have a student number and a class code
// (one query per room), joined with ";" into its new BookedByClassesList, replacing the old list
// (reservations included). All rooms are written together at the end in one transaction; a
// failure throws db::DbError and no room is changed. status(text, position, count) follows the
// rooms ("正在更新的宿舍号：" + room).
void rebuildBookings(db::Connection& conn, const std::function<void(const QString&, int, int)>& status = {});

} // namespace tavu::hulvane
