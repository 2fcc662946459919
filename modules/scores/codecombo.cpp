#include "modules/scores/codecombo.h"

#include "platform/db/dataset.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tavu::ovelti {

void fillCodeCombo(QComboBox* box, db::DataSet* ds, const QString& codeField, const QString& nameField) {
    const QSignalBlocker block(box);
    box->clear();
    if (!ds->isOpen()) return;
    const int c = ds->fieldIndex(codeField);
    const int n = ds->fieldIndex(nameField);
    for (int row = 0; row < ds->rowCount(); ++row) {
        const QString code = ds->value(row, c).toString().trimmed();
        box->addItem(code, code);
        box->setItemData(box->count() - 1, n < 0 ? QString() : ds->value(row, n).toString().trimmed(),
                         Qt::ToolTipRole);
    }
    box->setCurrentIndex(-1);
}

QString chosenCode(const QComboBox* box) {
    const int i = box->currentIndex();
    return i < 0 ? QString() : box->itemData(i).toString().trimmed();
}

QString chosenName(const QComboBox* box) {
    const int i = box->currentIndex();
    return i < 0 ? QString() : box->itemData(i, Qt::ToolTipRole).toString();
}

} // namespace tavu::ovelti
