#pragma once

// The printed forms of the overall score sheet: the whole sheet ("学生成绩表", one column per
// course) and the totals lists ("学生学习成绩统计总表", "学生综合素质测评成绩统计总表"), with their
// layout settings in the user's "MyConFig.Ini", section AllScore.

#include "common/report/bandreport.h"
#include "common/report/pagemodel.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace tavu::ovelti {

inline constexpr const char* kPrintSection = "AllScore";
inline constexpr int kCoursesPerPage = 18;
inline constexpr int kSumRowsPerColumn = 35;
inline constexpr int kSumRowsPerPage = 2 * kSumRowsPerColumn;

// The layout of the overall sheet's prints.
struct ZHPrintSettings {
    int stdNoBlank = 5;                       // left margin of the student number in mm (1..20)
    int fontSize = 8;                         // course headings (3..20)
    int charsPerLine = 4;                     // Chinese characters per heading line (2..10)
    QString width = QStringLiteral("140");    // "210": the whole sheet in landscape
    QString scoreAlign = QStringLiteral("2"); // "1" left, "2" centred, "3" right

    bool landscape() const { return width.trimmed() == QLatin1String("210"); }
    // What the prints assume for a missing key, and what the settings dialog shows.
    static ZHPrintSettings printDefaults() { return {}; }
    static ZHPrintSettings dialogDefaults() { return {1, 8, 5, QStringLiteral("140"), QStringLiteral("2")}; }
};

// The settings of a file, each missing or unreadable key taken from defaults; numbers are held to
// their ranges.
ZHPrintSettings readZHPrintSettings(const QString& iniFile,
                                    const ZHPrintSettings& defaults = ZHPrintSettings::printDefaults());
// Writes every key; false when the file cannot be written.
bool writeZHPrintSettings(const QString& iniFile, const ZHPrintSettings& s);

// Score column alignment: "1" left, "3" right, anything else centred.
Qt::Alignment scoreAlignment(const QString& scoreAlign);

// A course name cut into heading lines of at most charsPerLine Chinese characters, a single-byte
// character counting half; line breaks in the name are dropped; three lines at most.
QStringList courseHeadingLines(const QString& name, int charsPerLine);

// What a score prints as: the words of the special values, the number without trailing zeros, or
// a text that is no number unchanged.
QString zhScorePrintText(const QVariant& value);

// The titles of a print.
struct ZHReportInfo {
    QString schoolName;
    QString classNo;
    QString className;
    QString termText; // "2026学年第1学期"
    QString examName;
};

// One course column: its heading and the score field of the rows.
struct ZHCourseColumn {
    QString name;
    QString field;
};

// The whole sheet: student number, name, the courses (eighteen a page; more go on the following
// pages), total and rank. Rows give StudentNO, StudentName, the course fields, SumScore, ZMingCi.
report::Document buildZHScoreReport(const ZHReportInfo& info, const QVector<ZHCourseColumn>& courses,
                                    const report::RecordSource& rows, const ZHPrintSettings& settings);

// The totals list, two columns of 35 students a page, the left one filled first, padded with blank
// lines to whole pages. Study totals: SumScore, FailedNums and ZMingCi; evaluation: ZongHeCPScore
// and MingCiZongHeCP with an empty remarks column.
report::Document buildZHSumReport(const ZHReportInfo& info, const report::RecordSource& rows, bool evaluation,
                                  const ZHPrintSettings& settings);

} // namespace tavu::ovelti
