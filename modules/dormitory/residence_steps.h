#pragma once

// Small pieces shared by the windows that move residents and free beds: one statement run in its
// own savepoint of the run's transaction, and the bed-column texts.

#include "modules/dormitory/dorm_rules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace tavu::db {
class Command;
class Connection;
} // namespace tavu::db

namespace tavu::hulvane {

// "NO1" … "NO20"; an empty text for a bed number outside 1 … 20, so a column name is only ever
// made from a checked number.
QString checkedBedColumn(int bed);
// The bed number of a text ("3", " 3 "); 0 when it is empty or not a whole number.
int bedNumberOf(const QVariant& value, bool* ok = nullptr);
// " Set NO1=NULL ,NO2=NULL … ,NO20=NULL ".
QString clearAllBedsText();

// A student who lives in a room by either record of residence: a rm_RoomMan row of the room with
// his number, or RoomNO of his bs_Student record. beds: the bed numbers these records give him
// (an empty bed number or 0 is no bed).
struct RoomResident {
    QString studentNo;
    QList<int> beds;
};

// A room with the students who live in it, each once (numbers compared without regard to letter case).
struct RoomOccupancy {
    QString roomNo;
    int bedNum = 0; // an empty bed count, or a room not in bs_Room, is 0
    std::vector<RoomResident> residents;
};

RoomOccupancy readRoomOccupancy(db::Connection& conn, const QString& roomNo);

// Runs one statement in a savepoint of the open transaction (or a transaction of its own): a
// failure undoes only this statement and returns the reason; empty on success.
QString execStep(db::Connection& conn, const QString& sql, const QVariantMap& params = {});
// The same for a prepared statement whose values are bound already.
QString execStep(db::Command& cmd);

// The texts of a failed statement as the dormitory windows report it.
QString execFailureText(const QString& reason, const QString& sql);
QString openFailureText(const QString& reason, const QString& sql);

} // namespace tavu::hulvane
