#include "common/grid/griddelegate.h"

#include "common/grid/datagrid.h"
#include "common/input/dateinput.h"
#include "common/input/pickbox.h"
#include "common/input/typedinput.h"
#include "common/msg.h"
#include "platform/db/dataset.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace tavu {

using db::ColumnSpec;

QString fenToText(qint64 fen) {
    const bool neg = fen < 0;
    const quint64 a = neg ? quint64(-(fen + 1)) + 1 : quint64(fen);
    return QStringLiteral("%1%2.%3")
        .arg(neg ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

bool textToFen(const QString& text, qint64* fen) {
    // Full-width digits, point and signs (typed with a Chinese input method) read as their ASCII
    // forms; any other digit is no amount.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?)([0-9]{0,15})(?:\\.([0-9]{0,2}))?\\s*$"));
    const auto m = re.match(text.normalized(QString::NormalizationForm_KC));
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return false;
    qint64 yuan = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    QString dec = m.captured(3);
    while (dec.size() < 2)
        dec += QLatin1Char('0');
    qint64 v = yuan * 100 + dec.toLongLong();
    *fen = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

namespace {

const ColumnSpec* specOf(const DataGrid* grid, int column) {
    auto* m = grid->dataModel();
    if (!m || column < 0 || column >= m->columns().size()) return nullptr;
    return &m->columns()[column];
}

QVariant storedValue(const DataGrid* grid, const QModelIndex& index) {
    auto* ds = grid->dataSet();
    if (!ds || !ds->isOpen()) return {};
    const int f = ds->fieldIndex(grid->columnField(index.column()));
    if (f < 0 || index.row() >= ds->rowCount()) return {};
    return ds->value(index.row(), f);
}

// What setEditorData put into a date or choice editor: leaving the editor unchanged writes nothing,
// so an empty date does not become today and a code outside the list is not cleared.
const char* const kShownAtStart = "tavuShownAtStart";

// A refused cell: the clerk is told, and the cursor comes back to the cell once the editor has closed
// and the keys have moved on.
void refuseCell(DataGrid* grid, const QModelIndex& index, const QString& text) {
    ErrMsg(text);
    QTimer::singleShot(0, grid, [grid, cell = QPersistentModelIndex(index)] {
        if (cell.isValid() && grid->isVisible()) grid->setCurrentIndex(cell);
    });
}

} // namespace

GridDelegate::GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const ColumnSpec* spec = specOf(m_grid, index.column());
    const QString title = m_grid->columnTitle(index.column());
    QWidget* w = nullptr;
    if (spec && spec->kind == ColumnSpec::Kind::Check) {
        return nullptr; // ticked in place
    } else if (spec && spec->kind == ColumnSpec::Kind::LookUp) {
        auto* cb = new PickBox(parent);
        for (const auto& [stored, shown] : spec->lookUp)
            cb->addItem(shown, stored);
        w = cb;
    } else if (spec && (spec->kind == ColumnSpec::Kind::Date || spec->kind == ColumnSpec::Kind::DateTime)) {
        auto* de = new DateInput(parent, spec->kind == ColumnSpec::Kind::DateTime);
        de->setRefusesItself(false); // refused here, with the row
        w = de;
    } else if (m_grid->isMoneyField(m_grid->columnField(index.column()))) {
        auto* le = new QLineEdit(parent);
        le->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^-?\\d{0,15}(\\.\\d{0,2})?$")), le));
        w = le;
    } else if (spec && spec->kind == ColumnSpec::Kind::Masked) {
        auto* le = new QLineEdit(parent); // starts empty: the stored secret is never shown
        le->setEchoMode(QLineEdit::Password);
        w = le;
    } else {
        w = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (w) w->setAccessibleName(title);
    return w;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant v = storedValue(m_grid, index);
    if (auto* cb = qobject_cast<PickBox*>(editor)) {
        cb->showCode(v.isNull() ? QString() : v.toString());
        cb->setProperty(kShownAtStart, cb->currentText());
        cb->lineEdit()->selectAll(); // typing replaces what the cell held
        return;
    }
    if (auto* de = qobject_cast<DateInput*>(editor)) {
        if (de->displayedSections() & QDateTimeEdit::TimeSections_Mask)
            de->setDateTime(v.toDateTime().isValid() ? v.toDateTime() : QDateTime::currentDateTime());
        else
            de->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        de->setProperty(kShownAtStart, de->dateTime());
        return;
    }
    if (m_grid->isMoneyField(m_grid->columnField(index.column()))) {
        if (auto* le = qobject_cast<QLineEdit*>(editor)) {
            le->setText(v.isNull() ? QString() : fenToText(v.toLongLong()));
            return;
        }
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const ColumnSpec* spec = specOf(m_grid, index.column());
    if (spec && spec->kind == ColumnSpec::Kind::Masked) {
        // Only what the user typed replaces the stored secret; opening and leaving the editor keeps it.
        auto* le = qobject_cast<QLineEdit*>(editor);
        if (le && le->isModified()) model->setData(index, le->text(), Qt::EditRole);
        return;
    }
    if (auto* cb = qobject_cast<PickBox*>(editor)) {
        const QString start = cb->property(kShownAtStart).toString();
        if (cb->currentText() == start) return;
        const QString typed = cb->typedText();
        const int item = cb->typedIndex();
        if (!typed.isEmpty() && item < 0) {
            // the box shows the cell's value again first: a second commit (the focus leaving for the
            // message) writes nothing
            cb->setEditText(start);
            refuseCell(m_grid, index,
                       unknownPickText(m_grid->columnTitle(index.column()), typed, index.row()));
            return;
        }
        model->setData(index, item < 0 ? QVariant() : cb->itemData(item), Qt::EditRole);
        return;
    }
    if (auto* de = qobject_cast<DateInput*>(editor)) {
        if (!de->takeTyped()) {
            refuseCell(m_grid, index,
                       badDateText(m_grid->columnTitle(index.column()), de->takeRefused(), index.row()));
            return;
        }
        const QVariant start = de->property(kShownAtStart);
        if (start.isValid() && start.toDateTime() == de->dateTime()) return;
        if (de->displayedSections() & QDateTimeEdit::TimeSections_Mask)
            model->setData(index, de->dateTime(), Qt::EditRole);
        else
            model->setData(index, de->date(), Qt::EditRole);
        return;
    }
    if (m_grid->isMoneyField(m_grid->columnField(index.column()))) {
        if (auto* le = qobject_cast<QLineEdit*>(editor)) {
            qint64 fen = 0;
            if (le->text().trimmed().isEmpty())
                model->setData(index, QVariant(), Qt::EditRole);
            else if (textToFen(le->text(), &fen))
                model->setData(index, fen, Qt::EditRole);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace tavu
