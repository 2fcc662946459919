#include "modules/fees/feepickers.h"

#include "platform/db/command.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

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

namespace {

// The digit keys of a term box: the line whose term the digit names.
class TermKeys : public QObject {
public:
    explicit TermKeys(QComboBox* box) : QObject(box), m_box(box) {
        box->installEventFilter(this);
        box->view()->installEventFilter(this); // the open list
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const bool inList = watched == m_box->view();
        if (watched != m_box && !inList) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
        const QString text = key->text();
        if (text.size() != 1 || !text.at(0).isDigit()) return false;
        const int at = m_box->findData(text.at(0).digitValue());
        if (at < 0) return true; // a digit that names no term changes nothing
        if (inList) m_box->hidePopup();
        m_box->setCurrentIndex(at);
        emit m_box->activated(at);
        return true;
    }

private:
    QComboBox* m_box;
};

} // namespace

QComboBox* termBox(QWidget* parent, const char* name, bool withEmpty) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (withEmpty) box->addItem(QString(), QVariant());
    box->addItem(QStringLiteral("第1学期"), 1);
    box->addItem(QStringLiteral("第2学期"), 2);
    new TermKeys(box);
    return box;
}

} // namespace tavu::fees
