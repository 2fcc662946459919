#include "modules/dormitory/bedcopy/bedcopy_ops.h"

#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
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
    int pos = 0;
    for (const Resident& row : rows) {
        ++pos;
        if (progress) progress(pos, count);
        if (row.student.isEmpty()) continue;
        const int bed = bedNumberOf(row.bed);
        const QString column = checkedBedColumn(bed);
        if (column.isEmpty()) {
            ++r.outOfRange;
            add(QStringLiteral("错误:学号 ") + row.student + QStringLiteral(" 的床位编号越界!床位号为:") +
                QString::number(bed));
            continue;
        }
        const QString detail = QStringLiteral(" 学号：") + row.student + QStringLiteral("==楼宇代码：") +
                               row.build + QStringLiteral("==房间号：") + row.room +
                               QStringLiteral("== 床位号:") + QString::number(bed);
        auto& update = updates[size_t(bed)];
        if (!update)
            update = std::make_unique<db::Command>(
                conn, QStringLiteral(" Update bs_Room Set ") + column +
                          QStringLiteral(" =:StudentNO Where RoomBuildNO=:RoomBuildNO and RoomNO=:RoomNO"));
        update->bind(QStringLiteral("StudentNO"), row.student)
            .bind(QStringLiteral("RoomBuildNO"), row.build)
            .bind(QStringLiteral("RoomNO"), row.room);
        const QString reason = execStep(*update);
        if (reason.isEmpty()) {
            ++r.written;
            add(QStringLiteral("OK！") + detail +
                (options.showFieldName ? QStringLiteral("==字段名：") + column : QString()));
        } else {
            ++r.failed;
            add(QStringLiteral("失败：") + detail +
                (options.showReason ? QStringLiteral("==原因：") + reason : QString()));
        }
    }
    tx.commit();
    r.committed = true;
    add(QStringLiteral("---------- "));
    add(QStringLiteral("更新完毕！时间： ") + clock());
    return r;
}

} // namespace tavu::hulvane
