/*
 * Fills the left-hand trees of the dormitory windows. Each build clears the tree, adds a root with
 * the caller's text and one node per row with its code in kNodeCodeRole, then expands the root and
 * fits the tree to its captions. Query failures are shown with the statement text rather than
 * thrown. nodeCode and nodeDepth read back what the builders stored, and OpenWithMsg and
 * ExecWithMsg report failures of opening and running statements.
 */
#include "modules/dormitory/dormtrees.h"

#include "common/msg.h"
#include "modules/dormitory/dorm_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace tavu::hulvane {

namespace {

// Clearing first makes each build replace the previous nodes; the root keeps no code.
QTreeWidgetItem* addRoot(QTreeWidget* tree, const QString& rootText) {
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, rootText);
    return root;
}

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& name, const QString& code) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, deptNodeText(name, code));
    item->setData(0, kNodeCodeRole, code);
    return item;
}

QString fieldText(const db::Command& c, const QString& field) {
    return c.value(field).toString().trimmed();
}

void showQueryFailure(const QString& reason, const QString& sql) {
    ErrMsg(QStringLiteral("SQL 语句查询失败!出错原因：\n") + reason + QStringLiteral("\n语句体为:\n") + sql);
}

} // namespace

// Nodes read before a failure stay in the tree, and the root is still expanded.
void BuildClassTree(QTreeWidget* tree, db::Connection& conn, const QString& sql, const QString& codeField,
                    const QString& nameField, const QString& rootText) {
    if (!tree) return;
    QTreeWidgetItem* root = addRoot(tree, rootText);
    try {
        db::Command c(conn, sql);
        c.exec();
        while (c.next())
            addNode(root, fieldText(c, nameField), fieldText(c, codeField));
    } catch (const db::DbError& e) {
        showQueryFailure(e.text(), sql);
    }
    root->setExpanded(true);
    fitTreeToCaptions(tree);
}

void BuildRoomTree(QTreeWidget* tree, db::Connection& conn, const QString& rootText) {
    if (!tree) return;
    QTreeWidgetItem* root = addRoot(tree, rootText);
    const QString buildSql =
        QStringLiteral("select RoomBuildNO, RoomBuildName from bs_RoomBuild Order by RoomBuildNO");
    const QString roomSql = QStringLiteral(" select RoomNO, RoomName, RoomSex from bs_Room where  "
                                           "RoomBuildNO=:RoomBuildNO Order by RoomNO");
    try {
        struct Build {
            QString code, name;
        };
        QVector<Build> builds;
        {
            db::Command c(conn, buildSql);
            c.exec();
            while (c.next())
                builds.append({fieldText(c, QStringLiteral("RoomBuildNO")),
                               fieldText(c, QStringLiteral("RoomBuildName"))});
        }
        for (const Build& b : builds) {
            QTreeWidgetItem* bn = addNode(root, b.name, b.code);
            db::Command c(conn, roomSql);
            c.bind(QStringLiteral("RoomBuildNO"), b.code);
            c.exec();
            while (c.next()) {
                const QString code = fieldText(c, QStringLiteral("RoomNO"));
                // The stored sex is upper-cased before roomSexText, so "t" also reads 男; other
                // values show in upper case.
                const QString sex = roomSexText(fieldText(c, QStringLiteral("RoomSex")).toUpper());
                QTreeWidgetItem* rn = addNode(bn, fieldText(c, QStringLiteral("RoomName")), code);
                rn->setText(0, rn->text(0) + QStringLiteral("--") + sex);
                rn->setData(0, kNodeSexRole, sex);
            }
        }
    } catch (const db::DbError& e) {
        showQueryFailure(e.text(), roomSql);
    }
    root->setExpanded(true);
    fitTreeToCaptions(tree);
}

void BuildDeptTreeAllClasses(QTreeWidget* tree, db::Connection* conn, int level, const QString& rootText,
                             bool allDeparts) {
    // Any graduated value other than 0 or 1 lists every class.
    constexpr int kEveryClass = -1;
    BuildDeptTree(tree, conn, level, rootText, allDeparts, kEveryClass);
}

QString nodeCode(const QTreeWidgetItem* node) {
    // A node without a parent is the root, whose code reads empty.
    if (!node || !node->parent()) return QString();
    return node->data(0, kNodeCodeRole).toString();
}

// Counts ancestors: a building node is 1, a room below it 2.
int nodeDepth(const QTreeWidgetItem* node) {
    if (!node) return 0;
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

bool OpenWithMsg(db::DataSet& ds) {
    try {
        // Closing first makes open run the current command text afresh.
        ds.close();
        ds.open();
        return true;
    } catch (const db::DbError& e) {
        // A failing close is ignored so the original error is the one shown.
        try {
            ds.close();
        } catch (...) {
        }
        showQueryFailure(e.text(), ds.commandText());
        return false;
    }
}

bool ExecWithMsg(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    try {
        conn.exec(sql, params);
        return true;
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("SQL 语句执行失败!出错原因：\n") + e.text() + QStringLiteral("\n语句体为:\n") +
               sql);
        return false;
    }
}

} // namespace tavu::hulvane
