#pragma once

// The due orders of the students, apart from the window: the lines as the grid holds them and the
// save's writes.

#include <QString>
#include <QVector>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class DataSet;
}

namespace tavu::fees {

// One line of a due order as the line grid holds it.
struct DueOrderLine {
    QString itemNo;
    qint64 normalFee = 0;
    qint64 thisManFee = 0;
    QString remark;
};

// The lines of the line data set in grid order; lines without an item are dropped.
QVector<DueOrderLine> dueOrderLinesOf(const db::DataSet& lines);

// The rules of the due-order window's main data set: no new orders here (they come from the
// generation of a task), the lines go with the order on delete, and the save's extra writes: the
// lines of the order replaced as a whole by those of `lines` that name an item (numbered 1, 2, 3 in
// grid order), the header's sum, creator and time set anew.
void applyDueOrderRules(core::Maintenance& m, const db::DataSet& lines, const QString& createMan);

} // namespace tavu::fees
