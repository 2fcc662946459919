#pragma once

#include "platform/db/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <functional>

namespace tavu::db {

class DataSet;

// How a grid shows one field of a data set.
struct ColumnSpec {
    enum class Kind { Text, Check, LookUp, Date, DateTime, Masked };

    QString field; // data-set field name
    QString title; // column title
    Kind kind = Kind::Text;
    bool readOnly = false;
    // Check: the stored values for ticked and not ticked (1/0, "T"/"F").
    QVariant checkedValue = 1;
    QVariant uncheckedValue = 0;
    // LookUp: stored value (as text, case-insensitive) → shown text; editing offers these.
    QVector<QPair<QVariant, QString>> lookUp;
    // Any other custom display (for example "√" for 1); returns an invalid QVariant to fall back.
    std::function<QVariant(const QVariant& stored)> display;
    int width = 0;     // preferred width in pixels, 0 = automatic
    QColor titleColor; // the title's text colour (a required column in red); invalid: the style's
    Qt::Alignment alignment = {};
};

// A Qt table model over a data set, for grids. Reading is direct (no copies), so 50,000 rows open
// at once. Editing a cell edits the data set's row through its record buffer.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* ds, QObject* parent = nullptr);

    // Columns to show; without any, every field of the data set is shown under its own name.
    void setColumns(const QVector<ColumnSpec>& columns);
    const QVector<ColumnSpec>& columns() const { return m_columns; }
    int columnOfField(const QString& field) const; // -1 when not shown
    QString fieldOfColumn(int column) const;
    void setReadOnly(bool ro);
    bool isReadOnly() const { return m_readOnly; }
    // Which rows may be typed into (view order); without a rule every row may.
    void setRowEditable(std::function<bool(int row)> rule) { m_rowEditable = std::move(rule); }

    DataSet* dataSet() const { return m_ds; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell shows (after look-ups, check marks, masks and date formats). Dates show as
    // "yyyy-MM-dd HH:mm:ss" (Date columns "yyyy-MM-dd") whether the database handed back a date or a
    // text; masked columns show "******" for any non-empty value and never give the value out.
    QString displayText(int row, int column) const;

Q_SIGNALS:
    // An edit through setData() was refused by the data set (the text says why); a refusal by the
    // before-post hook is not reported, the hook has told the user.
    void editRefused(const QString& text);

private:
    void rebind();
    void onReset();
    void onRowChanged(int row);
    void onRowAppended(int row);
    void onRowRemoved(int row);
    void onAllRowsChanged();
    void endTurn();
    int m_rowCount = 0; // rows the views know of
    // Rows appended in this turn of the event loop (from m_freshFrom on, -1: none) whose changes by
    // code are told together when the turn is over: those changed lie within m_heldFrom..m_heldTo.
    int m_freshFrom = -1;
    int m_heldFrom = -1;
    int m_heldTo = -1;
    bool m_turnQueued = false;    // endTurn() comes when the turn is over
    bool m_settingData = false;   // setData() changes the data set
    QVector<int> m_fieldOfColumn; // column → data-set field index
    QPointer<DataSet> m_ds;
    QVector<ColumnSpec> m_columns;
    bool m_readOnly = false;
    std::function<bool(int row)> m_rowEditable;
};

} // namespace tavu::db
