#pragma once

// Moving students to another room, apart from the window: the search and the two passes of the move.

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
};

// Writes the new room and its telephone into bs_Student (RoomNO, RoomTelNO; the bed number stays)
// and the new building and room into the students' rm_RoomMan rows, one statement per student in a savepoint
// of one transaction; a failing statement is reported and the run goes on. progress(position, count) follows
// each pass.
AdjustResult moveStudents(db::Connection& conn, const std::vector<AdjustPick>& picks,
                          const QString& roomBuildNo, const QString& roomNo,
                          const std::function<void(int, int)>& progress = {});

} // namespace tavu::hulvane
