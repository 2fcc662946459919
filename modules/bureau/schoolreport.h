#pragma once

// The school's report to the education bureau, without its window: the departments, majors, classes
// and students chosen by the criteria, written into a new report file (an exchange file) with a
// remark naming the school, the user and the time. The school's class code travels as ClassNO_L,
// the column the bureau keeps classes by. Every typed value is bound; secrets stay at home.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::zentaro {

struct ReportCriteria {
    bool byDepart = false;
    QString departNo;
    bool byClass = false;
    QString classNo;
    bool byInDate = false; // the class's entrance date, both days included
    QDate from;
    QDate to;
};

// One table of the report: what it is called, where its rows wait in the school's database, its
// name in the file and the statement that selects its rows.
struct ReportTable {
    QString caption;   // "系/学部信息"
    QString workTable; // Export_Depart
    QString fileTable; // bs_Depart
    QString columns;   // the select list
    QString from;      // " from ..." up to the conditions
    QString where;     // " where ..." with bound values
    QString orderBy;   // for the window's grid
    QVariantMap params;

    QString gridSql() const;
};

// The four tables of a report, in the order they are written: departments and majors whole, the
// classes that have a student matching the criteria, the students of those classes.
QVector<ReportTable> reportTables(db::Connection& school, const ReportCriteria& criteria);

struct ReportFeedback {
    std::function<void(const QString&)> report;        // one line of the report memo
    std::function<void(const QString&)> error;         // an error box
    std::function<void(int value, int maximum)> gauge; // rows of the table in hand
    bool showSql = false;                              // report each table's create statement
};

// The remark row: school, user, local date and time, a rule.
QString reportRemark(const QString& schoolName, const QString& userId, const QDateTime& at);

// Writes a report file: a new one, or one that replaces the file of that name whole once the report
// is complete. False when the file could not be made (the reason was shown). A table whose rows
// cannot be gathered at home is reported and skipped; an error writing the file throws db::DbError
// and leaves no report behind (a file of that name stays as it was).
bool writeReportFile(db::Connection& school, const QString& fileName, const QVector<ReportTable>& tables,
                     const QString& remark, const ReportFeedback& fb);

} // namespace tavu::zentaro
