#pragma once

// The trees on the left of the dormitory windows and the two statement wrappers they share.
//
// Node texts: the root carries the caller's text ("所有宿舍", "所有科系"); every node below reads
// name + "[" + code + "]", room nodes add "--" and the room sex. Each node also keeps its code in
// kNodeCodeRole (and a room node its room sex in kNodeSexRole): windows take the code from there.

#include "common/depttree.h"

#include <QString>
#include <QVariantMap>

class QTreeWidget;
class QTreeWidgetItem;

namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::hulvane {

inline constexpr int kNodeSexRole = Qt::UserRole + 1;

// A flat list below the root, one node per row of the statement: the buildings of
// "select * from bs_RoomBuild Order by RoomBuildNO" with "RoomBuildNO", "RoomBuildName" and
// "所有宿舍". A failing statement is reported (OpenWithMsg) and leaves the root alone.
void BuildClassTree(QTreeWidget* tree, db::Connection& conn, const QString& sql, const QString& codeField,
                    const QString& nameField, const QString& rootText);
// The buildings (by code) with their rooms (by code) below them; a room node reads
// RoomName[RoomNO]--sex, the sex as the grids show it.
void BuildRoomTree(QTreeWidget* tree, db::Connection& conn, const QString& rootText);
// The department tree with every class, graduated or not (levels as BuildDeptTree).
void BuildDeptTreeAllClasses(QTreeWidget* tree, db::Connection* conn, int level, const QString& rootText,
                             bool allDeparts);

// The code a node keeps; empty for the root or no node.
QString nodeCode(const QTreeWidgetItem* node);
// 0 for the root (or no node), 1 for its children, and so on.
int nodeDepth(const QTreeWidgetItem* node);

// Opens the data set; a failure is shown as "SQL 语句查询失败!出错原因：" with the reason and the
// statement, and the data set stays closed. True when it opened.
bool OpenWithMsg(db::DataSet& ds);
// Runs a statement with its bound values; a failure is shown as "SQL 语句执行失败!出错原因：" with
// the reason and the statement. True when it ran.
bool ExecWithMsg(db::Connection& conn, const QString& sql, const QVariantMap& params = {});

} // namespace tavu::hulvane
