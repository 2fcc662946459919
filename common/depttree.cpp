/*
 * Builds department trees in a QTreeWidget from the database, and supplies the sub-select that
 * limits which departments a user may see. DepartRightsSQL returns a DeptRightsFilter whose text
 * goes behind "DepartNO in" and whose parameters are bound by bindTo or merged into a statement's
 * own. BuildDeptTree reads the bureau's schools, clears the tree and adds a root, then reads
 * departments and, depending on level, their classes, majors or bureau departments, storing each
 * node's code under kNodeCodeRole. It ends by widening the tree with fitTreeToCaptions, which
 * measures the captions at every depth.
 */
#include "common/depttree.h"

#include "common/globals.h"
#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>

namespace tavu {

using db::Command;

void DeptRightsFilter::bindTo(db::DataSet& ds) const {
    // Each parameter is set by name; an unrestricted filter has an empty map, so nothing is set.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        ds.setParam(it.key(), it.value());
}

void DeptRightsFilter::bindTo(db::Command& cmd) const {
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
}

QVariantMap DeptRightsFilter::merged(const QVariantMap& own) const {
    QVariantMap out = own;
    // A filter parameter replaces a statement parameter of the same name, because insert
    // overwrites an existing key.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

DeptRightsFilter DepartRightsSQL(bool allDeparts, const QString& userCode) {
    DeptRightsFilter f;
    // The unrestricted case carries no parameters, so bindTo and merged add nothing.
    if (allDeparts || isAdminUser(userCode)) {
        f.sql = QStringLiteral(" (Select DepartNO from bs_Depart) ");
        return f;
    }
    // A user ticked "不受科系访问权约束" (NoLimitForDepart "T") sees every department; the others
    // see the departments granted to them.
    f.sql = QStringLiteral(" (Select A.DepartNO from sy_UsersFlagInDepart A Where A.UserID=:%1 union "
                           "Select D.DepartNO from bs_Depart D Where exists (Select U.UserID from sy_Users U "
                           "Where U.UserID=:%1 and upper(U.NoLimitForDepart)=:%2)) ")
                .arg(kDeptRightsParam, kDeptRightsNoLimitParam);
    // The user code is trimmed before binding; the same named parameter serves both halves of the
    // union.
    f.params.insert(kDeptRightsParam, userCode.trimmed());
    // Compared with upper(NoLimitForDepart), so a stored lower-case "t" also counts.
    f.params.insert(kDeptRightsNoLimitParam, QStringLiteral("T"));
    return f;
}

DeptRightsFilter DepartRightsSQL(bool allDeparts) {
    return DepartRightsSQL(allDeparts, gUserID);
}

QString deptNodeText(const QString& name, const QString& code) {
    // e.g. name "Math" and code "01" give "Math[01]".
    return name + QLatin1Char('[') + code + QLatin1Char(']');
}

namespace {

struct Node {
    QString code;
    QString name;
};

QString text(const Command& c, const char* column) {
    // Blanks around the value are trimmed, so codes and names in the tree carry no padding.
    return c.value(QString::fromLatin1(column)).toString().trimmed();
}

// Classes of one department (and school or major); failures reach the caller.
QVector<Node> readClasses(db::Connection& conn, const QString& table, const QString& classColumn,
                          const QString& extraWhere, const QVariantMap& params, int graduated) {
    // The class column is aliased as ClassNO, so rows are read the same way whether the column is
    // ClassNO or ClassNO_L; extraWhere may name only parameters present in params.
    QString sql = QStringLiteral(" select ") + classColumn + QStringLiteral(" as ClassNO,ClassName from ") +
                  table + QStringLiteral(" where  DepartNO=:DepartNO ") + extraWhere;
    // Only 0 and 1 filter on IsGraduated; -1 or 2, for example, list every class. The same test
    // guards the bind below, so the parameter exists exactly when the clause does.
    if (graduated == 0 || graduated == 1) sql += QStringLiteral("  and IsGraduated=:IsGraduated");
    sql += QStringLiteral(" Order by ") + classColumn;
    Command c(conn, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        c.bind(it.key(), it.value());
    if (graduated == 0 || graduated == 1) c.bind(QStringLiteral("IsGraduated"), graduated);
    c.exec();
    QVector<Node> out;
    while (c.next())
        out.append({text(c, "ClassNO"), text(c, "ClassName")});
    return out;
}

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const Node& n) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, deptNodeText(n.name, n.code));
    // The code is stored apart from the caption, so callers need not parse it back out of the
    // text.
    item->setData(0, kNodeCodeRole, n.code);
    return item;
}

} // namespace

