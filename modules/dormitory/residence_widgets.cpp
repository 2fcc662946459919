/*
 * A checkable row list, plus helpers for code pickers. TickList keeps each row's field map in
 * m_rows, in the same order as its top-level items, so a position from tickedPositions can be
 * passed to row() to get the data behind it. setColumns must come before setRows, because the
 * column list decides which fields are shown. fillPicker stores each code as the item's data and
 * its name under kPickerNameRole, and pickedCode, pickedName and pickCode read them back.
 */
#include "modules/dormitory/residence_widgets.h"

#include "common/msg.h"
#include "modules/dormitory/residence_steps.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QHeaderView>
#include <QSqlRecord>

namespace tavu::hulvane {

TickList::TickList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
}

void TickList::setColumns(const QList<QPair<QString, QString>>& columns) {
    m_columns = columns;
    QStringList titles;
    for (const auto& c : columns)
        titles << c.second;
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    // Rows filled for an earlier column set would no longer match the columns, so they are
    // dropped.
    clearRows();
}

void TickList::clearRows() {
    clear();
    m_rows.clear();
}

void TickList::setRows(const std::vector<QVariantMap>& rows) {
    clearRows();
    m_rows = rows;
    QList<QTreeWidgetItem*> items;
    for (const QVariantMap& r : m_rows) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < m_columns.size(); ++c) {
            // Only the field name is lower-cased here, so the row maps must carry lower-case keys
            // for a value to appear.
            const QVariant v = r.value(m_columns.at(c).first.toLower());
            item->setText(c, v.isNull() ? QString() : v.toString().trimmed());
        }
        // The tick box lives in column 0 of each item, and every tick method reads and writes that
        // column only.
        item->setCheckState(0, Qt::Checked);
        items << item;
    }
    addTopLevelItems(items);
    for (int c = 0; c < m_columns.size(); ++c)
        resizeColumnToContents(c);
}

void TickList::setTicked(int row, bool on) {
    if (QTreeWidgetItem* i = topLevelItem(row)) i->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

bool TickList::isTicked(int row) const {
    const QTreeWidgetItem* i = topLevelItem(row);
    return i && i->checkState(0) == Qt::Checked;
}

void TickList::tickAll() {
    for (int r = 0; r < rowCount(); ++r)
        setTicked(r, true);
}

void TickList::tickNone() {
    for (int r = 0; r < rowCount(); ++r)
        setTicked(r, false);
}

void TickList::invertTicks() {
    for (int r = 0; r < rowCount(); ++r)
        setTicked(r, !isTicked(r));
}

void TickList::tickOnlySelected() {
    // Ticks follow the mouse selection: selected rows become ticked and every other row unticked.
    for (int r = 0; r < rowCount(); ++r)
        setTicked(r, topLevelItem(r)->isSelected());
}

bool TickList::allTicked() const {
    for (int r = 0; r < rowCount(); ++r)
        if (!isTicked(r)) return false;
    // An empty list counts as not all ticked.
    return rowCount() > 0;
}

std::vector<int> TickList::tickedPositions() const {
    std::vector<int> out;
    for (int r = 0; r < rowCount(); ++r)
        if (isTicked(r)) out.push_back(r);
    return out;
}

bool fillPicker(QComboBox* picker, db::Connection& conn, const QString& sql, const QString& codeField,
                const QString& nameField, const QVariantMap& params) {
    picker->clear();
    try {
        db::Command q(conn, sql);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            q.bind(it.key(), it.value());
        q.exec();
        while (q.next()) {
            const QString code = q.value(codeField).toString().trimmed();
            const QString name = nameField.isEmpty() ? QString() : q.value(nameField).toString().trimmed();
            // With no name field, or an empty name, the text is the code alone; otherwise it is
            // the code, two blanks and the name. The code is the item data either way.
            picker->addItem(name.isEmpty() ? code : code + QStringLiteral("  ") + name, code);
            picker->setItemData(picker->count() - 1, name, kPickerNameRole);
        }
        // No item is chosen after filling, so pickedCode and pickedName return empty until the
        // user or pickCode picks one.
        picker->setCurrentIndex(-1);
        return true;
    } catch (const db::DbError& e) {
        ErrMsg(openFailureText(e.text(), sql));
        return false;
    }
}

QString pickedCode(const QComboBox* picker) {
    if (picker->isEditable()) {
        // Typed text that exactly equals the current item's text yields that item's code: "A01
        // North" gives "A01". Typed text matching no item is returned as typed.
        const int i = picker->findText(picker->currentText());
        if (i >= 0 && picker->currentIndex() == i) return picker->itemData(i).toString().trimmed();
        return picker->currentText().trimmed();
    }
    return picker->currentIndex() < 0 ? QString() : picker->currentData().toString().trimmed();
}

QString pickedName(const QComboBox* picker) {
    return picker->currentIndex() < 0 ? QString() : picker->currentData(kPickerNameRole).toString();
}

bool pickCode(QComboBox* picker, const QString& code) {
    for (int i = 0; i < picker->count(); ++i)
        if (picker->itemData(i).toString().compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            picker->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace tavu::hulvane
