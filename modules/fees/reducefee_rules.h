#pragma once

// Reduction vouchers apart from the window: the standards offered for the lines and the save.

#include <QString>
#include <QVector>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class Connection;
class DataSet;
} // namespace tavu::db

namespace tavu::fees {

// The number a new voucher carries until its save gives it its own.
inline const QString kNewVoucherNo = QStringLiteral("新单据");

// One item offered for the lines with its standard amount in fen.
struct ItemStandard {
    QString itemNo;
    QString itemName;
    qint64 standard = 0;
};

// The items of a task with the task's standard amounts ("全班标准"), or with the student's own due
// amounts of that task ("仅此学生应付标准").
QVector<ItemStandard> reductionStandards(db::Connection& conn, const QString& taskNo,
                                         const QString& studentNo, bool studentOwn);

// The rules of the reduction window's main data set: student and task required (with the window's
// messages), an approved voucher or one made by the cashier desk refused for change, and the save's
// extra writes: a new voucher's number ("JM" + serial, drawn inside the save), its lines replaced as
// a whole by those of `lines` that name an item, the sum of the reductions and the time of the save.
// `savedNumber` receives the voucher's number.
void applyReductionRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber);

} // namespace tavu::fees
