/*
 * Builds the detail statement and the per-room count statement for one tree choice. One condition
 * string and one parameter map are grown side by side, then the same FROM clause and condition go
 * under both SELECTs, so the two grids cover the same rows. Every code becomes a named parameter.
 * The rights sub-select text is pasted into the condition and its parameters are copied into the
 * map.
 */
#include "modules/dormitory/groupstatus/groupstatus_query.h"

namespace tavu::hulvane {

GroupQueries groupQueries(const GroupChoice& choice, const QString& rightsSql,
                          const QVariantMap& rightsParams) {
    GroupQueries q;
    // Each later piece starts with " and ", so the condition can follow the FROM clause's "Where
    // 1=1" however many filters are added, including none.
    QString cond = QStringLiteral(" and 1=1 ");
    if (choice.view == GroupView::Rooms) {
        // A Room node filters by building as well as by room, so both RoomBuildNO and RoomNO are
        // bound for it.
        if (choice.node == GroupNode::Building || choice.node == GroupNode::Room) {
            cond += QStringLiteral(" and m.RoomBuildNO=:RoomBuildNO ");
            q.params.insert(QStringLiteral("RoomBuildNO"), choice.roomBuildNo);
        }
        if (choice.node == GroupNode::Room) {
            cond += QStringLiteral(" and m.RoomNO=:RoomNO ");
            q.params.insert(QStringLiteral("RoomNO"), choice.roomNo);
        }
        // A user bound to some departments sees their residents only: a resident's department is
        // his student's, or his class's when the student is missing.
        if (!rightsParams.isEmpty()) {
            cond += QStringLiteral(" and coalesce(s.DepartNO, c.DepartNO) in") + rightsSql;
            for (auto it = rightsParams.constBegin(); it != rightsParams.constEnd(); ++it)
                q.params.insert(it.key(), it.value());
        }
    } else {
        // The department views apply the rights to both class and student even when the rights
        // have no parameters. A resident with no matching student or class row has a null
        // DepartNO, fails the "in" test and drops out.
        cond += QStringLiteral(" and c.DepartNO in") + rightsSql + QStringLiteral(" and s.DepartNO in") +
                rightsSql;
        for (auto it = rightsParams.constBegin(); it != rightsParams.constEnd(); ++it)
            q.params.insert(it.key(), it.value());
        if (choice.node != GroupNode::Root) {
            // The name :DepartNO appears twice but needs only one map entry. Student and class
            // must both belong to the chosen department.
            cond += QStringLiteral(" and c.DepartNO=:DepartNO and s.DepartNO=:DepartNO ");
            q.params.insert(QStringLiteral("DepartNO"), choice.departNo);
        }
        // Only the department–major–class view has a major level; in the department–class view a
        // class sits at depth 2 and no major is bound.
        if (choice.view == GroupView::DepartMajorClass &&
            (choice.node == GroupNode::Major || choice.node == GroupNode::Class)) {
            cond += QStringLiteral(" and c.MajorNO=:MajorNO ");
            q.params.insert(QStringLiteral("MajorNO"), choice.majorNo);
        }
        // Filters on the resident's own class (m.ClassNO), not on the class joined through the
        // student.
        if (choice.node == GroupNode::Class) {
            cond += QStringLiteral(" and m.ClassNO=:ClassNO ");
            q.params.insert(QStringLiteral("ClassNO"), choice.classNo);
        }
    }
    const QString from = QStringLiteral(
        " FROM ((((rm_RoomMan AS m LEFT JOIN bs_RoomBuild AS a ON m.RoomBuildNO = a.RoomBuildNO) LEFT JOIN "
        "bs_Student AS s ON m.StudentNO = s.StudentNO) LEFT JOIN bs_Class AS c ON m.ClassNO = c.ClassNO)  "
        "LEFT "
        "JOIN bs_Room AS b ON m.RoomNO = b.RoomNO) LEFT JOIN bs_Major AS d ON c.MajorNO = d.MajorNO  Where "
        "1=1 ");
    q.detailSql =
        QStringLiteral("  SELECT m.RoomBuildNO, m.RoomNO, m.StudentNO, m.BedNO, m.ClassNO, a.RoomBuildName, "
                       "b.RoomName, b.RoomSex, b.TelNO, s.StudentName, s.Sex, c.ClassName, c.MasterName, "
                       "d.MajorName ") +
        from + cond + QStringLiteral(" Order by m.RoomBuildNO, m.RoomNO, m.BedNO, m.StudentNO ");
    // The condition filters rows before they are counted: the same rows as the detail list.
    q.groupSql = QStringLiteral("SELECT m.RoomBuildNO, m.RoomNO, Count(*) as SumRec ") + from + cond +
                 QStringLiteral(" Group by m.RoomBuildNO, m.RoomNO  ORDER BY m.RoomBuildNO, m.RoomNO ");
    return q;
}

} // namespace tavu::hulvane
