#pragma once

#include <QStyledItemDelegate>

namespace tavu {

class DataGrid;

// Money held as integer fen, shown with two decimals ("-12.05").
QString fenToText(qint64 fen);
// Parses "12", "12.5", "-0.05" (also in full-width characters) into fen exactly; false for anything else.
bool textToFen(const QString& text, qint64* fen);

// Editors of the data grid (check-box columns are ticked in place through the model): a drop-down for look-up
// columns, a date (or date and time) editor for date columns, a two-decimal editor for money columns and a
// line editor for the rest.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(DataGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataGrid* m_grid;
};

} // namespace tavu
