#pragma once

// Fee tasks and the generation of the students' due orders, apart from the windows.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::fees {

// The number a new task carries until its save gives it its own.
inline const QString kNewTaskNo = QStringLiteral("[新单据]");

// One line of a task as the line grid holds it.
struct TaskLine {
    QString itemNo;
    qint64 normalFee = 0;
    QString remark;
};

// The lines of the line data set in grid order; lines without an item are dropped (the save refuses a
// line that holds an amount without an item before it gets here).
QVector<TaskLine> taskLinesOf(const db::DataSet& lines);

// The task name proposed for a class: "05001班2005年第1学期收费标准".
QString proposedTaskName(const QString& classNo, const QString& year, const QString& term);

// The rules of the task window's main data set: year and term required ("[学年]和[学期]不可为空！请输入
// 值！"), an approved task refused for change, a line with an amount and no item or with an item code
// that names no item refused with its line, and the save's extra writes: a new task's number
// ("RW001/" + serial, drawn inside the save), its sum and department, and its lines replaced as a
// whole by those of `lines` that name an item. `savedNumber` receives the task's number.
void applyTaskRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber);

// --- dues

struct DueTask {
    QString taskNo;
    int year = 0;
    int term = 0;
};

struct DueStudent {
    QString studentNo;
    QString classNo;
    QString departNo;
};

// Writes one student's due order for the task in one transaction (a savepoint inside an open one):
// the old order and its lines go, a line per task line (numbered from 1) and the header with the sum,
// the creator's name, the time and CheckID "F". A failure leaves the old order whole and throws.
void createStudentDueOrder(db::Connection& conn, const DueTask& task, const DueStudent& student,
                           const QString& createMan, const QDateTime& now = QDateTime::currentDateTime());

// Generates the orders of the students in order, then marks the task (CreatedDueID "T"), also when
// there is no student. progress(i) after every student. The run is one transaction with a savepoint
// per student. A failure stops the run (the students before keep their new orders, the failing one and
// the others their old ones) and leaves the task unmarked; the error goes on to the caller. Returns
// the number of students done.
int generateDues(db::Connection& conn, const DueTask& task, const QVector<DueStudent>& students,
                 const QString& createMan, const std::function<void(int done)>& progress = {});

// The filters of the student search; each set filter narrows the list.
struct StudentFilter {
    QString departNo, classNo, studentNo, sex, huKou, lodge; // lodge "T" lives at school, "F" not
    bool useDepart = false, useClass = false, useStudent = false, useSex = false, useHuKou = false,
         useLodge = false;
};

// The students found, with their class and department names, limited to the departments the
// user may see; every value is bound.
struct FoundStudent {
    QString studentNo, studentName, sex, classNo, className, departNo, departName;
};
QVector<FoundStudent> findStudents(db::Connection& conn, const StudentFilter& filter);

} // namespace tavu::fees
