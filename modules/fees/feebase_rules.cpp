/*
 * Sets, on each fee base editor's maintenance object, the caption its duplicate-key check shows
 * and, for items and ticket batches, the values a newly added row starts with before the user
 * types anything.
 */
#include "modules/fees/feebase_rules.h"

#include "common/core/maintenance.h"
#include "platform/db/dataset.h"

namespace tavu::fees {

void applyCategoryRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("代码");
}

void applyItemRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("收费项目代码");
    // Assigning onNewRecord replaces any handler the data set held before, so only this one runs
    // for a new item row.
    m.dataSet().onNewRecord = [](db::DataSet& ds) { ds.setValue(QStringLiteral("IsEnabled"), 1); };
}

void applyTicketStyleRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("票据类型代码");
}

void applyTicketStoreRules(core::Maintenance& m) {
    m.duplicateKeyCaption = QStringLiteral("票据识别码");
    m.dataSet().onNewRecord = [](db::DataSet& ds) {
        ds.setValue(QStringLiteral("IsPublicID"), QStringLiteral("F"));
        ds.setValue(QStringLiteral("StopUseID"), QStringLiteral("F"));
    };
}

} // namespace tavu::fees
