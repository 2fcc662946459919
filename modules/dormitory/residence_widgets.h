#pragma once

// Widgets shared by the move, take-back, free-bed and bed-card windows: a list with a tick box per
// row, and code pickers filled from a statement.

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QTreeWidget>
#include <QVariantMap>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::hulvane {

// A list of rows, each with a tick box in its first column.
class TickList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TickList(QWidget* parent = nullptr);

    // The columns as (field, title); the rows' fields are looked up without regard to letter case.
    void setColumns(const QList<QPair<QString, QString>>& columns);
    void setRows(const std::vector<QVariantMap>& rows); // every row ticked
    void clearRows();
    int rowCount() const { return topLevelItemCount(); }
    const QVariantMap& row(int i) const { return m_rows.at(size_t(i)); }

    void tickAll();          // 全选
    void tickNone();         // 全否
    void invertTicks();      // 反选
    void tickOnlySelected(); // 只选鼠标选择行
    void setTicked(int row, bool on);
    bool isTicked(int row) const;
    bool allTicked() const;
    // The ticked rows in list order, with their positions (0-based).
    std::vector<int> tickedPositions() const;

private:
    QList<QPair<QString, QString>> m_columns;
    std::vector<QVariantMap> m_rows;
};

// Fills a picker with the rows of a statement: the code as the item's text and data, the name in
// kPickerNameRole. A failing statement is reported (the statement's text with it) and leaves the
// picker empty; returns false then.
inline constexpr int kPickerNameRole = Qt::UserRole + 1;
bool fillPicker(QComboBox* picker, db::Connection& conn, const QString& sql, const QString& codeField,
                const QString& nameField, const QVariantMap& params = {});
// The code chosen in a picker (typed text when the picker is editable), trimmed.
QString pickedCode(const QComboBox* picker);
QString pickedName(const QComboBox* picker);
// Chooses the item of a code (letter case ignored); false when the picker has none.
bool pickCode(QComboBox* picker, const QString& code);

} // namespace tavu::hulvane
