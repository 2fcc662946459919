/*
 * Holds the residents window's rules apart from its widgets. A case-blind student list is read
 * from bs_Student, and the name look-up and the sex warning work from it. The window runs the save
 * checks in order: checkResidents needs only the rows, while checkResidentNumbers and
 * checkBedsOfOthers read the database. saveResidents then rewrites one room's rm_RoomMan rows and
 * its students' bs_Student fields inside a db::Transaction. roomRowSets names the rows a
 * core::RowSetGuard remembers when the room opens, so the save can refuse if they have changed
 * since.
 */
#include "modules/dormitory/roomman/roomman_rules.h"

#include "common/core/references.h"
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QSet>

#include <functional>

namespace tavu::hulvane {

// Clears first so that a reload does not leave stale indexes. The query orders rows by name and
// then class, and the list index follows that order.
void StudentList::load(db::Connection& conn) {
    clear();
    db::Command c(conn,
                  QStringLiteral("select StudentNO, StudentName,ClassNO,Sex  from bs_Student\n Order by "
                                 "StudentName,ClassNO"));
    c.exec();
    while (c.next()) {
        StudentEntry e{c.value(0).toString().trimmed(), c.value(1).toString().trimmed(),
                       c.value(2).toString().trimmed(), c.value(3).toString().trimmed()};
        // The index the entry will have once appended; both hashes store this index rather than
        // the entry.
        const int i = int(m_list.size());
        m_list.append(e);
        // A later row with the same number (case ignored) overwrites the earlier one, so byNumber
        // returns the last such row.
        m_byNo.insert(e.no.toUpper(), i);
        // Only the first row of a name is kept, so firstOfName gives the earliest one in
        // name/class order, which lookUpName needs.
        if (!m_byName.contains(e.name.toUpper())) m_byName.insert(e.name.toUpper(), i);
    }
}

void StudentList::clear() {
    m_list.clear();
    m_byNo.clear();
    m_byName.clear();
}

const StudentEntry* StudentList::byNumber(const QString& no) const {
    // The key is trimmed and upper-cased like the stored keys, so " s01 " finds a student stored
    // as "S01".
    const auto it = m_byNo.constFind(no.trimmed().toUpper());
    return it == m_byNo.constEnd() ? nullptr : &m_list[*it];
}

int StudentList::firstOfName(const QString& name) const {
    return m_byName.value(name.trimmed().toUpper(), -1);
}

NameLookup lookUpName(const StudentList& list, const QString& name, NameChoice choice) {
    NameLookup r;
    const int i = list.firstOfName(name);
    if (i < 0) return r;
    r.found = true;
    const auto& all = list.entries();
    // The query orders by name, so other students with the first one's name follow it; only the
    // next entry is compared. Example: entries [Li, li, Wang]: firstOfName("LI") is 0, and entry 1
    // matches case-blind, so the name is ambiguous.
    const bool ambiguous =
        i + 1 < all.size() && all[i + 1].name.compare(all[i].name, Qt::CaseInsensitive) == 0;
    // With Skip, an ambiguous name still reports found, but the number and class stay empty.
    if (choice == NameChoice::Skip && ambiguous) return r;
    r.studentNo = all[i].no;
    r.classNo = all[i].classNo;
    return r;
}

QString sexWarning(const QString& roomSex, const StudentList& list, const QString& studentNo,
                   const QString& studentName) {
    // The room's code is shown as text first so it can be compared with the student's stored sex
    // text.
    const QString room = roomSexText(roomSex.trimmed().toUpper());
    const StudentEntry* s = list.byNumber(studentNo);
    // No warning for an unknown number; checkResidentNumbers refuses it at save time.
    if (!s) return QString();
    const QString sex = s->sex;
    if (room == sex) return QString();
    return QStringLiteral("警告：当前房间性别为：") + room + QStringLiteral("\n而当前学生性别为：") + sex +
           QStringLiteral("\n学号：") + studentNo + QStringLiteral("\n姓名：") + studentName +
           QStringLiteral("\n这似乎是输入错误！建议核查并更改！");
}

namespace {

// A bed of the room given twice: the row (shown from 1), the bed and the student who holds it.
core::Refusal refuseTakenBed(int row, int bed, const QString& holder, bool notShown) {
    // The row is shown counted from 1; the note is appended only when the holder is a resident the
    // grid does not show.
    return core::refuse(
        QStringLiteral("第%1行的床位编号[%2]已被学号[%3]占用%4！\n"
                       "一个床位只能住一个学生，请更正后再保存。")
            .arg(row + 1)
            .arg(bed)
            .arg(holder, notShown ? QStringLiteral("（该生住在本房间，但不在当前表格中）") : QString()),
        row, QStringLiteral("BedNO"));
}

} // namespace

core::Refusal checkResidents(const QString& buildNo, const QString& roomNo,
                             const QVector<ResidentRow>& rows) {
    // An empty building or room means a building node or the root is chosen in the tree.
    if (buildNo.trimmed().isEmpty() || roomNo.trimmed().isEmpty())
        return core::refuse(QStringLiteral("请先在左边的目录树中选择一个房间，再保存该房间的入住人员！\n"
                                           "选中楼宇或[所有宿舍]时不能保存。"));
    QHash<QString, int> seen;
    QHash<int, QString> beds; // bed number → the student on it
    for (int i = 0; i < rows.size(); ++i) {
        const QString no = rows[i].studentNo.trimmed();
        // Rows without a student number are skipped here and are never saved.
        if (no.isEmpty()) continue;
        // Keys are upper-cased, so "s01" and "S01" clash; the refusal points at the second row's
        // StudentNO cell.
        if (seen.contains(no.toUpper()))
            return core::refuse(
                QStringLiteral(
                    "学号[%1]在当前房间中出现了不止一次！\n一个学生只能占用一个床位，请更正后再保存。")
                    .arg(no),
                i, QStringLiteral("StudentNO"));
        seen.insert(no.toUpper(), i);
        bool ok = true;
        // A null bed counts as 0. Text that is not a number sets ok to false and is refused.
        // Example: "3" gives 3.
        const int bed = rows[i].bedNO.isNull() ? 0 : rows[i].bedNO.toInt(&ok);
        if (!ok || !bedNumberInRange(bed))
            return core::refuse(QStringLiteral("床位编号越界！建议更改！"), i, QStringLiteral("BedNO"));
        // Bed 0 means no bed, so any number of rows may have it.
        if (bed == 0) continue;
        // The refusal names the student of the earlier row that holds the bed.
        if (beds.contains(bed)) return refuseTakenBed(i, bed, beds.value(bed), false);
        beds.insert(bed, no);
    }
    return {};
}

core::Refusal checkBedsOfOthers(db::Connection& conn, const QString& roomNo, const QVector<ResidentRow>& rows,
                                const QStringList& leavers) {
    // Rows and leavers both count as shown: the save rewrites or clears their beds, so their
    // stored beds cannot block another row.
    QSet<QString> shown;
    for (const ResidentRow& r : rows)
        shown.insert(r.studentNo.trimmed().toUpper());
    for (const QString& no : leavers)
        shown.insert(no.trimmed().toUpper());
    QHash<int, QString> others; // bed number → the resident not shown who holds it
    // Each resident read for the room may hold several beds; only the first holder of a bed is
    // kept.
    const RoomOccupancy room = readRoomOccupancy(conn, roomNo);
    for (const RoomResident& r : room.residents)
        if (!shown.contains(r.studentNo.toUpper()))
            for (const int bed : r.beds)
                if (!others.contains(bed)) others.insert(bed, r.studentNo);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].studentNo.trimmed().isEmpty()) continue;
        const int bed = bedNumberOf(rows[i].bedNO);
        // Rows whose bed is 0 or less hold no bed and are never refused here.
        if (bed > 0 && others.contains(bed)) return refuseTakenBed(i, bed, others.value(bed), true);
    }
    return {};
}

