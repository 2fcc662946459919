/*
 * Reads who lives in a room, and runs single write statements so that a failure comes back as text
 * instead of an exception. readRoomOccupancy merges two sources of residence, rm_RoomMan rows and
 * bs_Student rows, into one entry per student. Each entry carries that student's distinct bed
 * numbers, and bedNumberOf reads each bed. checkedBedColumn and clearAllBedsText build the NO1…
 * bed column texts. The two failure texts wrap a reason and a statement for the windows' messages.
 */
#include "modules/dormitory/residence_steps.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QHash>

#include <exception>

namespace tavu::hulvane {

QString checkedBedColumn(int bed) {
    // Any number outside 1 … kBedColumnCount yields an empty text, so callers must test for it
    // before splicing it into a statement; 3 gives "NO3".
    if (bed < 1 || bed > kBedColumnCount) return {};
    return QStringLiteral("NO") + QString::number(bed);
}

int bedNumberOf(const QVariant& value, bool* ok) {
    bool good = false;
    // Surrounding blanks are dropped before parsing: " 3 " gives 3, while "3a" or a null value
    // fails and gives 0.
    const int n = value.isNull() ? 0 : value.toString().trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? n : 0;
}

QString clearAllBedsText() {
    // Each part begins with a space or comma and ends with a space, so the text can follow an
    // update target directly; it sets every column from 1 to kBedColumnCount to NULL.
    QString s = QStringLiteral(" Set NO1=NULL ");
    for (int k = 2; k <= kBedColumnCount; ++k)
        s += QStringLiteral(",NO%1=NULL ").arg(k);
    return s;
}

RoomOccupancy readRoomOccupancy(db::Connection& conn, const QString& roomNo) {
    RoomOccupancy room;
    room.roomNo = roomNo.trimmed();
    {
        db::Command q(conn, QStringLiteral("select BedNum from bs_Room where RoomNO=:RoomNO"));
        q.bind(QStringLiteral("RoomNO"), room.roomNo);
        q.exec();
        // Without a bs_Room row, or with a null count, bedNum keeps its default of 0.
        if (q.next()) room.bedNum = q.value(0).isNull() ? 0 : q.value(0).toInt();
    }
    QHash<QString, size_t> at; // upper-case number → index in residents
    db::Command q(conn,
                  QStringLiteral("select StudentNO, BedNO from rm_RoomMan where RoomNO=:RoomNO "
                                 "union all "
                                 "select StudentNO, BedNO from bs_Student where RoomNO=:StudentRoomNO"));
    q.bind(QStringLiteral("RoomNO"), room.roomNo);
    q.bind(QStringLiteral("StudentRoomNO"), room.roomNo);
    q.exec();
    while (q.next()) {
        const QString no = q.value(0).toString().trimmed();
        if (no.isEmpty()) continue; // a row without a student is nobody's bed
        // Student numbers are matched in upper case, and the first spelling is kept. Rows
        // ("s01","3"), ("S01"," 3 ") and ("S01",null) give one resident "s01" with beds [3]: the
        // second bed is a duplicate and the null is no bed.
        auto it = at.constFind(no.toUpper());
        if (it == at.constEnd()) {
            it = at.insert(no.toUpper(), room.residents.size());
            room.residents.push_back({no, {}});
        }
        const int bed = bedNumberOf(q.value(1));
        QList<int>& beds = room.residents[*it].beds;
        if (bed > 0 && !beds.contains(bed)) beds.append(bed);
    }
    return room;
}

QString execStep(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    try {
        db::Transaction step(conn);
        db::Command cmd(conn, sql);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            cmd.bind(it.key(), it.value());
        cmd.exec();
        // Commit is reached only when exec did not throw; a thrown error becomes the returned
        // reason instead.
        step.commit();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString execStep(db::Command& cmd) {
    try {
        db::Transaction step(cmd.connection());
        cmd.exec();
        step.commit();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString execFailureText(const QString& reason, const QString& sql) {
    // Carriage returns separate the fixed heading, the reason and the statement text.
    return QStringLiteral("SQL 语句执行失败!出错原因：\r") + reason + QStringLiteral("\r语句体为:\r") + sql;
}

QString openFailureText(const QString& reason, const QString& sql) {
    return QStringLiteral("SQL 语句查询失败!出错原因：\r") + reason + QStringLiteral("\r语句体为:\r") + sql;
}

} // namespace tavu::hulvane
