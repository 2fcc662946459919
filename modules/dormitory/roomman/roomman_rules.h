#pragma once

// The rules of the residents window (style 1), apart from its widgets: the student look-up, the
// sex warning and the save of one room's residents.

#include "common/core/refusal.h"
#include "common/core/rowset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::hulvane {

struct StudentEntry {
    QString no, name, classNo, sex;
};

// The students the window looks up, ordered by name, then class; searched without regard to case.
class StudentList {
public:
    void load(db::Connection& conn);
    void clear();
    // The student of this number; null when none.
    const StudentEntry* byNumber(const QString& no) const;
    // The index of the first student of this name in the list order; -1 when none.
    int firstOfName(const QString& name) const;
    const QVector<StudentEntry>& entries() const { return m_list; }

private:
    QVector<StudentEntry> m_list;
    QHash<QString, int> m_byNo;   // upper-case number → index
    QHash<QString, int> m_byName; // upper-case name → first index
};

// What typing a name fills in: the number and class of the student, or nothing.
enum class NameChoice { AnyOne, Skip };
struct NameLookup {
    bool found = false;         // some student carries the name
    QString studentNo, classNo; // empty when nothing is filled in (unknown, or skipped as ambiguous)
};
NameLookup lookUpName(const StudentList& list, const QString& name, NameChoice choice);

// The sex warning after a row is posted: empty when the room sex (upper-cased, "T" read as "男",
// "F" as "女") equals the student's sex, else the warning. A number that is no student's gets none:
// the save refuses it, and that refusal is told alone.
QString sexWarning(const QString& roomSex, const StudentList& list, const QString& studentNo,
                   const QString& studentName);

// One resident row of the grid, as saved.
struct ResidentRow {
    QString studentNo, studentName, classNo;
    QVariant bedNO; // null: no number
};

// Refuses a save: no room chosen, a student number twice among the rows (letter case ignored), a bed
// number outside 0 … 50, or a bed number taken by two rows (an empty bed number or 0 is no bed).
core::Refusal checkResidents(const QString& buildNo, const QString& roomNo, const QVector<ResidentRow>& rows);

// Refuses a save whose rows put a student on a bed that a resident of the room holds whom the rows do
// not show: stored in rm_RoomMan or bs_Student as living in the room, neither among the rows nor one
// of the leavers (students whose rows were deleted).
core::Refusal checkBedsOfOthers(db::Connection& conn, const QString& roomNo, const QVector<ResidentRow>& rows,
                                const QStringList& leavers);

// Refuses a save whose rows name a student number that is no student's, with the row and the number:
// a resident is always a student of the school (numbers compared without regard to letter case).
core::Refusal checkResidentNumbers(db::Connection& conn, const QVector<ResidentRow>& rows);

// The room's rows the save writes as a whole, for the window to keep as it loads them: its
// rm_RoomMan rows and the students whose records name the room (the rows the window shows).
QVector<core::RowSet> roomRowSets(const QString& buildNo, const QString& roomNo);

// Writes the residents of one room in one transaction (a savepoint inside an open one): first the
// room's rows are held against those the window loaded (roomRows, roomRowSets): rows another office
// saved since refuse the save and nothing is written. Then the students whose rows were deleted from
// the grid (leavers) lose their room fields (RoomNO, BedNO, RoomTelNO, only while they still name this
// room), the room's rm_RoomMan rows are replaced by the rows with a student number, every saved
// student's rows in other rooms go, and each saved student's RoomNO, BedNO and RoomTelNO are set.
// Throws db::DbError with the failing step's text before the reason; nothing stays written then.
core::Refusal saveResidents(db::Connection& conn, const QString& buildNo, const QString& roomNo,
                            const QString& roomTelNO, const QVector<ResidentRow>& rows,
                            const QStringList& leavers = {}, const core::RowSetGuard* roomRows = nullptr);

} // namespace tavu::hulvane