core::Refusal checkResidentNumbers(db::Connection& conn, const QVector<ResidentRow>& rows) {
    const QString column = QStringLiteral("StudentNO");
    QVector<core::TypedCode> numbers;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].studentNo.trimmed().isEmpty()) numbers.append({i, column, rows[i].studentNo});
    const core::TableDesc& residents = core::table(QStringLiteral("rm_RoomMan"));
    const QVector<core::TypedCode> unknown = core::unknownCodes(conn, residents, numbers);
    return unknown.isEmpty() ? core::Refusal{} : core::refuseUnknownCode(residents, unknown.first());
}

QVector<core::RowSet> roomRowSets(const QString& buildNo, const QString& roomNo) {
    const QString room = roomNo.trimmed();
    // Two row sets: rm_RoomMan rows keyed by building and room, and bs_Student rows whose RoomNO
    // is the room, with the student columns the window shows.
    return {{QStringLiteral("rm_RoomMan"),
             {QStringLiteral("RoomBuildNO"), QStringLiteral("RoomNO")},
             {buildNo.trimmed(), room},
             {},
             {},
             {}},
            {QStringLiteral("bs_Student"),
             {QStringLiteral("RoomNO")},
             {room},
             {},
             {},
             {QStringLiteral("StudentNO"), QStringLiteral("StudentName"), QStringLiteral("ClassNO"),
              QStringLiteral("BedNO")}}};
}

