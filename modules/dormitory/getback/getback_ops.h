#pragma once

// Taking beds back, apart from the window: the searches of each criterion and the take-back run.
// The run deletes rm_RoomMan rows and clears bed columns NO1 … NO20 of bs_Room; bs_Student is never
// touched.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

enum class GetbackCriterion { AllBeds, Building, Room, RoomResidents, Department, Class };

// The list columns of each criterion's page, as (field, title).
QList<QPair<QString, QString>> getbackColumns(GetbackCriterion criterion);

// The rows of a criterion's list; code is the building, room, department or class (unused for all
// beds). Each row holds the fields of getbackColumns plus the keys the run needs.
std::vector<QVariantMap> searchGetback(db::Connection& conn, GetbackCriterion criterion, const QString& code);

struct GetbackRun {
    GetbackCriterion criterion = GetbackCriterion::AllBeds;
    QString code;                    // the department or class searched (bed-column pass)
    std::vector<QVariantMap> ticked; // the ticked rows, in list order
    bool allTicked = false;          // every row of the list is ticked
    bool clearRoomLeader = false;    // "对应寝室长置为空"
};

struct GetbackResult {
    QStringList lines;    // the report
    QStringList errors;   // failed statements, as shown in the error box
    QStringList messages; // information boxes, in order
    int clearedBeds = 0;  // bed columns the pass cleared
};

// Runs a take-back in one transaction, each statement in its own savepoint: a failing statement
// is reported through onError and the run goes on. progress(position, count) follows the rows and
// the rooms of the bed-column pass.
GetbackResult runGetback(db::Connection& conn, const GetbackRun& run,
                         const std::function<void(const QString&)>& onError = {},
                         const std::function<void(int, int)>& progress = {});

} // namespace tavu::hulvane
