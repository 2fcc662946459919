#pragma once

// Class head counts: the five totals of a class row in bs_Class, counted from bs_Student.

#include "common/depttree.h"

#include <QString>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

// What the register count leaves out and which classes are recounted.
struct HeadCountOptions {
    bool notSuspend = true;    // 不包含休学学生
    bool notTurnSchOut = true; // 不包含转学(出)学生
    bool notBorrOut = true;    // 不包含到外校借读学生(出)
    bool notBorrIn = true;     // 不包含到本校借读学生(入)
    bool notDropOut = true;    // 不包含开除/流失/退学/伤亡学生
    bool notGraduated = true;  // 不更新毕业已班级
    bool onlyClass = false;    // 指定班级代码
    QString classNo;
    // The class code column of bs_Class and bs_Student (ClassNO_L in a database made for the
    // education-bureau edition).
    QString classColumn = QStringLiteral("ClassNO");
    // The departments whose classes the user may see; only those classes are counted and written
    // (every department when the filter is empty).
    DeptRightsFilter departs;
};

// The kinds of total, in the order of the columns they fill.
enum class HeadCountKind { Register = 1, Suspended, DroppedOut, TransferredOut, StudyingElsewhere };

// The condition a kind adds to the count of one class (begins with " and 1=1 ").
QString headCountCondition(HeadCountKind kind, const HeadCountOptions& options);
// Counts the students of one class for one kind. Throws DbError.
int countHeads(db::Connection& conn, const QString& classNo, HeadCountKind kind,
               const HeadCountOptions& options);

// A failed recount: where it failed (counting or writing) and why. Nothing was written.
struct HeadCountError {
    bool whileCounting = false;
    QString text;
};

// Recounts every chosen class: first all totals are counted, then every class row is written in one
// transaction. A failure at any point writes nothing and is thrown as HeadCountError. progress is
// called with (classes done, classes in all). Returns the number of classes recounted.
int recountClasses(db::Connection& conn, const HeadCountOptions& options,
                   const std::function<void(int done, int total)>& progress = {});

} // namespace tavu::prandel