core::Refusal saveResidents(db::Connection& conn, const QString& buildNo, const QString& roomNo,
                            const QString& roomTelNO, const QVector<ResidentRow>& rows,
                            const QStringList& leavers, const core::RowSetGuard* roomRows) {
    // Rethrows any db::DbError with the step's text in front, so the message says which step
    // failed. tx.commit() is then never reached.
    const auto step = [](const QString& text, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const db::DbError& e) {
            throw db::DbError(text + e.text());
        }
    };
    db::Transaction tx(conn);
    // The guard is checked inside the transaction before any write, so a refusal returns with
    // nothing changed.
    if (roomRows)
        if (core::Refusal r = roomRows->check(conn)) return r;
    step(QStringLiteral("在更新[学生基本信息]表中的房间/床位信息时出错!原因:\n"), [&] {
        // The RoomNO condition leaves a leaver alone if the student already names another room.
        for (const QString& no : leavers)
            conn.exec(
                QStringLiteral("Update bs_Student Set RoomNO=NULL, BedNO=NULL, RoomTelNO=NULL where "
                               "StudentNO=:StudentNO and RoomNO=:RoomNO"),
                {{QStringLiteral("StudentNO"), no.trimmed()}, {QStringLiteral("RoomNO"), roomNo.trimmed()}});
    });
    int removed = 0;
    step(QStringLiteral("在删除 adoMain 临时数据时出错！原因:\n"), [&] {
        // The number of rm_RoomMan rows removed goes to the guard; its refusal returns before any
        // row is inserted.
        removed = conn.exec(
            QStringLiteral("delete from rm_RoomMan where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO  "),
            {{QStringLiteral("RoomBuildNO"), buildNo.trimmed()},
             {QStringLiteral("RoomNO"), roomNo.trimmed()}});
    });
    if (roomRows)
        if (core::Refusal r = roomRows->removedAsKept(QStringLiteral("rm_RoomMan"), removed)) return r;
    for (const ResidentRow& r : rows) {
        const QString no = r.studentNo.trimmed();
        if (no.isEmpty()) continue;
        // A null bed becomes a null of type int, so BedNO is written as NULL. Otherwise the text
        // has already passed checkResidents as a number.
        const QVariant bed =
            r.bedNO.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(r.bedNO.toInt());
        step(QStringLiteral("在删除 adoMain 临时数据时出错!原因:\n"), [&] {
            // No student keeps a bed in another room.
            conn.exec(QStringLiteral("delete from rm_RoomMan where StudentNO=:StudentNO"),
                      {{QStringLiteral("StudentNO"), no}});
            // Inserted only after the student's rows in every room have been deleted, so the
            // student ends up holding exactly this one rm_RoomMan row.
            conn.exec(QStringLiteral(
                          "Insert into rm_RoomMan(RoomBuildNO,RoomNO,StudentNO,StudentName,BedNO,ClassNO)  "
                          "values (:RoomBuildNO,:RoomNO,:StudentNO,:StudentName,:BedNO,:ClassNO)"),
                      {{QStringLiteral("RoomBuildNO"), buildNo.trimmed()},
                       {QStringLiteral("RoomNO"), roomNo.trimmed()},
                       {QStringLiteral("StudentNO"), no},
                       {QStringLiteral("StudentName"), r.studentName.trimmed()},
                       {QStringLiteral("BedNO"), bed},
                       {QStringLiteral("ClassNO"), r.classNo.trimmed()}});
        });
        step(QStringLiteral("在更新[学生基本信息]表中的房间/床位信息时出错!原因:\n"), [&] {
            // The student's record gets this room, the bed and the telephone that the caller
            // passes in.
            conn.exec(QStringLiteral(
                          "Update bs_Student Set RoomNO=:RoomNO,BedNO=:BedNO , RoomTelNO=:RoomTelNO where "
                          "StudentNO=:StudentNO"),
                      {{QStringLiteral("RoomNO"), roomNo.trimmed()},
                       {QStringLiteral("BedNO"), bed},
                       {QStringLiteral("RoomTelNO"), roomTelNO.trimmed()},
                       {QStringLiteral("StudentNO"), no}});
        });
    }
    // Commits only after every step has succeeded.
    tx.commit();
    return {};
}

} // namespace tavu::hulvane
