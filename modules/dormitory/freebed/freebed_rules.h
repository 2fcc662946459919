#pragma once

// Free beds apart from the window: which bed columns of a room count, which rooms a department or
// class has booked, and the two ways of counting free beds.

#include "modules/dormitory/dorm_rules.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

enum class BookedMode { Department, Class };

// One row of the class list a search loaded from bs_Class.
struct BookedClass {
    QString departNo;
    QString classNo;
};

// True when a room's booking list ("001;002", no separator after the last code) names a class of
// the list that belongs to the department (Department) or is the class (Class). An empty or blank
// list never matches; each piece is looked up as it stands (a blank after ";" stays part of it),
// codes compared without regard to letter case.
bool BookedListMatches(const QString& target, const QString& list, BookedMode mode,
                       const QVector<BookedClass>& classes);

enum class FreeBedCriterion { All, Building, Department, Class };

// One row of the full analysis, in the layout of rm_FreeBed.
struct FreeBedRow {
    QString roomBuildNo;
    QString roomNo;
    QVariant bedNum;
    int freeBedNum = 0;
    QString freeBedList; // "NO2,NO4"
    QString bookedByClassesList;
};

struct FreeBedResult {
    // Set when the run stopped before looking at the rooms (a class missing from bs_Class); the
    // text is the one to show. A department without classes stops with no text.
    QString stopMessage;
    bool stopped = false;
    std::vector<FreeBedRow> rows;
};

// The full analysis: every room of the selection (building, or booked by the department's or the
// class's classes) with at least one free bed column (valid for its bed count and empty or "N").
// Codes travel as bound parameters. Throws db::DbError when a query fails.
FreeBedResult analyseFreeBeds(db::Connection& conn, FreeBedCriterion criterion, const QString& code);

// The free-bed columns of one room: the names (upper case) of its valid bed columns that are empty
// or hold "N". values gives the value of a column by name; columns are the room's column names in
// table order.
QStringList freeBedColumns(const QStringList& columns, const std::function<QVariant(int)>& value, int bedNum);

// The statement of the simple count (bed count less the residents in rm_RoomMan per room), with
// the condition of the criterion (":RoomBuildNO", ":DepartNO" or ":ClassNO" of the room itself).
QString simpleCountSql(FreeBedCriterion criterion);
// The bound parameter name of the criterion's code in simpleCountSql ("" for All).
QString simpleCountParam(FreeBedCriterion criterion);

// The message that stops the class analysis.
QString missingClassMessage(const QString& classNo);

} // namespace tavu::hulvane
