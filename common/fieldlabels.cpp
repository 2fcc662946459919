/*
 * Makes the forms under a widget easier to use from the keyboard and assistive tools: each caption
 * label that stands just before an input in a grid or horizontal box layout becomes that input's
 * buddy, and then unnamed inputs take accessible names from their left neighbour. The buddy pass
 * runs over all layouts first, because the naming pass reads captions back through those buddies.
 */
#include "common/fieldlabels.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QWidget>

namespace tavu {

namespace {

bool isInput(const QWidget* w) {
    // Only these editing widgets receive a buddy or a name; a check box, for instance, does not.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w);
}

QLabel* freeCaption(QLayoutItem* item) {
    if (!item) return nullptr;
    auto* label = qobject_cast<QLabel*>(item->widget());
    // A label that already has a buddy, or shows only blanks, is left alone.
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
        // The field is the cell right after the label's span: a label at column 0 spanning one
        // column links to column 1.
        if (QWidget* field = inputOf(g->itemAtPosition(row, column + columnSpan))) label->setBuddy(field);
    }
}

void linkRow(QBoxLayout* b) {
    // Vertical boxes are skipped, because a caption's field is looked for only to its right.
    if (b->direction() != QBoxLayout::LeftToRight && b->direction() != QBoxLayout::RightToLeft) return;
    for (int i = 0; i + 1 < b->count(); ++i) {
        QLabel* label = freeCaption(b->itemAt(i));
        if (!label) continue;
        if (QWidget* field = inputOf(b->itemAt(i + 1))) label->setBuddy(field);
    }
}

// A caption's words without the mnemonic marker and the trailing colon.
QString plainCaption(QString text) {
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    text.remove(mnemonic);
    // e.g. "Name(&N):" loses "(&N)" and the colon and gives "Name"; a bare marker, as in "&Name",
    // is removed as well.
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    // Full-width and ASCII colons are both chopped, as many as trail.
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool unnamedInput(QWidget* w) {
    return w && isInput(w) && w->accessibleName().trimmed().isEmpty();
}

// The words a field is known by: its accessible name, or the label it is the buddy of.
QString captionOf(QWidget* root, QWidget* field) {
    if (!field->accessibleName().trimmed().isEmpty()) return field->accessibleName();
    // Every label under root is searched, so a buddy set by the first pass in any layout is found.
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->buddy() == field) return plainCaption(l->text());
    return {};
}

// Fields named by their neighbours: a field after a ticked-to-use check box takes the box's words;
// a read-only text after a field shows that field's name ("系/学部名称").
void nameNeighbour(QWidget* root, QWidget* left, QWidget* right) {
    if (!unnamedInput(right)) return;
    // A check box names the next input with its own words, even when that input is editable.
    if (auto* box = qobject_cast<QCheckBox*>(left)) {
        if (!box->text().trimmed().isEmpty()) right->setAccessibleName(plainCaption(box->text()));
        return;
    }
    auto* shown = qobject_cast<QLineEdit*>(right);
    if (!shown || !shown->isReadOnly() || !left || !isInput(left)) return;
    const QString caption = captionOf(root, left);
    // e.g. a field captioned "Dept" gives the read-only line edit after it the name "Dept名称".
    if (!caption.isEmpty()) right->setAccessibleName(caption + QStringLiteral("名称"));
}

void nameNeighbours(QWidget* root, QLayout* layout) {
    if (auto* g = qobject_cast<QGridLayout*>(layout)) {
        for (int i = 0; i < g->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            g->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            QLayoutItem* next = g->itemAtPosition(row, column + columnSpan);
            // Cells without a widget pass null, which nameNeighbour ignores.
            if (next && next != g->itemAt(i)) nameNeighbour(root, g->itemAt(i)->widget(), next->widget());
        }
    } else if (auto* b = qobject_cast<QBoxLayout*>(layout)) {
        if (b->direction() != QBoxLayout::LeftToRight && b->direction() != QBoxLayout::RightToLeft) return;
        for (int i = 0; i + 1 < b->count(); ++i)
            nameNeighbour(root, b->itemAt(i)->widget(), b->itemAt(i + 1)->widget());
    }
}

} // namespace

void linkFieldLabels(QWidget* root) {
    if (!root) return;
    const QList<QLayout*> layouts = root->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        if (auto* g = qobject_cast<QGridLayout*>(layout))
            linkGrid(g);
        else if (auto* b = qobject_cast<QBoxLayout*>(layout))
            linkRow(b);
    }
    // Runs only after every buddy exists, so captionOf can find the captions.
    for (QLayout* layout : layouts)
        nameNeighbours(root, layout);
}

} // namespace tavu
