/*
 * Fills and reads the code pickers. fillCodePicker stores each row's trimmed code as item data and
 * its name under the tool-tip role, shows "code  name" and leaves nothing chosen; pickerCode and
 * pickerName read those roles back. findCode, pickCode, showCode and codeOf match codes without
 * regard to letter case against item data, or against item text for items without data.
 * CodeNameDelegate serves boxes whose items show only the code and hold the name in kNameRole,
 * adding the name in the drop-down.
 */
#include "modules/status/status_pickers.h"

#include "platform/db/command.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace tavu::vardosi {

void fillCodePicker(QComboBox* box, db::Connection& conn, const QString& sql, const QVariantMap& params) {
    // Released on return, so clearing, adding and the final index reset emit no signals.
    const QSignalBlocker block(box);
    box->clear();
    db::Command cmd(conn, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    while (cmd.next()) {
        const QString code = cmd.value(0).toString().trimmed();
        const QString name = cmd.value(1).toString().trimmed();
        box->addItem(codeNameText(code, name), code);
        // pickerName reads the name back from this role.
        box->setItemData(box->count() - 1, name, Qt::ToolTipRole);
    }
    // The drop-down list is wide enough for the names beside the codes.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    // Nothing chosen, so pickerCode and pickerName give empty strings until the user picks.
    box->setCurrentIndex(-1);
}

QString pickerCode(const QComboBox* box) {
    // Reads the item data, so the shown "code  name" text never leaks into the code.
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

QString pickerName(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString()
                                   : box->itemData(box->currentIndex(), Qt::ToolTipRole).toString();
}

bool pickCode(QComboBox* box, const QString& code) {
    const int i = findCode(box, code);
    if (i >= 0) box->setCurrentIndex(i);
    return i >= 0;
}

QString codeNameText(const QString& code, const QString& name) {
    // For example, "01" and "Maths" give "01  Maths" with two spaces, and an empty name gives
    // "01".
    return name.isEmpty() ? code : code + QStringLiteral("  ") + name;
}

int findCode(const QComboBox* box, const QString& code) {
    const QString wanted = code.trimmed();
    // A blank code never matches, even an item whose text is blank.
    if (wanted.isEmpty()) return -1;
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        const QString itemCode = data.isValid() ? data.toString() : box->itemText(i).trimmed();
        if (itemCode.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString codeOf(const QComboBox* box) {
    const QString text = box->currentText().trimmed();
    if (text.isEmpty()) return text;
    // The chosen item as shown ("code  name"), or a code typed into an editable box.
    const int i = box->currentIndex();
    // The current item counts when its shown text matches; otherwise the first item with that
    // text. Typed text that names no item, such as "x9", is returned as typed.
    const int shown = i >= 0 && box->itemText(i).trimmed() == text ? i : box->findText(text);
    if (shown < 0) return text;
    const QVariant data = box->itemData(shown);
    return data.isValid() ? data.toString() : text;
}

bool showCode(QComboBox* box, const QString& code) {
    const int i = findCode(box, code);
    // A code that is not listed clears the choice (index -1).
    box->setCurrentIndex(i);
    if (i >= 0) return true;
    if (!box->isEditable()) return false;
    box->setEditText(code.trimmed());
    return true;
}

CodeNameDelegate::CodeNameDelegate(QComboBox* box) : QStyledItemDelegate(box) {}

QString CodeNameDelegate::listText(int index) const {
    const auto* box = qobject_cast<const QComboBox*>(parent());
    // An index outside the box, or a parent that is not a combo box, gives an empty text.
    if (!box || index < 0 || index >= box->count()) return {};
    return codeNameText(box->itemText(index), box->itemData(index, kNameRole).toString());
}

void CodeNameDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The drop-down text becomes code and name, while the box itself still shows the code alone.
    option->text = codeNameText(index.data(Qt::DisplayRole).toString(), index.data(kNameRole).toString());
}

void listNamesBesideCodes(QComboBox* box) {
    // The delegate is installed only once, however often this is called.
    if (!qobject_cast<CodeNameDelegate*>(box->itemDelegate()))
        box->setItemDelegate(new CodeNameDelegate(box));
    // The list is wide enough for the names beside the codes.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
}

} // namespace tavu::vardosi
