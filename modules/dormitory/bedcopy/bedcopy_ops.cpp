#include "modules/dormitory/bedcopy/bedcopy_ops.h"

#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QTime>
#include <memory>
#include <vector>

namespace tavu::hulvane {

namespace {

struct Resident {
    QString build;
    QString room;
    QString student;
    QVariant bed;
};

QString clock() {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

BedCopyResult copyResidentsToBedColumns(db::Connection& conn, const BedCopyOptions& options,
                                        const std::function<void(int, int)>& progress,
                                        const std::function<void(const QString&)>& line) {
    BedCopyResult r;
    const auto add = [&](const QString& text) {
        r.lines << text;
        if (line) line(text);
    };
    std::vector<Resident> rows;
    {
        db::Command src(conn,
                        QStringLiteral("select RoomBuildNO, RoomNO, StudentNO, BedNO from rm_RoomMan "));
        src.exec();
        while (src.next())
            rows.push_back({src.value(0).toString().trimmed(), src.value(1).toString().trimmed(),
                            src.value(2).isNull() ? QString() : src.value(2).toString().trimmed(),
                            src.value(3)});
    }
    const int count = int(rows.size());
    add(QStringLiteral("记录总数： ") + QString::number(count));
    add(QStringLiteral("开始时间： ") + clock());
    add(QStringLiteral("---------- "));
    db::Transaction tx(conn);
    // One prepared statement per bed column, made when first needed.
    std::vector<std::unique_ptr<db::Command>> updates(kBedColumnCount + 1);
    // Walks the rows once. guarded: each update in its own savepoint, a failure reported and undone
    // alone; otherwise the first failure throws (the caller then walks again, guarded). The lines
    // and counts go to out.
    const auto walk = [&](bool guarded, BedCopyResult& out, const std::function<void(const QString&)>& say) {
        int pos = 0;
        for (const Resident& row : rows) {
            ++pos;
            if (progress) progress(pos, count);
            if (row.student.isEmpty()) continue;
            const int bed = bedNumberOf(row.bed);
            const QString column = checkedBedColumn(bed);
            if (column.isEmpty()) {
                ++out.outOfRange;
                say(QStringLiteral("错误:学号 ") + row.student + QStringLiteral(" 的床位编号越界!床位号为:") +
                    QString::number(bed));
                continue;
            }
            const QString detail = QStringLiteral(" 学号：") + row.student + QStringLiteral("==楼宇代码：") +
                                   row.build + QStringLiteral("==房间号：") + row.room +
                                   QStringLiteral("== 床位号:") + QString::number(bed);
            auto& update = updates[size_t(bed)];
            if (!update)
                update = std::make_unique<db::Command>(
                    conn,
                    QStringLiteral(" Update bs_Room Set ") + column +
                        QStringLiteral(" =:StudentNO Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO"));
            update->bind(QStringLiteral("StudentNO"), row.student)
                .bind(QStringLiteral("RoomBuildNO"), row.build)
                .bind(QStringLiteral("RoomNO"), row.room);
            QString reason;
            if (guarded)
                reason = execStep(*update);
            else
                update->exec();
            if (reason.isEmpty()) {
                ++out.written;
                say(QStringLiteral("OK！") + detail +
                    (options.showFieldName ? QStringLiteral("==字段名：") + column : QString()));
            } else {
                ++out.failed;
                say(QStringLiteral("失败：") + detail +
                    (options.showReason ? QStringLiteral("==原因：") + reason : QString()));
            }
        }
    };
    // Every row at once inside one savepoint; the lines are shown when the whole walk went through.
    // A failing row undoes that walk and every row is written again in a savepoint of its own, so
    // each failure is reported and the others stay.
    bool done = false;
    {
        BedCopyResult fast;
        QStringList lines;
        try {
            db::Transaction all(conn);
            walk(false, fast, [&](const QString& text) { lines << text; });
            all.commit();
            done = true;
        } catch (const db::DbError&) {
        }
        if (done) {
            r.written = fast.written;
            r.outOfRange = fast.outOfRange;
            for (const QString& l : lines)
                add(l);
        }
    }
    if (!done) walk(true, r, add);
    tx.commit();
    r.committed = true;
    add(QStringLiteral("---------- "));
    add(QStringLiteral("更新完毕！时间： ") + clock());
    return r;
}

} // namespace tavu::hulvane
