#pragma once

// The two statements of the room status groups (residents of rm_RoomMan, and their count per room)
// for the node chosen in one of the three views.

#include <QString>
#include <QVariantMap>

namespace tavu::hulvane {

enum class GroupView { Rooms, DepartMajorClass, DepartClass };
enum class GroupNode { Root, Building, Room, Department, Major, Class };

struct GroupChoice {
    GroupView view = GroupView::Rooms;
    GroupNode node = GroupNode::Root;
    QString roomBuildNo;
    QString roomNo;
    QString departNo;
    QString majorNo;
    QString classNo;
};

struct GroupQueries {
    QString detailSql;
    QString groupSql;
    QVariantMap params;
};

// The detail and group statements for a choice; every code is a bound parameter. The department
// views list only residents whose class and student belong to a department the user may see
// (rightsSql: the sub-select of DepartRightsSQL, with its parameters). The room view lists, for a
// user bound to departments, the residents whose student (or, without a student, class) belongs
// to one of them; for a user who sees every department (rights without parameters) every
// resident, also one without student or class.
GroupQueries groupQueries(const GroupChoice& choice, const QString& rightsSql,
                          const QVariantMap& rightsParams);

} // namespace tavu::hulvane
