#pragma once

// The printed make-up lists on A4 portrait paper: the plain list in the window's order, the list
// grouped by class and student, and the list grouped by course in two columns. Records carry the
// fields of the make-up list query (ClassNO, ClassName, StudentNO, StudentName, CourseNO,
// CourseName, FirstScore).

#include "common/report/bandreport.h"

#include <QString>

namespace tavu::ovelti::makeup {

struct ReportInfo {
    QString schoolName;
    QString departName;
    QString departNo;
    QString examName;
    QString spanTitle; // "2026年第1学期--2026年第2学期"
};

enum class ReportLayout { Plain = 11, ByClass = 22, ByCourse = 33 };

// The printed score: read as a number (text that is no number counts 0), the special values as
// their words, anything else as it stands.
QString printedScore(const QVariant& stored);

report::Document buildListReport(ReportLayout layout, const report::RecordSource& rows,
                                 const ReportInfo& info);

} // namespace tavu::ovelti::makeup
