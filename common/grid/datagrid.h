#pragma once

#include "platform/db/datasetmodel.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>

class QMenu;

namespace tavu::db {
class DataSet;
}

namespace tavu {

class GridFooter;

// One exported or printed copy of what a grid shows: the visible columns in screen order (masked
// columns left out), every row as displayed, and the footer texts.
struct GridTable {
    QStringList titles;
    QStringList fields;
    QVector<bool> numeric; // the column holds numbers (written as numbers to spreadsheets)
    QVector<bool> dates;   // the column holds dates shown as "yyyy-MM-dd" (date cells in spreadsheets)
    QVector<int> widths;   // the column's width on screen, in pixels
    QVector<QStringList> rows;
    QStringList footer; // empty when the grid has no footer
};

// What a grid remembers per user and window in "Prandel.Ini".
struct GridLayoutState {
    QStringList order;          // field names in screen order
    QHash<QString, int> widths; // lower-case field name → width
    QStringList hidden;         // field names of hidden columns
    QString sortField;          // empty = no sort marker
    bool sortDescending = false;
    int rowHeight = 0; // 0 = keep
};

// Reads and writes one window's section of a layout file; a missing file or section gives an empty
// state. Writing creates the file and its folder when needed; false when it cannot be written.
GridLayoutState readGridLayout(const QString& iniFile, const QString& section);
bool writeGridLayout(const QString& iniFile, const QString& section, const GridLayoutState& state);

// The data grid of every window: a table view over a data set with editors for check-box, look-up,
// date and money columns, a footer row with sums and counts, sorting by a click on a column title,
// a find dialog, column hiding, frozen leading columns and a per-user layout.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    enum class FooterKind { None, Sum, Count, Text };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Binds the grid to a data set; columns as given, every field when the list is empty.
    void setDataSet(db::DataSet* ds, const QVector<db::ColumnSpec>& columns = {});
    db::DataSet* dataSet() const;
    db::DataSetModel* dataModel() const { return m_model; }
    void setColumns(const QVector<db::ColumnSpec>& columns);
    // Integer fen columns: shown and edited with two decimals, summed exactly.
    void setMoneyFields(const QStringList& fields);
    bool isMoneyField(const QString& field) const;

    void setGridReadOnly(bool ro);
    bool isGridReadOnly() const { return m_readOnly; }

    // Footer row below the rows.
    void setFooter(const QString& field, FooterKind kind, const QString& text = {});
    void clearFooter();
    bool hasFooter() const { return !m_footerKinds.isEmpty(); }
    QString footerText(int column) const;

    // Sorting by a click on a column title (on by default).
    void setTitleSort(bool on) { m_titleSort = on; }
    bool titleSort() const { return m_titleSort; }
    // Sorts by the field of a grid column: ascending on the first click, then alternating.
    // A field that is not a column of this grid is refused. False (after a message) on failure.
    bool sortByColumn(int column);
    QString sortField() const { return m_sortField; }
    bool sortDescending() const { return m_sortDesc; }

    // Find: the next row (after the current one, wrapping) whose cell text matches.
    // column -1 searches every visible column.
    bool findNext(const QString& text, int column, bool partial, bool caseSensitive = false);
    void showFindDialog();

    // Columns in screen order (model column numbers), visible or not.
    QVector<int> columnsInScreenOrder() const;
    QString columnTitle(int column) const;
    QString columnField(int column) const;
    void setColumnShown(int column, bool shown);
    bool isColumnShown(int column) const { return !isColumnHidden(column); }
    int columnOfField(const QString& field) const;
    // Appends one checkable item per column (screen order) to a menu; toggling shows or hides it.
    void addColumnItems(QMenu* menu);

    // The first n columns in screen order stay in place when the grid scrolls sideways.
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }

    // Fits the columns to their titles and contents (rows sampled, at most kMaxFittedWidth wide).
    // Columns the window gave a width of their own keep it; all: every column, otherwise only the
    // columns whose field is not in keep (the widths the user arranged).
    void fitColumnWidths(const QStringList& keep = {});
    static constexpr int kMaxFittedWidth = 320;

    void setRowHeight(int h);
    int rowHeightValue() const;

    GridLayoutState layoutState() const;
    void applyLayoutState(const GridLayoutState& state);
    // Per-user layout in a layout file (section = window name). Failures are silent.
    void saveLayout(const QString& iniFile, const QString& section) const;
    void restoreLayout(const QString& iniFile, const QString& section);

    // What the grid shows, for exports and printouts.
    GridTable snapshot() const;

    // Moves the grid's current cell to the data set's current row.
    void syncCurrentRow();

Q_SIGNALS:
    void sortChanged();

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class GridFooter;
    void onTitleClicked(int logical);
    void recomputeFooter() const;
    void invalidateFooter();
    void updateFrozenGeometry();
    void syncFrozenColumns();
    void applyMoneyDisplay();
    void applyEditTriggers();

    db::DataSetModel* m_model = nullptr;
    QPointer<db::DataSet> m_ds;
    QStringList m_moneyFields;
    QVector<db::ColumnSpec> m_baseColumns;
    bool m_readOnly = false;
    bool m_titleSort = true;
    QString m_sortField;
    bool m_sortDesc = false;
    bool m_syncingCurrent = false;
    bool m_inGeometry = false;
    bool m_fitted = false;       // widths fitted to the data once the grid first showed data
    QStringList m_userWidths;    // fields whose width the user set (now or in the saved layout)
    bool m_autoSizing = false;   // widths being set by the grid, not by the user
    bool m_firstColumns = false; // the window's own columns replacing the data set's fields

    QHash<QString, QPair<FooterKind, QString>> m_footerKinds; // lower-case field → kind, text
    mutable QStringList m_footerCache;
    mutable bool m_footerDirty = true;
    GridFooter* m_footer = nullptr;

    int m_frozen = 0;
    QTableView* m_frozenView = nullptr;
};

} // namespace tavu
