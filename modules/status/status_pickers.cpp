#include "modules/status/status_pickers.h"

#include "platform/db/command.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tavu::vardosi {

void fillCodePicker(QComboBox* box, db::Connection& conn, const QString& sql, const QVariantMap& params) {
    const QSignalBlocker block(box);
    box->clear();
    db::Command cmd(conn, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    while (cmd.next()) {
        const QString code = cmd.value(0).toString().trimmed();
        box->addItem(code, code);
        box->setItemData(box->count() - 1, cmd.value(1).toString().trimmed(), Qt::ToolTipRole);
    }
    box->setCurrentIndex(-1);
}

QString pickerCode(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

QString pickerName(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString()
                                   : box->itemData(box->currentIndex(), Qt::ToolTipRole).toString();
}

bool pickCode(QComboBox* box, const QString& code) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace tavu::vardosi
