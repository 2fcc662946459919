#pragma once

// Graduation scores of a class (ks_BiYeCJ): the rebuild from the class's score sheets and make-up
// list, the statements of the graduation window's lists, and the two transcript outputs (the
// printed transcript as a page model, the spreadsheet pages filled into a template). No widgets:
// everything works on the caller's connection, every outside value travels as a bound parameter,
// and score-column names are checked against their table and quoted before they reach a statement.

#include "common/report/pagemodel.h"
#include "platform/db/dberror.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace tavu {
struct CellSheet;
namespace db {
class Connection;
}
} // namespace tavu

namespace tavu::ovelti::grad {

// A span of terms, compared as TheYear*10+TheTerm so terms order across years.
struct Span {
    int year1 = 0;
    int term1 = 0;
    int year2 = 0;
    int term2 = 0;
    int from() const { return year1 * 10 + term1; }
    int to() const { return year2 * 10 + term2; }
};

// Which students the lists and transcripts take.
enum class PassFilter {
    All,    // 不考虑毕业成绩及格与否
    Passed, // 只显示毕业成绩全部通过者
    Failed, // 只显示未达到毕业要求者
};

// What the lists and transcripts of one class are asked for.
struct Conditions {
    QString classNo;
    Span span;
    QString examTypeNo;
    PassFilter filter = PassFilter::All;
    // "只显示该生补考未及格的科目": with PassFilter::Failed, only the failed courses are shown.
    bool onlyFailedCourses = false;
    bool failedCoursesOnly() const { return filter == PassFilter::Failed && onlyFailedCourses; }
};

// --- statements (":ClassNO", ":ExamTypeNO", ":SpanFrom", ":SpanTo", ":StudentNO" as bound by
// bindConditions)

// A row of ks_BiYeCJ (alias given) failed: both its first and its make-up score are below its pass
// mark, nulls counting as 0.
QString failedCondition(const QString& alias);
// The students of the class with at least one failed row: a sub-select of StudentNO.
QString failedStudentsSelect();
// The span condition on a table alias.
QString spanCondition(const QString& alias);
// Binds the values the statements above and below name.
QVariantMap bindConditions(const Conditions& c, const QString& studentNo = QString());

// The class's students in the order of the class (SN_NO, StudentNO) as the filter asks:
// StudentNO, StudentName, ClassNO.
std::vector<QVariantMap> students(db::Connection& conn, const Conditions& c);
// The class's sheets of the span and exam type: TheYear, TheTerm, ExamName, KSNO.
std::vector<QVariantMap> sheets(db::Connection& conn, const Conditions& c);
// The course notes of those sheets: TheYear, TheTerm, CourseName, CourseNO, ClassNO, KSNO.
std::vector<QVariantMap> sheetCourses(db::Connection& conn, const Conditions& c);
// The statement of one student's graduation rows (with StudentName and CourseName), in
// transcript order; bound with bindConditions(c, student).
QString studentRowsSql(const Conditions& c);
// The transcript rows of the class (every student as the filter asks, or one student when given).
std::vector<QVariantMap> transcriptRows(db::Connection& conn, const Conditions& c,
                                        const QString& studentNo = QString());

// --- the rebuild

// A failed rebuild step; text() is the complete message for the user.
class RebuildError : public db::DbError {
public:
    using db::DbError::DbError;
};

// Where the rebuild has got to: step 1, 2 or 3 done, or (step 2) sheets done out of total.
struct RebuildProgress {
    int step = 0; // the step just finished (1..3), or 0 while step 2 runs
    int sheetsDone = 0;
    int sheetCount = 0;
};
using ProgressFn = std::function<void(const RebuildProgress&)>;

struct RebuildResult {
    int sheets = 0;
    int rows = 0;         // graduation rows written
    int makeUpScores = 0; // rows given a make-up score
};

// Rebuilds the graduation rows of the class in one transaction: every row of the class goes, then
// each sheet of the span and exam type gives one row per student and course (the course's pass mark
// from the sheet's note, 60 when none or 0; its course type copied from the note), then the make-up
// scores above 0 of the make-up list are copied in. A failing step (or progress callback) rolls
// everything back and leaves the class's old rows; the error says which step failed.
RebuildResult rebuild(db::Connection& conn, const QString& classNo, const Span& span,
                      const QString& examTypeNo, const ProgressFn& progress = {});

// --- transcripts

// The printed score text: the first score ("0" for none when zeroForEmpty), followed by the make-up
// score in parentheses when it is above 0; a text that is one of the special values prints as its
// word ("缺考", "缓考", "作弊").
QString scoreText(const QVariant& firstScore, const QVariant& makeUpScore, bool zeroForEmpty);
// A stored number as text: whole numbers without decimals, others without trailing zeros.
QString numberText(const QVariant& v);

struct TranscriptInfo {
    QString schoolName;
    QString departNo;
    QString departName;
    QString className;
    bool zeroForEmpty = true;
    bool photos = false;
    QDate printDate;
};

// The printed transcripts: one student after another, each from a new page, two columns of course
// rows, a term line where the year, term or student changes; the student's photo when asked (a
// missing or unreadable photo leaves the picture out).
report::Document buildTranscripts(const TranscriptInfo& info, const std::vector<QVariantMap>& rows);

// --- spreadsheet export

// The template page: the first sheet of "XuvanV1.xls", else "XuvanV1.xlsx", in the program folder,
// cells A1:J48 as values.
constexpr int kPageRows = 48;
constexpr int kPageColumns = 10;
constexpr int kBlocksPerPage = 6;
struct TemplatePage {
    // [row-1][column-1] of the 48 × 10 cells
    QVector<QStringList> cells;
};
// Reads the template from the program folder; throws ExportError with a message for the user when
// it is missing or cannot be read.
TemplatePage readTemplate();
TemplatePage readTemplate(const QString& path);

struct SheetHeader {
    QString schoolName;
    QString majorName;
    QString studyYears;
    QString xueLi;
    QString departName;
    QString inYear;
};
// The class's header values (major name, study years, XueLi, InYear); the school and department
// names are the caller's.
SheetHeader classHeader(db::Connection& conn, const QString& classNo);

// The course type word of a CourseTypeID ("A" 主修 .. "E" 公益劳动; other values empty).
QString courseTypeWord(const QString& courseTypeId);

// The cells of the export: one page per student with graduation rows, in data order (48 rows each),
// six term blocks a page; a sheet with more courses than its block holds goes on in the next block
// under the same heading ("（续）"), and a student whose blocks do not fit one page continues on
// further pages of his own. Returns the page count in *pages when given.
CellSheet transcriptSheet(const TemplatePage& tpl, const SheetHeader& header,
                          const std::vector<QVariantMap>& rows, int* pages = nullptr);

} // namespace tavu::ovelti::grad
