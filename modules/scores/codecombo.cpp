/*
 * Builds and reads code pickers. addCodeItem stores the trimmed code as item data and the trimmed
 * name as tool tip, and chosenCode and chosenName read them back from there. finishCodeCombo ends
 * every fill with nothing chosen and the popup widened.
 */
#include "modules/scores/codecombo.h"

#include "platform/db/dataset.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>

namespace tavu::ovelti {

void addCodeItem(QComboBox* box, const QString& code, const QString& name) {
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    // Code " 07 " with name "Maths" gives the text "07 Maths" and the data "07". With an empty
    // name the text is just "07".
    box->addItem(n.isEmpty() ? c : c + QLatin1Char(' ') + n, c);
    box->setItemData(box->count() - 1, n, Qt::ToolTipRole);
}

void finishCodeCombo(QComboBox* box) {
    box->setCurrentIndex(-1);
    // the closed box keeps its width; the open list shows every line whole
    if (QAbstractItemView* v = box->view()) {
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        // The width is measured in the box's own font, and 32 pixels are added beyond the widest
        // text. Only the popup's minimum width changes.
        v->setMinimumWidth(widest + 32);
    }
}

void fillCodeCombo(QComboBox* box, db::DataSet* ds, const QString& codeField, const QString& nameField) {
    const QSignalBlocker block(box);
    box->clear();
    // A closed data set leaves the box empty and skips finishCodeCombo. A missing name field
    // (index -1) gives code-only items.
    if (!ds->isOpen()) return;
    const int c = ds->fieldIndex(codeField);
    const int n = ds->fieldIndex(nameField);
    for (int row = 0; row < ds->rowCount(); ++row)
        addCodeItem(box, ds->value(row, c).toString(), n < 0 ? QString() : ds->value(row, n).toString());
    finishCodeCombo(box);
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
