#pragma once

// The rules of the students window, kept apart from its widgets: the table and column names it
// works on, the per-user settings, the list statement of a tree node, the automatic student
// number, the sex shorthand, the key sounds, the column titles, the checks of a row and the
// dependent rows that go with a deleted student.

#include "common/core/refusal.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace tavu {
struct DeptRightsFilter;
namespace core {
class Maintenance;
struct TableDesc;
} // namespace core
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

namespace tavu::prandel {

// The tables, columns and wordings the students window works with. The school build uses the
// defaults; another build (the education bureau's) names its tables and its class column otherwise.
struct StudentWindowNames {
    QString studentTable = QStringLiteral("bs_Student");
    QString classTable = QStringLiteral("bs_Class");
    QString departTable = QStringLiteral("bs_Depart");
    QString nationTable = QStringLiteral("bs_Nation");
    QString leagueTable = QStringLiteral("bs_League");
    QString codeTable = QStringLiteral("bs_OtherCode");
    QString classNo = QStringLiteral("ClassNO");
    QString treeRoot = QStringLiteral("所有科系");
    QString departCaption = QStringLiteral("科系");
    QString requiredText = QStringLiteral("科系代码、班级代码、学号、姓名不可为空！");
    QString duplicateText = QStringLiteral("当前学生学号已经存在!");
    QString keyCaption = QStringLiteral("学生代码");
    QString chooseClass = QStringLiteral("请先选择班级！");
    QString schoolTable; // the subordinate schools (the bureau's own students window)
    int treeLevel = 2;   // the department tree's level: 3 schools, their departments and classes
    // The education bureau's build of the window (libZentaro): the 42 column titles of the school
    // report, every class in the tree (no graduated filter), no lodging words nor criterion, the
    // smaller record card, the edition shown.
    bool bureauBuild = false;
    // Browsing only: no New, Edit, Delete, Save or Cancel, no ID card nor record card, the notice
    // panel; the user's department grants do not apply (they name the bureau's departments, not the
    // schools').
    bool browseOnly = false;
};
StudentWindowNames schoolStudentNames();
// The bureau's students window in the education-bureau edition: the students of the subordinate
// schools as imported (bs_EduStudent), by school, department and class.
StudentWindowNames bureauStudentNames();
// The bureau build's students window in the school edition: the school's own students, classes kept
// by the class column the database names (ClassNO, or ClassNO_L in a database made for the
// education-bureau edition).
StudentWindowNames bureauSchoolStudentNames(const QString& classNo);
// The notice of the bureau's students window.
inline const QString kBureauNotice = QStringLiteral("教委版不需要编辑数据！如有特殊要求可联系作者修改。");
// The class code column of the school's student table as a database names it.
QString studentClassColumn(db::Connection& conn);

// The longest student number the student table holds.
inline constexpr int kStudentNoLength = 15;

// The window's settings from the user's "MyConFig.Ini" (sections StudentInfo and Student_Wav), with
// the window's own defaults for missing keys.
struct StudentSettings {
    bool hideTurnSchOut = true;
    bool hideSuspend = false;
    bool hideDropOut = true;
    bool hideBorrOut = false;
    bool hideBorrIn = false;
    bool canMoveRecOnError = true;
    QSet<QString> wavFields; // lower-case field names whose typed keys are spoken
};
StudentSettings readStudentSettings(const QString& iniFile);

// " and 1=1 " followed by one condition per hidden kind of student.
QString hideFilterSql(const StudentSettings& s);
// The filter before any settings were read.
inline const QString kNoHideFilter = QStringLiteral(" and 1=1 ");

// The list of a tree node: the root lists every student of the user's departments, a department
// node its students, a class node the students of the class. In the bureau's window a school node
// lists the school's students, a department or class node those of that school only, and the
// department grants do not apply.
enum class StudentNode { Root, School, Depart, Class };
struct StudentNodeCodes {
    QString school;
    QString depart;
    QString classNo;
};
struct StudentListQuery {
    QString sql;
    QVariantMap params;
};
StudentListQuery studentNodeQuery(const StudentWindowNames& n, StudentNode node,
                                  const StudentNodeCodes& codes, const QString& hideFilter,
                                  const DeptRightsFilter& rights);
// The same with the one code of a school, department or class node.
StudentListQuery studentListQuery(const StudentWindowNames& n, StudentNode node, const QString& code,
                                  const QString& hideFilter, const DeptRightsFilter& rights);

// The automatic student number: the class code followed by the number in class, a one-character
// number with a "0" in front (class C1: 5 → C105, 12 → C112, 123 → C1123). The education bureau's
// build takes the number as typed (C1: 5 → C15).
QString autoStudentNo(const QString& classNo, const QString& snNo, bool padOneDigit = true);
// The message that refuses a generated number longer than the column; "" when it fits.
QString generatedNoTooLong(const QString& studentNo);

// "T"/"t" → "男", "F"/"f" → "女", anything else as typed.
QString sexShorthand(const QString& typed);

// True for the characters whose key sound is looked up: digits, Latin letters and ".".
bool isKeySoundChar(QChar ch);

// The title of a list column (field names compared without regard to case); a field without a
// title shows its name in upper case.
QString studentColumnTitle(const QString& field);
// The title of a student column in the school report's list of 42 (the bureau's windows); a field
// not in the list shows the caption of the student table, and its name in upper case when the table
// does not describe it. A two-line title has its lines parted by "\n".
QString reportStudentTitle(const QString& field);

// The description of the edition's student table: the school's bs_Student, or the same columns
// under the bureau's table and class column names.
const core::TableDesc& studentTableOf(const StudentWindowNames& n);

// The fields of the list in the window's order: its own columns first, then every other column of
// the table in the table's order.
QStringList studentGridFields(const StudentWindowNames& n);
// The title of a list column: the window's own title, or the table's caption for a column the
// window has no title for.
QString studentGridTitle(const StudentWindowNames& n, const QString& field);
// True for the columns the list edits; the rest (status, dormitory, record-card and user-defined
// columns, the look-up codes) are written elsewhere and only shown.
bool isStudentGridEditable(const StudentWindowNames& n, const QString& field);

// True when the row's student number is new to the table: a new row, or a loaded row whose number
// was changed.
bool isNewStudentNumber(const db::DataSet& ds, int row);

// The required fields (department, class, number, name): n.requiredText on the first empty one.
core::Refusal checkStudentRequired(const StudentWindowNames& n, const db::DataSet& ds, int row);

// Checks rows of the student data set against the database: required fields, the user's
// departments and the class, and the uniqueness of the student number. Departments and classes
// are read once per checker. Lengths and codes come from the table's description.
class StudentRowChecker {
public:
    StudentRowChecker(db::Connection& conn, const StudentWindowNames& names);
    // The required-fields refusal on the first empty required column, or none.
    core::Refusal checkRequired(const db::DataSet& ds, int row) const;
    // The department, the class and the number; a new row or one whose number was changed may not
    // use a number of the table, an unchanged number may occur once.
    core::Refusal checkRow(const db::DataSet& ds, int row, bool newNumber);
    // The numbers' counts in the student table read beforehand for many rows (keyCounts); a
    // number without one is counted by itself. An empty list forgets them.
    void setKeyCounts(QHash<QString, int> counts) { m_keyCounts = std::move(counts); }

private:
    void loadOrganisation();
    db::Connection& m_conn;
    StudentWindowNames m_n;
    bool m_loaded = false;
    QSet<QString> m_departs;               // lower-case codes the user may use
    QHash<QString, QString> m_classDepart; // lower-case class code → lower-case department code
    QHash<QString, int> m_keyCounts;       // number as typed (trimmed) → rows of the table using it
};

// The tables that hold rows of a student besides the student table, with the message that
// starts the report of a failed delete there.
struct StudentDependant {
    QString table;
    QString failure;
};
QVector<StudentDependant> studentDependants();
// The start of the report of a failed delete of the student's own row.
inline const QString kStudentDeleteFailure = QStringLiteral("删除学生基本资料时出错!原因:");
// The end of every report of a failed delete.
inline const QString kStudentDeleteUndone = QStringLiteral("\n\n删除已全部撤销，当前学生的资料没有删除。");

// The rules of the students window on its core: the required fields (n.requiredText), the
// department, class and number checks, the duplicate check of the loaded rows under n.keyCaption,
// and the delete of the student's rows in the dependent tables (those the database has) within the
// delete's transaction. A failure there is reported as the table's message and the reason; the
// failing table's message is left in failedStep (cleared at the start of every delete) when given.
void applyStudentRules(core::Maintenance& m, const StudentWindowNames& n, QString* failedStep = nullptr);

} // namespace tavu::prandel
