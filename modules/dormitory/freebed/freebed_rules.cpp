/*
 * Decides which rooms have free beds. For a department or class, analyseFreeBeds first loads the
 * matching classes into BookedClass rows and stops when none exist. It then reads bs_Room, all
 * rooms or one building, keeping for a department or class only the rooms whose booking list
 * BookedListMatches accepts. For each kept room it lists the bed columns within its bed count that
 * are empty or "N". simpleCountSql instead counts residents per room in rm_RoomMan and filters by
 * the room's own columns.
 */
#include "modules/dormitory/freebed/freebed_rules.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <QSqlRecord>

namespace tavu::hulvane {

// Example: list "001;002", classes {D1,001} and {D2,002}, Department mode, target D2: piece 001
// finds class 001 of D1, no match; piece 002 finds D2, true. "001; 002" would look up " 002" and
// fail.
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
        // After each separator the rest is cut to 255 characters; a trailing separator or only
        // blanks after it ends with false.
        rest = rest.mid(sep + 1).left(255);
        if (rest.trimmed().isEmpty()) return false;
    }
}

namespace {

// The bed columns among a room's columns: their positions, names in upper case and bed numbers (the
// number BedColumnValid reads from the name; 0 when it reads none, so the column is never valid).
struct BedColumns {
    QVector<int> index;
    QStringList names;
    QVector<int> bed;

    // Columns starting with NO, except NowManNum, are kept. k is read exactly as BedColumnValid
    // reads it, and BedColumnValid(name, k) holds only for k > 0, so a name like Note gets 0 and
    // never counts as a bed.
    explicit BedColumns(const QStringList& columns) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString& name = columns.at(i);
            if (!name.startsWith(QStringLiteral("NO"), Qt::CaseInsensitive)) continue;
            if (name.compare(QStringLiteral("NowManNum"), Qt::CaseInsensitive) == 0) continue;
            // BedColumnValid(name, n) holds exactly for 0 < k <= n.
            bool ok = false;
            int k = (name + QStringLiteral("  ")).mid(2, 2).trimmed().toInt(&ok);
            if (!ok || !BedColumnValid(name, k)) k = 0;
            index << i;
            names << name.toUpper();
            bed << k;
        }
    }

    // Example with bedNum 4: NO1 holding a student number, NO2 null, NO3 "n" and NO5 empty give
    // NO2,NO3; NO5 is beyond the bed count.
    QStringList freeBeds(const std::function<QVariant(int)>& value, int bedNum) const {
        QStringList free;
        for (int j = 0; j < index.size(); ++j) {
            if (bed[j] < 1 || bed[j] > bedNum) continue;
            const QVariant v = value(index[j]);
            const QString t = v.isNull() ? QString() : v.toString().trimmed();
            if (t.isEmpty() || t.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0) free << names[j];
        }
        return free;
    }
};

} // namespace

QStringList freeBedColumns(const QStringList& columns, const std::function<QVariant(int)>& value,
                           int bedNum) {
    return BedColumns(columns).freeBeds(value, bedNum);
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
    // All and Building need no class list.
    if (criterion == FreeBedCriterion::Department || criterion == FreeBedCriterion::Class) {
        const bool dept = criterion == FreeBedCriterion::Department;
        db::Command q(conn,
                      dept ? QStringLiteral("Select DepartNO,ClassNO  from bs_Class where DepartNO=:DepartNO")
                           : QStringLiteral("Select DepartNO,ClassNO from bs_Class where ClassNO=:ClassNO"));
        q.bind(dept ? QStringLiteral("DepartNO") : QStringLiteral("ClassNO"), code);
        q.exec();
        while (q.next())
            classes.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
        // No class stops the run; only a missing class carries a message, and a department without
        // classes stops with none.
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
    // Column positions come from the statement's record and are matched without regard to letter
    // case; a column not found gives -1.
    const QSqlRecord rec = rooms.record();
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
    const BedColumns beds(columns);
    const BookedMode mode =
        criterion == FreeBedCriterion::Department ? BookedMode::Department : BookedMode::Class;
    const bool filtered = criterion == FreeBedCriterion::Department || criterion == FreeBedCriterion::Class;
    while (rooms.next()) {
        const QString booked = rooms.value(cBooked).toString();
        // The code is trimmed before it is compared with each class's department or class code;
        // All and Building keep every room.
        if (filtered && !BookedListMatches(code.trimmed(), booked, mode, classes)) continue;
        const QVariant bedNum = rooms.value(cBeds);
        const QStringList free =
            beds.freeBeds([&](int i) { return rooms.value(i); }, bedNum.isNull() ? 0 : bedNum.toInt());
        if (free.isEmpty()) continue;
        FreeBedRow row;
        row.roomBuildNo = rooms.value(cBuild).toString();
        row.roomNo = rooms.value(cRoom).toString();
        row.bedNum = bedNum;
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
