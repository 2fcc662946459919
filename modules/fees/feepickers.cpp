#include "modules/fees/feepickers.h"

#include "platform/db/command.h"

#include <QComboBox>

namespace tavu::fees {

QString codeOf(const QString& text) {
    return text.section(QLatin1Char(' '), 0, 0).trimmed();
}

void fillCodeCombo(db::Connection* conn, QComboBox* box, const QString& sql, const QVariantMap& params) {
    const QString was = box->currentText();
    box->clear();
    box->addItem(QString());
    if (conn) {
        db::Command c(*conn, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            c.bind(it.key(), it.value());
        c.exec();
        while (c.next())
            box->addItem(c.value(0).toString().trimmed() + QLatin1Char(' ') +
                         c.value(1).toString().trimmed());
    }
    box->setEditText(was);
}

} // namespace tavu::fees