void BuildDeptTree(QTreeWidget* tree, db::Connection* conn, int level, const QString& rootText,
                   bool allDeparts, int graduated, const QString& classColumn) {
    // A null tree or connection does nothing and leaves the tree as it was.
    if (!tree || !conn) return;
    // Only a plain column name reaches the statements.
    if (!db::isPlainIdentifier(classColumn))
        throw db::DbError(QStringLiteral("班级代码列名“%1”不可用。").arg(classColumn));
    // Level 3 uses the bureau tables: it reads schools and bs_EduClass, and no rows of bs_Depart.
    const bool bureau = level == 3;
    const QString classTable = bureau ? QStringLiteral("bs_EduClass") : QStringLiteral("bs_Class");

    // 1. the subordinate schools of the bureau tree
    QVector<Node> schools;
    if (bureau) {
        try {
            Command c(*conn,
                      QStringLiteral("Select SchoolNO,SchoolName from bs_EduSchool Order by SchoolNO"));
            c.exec();
            while (c.next())
                schools.append({text(c, "SchoolNO"), text(c, "SchoolName")});
        } catch (const db::DbError& e) {
            // This return comes before tree->clear, so the previous contents remain.
            ErrMsg(QStringLiteral("在建立下属学校代码目录树时失败！原因：\n") + e.text());
            return;
        }
    }

    // 2. the root
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, rootText);

    // 3. the departments the user may see
    QVector<Node> departs;
    if (!bureau) {
        try {
            QString sql = QStringLiteral("Select DepartNO,DepartName,HasMajor from bs_Depart");
            // For allDeparts or an administrator no Where clause is added, so the filter's text
            // and parameters go unused.
            const bool all = allDeparts || isAdminUser(gUserID);
            const DeptRightsFilter rights = DepartRightsSQL(allDeparts);
            if (!all) sql += QStringLiteral(" Where DepartNO in") + rights.sql;
            sql += QStringLiteral(" Order by DepartNO");
            Command c(*conn, sql);
            if (!all) rights.bindTo(c);
            c.exec();
            while (c.next())
                departs.append({text(c, "DepartNO"), text(c, "DepartName")});
        } catch (const db::DbError& e) {
            // The tree now holds only the root, and the return also skips fitTreeToCaptions.
            ErrMsg(QStringLiteral("在建立科系(系/学部)代码目录树时失败！原因：\n") + e.text());
            return;
        }
    }

    switch (level) {
    case 1:
        for (const Node& d : departs)
            addNode(root, d);
        root->setExpanded(true);
        break;
    case 2:
        for (const Node& d : departs) {
            QTreeWidgetItem* dn = addNode(root, d);
            // Level 2 reads classes outside any try, so a db::DbError reaches the caller with the
            // tree partly built.
            for (const Node& cl : readClasses(*conn, classTable, classColumn, {},
                                              {{QStringLiteral("DepartNO"), d.code}}, graduated))
                addNode(dn, cl);
        }
        tree->expandAll();
        break;
    case 3:
        for (const Node& s : schools) {
            QTreeWidgetItem* sn = addNode(root, s);
            QVector<Node> eduDeparts;
            try {
                Command c(*conn, QStringLiteral(" Select DepartNO,DepartName from bs_EduDepart "
                                                "Where SchoolNO=:SchoolNO Order by DepartNO"));
                c.bind(QStringLiteral("SchoolNO"), s.code);
                c.exec();
                while (c.next())
                    eduDeparts.append({text(c, "DepartNO"), text(c, "DepartName")});
            } catch (const db::DbError& e) {
                // A failure ends the whole build after the schools already added, leaving a
                // partial tree and no width fitting.
                ErrMsg(QStringLiteral("构建系/学部目录树失败！原因：\n") + e.text());
                return;
            }
            for (const Node& d : eduDeparts) {
                QTreeWidgetItem* dn = addNode(sn, d);
                QVector<Node> classes;
                try {
                    classes = readClasses(
                        *conn, classTable, classColumn, QStringLiteral(" and SchoolNO=:SchoolNO "),
                        {{QStringLiteral("DepartNO"), d.code}, {QStringLiteral("SchoolNO"), s.code}},
                        graduated);
                } catch (const db::DbError& e) {
                    ErrMsg(QStringLiteral("构建班级目录树失败！原因：\n") + e.text());
                    return;
                }
                for (const Node& cl : classes)
                    addNode(dn, cl);
            }
        }
        tree->expandAll();
        break;
    case 4:
        root->setExpanded(true);
        for (const Node& d : departs) {
            QTreeWidgetItem* dn = addNode(root, d);
            QVector<Node> majors;
            {
                // The majors query of level 4 is not caught either; its failure reaches the
                // caller.
                Command c(*conn,
                          QStringLiteral("Select MajorNO,MajorName from bs_Major Where DepartNO=:DepartNO "
                                         "Order by MajorNO"));
                c.bind(QStringLiteral("DepartNO"), d.code);
                c.exec();
                while (c.next())
                    majors.append({text(c, "MajorNO"), text(c, "MajorName")});
            }
            for (const Node& m : majors) {
                QTreeWidgetItem* mn = addNode(dn, m);
                for (const Node& cl :
                     readClasses(*conn, classTable, classColumn, QStringLiteral(" and MajorNO=:MajorNO "),
                                 {{QStringLiteral("DepartNO"), d.code}, {QStringLiteral("MajorNO"), m.code}},
                                 graduated))
                    addNode(mn, cl);
                // Level 4 expands the root and each major; the departments themselves are not
                // expanded here.
                mn->setExpanded(true);
            }
        }
        break;
    // Any other level leaves only the root, collapsed.
    default:
        break;
    }
    fitTreeToCaptions(tree);
}

