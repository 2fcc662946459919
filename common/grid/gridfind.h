#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tavu {

class DataGrid;

// The find dialog of the data grid: a text, the column to search ("所有列" or one column),
// partial or whole match, letter case; "查找下一个" moves the grid to the next matching row.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid* grid);
    // Runs one search with the dialog's settings; false (after a message) when nothing matched.
    bool findNext();

    QLineEdit* edtFindText = nullptr;
    QComboBox* cbFindColumn = nullptr;
    QCheckBox* chkPartial = nullptr;
    QCheckBox* chkCase = nullptr;

private:
    DataGrid* m_grid;
    QVector<int> m_columns;
};

} // namespace tavu
