#include "modules/dormitory/adjust/adjust_ops.h"

#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

namespace tavu::hulvane {

std::vector<AdjustRow> searchAdjustStudents(db::Connection& conn, const AdjustSearch& search) {
    QString cond;
    QVariantMap params = search.rightsParams;
    switch (search.criterion) {
    case AdjustCriterion::Room:
        cond = QStringLiteral(" and a.RoomNO=:Code");
        break;
    case AdjustCriterion::Department:
        cond = QStringLiteral(" and a.DepartNO=:Code");
        break;
    case AdjustCriterion::Class:
        cond = QStringLiteral(" and a.ClassNO=:Code");
        break;
    case AdjustCriterion::Student:
        cond = QStringLiteral(" and a.StudentNO=:Code");
        break;
    }
    params.insert(QStringLiteral("Code"), search.code.trimmed());
    if (search.bySex) {
        cond += QStringLiteral(" and a.Sex=:Sex");
        params.insert(QStringLiteral("Sex"), search.sex);
    }
    if (!search.rightsSql.isEmpty()) cond += QStringLiteral(" and a.DepartNO in") + search.rightsSql;
    db::Command q(
        conn, QStringLiteral(" Select a.StudentNo,a.StudentName,a.Sex,a.ClassNO,a.RoomNO,a.BedNO,b.ClassName "
                             ",c.RoomBuildNO   from bs_Student as a, bs_Class as b,bs_Room as c   Where "
                             "a.ClassNO=b.ClassNO   and a.RoomNO=c.RoomNO ") +
                  cond + QStringLiteral(" order by a.ClassNO,a.StudentNO"));
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    std::vector<AdjustRow> rows;
    while (q.next()) {
        AdjustRow r;
        r.studentNo = q.value(0).toString().trimmed();
        r.studentName = q.value(1).toString().trimmed();
        r.classNo = q.value(3).toString().trimmed();
        r.roomNo = q.value(4).toString().trimmed();
        r.bedNo = q.value(5);
        r.className = q.value(6).toString().trimmed();
        r.roomBuildNo = q.value(7).toString().trimmed();
        rows.push_back(std::move(r));
    }
    return rows;
}

AdjustResult moveStudents(db::Connection& conn, const std::vector<AdjustPick>& picks,
                          const QString& roomBuildNo, const QString& roomNo,
                          const std::function<void(int, int)>& progress) {
    AdjustResult r;
    const int count = int(picks.size());
    db::Transaction tx(conn);
    int i = 0;
    for (const AdjustPick& p : picks) {
        if (progress) progress(++i, count);
        // The student takes the new room's telephone with the room.
        const QString reason = execStep(
            conn,
            QStringLiteral("Update bs_Student set RoomNO=:RoomNO, RoomTelNO=(select TelNO from bs_Room where "
                           "RoomNO=:TelRoomNO) Where StudentNO=:StudentNO"),
            {{QStringLiteral("RoomNO"), roomNo},
             {QStringLiteral("TelRoomNO"), roomNo},
             {QStringLiteral("StudentNO"), p.studentNo}});
        if (reason.isEmpty()) {
            r.lines << QStringLiteral("行号：") + QString::number(p.position) + QStringLiteral("==>OK ");
        } else {
            ++r.failed;
            r.lines << QStringLiteral("更新学生基本信息出错！学号：") + p.studentNo +
                           QStringLiteral("原因：\r") + reason;
        }
    }
    r.lines << QStringLiteral("********** [学生基本信息]更新完毕！以下开始更新[宿舍人员表]信息......");
    i = 0;
    for (const AdjustPick& p : picks) {
        if (progress) progress(++i, count);
        const QString reason = execStep(
            conn,
            QStringLiteral(
                "Update rm_RoomMan set RoomBuildNO=:RoomBuildNO, RoomNO=:RoomNO Where StudentNO=:StudentNO"),
            {{QStringLiteral("RoomBuildNO"), roomBuildNo},
             {QStringLiteral("RoomNO"), roomNo},
             {QStringLiteral("StudentNO"), p.studentNo}});
        if (reason.isEmpty()) {
            r.lines << QStringLiteral("行号：") + QString::number(p.position) + QStringLiteral("==>OK ");
        } else {
            ++r.failed;
            r.lines << QStringLiteral("更新[宿舍人员表]出错！学号：") + p.studentNo +
                           QStringLiteral("原因：\r") + reason;
        }
    }
    tx.commit();
    r.lines << QStringLiteral("**********更新完毕！")
            << QStringLiteral("**********请用户手工更新[宿舍入住人员信息(风格2)]！");
    return r;
}

} // namespace tavu::hulvane
