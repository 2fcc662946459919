#pragma once

// The rules of the class graduation window ("班级毕业"), apart from its widgets: the search for
// classes that may graduate, the graduation of the ticked classes and its undo.

#include "common/depttree.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// How the classes to graduate are found.
struct GraduateFilter {
    enum class Mode { None, Manual, Automatic };
    Mode mode = Mode::Manual;
    // manual, each only when ticked
    bool byInDate = false;
    QDate inFrom, inTo;
    bool byDepart = false;
    QString departNo;
    bool byClass = false;
    QString classNo;
};

// One class found by the search.
struct GraduateClass {
    QString departNo, departName, classNo, className, masterName;
    QVariant inDate;     // entry date (null when unknown)
    QVariant studyYears; // years of study (null when unknown)
    QVariant manNum;     // head count
};

inline const QString kGraduateNoMode = QStringLiteral("请指定筛选方式,以便系统辨别要毕业的班级!");
inline const QString kGraduateNoneTicked = QStringLiteral("请先筛选并选择要毕业的班级！");
inline const QString kGraduateDone = QStringLiteral(" 选定班级已成功毕业！");
inline const QString kGraduateCaption = QStringLiteral("班级毕业");

// Classes not graduated yet in the departments the user may see, by the filter. The automatic
// filter finds the classes due to graduate: entry year plus years of study no later than the
// current year (the server's year, given by the caller), overdue classes included. A manual filter without a
// ticked box finds nothing. Throws db::DbError on a database failure; an unselected mode gives
// kGraduateNoMode in refusal.
struct GraduateSearch {
    QString refusal;
    QVector<GraduateClass> classes;
};
GraduateSearch searchGraduateClasses(db::Connection& conn, const GraduateFilter& filter, int currentYear,
                                     const DeptRightsFilter& rights);

// Graduates the classes one by one in one transaction: a row of xj_Graduate each (head count as
// graduates, the date as graduation and operation date, the operator as entry and approval man,
// both marks 'T') and the class marked graduated with the date as OutDate. Every class is read and
// written with its own bound statements. Returns the message of the failure (all rolled back), or
// an empty text.
QString graduateClasses(db::Connection& conn, const QStringList& classNos, const QDate& graduateDate,
                        const QString& opMan);

// The undo question and the undo itself: deleting a graduation row takes the mark of its class
// back in the same transaction.
QString graduateUndoQuestion();
inline const QString kGraduateUndoFailure = QStringLiteral("更新[班级基本信息]时出错！原因：\n");
void applyGraduateRules(core::Maintenance& m);

} // namespace tavu::vardosi
