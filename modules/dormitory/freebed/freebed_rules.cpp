#include "modules/dormitory/freebed/freebed_rules.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QSqlRecord>

namespace tavu::hulvane {

bool BookedListMatches(const QString& target, const QString& list, BookedMode mode,
                       const QVector<BookedClass>& classes) {
    QString rest = list.trimmed();
    if (rest.isEmpty()) return false;
    while (true) {
        const int sep = rest.indexOf(QLatin1Char(';'));
        const QString piece = sep < 0 ? rest : rest.left(sep);
        for (const BookedClass& c : classes) {
            if (c.classNo.compare(piece, Qt::CaseInsensitive) != 0) continue;
            const QString& own = mode == BookedMode::Department ? c.departNo : c.classNo;
            if (own.compare(target, Qt::CaseInsensitive) == 0) return true;
            break; // the first class of that code decides
        }
        if (sep < 0) return false;
        rest = rest.mid(sep + 1).left(255);
        if (rest.trimmed().isEmpty()) return false;
    }
}

QStringList freeBedColumns(const QStringList& columns, const std::function<QVariant(int)>& value,
                           int bedNum) {
    QStringList free;
    for (int i = 0; i < columns.size(); ++i) {
        const QString& name = columns.at(i);
        if (!name.startsWith(QStringLiteral("NO"), Qt::CaseInsensitive)) continue;
        if (name.compare(QStringLiteral("NowManNum"), Qt::CaseInsensitive) == 0) continue;
        if (!BedColumnValid(name, bedNum)) continue;
        const QVariant v = value(i);
        const QString t = v.isNull() ? QString() : v.toString().trimmed();
        if (t.isEmpty() || t.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0) free << name.toUpper();
    }
    return free;
}

QString missingClassMessage(const QString& classNo) {
    return QStringLiteral(
               "[班级资料]中没有找到您要查询的班级，故系统停止在[房间资料]表里搜索相关信息！\r您要查询的"
               "班级代码是：") +
           classNo;
}

FreeBedResult analyseFreeBeds(db::Connection& conn, FreeBedCriterion criterion, const QString& code) {
    FreeBedResult result;
    QVector<BookedClass> classes;
    if (criterion == FreeBedCriterion::Department || criterion == FreeBedCriterion::Class) {
        const bool dept = criterion == FreeBedCriterion::Department;
        db::Command q(conn,
                      dept ? QStringLiteral("Select DepartNO,ClassNO  from bs_Class where DepartNO=:DepartNO")
                           : QStringLiteral("Select DepartNO,ClassNO from bs_Class where ClassNO=:ClassNO"));
        q.bind(dept ? QStringLiteral("DepartNO") : QStringLiteral("ClassNO"), code);
        q.exec();
        while (q.next())
            classes.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
        if (classes.isEmpty()) {
            result.stopped = true;
            if (!dept) result.stopMessage = missingClassMessage(code);
            return result;
        }
    }
    QString sql = QStringLiteral("select  *   from    bs_Room    Where 1=1");
    if (criterion == FreeBedCriterion::Building) sql += QStringLiteral(" and  RoomBuildNO=:RoomBuildNO");
    sql += QStringLiteral(" Order by  RoomBuildNO, RoomNO ");
    db::Command rooms(conn, sql);
    if (criterion == FreeBedCriterion::Building) rooms.bind(QStringLiteral("RoomBuildNO"), code);
    rooms.exec();
    const QSqlRecord rec = rooms.query().record();
    QStringList columns;
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    const auto col = [&](const char* name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const int cBuild = col("RoomBuildNO"), cRoom = col("RoomNO"), cBeds = col("BedNum"),
              cBooked = col("BookedByClassesList");
    const BookedMode mode =
        criterion == FreeBedCriterion::Department ? BookedMode::Department : BookedMode::Class;
    const bool filtered = criterion == FreeBedCriterion::Department || criterion == FreeBedCriterion::Class;
    while (rooms.next()) {
        const QString booked = rooms.value(cBooked).toString();
        if (filtered && !BookedListMatches(code.trimmed(), booked, mode, classes)) continue;
        const QVariant beds = rooms.value(cBeds);
        const QStringList free = freeBedColumns(
            columns, [&](int i) { return rooms.value(i); }, beds.isNull() ? 0 : beds.toInt());
        if (free.isEmpty()) continue;
        FreeBedRow row;
        row.roomBuildNo = rooms.value(cBuild).toString();
        row.roomNo = rooms.value(cRoom).toString();
        row.bedNum = beds;
        row.freeBedNum = int(free.size());
        row.freeBedList = free.join(QLatin1Char(','));
        row.bookedByClassesList = booked;
        result.rows.push_back(std::move(row));
    }
    return result;
}

QString simpleCountParam(FreeBedCriterion criterion) {
    switch (criterion) {
    case FreeBedCriterion::Building:
        return QStringLiteral("RoomBuildNO");
    case FreeBedCriterion::Department:
        return QStringLiteral("DepartNO");
    case FreeBedCriterion::Class:
        return QStringLiteral("ClassNO");
    case FreeBedCriterion::All:
        break;
    }
    return {};
}

QString simpleCountSql(FreeBedCriterion criterion) {
    QString sql = QStringLiteral("SELECT m.RoomNO, m.BedNum, Count(a.StudentNO) AS UsedBedNum, "
                                 "m.BedNum-Count(a.StudentNO) AS FreeBedNum, "
                                 "m.RoomBuildNO, m.RoomSex, m.RoomName, m.BookedByClassesList, m.ClassNO, "
                                 "m.DepartNO, '' AS FreeBedList "
                                 "FROM bs_Room AS m LEFT JOIN rm_RoomMan AS a ON m.RoomNO = a.RoomNO "
                                 "GROUP BY m.RoomNO, m.BedNum, m.RoomBuildNO, m.RoomSex, m.RoomName, "
                                 "m.BookedByClassesList, m.ClassNO, "
                                 "m.DepartNO ");
    const QString p = simpleCountParam(criterion);
    if (!p.isEmpty()) sql += QStringLiteral("HAVING m.%1 =:%1 ").arg(p);
    sql += QStringLiteral("ORDER BY m.RoomBuildNO, m.RoomNO");
    return sql;
}

} // namespace tavu::hulvane
