#include "common/fieldlabels.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tavu {

namespace {

bool isInput(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

QLabel* freeCaption(QLayoutItem* item) {
    if (!item) return nullptr;
    auto* label = qobject_cast<QLabel*>(item->widget());
    if (!label || label->buddy() || label->text().trimmed().isEmpty()) return nullptr;
    return label;
}

QWidget* inputOf(QLayoutItem* item) {
    if (!item || !item->widget() || !isInput(item->widget())) return nullptr;
    return item->widget();
}

void linkGrid(QGridLayout* g) {
    for (int i = 0; i < g->count(); ++i) {
        QLabel* label = freeCaption(g->itemAt(i));
        if (!label) continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        g->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (QWidget* field = inputOf(g->itemAtPosition(row, column + columnSpan))) label->setBuddy(field);
    }
}

void linkRow(QBoxLayout* b) {
    if (b->direction() != QBoxLayout::LeftToRight && b->direction() != QBoxLayout::RightToLeft) return;
    for (int i = 0; i + 1 < b->count(); ++i) {
        QLabel* label = freeCaption(b->itemAt(i));
        if (!label) continue;
        if (QWidget* field = inputOf(b->itemAt(i + 1))) label->setBuddy(field);
    }
}

} // namespace

void linkFieldLabels(QWidget* root) {
    if (!root) return;
    for (QLayout* layout : root->findChildren<QLayout*>()) {
        if (auto* g = qobject_cast<QGridLayout*>(layout))
            linkGrid(g);
        else if (auto* b = qobject_cast<QBoxLayout*>(layout))
            linkRow(b);
    }
}

} // namespace tavu
