#include "modules/fees/feepickers.h"

#include "platform/db/command.h"

#include <QComboBox>

namespace tavu::fees {

QString codeOf(const QString& text) {
    return text.section(QLatin1Char(' '), 0, 0).trimmed();
}

QVector<QPair<QString, QString>> readCodeRows(db::Connection& conn, const QString& sql,
                                              const QVariantMap& params) {
    db::Command c(conn, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    QVector<QPair<QString, QString>> out;
    while (c.next())
        out.append({c.value(0).toString().trimmed(), c.value(1).toString().trimmed()});
    return out;
}

void fillCodeCombo(db::Connection* conn, QComboBox* box, const QString& sql, const QVariantMap& params) {
    // The rows are read whole before the box changes: a handler of the box may run statements of its
    // own on the same connection.
    const QVector<QPair<QString, QString>> rows = conn ? readCodeRows(*conn, sql, params) : decltype(rows)();
    const QString was = box->currentText();
    box->clear();
    box->addItem(QString());
    for (const auto& [code, name] : rows)
        box->addItem(code + QLatin1Char(' ') + name);
    box->setEditText(was);
}

} // namespace tavu::fees
