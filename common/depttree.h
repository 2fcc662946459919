#pragma once

#include <QString>
#include <QVariantMap>

class QTreeWidget;

namespace tavu {

namespace db {
class Command;
class Connection;
class DataSet;
} // namespace db

// The departments a user may see, as a parenthesised sub-select to put behind "DepartNO in".
// The user code never becomes part of the text: it travels as the bound parameter named in
// kDeptRightsParam, which bindTo() sets on the statement that uses the text.
struct DeptRightsFilter {
    QString sql;        // begins and ends with a blank
    QVariantMap params; // empty when every department is allowed

    void bindTo(db::DataSet& ds) const;
    void bindTo(db::Command& cmd) const;
    // The parameters together with a statement's own ones.
    QVariantMap merged(const QVariantMap& own) const;
};

inline const QString kDeptRightsParam = QStringLiteral("DeptRightsUser");
inline const QString kDeptRightsNoLimitParam = QStringLiteral("DeptRightsNoLimit");

// Every department when allDeparts is set or the user is the administrator ("admin" in any letter
// case) or a user whose NoLimitForDepart is "T" (not bound by department grants); otherwise the
// departments of sy_UsersFlagInDepart granted to the user.
DeptRightsFilter DepartRightsSQL(bool allDeparts, const QString& userCode);
// The same for the logged-in user (gUserID).
DeptRightsFilter DepartRightsSQL(bool allDeparts);

// Fills a tree with the departments the user (gUserID) may see. Levels: 1 departments; 2 departments
// and their classes; 3 subordinate schools, their departments and classes (education-bureau
// tables); 4 departments, their majors and the majors' classes. graduated 0 or 1 lists only classes
// with that IsGraduated value, any other value every class. Node texts are name + "[" + code + "]".
// Failures of the schools and department lists are shown and end the function; failures of the
// class and major lists of levels 2 and 4 throw db::DbError to the caller. classColumn names the
// class code column of the class table: ClassNO in the school's bs_Class, ClassNO_L in the bureau's
// bs_EduClass (level 3) and in a database made for the education-bureau edition.
void BuildDeptTree(QTreeWidget* tree, db::Connection* conn, int level, const QString& rootText,
                   bool allDeparts, int graduated, const QString& classColumn = QStringLiteral("ClassNO"));

// Lets a tree's column take the width of its longest caption and makes the tree at least that wide
// (within a limit), so its window shows the captions uncut.
void fitTreeToCaptions(QTreeWidget* tree);

// A node's text: name + "[" + code + "]".
QString deptNodeText(const QString& name, const QString& code);

// Every node below the root keeps its code in this item data role as well, so the code is taken
// back from the item, never cut out of a text whose name may itself hold "[" or "]".
inline constexpr int kNodeCodeRole = Qt::UserRole;

} // namespace tavu
