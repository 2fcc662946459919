#pragma once

// The tools on the sheet page of single-course entry, without widgets: the statistics of the open
// course column, the class rank in the course, credits and grade points, and the printed score list.

#include "common/report/bandreport.h"
#include "modules/scores/onescore_rules.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::ovelti {

// Rounds the decimal value of a number half up to `count` decimals (a count below 1 keeps no
// decimals): 2.675 gives 2.68, although the binary double nearest to 2.675 lies below it. The value
// is taken at 15 significant digits, as the number was written. A negative value is cut toward zero
// at that many decimals.
double RoundHalfUp(int count, double value);

// One row of the statistics page: a caption with its count or value and, for the bands, the share
// of all students in percent. An empty caption is a blank separator row.
struct StatRow {
    QString item;
    std::optional<double> num;
    std::optional<double> percent;
};

// The statistics of a course column of a sheet: total, the four bands from 60 to 100 and below 60
// (no score and the special values count below 60; marks above 100 fall into no band), highest,
// lowest and average mark of the students who sat (special values left out, empty scores taken as
// 0). `total` is the number of students shown. Without students every count is 0 and there are no
// percentages and no average; when nobody sat there is no highest, lowest or average.
QVector<StatRow> courseStatistics(db::Connection& conn, const QString& ksno, const QString& column,
                                  int total);

// The class rank of every student of the sheet in the course (DKMingCi of ks_CJDetail): higher
// first, equal marks sharing a rank (1, 2, 2, 4); special values and no score count as 0. All rows
// are written in one transaction. Returns the number of students ranked.
// progress, when given, is told after each row (rows done, rows in all).
using RowProgress = std::function<void(int done, int total)>;
int rankCourse(db::Connection& conn, const QString& ksno, const QString& column,
               const RowProgress& progress = {});

// Credits earned in the course (the course's credit for 60 or more) into the course's column of
// ks_CJDetail_XueF, for every student of the sheet, in one transaction; returns the rows written.
int writeCredits(db::Connection& conn, const OpenCourse& course, const RowProgress& progress = {});
// Grade points of the course's scores (bs_ScoreJiDian) into ks_CJDetail_JiD, in one transaction.
int writeGradePoints(db::Connection& conn, const OpenCourse& course, const RowProgress& progress = {});

// --- the printed score list

inline constexpr int kOneScoreRowsPerColumn = 35;
inline constexpr int kOneScoreRowsPerPage = 2 * kOneScoreRowsPerColumn;

// One student as the grid shows him.
struct OneScoreLine {
    QString studentNo;
    QString studentName;
    QVariant score;
    QVariant rank;
};

// The print rows (KSNO, StudentNO, StudentName, Score, MingCi, IsPrintID) of the students, in the
// order given, filled with blank rows up to a whole number of pages; a blank row has IsPrintID "F"
// and StudentNO "*.*" with its running number.
std::vector<QVariantMap> oneScorePrintRows(const QString& ksno, const QVector<OneScoreLine>& lines);

struct OneScoreReportInfo {
    QString courseName;
    QString classNo;
    QString className;
    QString yearTerm; // as "2026年第1学期"
    QString examName;
    QString column; // the score column on the sheet
    bool levels = false;
    QString gradingSystem;
    bool printRanks = true;
};

// What a score prints as: the special words, in levels the grade word, otherwise the number.
QString oneScorePrintText(const QVariant& score, bool levels, const QString& gradingSystem);

// The score list of one course: A4 portrait, two columns of 35 students per page, the left column
// filled before the right one.
report::Document buildOneScoreReport(const OneScoreReportInfo& info, const std::vector<QVariantMap>& rows);

// Shows a laid-out score list: the print preview unless replaced (tests). Returns the former one.
using OneScorePreviewFn = std::function<void(const report::Document&, QWidget* parent)>;
OneScorePreviewFn setOneScorePreview(OneScorePreviewFn fn);
void showOneScorePreview(const report::Document& doc, QWidget* parent);

} // namespace tavu::ovelti
