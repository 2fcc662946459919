#pragma once

// The rules every reader and writer of score sheets follows: which columns are score columns and
// which one carries a course, the special values and their words, grade words, credit, grade point,
// the pass mark and the two ranking styles.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace tavu::db {
class Connection;
}

namespace tavu::core::scores {

inline constexpr int kAbsent = -901;   // 缺考
inline constexpr int kDeferred = -902; // 缓考
inline constexpr int kCheating = -903; // 作弊

// The legend under a single-course grid.
QString specialLegend();

// A score column: its name, upper-cased, starts with "SCORE".
bool isScoreColumn(const QString& name);
// The score columns of a table, in the table's column order, as the database names them.
QStringList scoreColumns(db::Connection& conn, const QString& table);
// `name` when it is a score column of `table` (letter case ignored), quoted for SQL; throws
// db::DbError otherwise, so no other text ever reaches a statement as a column name.
QString quotedScoreColumn(db::Connection& conn, const QString& table, const QString& name);

// The column of a ks_CJMain row (column name -> course code) that carries the course: the first
// score column in `order` whose value equals the code, letter case ignored; empty when none.
QString courseColumn(const QStringList& order, const QVariantMap& sheetRow, const QString& courseNo);
// The first score column in `order` whose value is empty; empty when every column is taken.
QString freeColumn(const QStringList& order, const QVariantMap& sheetRow);

// "缺考", "缓考", "作弊" for the special values; empty for any other value.
QString specialWord(double value);
// The word of a special value or the grade word of a mark: 90 "优", 80 "良", 70 "中", 60 "及格",
// 0 "不及格"; other negative values as stored (empty).
QString gradeWord(double value);
// What a grid shows for a stored score: empty for no score, the special word, else in levels mode
// the grade word (unless the course's grading system is "L", whose values are shown as stored),
// else the number as stored.
QString displayScore(const QVariant& stored, bool levels = false, const QString& gradingSystem = QString());
// The words that stand for a special value wherever a score is typed or read from a file, with the
// value each is stored as: "缺考" and "旷考" -901, "缓考" -902, "作弊" and "舞弊" -903.
struct ScoreWord {
    QString word;
    int value;
};
const QVector<ScoreWord>& scoreWords();
// The words as a user is told them: "缺考(旷考)、缓考、作弊(舞弊)".
QString scoreWordsText();
// Reads what a user typed into a score cell (or a score cell of a file): a number, or one of the
// score words (which become their values); empty text is no score. nullopt when the text is neither.
std::optional<QVariant> parseScore(const QString& text);
// The highest mark of a grading system: "B" 120, "C" 150, otherwise 100.
double maxMark(const QString& gradingSystem);
// A stored value that a course of the grading system may hold: a mark from 0 to its highest mark,
// or one of the special values.
bool fitsGradingSystem(double value, const QString& gradingSystem);
// The same with the top mark of the grading system found already (maxMark).
bool fitsMaxMark(double value, double topMark);
// What a score of the grading system may be, for the message of a refused one.
QString scoreRuleText(const QString& gradingSystem);

// A score as it counts in totals and ranks: negative values and no score count as 0.
double countedValue(const QVariant& stored);
// The pass mark of a course note: empty means 60.
double passMark(const QVariant& stored);
// The credit a score earns: the course's credit for 60 or more, whatever the pass mark; else 0.
double creditEarned(const QVariant& stored, double courseCredit);
// The grade point of a score: the score truncated to a whole number, looked up in the table
// (bs_ScoreJiDian Score -> JiDian); no row, no score or a special value gives 0.
double gradePoint(const QVariant& stored, const QMap<int, double>& table);
// The grade-point table of the account database.
QMap<int, double> gradePointTable(db::Connection& conn);

// --- the audit lock (CHK_ID "T" on a course's note of a sheet)

// The message of a write refused because the course is audited.
QString auditedText(const QString& courseName);
// The course codes carried by the given score columns of the sheet (as the detail tables name them)
// whose note on the sheet is audited, in the order of the columns. Meant for the transaction of a
// write of those columns: the notes read are locked for share, so an audit cannot be set beside the
// write before it ends.
QStringList auditedCoursesOf(db::Connection& conn, const QString& ksno, const QStringList& columns);
// Every audited course of the sheet (codes), read the same way.
QStringList auditedCoursesOf(db::Connection& conn, const QString& ksno);

enum class RankStyle { Competition, Dense };
// MingCiStyle "2" ranks densely (1, 2, 2, 3); anything else by competition (1, 2, 2, 4).
RankStyle rankStyleOf(const QString& mingCiStyle);
// Ranks of the values, higher first, values equal in hundredths sharing a rank; values without a
// number come last and share the rank after every number.
QVector<int> ranks(const QVector<std::optional<double>>& values, RankStyle style);

} // namespace tavu::core::scores