void fitTreeToCaptions(QTreeWidget* tree) {
    // The column takes the width of its longest caption (a scroll bar instead of cut captions), and
    // the tree asks its window for room for the captions of every level, collapsed or not, within a
    // limit; the user may still widen it.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    const QFontMetrics fm(tree->font());
    int widest = 0;
    QList<QPair<QTreeWidgetItem*, int>> todo;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        todo.append({tree->topLevelItem(i), 1});
    while (!todo.isEmpty()) {
        // An explicit stack visits every item, collapsed or not; the order does not matter because
        // only the maximum is kept.
        const auto [item, depth] = todo.takeLast();
        // e.g. with an indentation of 20, a caption 100 pixels wide at depth 2 needs 140.
        widest = std::max(widest, depth * tree->indentation() + fm.horizontalAdvance(item->text(0)));
        for (int i = 0; i < item->childCount(); ++i)
            todo.append({item->child(i), depth + 1});
    }
    constexpr int kMaxTreeWidth = 360;
    const int wanted =
        widest + 2 * tree->frameWidth() + 16 + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A larger existing minimum is kept, but the result never exceeds 360: a wanted 420 sets 360.
    tree->setMinimumWidth(std::min(kMaxTreeWidth, std::max(tree->minimumWidth(), wanted)));
}

} // namespace tavu
