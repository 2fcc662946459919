#pragma once

// The rules of the student search and of the comprehensive student delete, kept apart from their
// windows: the statement of a search from its criteria, the groups of tables a student's rows are
// deleted from, the department check of the delete and the delete itself.

#include "modules/base/student/student_rules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace tavu {
struct DeptRightsFilter;
namespace db {
class Connection;
}
} // namespace tavu

namespace tavu::prandel {

// True for the education bureau's build of the students window.
bool isBureauEdition(const StudentWindowNames& n);

// ---------------------------------------------------------------- search

// One text criterion: ticked, the text typed, and whether it must match exactly (criteria without
// an exact box ignore `exact`).
struct TextCriterion {
    bool on = false;
    QString text;
    bool exact = false;
};

enum class SexChoice { None, Male, Female };
enum class LodgeChoice { DayStudent, Boarder, Empty };

// Every criterion of the search window, in the window's order.
struct StudentSearchCriteria {
    TextCriterion depart;    // department code chosen in the drop-down
    TextCriterion classNo;   // class code (the edition's class column)
    TextCriterion studentNo; // student number
    TextCriterion name;      // name; exact or a part of it
    bool sexOn = false;
    SexChoice sex = SexChoice::None;
    TextCriterion nation; // nationality name
    TextCriterion league; // political status name
    TextCriterion jiGuan; // place of origin; exact or a part
    TextCriterion bodyId;
    TextCriterion zipCode;
    TextCriterion address; // exact or a part
    bool birthOn = false;
    QDate birthFrom, birthTo; // both days included
    TextCriterion fromSchool; // exact or a part
    TextCriterion parentName; // exact or a part
    bool lodgeOn = false;     // the school build only
    LodgeChoice lodge = LodgeChoice::DayStudent;
};

struct StudentSearchQuery {
    QString sql;
    QVariantMap params;
    QString refusal; // not empty: the search does not run and this is shown
};

inline const QString kNoSexChosen = QStringLiteral("您选择了性别筛选，但没有选择性别!");
// A criterion whose text holds an invisible control character.
inline QString controlCharRefusal(const QString& caption) {
    return QStringLiteral("查找条件“%1”中含有看不见的控制字符（可能是从别处复制来的），请删去后再查找!")
        .arg(caption);
}

// The statement of a search: every ticked criterion as a bound condition (a name part as
// "%" + text + "%", the birth dates as a range that includes both days), limited to the departments
// the user may see, ordered by department, class and number.
StudentSearchQuery studentSearchQuery(const StudentWindowNames& n, const StudentSearchCriteria& c,
                                      const DeptRightsFilter& rights);

// ---------------------------------------------------------------- comprehensive delete

// The groups of the comprehensive delete, in the order they run.
enum StudentDeleteGroup : int {
    DeleteBaseInfo = 1,    // the student, the record card tables
    DeleteStatus = 2,      // status-change documents, status history, awards and punishments
    DeleteScores = 4,      // the score sheets' rows of the student
    DeleteMakeUp = 8,      // the make-up list
    DeleteGradScores = 16, // the graduation scores
    DeleteAllGroups = 31,
};

struct StudentDeleteGroupInfo {
    StudentDeleteGroup group;
    QString stepText;   // shown while the group's rows are deleted
    QStringList tables; // in the order they are emptied of the student's rows
};
QVector<StudentDeleteGroupInfo> studentDeleteGroups(const StudentWindowNames& n);

inline const QString kNoStudentNo = QStringLiteral("没有指定学号!");
inline const QString kDeletingInfo = QStringLiteral("正在删除信息......");
inline const QString kStudentInfoDeleted = QStringLiteral("学生信息删除完毕");
inline const QString kDeleteFailedPrefix = QStringLiteral("删除指定信息出错!原因:");

// The name of a student the user may see; "" for an unknown number or a student of another
// department.
QString visibleStudentName(db::Connection& conn, const StudentWindowNames& n, const QString& studentNo,
                           const DeptRightsFilter& rights);

// The refusal of a delete of a student the user may not see: the student's department is not one of
// the user's, or (for a number the student table no longer holds) rows to be deleted carry such a
// department. "" when the delete may go on.
QString studentDeleteRefusal(db::Connection& conn, const StudentWindowNames& n, const QString& studentNo,
                             int groups, const DeptRightsFilter& rights);

struct StudentDeleteResult {
    enum class Outcome { Deleted, Refused, Failed };
    Outcome outcome = Outcome::Deleted;
    QString text; // the refusal, or the report of the failure
    int rows = 0; // rows deleted
};

// Deletes the student's rows from the tables of the chosen groups, in order, in one transaction (a
// savepoint inside one the caller holds): all of them, or after a failure none. Tables the database
// does not have are passed over. `step` is told each group's step text before its rows go.
StudentDeleteResult deleteStudentInfo(db::Connection& conn, const StudentWindowNames& n,
                                      const QString& studentNo, int groups, const DeptRightsFilter& rights,
                                      const std::function<void(const QString&)>& step = {});

} // namespace tavu::prandel
