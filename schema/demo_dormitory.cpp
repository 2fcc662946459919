/*
 * Seats the students of the current classes of department 001 in the rooms that roomsOf loads from
 * two buildings, choosing the building by the student's Sex value. Each student takes the next bed
 * of the first room, in RoomNO order, that still has one free, so rooms fill one after another.
 * After every student is placed, each room gets the list of classes placed in it.
 */
#include "schema/demo_dormitory.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QMap>
#include <QStringList>
#include <QVector>

namespace tavu::schema {

namespace {

// A room as loaded, plus the placement state built in memory: used counts the beds handed out so
// far, and classes keeps class numbers in the order they first moved in.
struct Room {
    QString build, no, tel;
    int beds = 0;
    int used = 0;
    QStringList classes;
};

QVector<Room> roomsOf(db::Connection& conn, const QString& build, const QString& depart) {
    db::Command q(conn, QStringLiteral("select RoomBuildNO, RoomNO, TelNO, BedNum from bs_Room where "
                                       "RoomBuildNO=:B and DepartNO=:D order by RoomNO"));
    q.bind(QStringLiteral("B"), build).bind(QStringLiteral("D"), depart);
    q.exec();
    QVector<Room> out;
    while (q.next()) {
        Room r;
        r.build = q.value(0).toString().trimmed();
        r.no = q.value(1).toString().trimmed();
        r.tel = q.value(2).toString().trimmed();
        r.beds = q.value(3).toInt();
        out.append(r);
    }
    return out;
}

} // namespace

void addDemoResidents(db::Connection& conn) {
    // Keyed by the Sex values that student rows hold. A student whose Sex matches neither key is
    // skipped, and a building with no rooms leaves that sex unplaced.
    QMap<QString, QVector<Room>> rooms{
        {QStringLiteral("男"), roomsOf(conn, QStringLiteral("1"), QStringLiteral("001"))},
        {QStringLiteral("女"), roomsOf(conn, QStringLiteral("2"), QStringLiteral("001"))}};
    struct Resident {
        QString no, name, classNo, sex;
    };
    QVector<Resident> students;
    {
        db::Command q(
            conn,
            QStringLiteral(
                "select s.StudentNO, s.StudentName, s.ClassNO, s.Sex from bs_Student s "
                "join bs_Class c on c.ClassNO = s.ClassNO where s.DepartNO = '001' and "
                "c.IsGraduated = 0 and COALESCE(s.IsDropOut, 0) = 0 and COALESCE(s.IsTurnSchoolOut, 0) = 0 "
                "order by s.ClassNO, s.StudentNO"));
        q.exec();
        // Ordered by class and then by student number, so students of one class take neighbouring
        // beds and a room's class list follows class order.
        while (q.next())
            students.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                             q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
    }
    db::Command bed(
        conn, QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, "
                             "ClassNO) values (:B, :R, :S, :N, :K, :C)"));
    db::Command student(conn, QStringLiteral("update bs_Student set RoomNO=:R, BedNO=:K, RoomTelNO=:T where "
                                             "StudentNO=:S"));
    // Example: with six-bed rooms, the first six students of one sex get beds 1 to 6 of the first
    // room, and the seventh gets bed 1 of the second. Once every room for that sex is full, the
    // remaining students are skipped and nothing is written for them.
    for (const Resident& s : students) {
        auto it = rooms.find(s.sex);
        if (it == rooms.end()) continue;
        Room* room = nullptr;
        for (Room& r : *it)
            if (r.used < r.beds) {
                room = &r;
                break;
            }
        if (!room) continue;
        // Bed numbers start at 1 and equal the count of beds taken in the room so far, so k also
        // picks the room's bed column.
        const int k = ++room->used;
        bed.bind(QStringLiteral("B"), room->build)
            .bind(QStringLiteral("R"), room->no)
            .bind(QStringLiteral("S"), s.no)
            .bind(QStringLiteral("N"), s.name)
            .bind(QStringLiteral("K"), k)
            .bind(QStringLiteral("C"), s.classNo);
        bed.exec();
        student.bind(QStringLiteral("R"), room->no)
            .bind(QStringLiteral("K"), k)
            .bind(QStringLiteral("T"), room->tel)
            .bind(QStringLiteral("S"), s.no);
        student.exec();
        // The bed column: k never exceeds the 20 columns, rooms here have six beds.
        conn.exec(QStringLiteral("update bs_Room set NO%1=:S where RoomNO=:R").arg(k),
                  {{QStringLiteral("S"), s.no}, {QStringLiteral("R"), room->no}});
        if (!room->classes.contains(s.classNo)) room->classes.append(s.classNo);
    }
    // Every loaded room is written, including rooms nobody moved into, which get an empty list;
    // the same statement clears the room manager name.
    for (const QVector<Room>& list : rooms)
        for (const Room& r : list)
            conn.exec(QStringLiteral(
                          "update bs_Room set BookedByClassesList=:L, RoomManagerName=null where RoomNO=:R"),
                      {{QStringLiteral("L"), r.classes.join(QLatin1Char(';'))}, {QStringLiteral("R"), r.no}});
}

} // namespace tavu::schema
