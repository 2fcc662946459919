/*
 * Holds the queries and the run behind taking beds back. searchGetback fills each criterion's list
 * with rows keyed by lower-cased field names and trimmed text. runGetback then uses the ticked
 * rows, in one transaction, to delete rm_RoomMan rows and set bed columns of bs_Room to NULL. For
 * department, class and all-beds runs it also makes a second pass over every room. Each statement
 * goes through a local exec wrapper, which records a failure and lets the run go on. So one bad
 * row does not stop the rest, and the result carries the report lines, the errors and the messages
 * for the caller to show.
 */
#include "modules/dormitory/getback/getback_ops.h"

#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QSet>
#include <QSqlRecord>

namespace tavu::hulvane {

namespace {

// Short UTF-8 conversion, used for the Chinese column titles.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

// Binds every named parameter, runs the query and copies each record into a map. Field names are
// lower-cased and string values trimmed, so "RoomNO " read as "roomno" holds "101" rather than
// "101 ".
std::vector<QVariantMap> readRows(db::Connection& conn, const QString& sql, const QVariantMap& params) {
    db::Command q(conn, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    std::vector<QVariantMap> rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = rec.value(i);
            if (v.typeId() == QMetaType::QString) v = v.toString().trimmed();
            row.insert(rec.fieldName(i).toLower(), v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Looks the key up lower-cased to match readRows, so text(row, "RoomBuildNO") finds "roombuildno".
// A missing key or a null value gives an empty string.
QString text(const QVariantMap& row, const char* key) {
    const QVariant v = row.value(QString::fromLatin1(key).toLower());
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The full date and time stamp goes at the start and end of the report; clock() gives only the
// time, for the bed-column pass.
QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString clock() {
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

// Building and Room share one column set, as do Department and Class, which matches the list pages
// they share in the window. An enum value outside the switch gives no columns.
QList<QPair<QString, QString>> getbackColumns(GetbackCriterion criterion) {
    switch (criterion) {
    case GetbackCriterion::AllBeds:
        return {{"RoomBuildNO", T("建筑体")}, {"RoomNO", T("房间号")},    {"BedNO", T("床位编号")},
                {"StudentNO", T("学号")},     {"StudentName", T("姓名")}, {"ClassNO", T("班级代码")},
                {"ClassName", T("班级名称")}};
    case GetbackCriterion::Building:
    case GetbackCriterion::Room:
        return {{"RoomBuildNO", T("楼宇代码")}, {"RoomBuildName", T("楼宇名称")}, {"RoomNO", T("房间号")}};
    case GetbackCriterion::RoomResidents:
        return {{"RoomBuildNO", T("楼宇代码")}, {"RoomBuildName", T("楼宇名称")}, {"RoomNO", T("房间号")},
                {"BedNO", T("床位号")},         {"StudentNO", T("学号")},         {"StudentName", T("姓名")}};
    case GetbackCriterion::Department:
    case GetbackCriterion::Class:
        return {{"ClassNO", T("班级代码")}, {"ClassName", T("班级名称")}};
    }
    return {};
}

// The code is trimmed once and bound as :Code in every criterion that filters. The all-beds query
// takes no parameters and ignores the code.
std::vector<QVariantMap> searchGetback(db::Connection& conn, GetbackCriterion criterion,
                                       const QString& code) {
    const QVariantMap p{{QStringLiteral("Code"), code.trimmed()}};
    switch (criterion) {
    case GetbackCriterion::Building:
        return readRows(
            conn,
            QStringLiteral("Select a.RoomBuildName,m.RoomBuildNO,m.RoomNO from   bs_Room as m left join "
                           "bs_RoomBuild as a  on m.RoomBuildNO = a.RoomBuildNO  Where m.RoomBuildNO=:Code "
                           "Order by m.RoomNO"),
            p);
    case GetbackCriterion::Room:
        return readRows(
            conn,
            QStringLiteral("Select a.RoomBuildName,m.RoomBuildNO,m.RoomNO from   bs_Room as m left join "
                           "bs_RoomBuild as a  on m.RoomBuildNO = a.RoomBuildNO  Where m.RoomNO=:Code "),
            p);
    case GetbackCriterion::RoomResidents:
        // The room of the list is the resident's own row (the room is chosen, so they agree).
        return readRows(
            conn,
            QStringLiteral(
                " SELECT a.RoomBuildName, b.RoomBuildNO, b.RoomNO, b.StudentNO, b.StudentName, b.BedNO  "
                "FROM rm_RoomMan AS b LEFT JOIN (bs_Room AS m LEFT JOIN bs_RoomBuild AS a ON "
                "m.RoomBuildNO = a.RoomBuildNO) ON b.RoomNO = m.RoomNO  WHERE b.RoomNO=:Code    order by "
                "b.BedNO,b.StudentNO "),
            p);
    // Lists only classes that have rows in rm_RoomMan and whose bs_Class row names the department;
    // Distinct gives one row per class.
    case GetbackCriterion::Department:
        return readRows(
            conn,
            QStringLiteral(" SELECT Distinct(m.ClassNO) as ClassNO, a.ClassName  FROM rm_RoomMan AS m LEFT "
                           "JOIN bs_Class AS a ON m.ClassNO = a.ClassNO  Where m.ClassNO in (Select "
                           "ClassNO from bs_Class Where DepartNO=:Code ) Order by m.ClassNO"),
            p);
    case GetbackCriterion::Class:
        return readRows(
            conn,
            QStringLiteral(" SELECT Distinct(m.ClassNO) as ClassNO, a.ClassName  FROM rm_RoomMan AS m LEFT "
                           "JOIN bs_Class AS a ON m.ClassNO = a.ClassNO  Where m.ClassNO =:Code"),
            p);
    case GetbackCriterion::AllBeds:
        break;
    }
    return readRows(
        conn,
        QStringLiteral(" SELECT m.RoomBuildNO, m.RoomNO,m.BedNO, m.StudentNO, m.StudentName, m.ClassNO,"
                       "a.ClassName  FROM rm_RoomMan AS m LEFT JOIN bs_Class AS a ON m.ClassNO = a.ClassNO  "
                       "Order by m.RoomBuildNO, m.RoomNO,m.BedNO"),
        {});
}

// Messages are added only for the full all-beds run and for the bed-column pass; the other
// criteria end with report lines only.
GetbackResult runGetback(db::Connection& conn, const GetbackRun& run,
                         const std::function<void(const QString&)>& onError,
                         const std::function<void(int, int)>& progress) {
    GetbackResult r;
    db::Transaction tx(conn);
    // execStep gives an empty string on success. A non-empty reason is turned into text with the
    // SQL, kept in r.errors and passed to onError, and control goes back to the loop instead of
    // ending the run.
    const auto exec = [&](const QString& sql, const QVariantMap& params) {
        const QString reason = execStep(conn, sql, params);
        if (!reason.isEmpty()) {
            const QString shown = execFailureText(reason, sql);
            r.errors << shown;
            if (onError) onError(shown);
        }
    };
    r.lines << QStringLiteral("开始时间:") + stamp();

    // Every row of the all-beds list ticked means a full wipe: all resident rows are deleted and
    // every room's bed columns cleared. This commits and returns at once, so the report holds only
    // the start time and clearRoomLeader plays no part.
    if (run.criterion == GetbackCriterion::AllBeds && run.allTicked) {
        exec(QStringLiteral("Delete from rm_RoomMan "), {});
        exec(QStringLiteral("Update bs_Room ") + clearAllBedsText(), {});
        tx.commit();
        r.messages << QStringLiteral("所有床位全部回收成功！");
        return r;
    }

    const int count = int(run.ticked.size());
    int pos = 0;
    QSet<QString> tickedClasses;
    for (const QVariantMap& row : run.ticked) {
        // Progress is 1-based over the ticked rows: three ticked rows report (1,3), (2,3), (3,3).
        if (progress) progress(++pos, count);
        const QString build = text(row, "RoomBuildNO");
        const QString room = text(row, "RoomNO");
        const QString student = text(row, "StudentNO");
        const QString classNo = text(row, "ClassNO");
        switch (run.criterion) {
        case GetbackCriterion::Building:
        case GetbackCriterion::Room:
            r.lines << QStringLiteral("正在处理==>楼宇:") + build + QStringLiteral("  房间号:") + room;
            exec(QStringLiteral("Delete from rm_RoomMan Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO "),
                 {{QStringLiteral("RoomBuildNO"), build}, {QStringLiteral("RoomNO"), room}});
            exec(QStringLiteral("Update bs_Room ") + clearAllBedsText() +
                     QStringLiteral(" Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO "),
                 {{QStringLiteral("RoomBuildNO"), build}, {QStringLiteral("RoomNO"), room}});
            break;
        case GetbackCriterion::RoomResidents: {
            const QString bedText = text(row, "BedNO");
            r.lines << QStringLiteral("正在处理==>楼宇:") + build + QStringLiteral("  房间号:") + room +
                           QStringLiteral("  床位号:") + bedText + QStringLiteral("  学号:") + student +
                           QStringLiteral("  姓名:") + text(row, "StudentName");
            QVariantMap key{{QStringLiteral("RoomBuildNO"), build}, {QStringLiteral("RoomNO"), room}};
            // The resident's own row: by his number when he has one, else by the bed number among the
            // rows without a number, so another resident with the same bed number stays.
            if (!student.isEmpty()) {
                key.insert(QStringLiteral("StudentNO"), student);
                exec(QStringLiteral(
                         "Delete from rm_RoomMan Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO  AND  "
                         "StudentNO=:StudentNO "),
                     key);
            } else if (!bedText.isEmpty()) {
                // The bed number is bound as an integer, so "05" and "5" pick the same rows.
                key.insert(QStringLiteral("BedNO"), bedText.toInt());
                exec(QStringLiteral(
                         "Delete from rm_RoomMan Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO  AND  "
                         "BedNO=:BedNO and COALESCE(StudentNO,'')='' "),
                     key);
            } else {
                exec(QStringLiteral(
                         "Delete from rm_RoomMan Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO  AND  "
                         "BedNO is NULL and COALESCE(StudentNO,'')='' "),
                     key);
            }
            // The bed column is freed unless it names a resident who keeps his row in the room (a
            // row without a student taken back from the bed of one who stays).
            const QString column = checkedBedColumn(bedNumberOf(bedText));
            // When checkedBedColumn gives an empty name, no bed column is touched and only the
            // rm_RoomMan delete for this row stands.
            if (!column.isEmpty())
                exec(QStringLiteral("Update bs_Room  set ") + column +
                         QStringLiteral(
                             "=NULL  Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO and not exists "
                             "(select 1 from rm_RoomMan m where m.RoomNO=bs_Room.RoomNO and "
                             "m.StudentNO=bs_Room.") +
                         column + QStringLiteral(")"),
                     {{QStringLiteral("RoomBuildNO"), build}, {QStringLiteral("RoomNO"), room}});
            break;
        }
        case GetbackCriterion::Department:
        case GetbackCriterion::Class:
            r.lines << QStringLiteral("正在处理==>班级:") + classNo;
            // Class numbers are kept upper-cased so the later match against bs_Student does not
            // depend on letter case.
            tickedClasses.insert(classNo.toUpper());
            exec(QStringLiteral("Delete from rm_RoomMan Where ClassNO=:ClassNO "),
                 {{QStringLiteral("ClassNO"), classNo}});
            break;
        case GetbackCriterion::AllBeds:
            r.lines << QStringLiteral("正在处理==>班级:") + classNo + QStringLiteral("  学号:") + student;
            // COALESCE on both columns lets a row whose class or student number is null match the
            // empty text that text() gives for it. For example, a null ClassNO with student "S1"
            // is deleted by ClassNO '' and StudentNo 'S1'.
            exec(QStringLiteral("Delete from rm_RoomMan Where COALESCE(ClassNO,'')=:ClassNO and "
                                "COALESCE(StudentNO,'')=:StudentNo"),
                 {{QStringLiteral("ClassNO"), classNo}, {QStringLiteral("StudentNo"), student}});
            break;
        }
    }

    // The pass header and its message are written for all three criteria, even when nothing is
    // cleared.
    const bool pass = run.criterion == GetbackCriterion::Department ||
                      run.criterion == GetbackCriterion::Class || run.criterion == GetbackCriterion::AllBeds;
    if (pass) {
        r.lines << QStringLiteral("***** 以下开始更新风格2中的各个床位信息 *****");
        r.lines << QStringLiteral("开始时间:") + clock();
        // With all beds and only some rows ticked the pass writes nothing: the students taken back
        // are not told apart from the ones who stay.
        if (run.criterion != GetbackCriterion::AllBeds && !tickedClasses.isEmpty()) {
            // The students of the ticked classes (of the department or the class searched).
            QSet<QString> students;
            {
                const bool dept = run.criterion == GetbackCriterion::Department;
                // The students come from the department or class searched (run.code); only those
                // in a ticked class are kept, compared upper-cased.
                db::Command s(
                    conn, dept ? QStringLiteral("Select StudentNO,StudentName,ClassNO from bs_Student Where "
                                                "DepartNO=:Code Order By ClassNO,StudentNO ")
                               : QStringLiteral("Select StudentNO,StudentName,ClassNO from bs_Student Where "
                                                "ClassNO =:Code Order By ClassNO,StudentNO "));
                s.bind(QStringLiteral("Code"), run.code.trimmed());
                s.exec();
                while (s.next())
                    if (tickedClasses.contains(s.value(2).toString().trimmed().toUpper()))
                        students.insert(s.value(0).toString().trimmed().toUpper());
            }
            struct Change {
                QString build, room;
                QStringList columns;
            };
            std::vector<Change> changes;
            {
                // The bed-column names are built once and appended to the select, so column k sits
                // at value index 1+k, after RoomBuildNO and RoomNO; k = 1 is read from index 2.
                QString cols;
                for (int k = 1; k <= kBedColumnCount; ++k)
                    cols += QStringLiteral(",") + checkedBedColumn(k);
                db::Command rooms(conn, QStringLiteral("Select RoomBuildNO,RoomNO") + cols +
                                            QStringLiteral(" from bs_Room Order by RoomBuildNO,RoomNO "));
                rooms.exec();
                // The rooms query is run once just to count rows for the progress maximum, then
                // run again to read them.
                const int roomCount = [&] {
                    int n = 0;
                    while (rooms.next())
                        ++n;
                    return n;
                }();
                rooms.exec();
                int at = 0;
                while (rooms.next()) {
                    if (progress) progress(++at, roomCount);
                    Change c{rooms.value(0).toString().trimmed(), rooms.value(1).toString().trimmed(), {}};
                    for (int k = 1; k <= kBedColumnCount; ++k) {
                        const QString v = rooms.value(1 + k).toString().trimmed();
                        // A column is cleared when its value, upper-cased, is one of the kept
                        // student numbers; empty columns are skipped.
                        if (!v.isEmpty() && students.contains(v.toUpper())) c.columns << checkedBedColumn(k);
                    }
                    if (!c.columns.isEmpty()) changes.push_back(std::move(c));
                }
            }
            // The updates run only after the room select has been read through. Each changed room
            // gets one statement; two columns c1 and c2 give " Set c1=NULL ,c2=NULL ".
            for (const Change& c : changes) {
                QString set;
                for (const QString& col : c.columns)
                    set += (set.isEmpty() ? QStringLiteral(" Set ") : QStringLiteral(",")) + col +
                           QStringLiteral("=NULL ");
                // The leader name is cleared only in rooms where at least one bed column changed.
                if (run.clearRoomLeader) set += QStringLiteral(",RoomManagerName=NULL ");
                exec(QStringLiteral("Update bs_Room") + set +
                         QStringLiteral(" Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO "),
                     {{QStringLiteral("RoomBuildNO"), c.build}, {QStringLiteral("RoomNO"), c.room}});
                // Columns are counted once the update has been issued, whether or not exec
                // recorded a failure for it.
                r.clearedBeds += int(c.columns.size());
            }
        }
        r.lines << QStringLiteral("结束时间:") + clock();
        r.messages << QStringLiteral("按系/班级时清空风格2中学号信息成功");
    }
    // Commits once for the whole run, after every row and the pass; the finish lines follow the
    // commit.
    tx.commit();
    r.lines << QStringLiteral("\r") << QStringLiteral("数据处理完毕!")
            << QStringLiteral("完成时间:") + stamp();
    return r;
}

} // namespace tavu::hulvane
