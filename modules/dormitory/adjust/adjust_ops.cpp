/*
 * Finds students for a room change and moves them. searchAdjustStudents reads the list that the
 * window ticks from, and readCandidate looks up each ticked student's beds and current room.
 * planMove then decides, without touching the database, who stays, who moves and which bed each
 * mover gets, and moveStudents carries out that plan in one transaction. The move writes in two
 * passes over the same plan, bs_Student first and rm_RoomMan second. A plan that is refused, or
 * that moves nobody, returns before either pass writes anything.
 */
#include "modules/dormitory/adjust/adjust_ops.h"

#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QSet>

#include <algorithm>

namespace tavu::hulvane {

// The parameters start as a copy of the rights parameters, so Code and Sex, inserted afterwards,
// replace any rights parameter of the same name. The three tables are joined in the where clause,
// so a student whose class or room has no row is left out of the result.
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
    // Code is bound for every criterion, trimmed, because each branch of the switch puts :Code
    // into the condition.
    params.insert(QStringLiteral("Code"), search.code.trimmed());
    if (search.bySex) {
        cond += QStringLiteral(" and a.Sex=:Sex");
        params.insert(QStringLiteral("Sex"), search.sex);
    }
    // The rights text follows "in" directly, so it has to supply the bracketed list of departments
    // itself.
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
        // Column 2 (Sex) is selected but not kept. The bed number stays a QVariant, so a null bed
        // reaches the window's bedno cell as null.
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

MovePlan planMove(const RoomOccupancy& room, const std::vector<MoveCandidate>& movers) {
    MovePlan plan;
    QSet<QString> moving;
    // Only movers who are not in the room yet are counted. The set holds trimmed upper-case
    // numbers, so a student ticked twice is counted once.
    for (const MoveCandidate& m : movers)
        if (!m.inRoom) moving.insert(m.pick.studentNo.trimmed().toUpper());
    QSet<int> taken;
    int staying = 0;
    // A resident whose number is among the movers' is not counted as staying and his beds are not
    // marked taken. Only the beds of staying residents start out as taken.
    for (const RoomResident& r : room.residents) {
        if (moving.contains(r.studentNo.toUpper())) continue;
        ++staying;
        for (const int bed : r.beds)
            taken.insert(bed);
    }
    // Example: a room with 4 beds, 3 staying residents and 2 movers gives freeBeds 1; since 2 > 1,
    // the whole move is refused. qMax keeps the count at 0 when a room holds more residents than
    // beds.
    const int freeBeds = qMax(0, room.bedNum - staying);
    if (int(moving.size()) > freeBeds) {
        plan.refused = QStringLiteral("房间[%1]的空闲床位不够：床位数%2，已住%3人，空闲床位%4个，"
                                      "不能调入%5名学生！\n调整未执行，请另选房间或减少调入的学生。")
                           .arg(room.roomNo)
                           .arg(room.bedNum)
                           .arg(staying)
                           .arg(freeBeds)
                           .arg(moving.size());
        return plan;
    }
    for (const MoveCandidate& m : movers) {
        MoveStep step;
        step.position = m.pick.position;
        step.studentNo = m.pick.studentNo.trimmed();
        // value(0) yields 0 when the candidate has no bed number, so fromBed is then 0.
        step.fromBed = m.beds.value(0);
        step.stays = m.inRoom;
        // A mover keeps his bed number unless one of his numbers is already taken. A mover with no
        // bed number is never rebedded and takes no number.
        if (!step.stays) {
            step.rebed =
                std::any_of(m.beds.begin(), m.beds.end(), [&](int bed) { return taken.contains(bed); });
            if (step.rebed) {
                // Example: with taken {1, 2}, a mover on bed 2 gets newBed 3, which is then marked
                // taken, so a later mover on bed 3 gets 4. If every number from 1 to bedNum is
                // taken, newBed stays 0.
                for (int k = 1; k <= room.bedNum && step.newBed == 0; ++k)
                    if (!taken.contains(k)) step.newBed = k;
                if (step.newBed > 0) taken.insert(step.newBed);
            } else {
                // His kept numbers are marked taken, so a later mover with the same number is
                // rebedded.
                for (const int bed : m.beds)
                    taken.insert(bed);
            }
        }
        plan.steps.push_back(step);
    }
    return plan;
}

namespace {

// A ticked student as his records stand: his bed numbers and whether he lives in the room already.
MoveCandidate readCandidate(db::Connection& conn, const AdjustPick& pick, const QString& roomNo) {
    // inRoom starts false, so a student with no bs_Student row counts as coming from elsewhere and
    // gets only the beds of his rm_RoomMan rows.
    MoveCandidate c{pick, {}, false};
    const QString no = pick.studentNo.trimmed();
    const auto addBed = [&c](const QVariant& v) {
        const int bed = bedNumberOf(v);
        // Numbers of 0 or below are skipped and a repeated number is kept once, so the bs_Student
        // number, when it has one, comes first and becomes fromBed.
        if (bed > 0 && !c.beds.contains(bed)) c.beds.append(bed);
    };
    {
        db::Command q(conn,
                      QStringLiteral("select RoomNO, BedNO from bs_Student where StudentNO=:StudentNO"));
        q.bind(QStringLiteral("StudentNO"), no);
        q.exec();
        if (q.next()) {
            // The two room numbers are compared trimmed and without regard to case.
            c.inRoom = q.value(0).toString().trimmed().compare(roomNo.trimmed(), Qt::CaseInsensitive) == 0;
            addBed(q.value(1));
        }
    }
    db::Command q(conn, QStringLiteral("select BedNO from rm_RoomMan where StudentNO=:StudentNO"));
    q.bind(QStringLiteral("StudentNO"), no);
    q.exec();
    while (q.next())
        addBed(q.value(0));
    return c;
}

QString okLine(int position) {
    return QStringLiteral("行号：") + QString::number(position) + QStringLiteral("==>OK ");
}

QString stayLine(const MoveStep& s, const QString& room) {
    return QStringLiteral("行号：%1==>学号：%2 已住在房间[%3]，未作调整")
        .arg(s.position)
        .arg(s.studentNo, room);
}

} // namespace

AdjustResult moveStudents(db::Connection& conn, const std::vector<AdjustPick>& picks,
                          const QString& roomBuildNo, const QString& roomNo,
                          const std::function<void(int, int)>& progress) {
    AdjustResult r;
    const QString room = roomNo.trimmed();
    db::Transaction tx(conn);
    std::vector<MoveCandidate> movers;
    movers.reserve(picks.size());
    for (const AdjustPick& p : picks)
        movers.push_back(readCandidate(conn, p, room));
    const MovePlan plan = planMove(readRoomOccupancy(conn, room), movers);
    // A refused plan returns before the first update and carries no report lines; the window shows
    // the refusal text instead.
    if (!plan.refused.isEmpty()) {
        r.refused = plan.refused;
        return r;
    }
    for (const MoveStep& s : plan.steps)
        (s.stays ? r.stayed : r.moved)++;
    // When every pick already lives in the room, or nothing was picked, each step gets a stay line
    // and the last line is the summary that the window also pops up.
    if (r.moved == 0) {
        for (const MoveStep& s : plan.steps)
            r.lines << stayLine(s, room);
        r.lines << QStringLiteral("所选学生均已住在房间[%1]中，未作任何调整！").arg(room);
        return r;
    }
    const int count = int(plan.steps.size());
    // A newBed of 0 binds a null int, so BedNO is cleared, which is what the "bed number cleared"
    // line below reports.
    const auto newBed = [](const MoveStep& s) {
        return s.newBed > 0 ? QVariant(s.newBed) : QVariant(QMetaType(QMetaType::Int));
    };
    int i = 0;
    // Progress counts every step, staying ones included, so each pass runs the gauge from 1 up to
    // count.
    for (const MoveStep& s : plan.steps) {
        if (progress) progress(++i, count);
        if (s.stays) {
            r.lines << stayLine(s, room);
            continue;
        }
        // The student takes the new room's telephone with the room.
        QVariantMap params{{QStringLiteral("RoomNO"), room},
                           {QStringLiteral("TelRoomNO"), room},
                           {QStringLiteral("StudentNO"), s.studentNo}};
        // BedNO is written only for rebedded students; everyone else keeps the bed number already
        // on his record.
        if (s.rebed) params.insert(QStringLiteral("BedNO"), newBed(s));
        // The room number is bound a second time, as TelRoomNO, for the telephone subselect.
        const QString reason = execStep(
            conn,
            QStringLiteral("Update bs_Student set RoomNO=:RoomNO") +
                (s.rebed ? QStringLiteral(", BedNO=:BedNO") : QString()) +
                QStringLiteral(", RoomTelNO=(select TelNO from bs_Room where RoomNO=:TelRoomNO) Where "
                               "StudentNO=:StudentNO"),
            params);
        // A failing update is counted and reported, and the loop goes on with the next student.
        if (!reason.isEmpty()) {
            ++r.failed;
            r.lines << QStringLiteral("更新学生基本信息出错！学号：") + s.studentNo +
                           QStringLiteral("原因：\r") + reason;
        } else if (!s.rebed) {
            r.lines << okLine(s.position);
        } else if (s.newBed > 0) {
            r.lines << okLine(s.position) +
                           QStringLiteral("学号：%1 的床位[%2]在房间[%3]已有人住，改为床位[%4]")
                               .arg(s.studentNo)
                               .arg(s.fromBed)
                               .arg(room)
                               .arg(s.newBed);
        } else {
            r.lines
                << okLine(s.position) +
                       QStringLiteral(
                           "学号：%1 的床位[%2]在房间[%3]已有人住，房间已无空闲的床位编号，床位编号已清空")
                           .arg(s.studentNo)
                           .arg(s.fromBed)
                           .arg(room);
        }
    }
    // The second pass starts only after every bs_Student update and walks the same plan, so a
    // student whose first update failed is still tried in rm_RoomMan.
    r.lines << QStringLiteral("********** [学生基本信息]更新完毕！以下开始更新[宿舍人员表]信息......");
    i = 0;
    for (const MoveStep& s : plan.steps) {
        if (progress) progress(++i, count);
        if (s.stays) continue;
        QVariantMap params{{QStringLiteral("RoomBuildNO"), roomBuildNo.trimmed()},
                           {QStringLiteral("RoomNO"), room},
                           {QStringLiteral("StudentNO"), s.studentNo}};
        // The same bed rule as in the first pass, so both tables get the same new bed or null.
        if (s.rebed) params.insert(QStringLiteral("BedNO"), newBed(s));
        const QString reason =
            execStep(conn,
                     QStringLiteral("Update rm_RoomMan set RoomBuildNO=:RoomBuildNO, RoomNO=:RoomNO") +
                         (s.rebed ? QStringLiteral(", BedNO=:BedNO") : QString()) +
                         QStringLiteral(" Where StudentNO=:StudentNO"),
                     params);
        if (reason.isEmpty()) {
            r.lines << okLine(s.position);
        } else {
            ++r.failed;
            r.lines << QStringLiteral("更新[宿舍人员表]出错！学号：") + s.studentNo +
                           QStringLiteral("原因：\r") + reason;
        }
    }
    // The commit happens whatever the failure count; each failed statement shows up in the lines
    // and in r.failed.
    tx.commit();
    r.lines << QStringLiteral("**********更新完毕！")
            << QStringLiteral("**********请用户手工更新[宿舍入住人员信息(风格2)]！");
    return r;
}

} // namespace tavu::hulvane
