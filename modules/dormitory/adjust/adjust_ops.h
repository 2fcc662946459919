#pragma once

// Moving students to another room, apart from the window: the search and the two passes of the move.

#include "modules/dormitory/residence_steps.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

enum class AdjustCriterion { Room, Department, Class, Student };

struct AdjustSearch {
    AdjustCriterion criterion = AdjustCriterion::Student;
    QString code;
    bool bySex = false;
    QString sex;
    // Departments the user may see (department rights); applied to every search.
    QString rightsSql;
    QVariantMap rightsParams;
};

struct AdjustRow {
    QString studentNo;
    QString studentName;
    QString roomBuildNo;
    QString roomNo;
    QVariant bedNo;
    QString classNo;
    QString className;
};

// Students whose class and room exist, by the criterion, ordered by class and number.
std::vector<AdjustRow> searchAdjustStudents(db::Connection& conn, const AdjustSearch& search);

// One ticked row of the list: its position (from 1) and student number.
struct AdjustPick {
    int position = 0;
    QString studentNo;
};

struct AdjustResult {
    QStringList lines;
    int failed = 0;
    // The move was refused before anything was written (the target room has too few free beds); the
    // text names the room and its free beds.
    QString refused;
    int moved = 0;  // students who changed room
    int stayed = 0; // ticked students who live in the target room already (left as they are)
};

// A ticked student as the move finds him: the bed numbers his records give him (bs_Student first,
// then his rm_RoomMan rows; an empty bed number or 0 is none) and whether his student record places
// him in the target room already.
struct MoveCandidate {
    AdjustPick pick;
    QList<int> beds;
    bool inRoom = false;
};

// What the move does with one ticked student.
struct MoveStep {
    int position = 0;
    QString studentNo;
    bool stays = false; // he lives in the target room already: nothing is done
    int fromBed = 0;    // his bed number (0: none)
    bool rebed = false; // his bed number is taken in the target room: he is given another
    int newBed = 0;     // the bed he is given (0: the room has no free bed number left, he gets none)
};

struct MovePlan {
    QString refused; // not empty: nothing may be written
    std::vector<MoveStep> steps;
};

// Decides a move into a room, apart from the database. The students who live there already stay as
// they are; the others need as many free beds (the room's bed count less the residents who stay),
// else the move is refused with the room and its free beds. A student whose bed number is taken in
// the room (by a resident or by a student moved before him) is given the lowest free bed number.
MovePlan planMove(const RoomOccupancy& room, const std::vector<MoveCandidate>& movers);

// Moves the ticked students into the room, in one transaction: the plan above, then the new room and
// its telephone into bs_Student (RoomNO, RoomTelNO; BedNO only where a free bed is given) and the new
// building and room into the students' rm_RoomMan rows (BedNO likewise), one statement per student in
// a savepoint; a failing statement is reported and the run goes on. A refused plan writes nothing.
// progress(position, count) follows each pass.
AdjustResult moveStudents(db::Connection& conn, const std::vector<AdjustPick>& picks,
                          const QString& roomBuildNo, const QString& roomNo,
                          const std::function<void(int, int)>& progress = {});

} // namespace tavu::hulvane
