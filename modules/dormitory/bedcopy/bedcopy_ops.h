#pragma once

// Copying the residents of rm_RoomMan into the bed columns NO1 … NO20 of their rooms, apart from the
// dialog that shows the report.

#include <QString>
#include <QStringList>
#include <functional>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

struct BedCopyOptions {
    bool showFieldName = true; // "显示更新的字段名"
    bool showReason = true;    // "如果更新出错，显示后台返回信息"
};

struct BedCopyResult {
    QStringList lines;
    int written = 0;
    int outOfRange = 0;
    int failed = 0;
    bool committed = false;
};

// Walks every rm_RoomMan row in table order and writes its student number into the bed column of its
// bed number (1 … 20) in its room; other bed columns keep what they hold. Each row runs in its own
// savepoint of one transaction, so a failing row is reported and undone alone. progress(position,
// count) follows the rows; line(text) receives each report line as it is made. Throws db::DbError
// when the residents cannot be read or the transaction cannot be committed.
BedCopyResult copyResidentsToBedColumns(db::Connection& conn, const BedCopyOptions& options,
                                        const std::function<void(int, int)>& progress = {},
                                        const std::function<void(const QString&)>& line = {});

} // namespace tavu::hulvane
