#pragma once

// Code pickers of the status windows: combo boxes showing "code  name", holding the code as item
// data and the name as tool tip, filled from a bound statement whose first two columns are code and
// name.

#include <QString>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <Qt>

class QComboBox;

namespace tavu::db {
class Connection;
}

namespace tavu::vardosi {

// Refills the box (no item chosen afterwards); its signals stay quiet meanwhile.
void fillCodePicker(QComboBox* box, db::Connection& conn, const QString& sql, const QVariantMap& params);
// The code and the name of the chosen item; empty when none is chosen.
QString pickerCode(const QComboBox* box);
QString pickerName(const QComboBox* box);
// Chooses the item of a code (letter case ignored); false when the list has no such code.
bool pickCode(QComboBox* box, const QString& code);

// What a look-up item shows: "code  name", the code alone without a name.
QString codeNameText(const QString& code, const QString& name);

// Look-up boxes that show the code (the name stands in a box beside them) list "code  name" in
// their drop-down: the items hold the code as text and data and the name in kNameRole.
inline constexpr int kNameRole = Qt::UserRole + 1;
void listNamesBesideCodes(QComboBox* box);

// The drop-down's painter of such a box.
class CodeNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CodeNameDelegate(QComboBox* box);
    // What the list shows for an item of the box.
    Q_INVOKABLE QString listText(int index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
// The item of a code (letter case ignored; items without data by their text); -1 when none.
int findCode(const QComboBox* box, const QString& code);
// The code of the chosen item, or the text typed into an editable box.
QString codeOf(const QComboBox* box);
// Shows the item of a code; an editable box shows a code it does not list as typed text. False
// when a box that cannot be typed into does not list the code (nothing is chosen then).
bool showCode(QComboBox* box, const QString& code);

} // namespace tavu::vardosi
