#pragma once

// The rules of the students window, kept apart from its widgets: the table and column names it
// works on, the per-user settings, the list statement of a tree node, the automatic student
// number, the sex shorthand, the key sounds, the column titles and the checks of a row.

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace tavu {
struct DeptRightsFilter;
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
};
StudentWindowNames schoolStudentNames();
StudentWindowNames bureauStudentNames();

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
// node its students, a class node the students of the class.
enum class StudentNode { Root, Depart, Class };
struct StudentListQuery {
    QString sql;
    QVariantMap params;
};
StudentListQuery studentListQuery(const StudentWindowNames& n, StudentNode node, const QString& code,
                                  const QString& hideFilter, const DeptRightsFilter& rights);

// The automatic student number: the class code followed by the number in class, a one-character
// number with a "0" in front (class C1: 5 → C105, 12 → C112, 123 → C1123).
QString autoStudentNo(const QString& classNo, const QString& snNo);
// The message that refuses a generated number longer than the column; "" when it fits.
QString generatedNoTooLong(const QString& studentNo);

// "T"/"t" → "男", "F"/"f" → "女", anything else as typed.
QString sexShorthand(const QString& typed);

// True for the characters whose key sound is looked up: digits, Latin letters and ".".
bool isKeySoundChar(QChar ch);

// The title of a list column (field names compared without regard to case); a field without a
// title shows its name in upper case.
QString studentColumnTitle(const QString& field);

// Checks rows of the student data set against the database: required fields, lengths and code
// characters, the user's departments and the class, and the uniqueness of the student number.
// Departments and classes are read once per checker.
class StudentRowChecker {
public:
    StudentRowChecker(db::Connection& conn, const StudentWindowNames& names);
    // The required-fields message, or "".
    QString checkRequired(const db::DataSet& ds, int row) const;
    // Everything but the required fields; a new row or one whose number was changed may not use
    // a number of the table, an unchanged number may occur once.
    QString checkRow(const db::DataSet& ds, int row, bool newNumber);
    // Both, in that order.
    QString checkAll(const db::DataSet& ds, int row, bool newNumber);

private:
    void loadOrganisation();
    db::Connection& m_conn;
    StudentWindowNames m_n;
    bool m_loaded = false;
    QSet<QString> m_departs;               // lower-case codes the user may use
    QHash<QString, QString> m_classDepart; // lower-case class code → lower-case department code
};

} // namespace tavu::prandel
