#pragma once

#include "platform/db/dberror.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tavu::db {

class Connection;

enum class RowState { Unchanged, Changed, New, Deleted };

// The rows of a data set (used by DataSet only).
namespace detail {

// One row's values packed into one block: a third of the memory of a vector of variants. Current
// and original values share the block until one of them changes.
class RowValues {
public:
    RowValues() = default;
    RowValues(const QVector<QVariant>& values); // NOLINT(google-explicit-constructor): packs them
    QVariant operator[](int col) const;
    int size() const;
    QVector<QVariant> toVector() const;
    operator QVector<QVariant>() const { return toVector(); } // NOLINT(google-explicit-constructor)
    // The value of an integer column without making a variant; false when it is not an integer.
    bool integerAt(int col, qint64& out, bool& isNull) const;
    void set(int col, const QVariant& v);
    // The same values with those of the given columns (ascending) replaced; the others are copied as
    // they are packed.
    RowValues replaced(const QVector<int>& cols, const QVector<QVariant>& values) const;
    // Whether the value of a column is null, read from its packed bytes.
    bool isNullAt(int col) const;
    bool sharesWith(const RowValues& other) const { return m_data.constData() == other.m_data.constData(); }
    qsizetype packedSize() const { return m_data.size(); }
    // The packed bytes of one value, and the row's date-times they may point into (for the undo copy).
    const char* cell(int col) const;
    const QVector<QDateTime>& times() const { return m_times; }
    // The columns (in order, into `out`) whose values are not identical to those of another row of
    // the same fields. Values of the same bytes in the same place are the same value: the bytes are
    // compared a run of columns at a time, and only the values around a difference are looked at.
    void differingColumns(const RowValues& other, QVector<int>& out) const;

    // Builds the values of rows one value at a time, its room kept from row to row.
    class Packer;

private:
    QByteArray m_data;
    QVector<QDateTime> m_times; // date-times are kept as they are
};

// Room for the packed rows of one opening, handed out from large pieces (one allocation for many
// rows); it is freed with the rows, when the data set is opened again or closed.
class RowArena {
public:
    char* take(qsizetype bytes);

private:
    char* newPiece(qsizetype size);

    struct Free {
        void operator()(char* p) const;
    };
    std::vector<std::unique_ptr<char, Free>> m_pieces;
    char* m_free = nullptr;
    qsizetype m_left = 0;
    qsizetype m_next = 0; // size of the last piece
};

struct DataRow {
    RowValues cur;
    RowValues orig;
    quint32 id = 0; // grows with every row made; the data set keeps its rows in this order
    RowState state = RowState::Unchanged;
    bool fresh = false; // not yet in the database (New, or New then removed)
};

} // namespace detail

// What the data set is doing with its current row.
enum class DataSetState { Inactive, Browse, Edit, Insert };

// A client-side data set opened from any SELECT (joins included), the stand-in for a keyset,
// batch-optimistic record set. Rows keep their current and original values and their state;
// all changes are sent by applyUpdates() in one transaction to the named base table. An updated row
// is found by its key and the original values of the changed columns, a deleted row by its key and
// the original values of every loaded column of the base table, each compared exactly (letter case
// included, whatever the column's collation, and at the stored precision), so a row that another
// user changed meanwhile is a conflict and the whole batch rolls back.
//
// Rows are addressed in view order (after the client-side filter and sort). Deleted rows are
// hidden from the view but kept until the batch is applied or cancelled.
//
// Editing follows the usual record-buffer rules: edit() or append() opens a buffer on the current
// row, setValue() writes the buffer, post() runs the before-post hook and stores the buffer in the
// row, cancel() throws it away. setValue() while browsing starts edit() by itself.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Connection* conn = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    // --- source
    void setConnection(Connection* conn);
    Connection* connection() const { return m_conn; }
    void setCommandText(const QString& sql);
    const QString& commandText() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    // Base table and key columns that applyUpdates() writes to. Only columns that exist in the base
    // table are written (columns of joined tables are skipped); setUpdateColumns() narrows it further.
    void setUpdateTable(const QString& table, const QStringList& keyColumns);
    const QString& updateTable() const { return m_updateTable; }
    const QStringList& keyColumns() const { return m_keyColumns; }
    void setUpdateColumns(const QStringList& columns);
    // A column filled by the database on insert (identity); read back after each insert.
    void setAutoIncColumn(const QString& column);
    // Columns whose texts are trimmed when a row is posted (codes are stored trimmed).
    void setTrimColumns(const QStringList& columns);
    // Columns holding secrets (web passwords): the undo copy never holds their values in the clear.
    void setMaskedColumns(const QStringList& columns);

    // --- open and close
    void open(); // runs the SELECT; throws DbError
    void close();
    void reopen(); // close + open, keeping the current row number where possible
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool isBrowsing() const { return m_state == DataSetState::Browse; }

    // --- fields
    int fieldCount() const;
    QString fieldName(int col) const;
    int fieldIndex(const QString& name) const; // -1 when missing; case-insensitive
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    QMetaType::Type fieldType(int col) const;

    // --- rows and navigation (view order)
    int rowCount() const; // visible rows (deleted and filtered-out rows are not counted)
    bool isEmpty() const { return rowCount() == 0; }
    int recNo() const { return m_cur; } // 0-based current row, -1 when empty
    void setRecNo(int row);
    void first();
    void last();
    bool next(); // false at the end
    bool prior();
    bool eof() const;
    bool bof() const;

    // --- values
    QVariant value(const QString& field) const; // of the current row (buffer while editing)
    QVariant value(int row, int col) const;     // any row (the buffer for the current row)
    QVariant originalValue(int row, int col) const;
    QVariant originalValue(const QString& field) const;
    // False when the value (the buffer's for the current row) is the very one read: type, null or
    // not, and value alike; true otherwise.
    bool valueDiffers(int row, int col) const;
    // The columns of a row where valueDiffers holds, ascending.
    QVector<int> differingColumns(int row) const;
    // A value held as a number (an integer or a double) or a null, read without making a variant, for
    // checks of many rows; Other for every other value and for the row being edited.
    enum class Held { Other, Null, Integer, Double };
    Held heldNumber(int row, int col, qint64& integer, double& real) const;
    void setValue(const QString& field, const QVariant& v); // current row
    void setValue(int row, int col, const QVariant& v);     // moves to row, edits and sets
    RowState rowState(int row) const;
    QVariantMap currentRowMap() const;

    // --- editing
    void append(); // new row at the end; Insert state; the new-record hook runs
    void insert(); // same as append (rows are kept in order of entry)
    void edit();
    void post(); // runs the before-post hook; may throw AbortPost or DbError
    void cancel();
    void remove(); // delete the current row (pending until applyUpdates)

    // --- hooks
    std::function<void(DataSet&)> beforePost;  // throw AbortPost to refuse silently
    std::function<void(DataSet&)> onNewRecord; // fill defaults of a new row
    std::function<void(DataSet&)> afterScroll; // the current row changed

    // --- client-side search, filter and sort
    // Moves to the first row whose fields equal the values; case-insensitive texts when asked,
    // partial = the text starts with the value.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = true,
                bool partial = false);
    bool locate(const QString& field, const QVariant& value, bool caseInsensitive = true,
                bool partial = false);
    void setFilter(std::function<bool(const DataSet&, int sourceRow)> accept);
    void clearFilter();
    // Sort by fields ("DepartNO", "ClassNO desc"), stable; unknown fields throw DbError.
    void setSort(const QString& spec);
    QString sort() const { return m_sortSpec; }
    // Value of a source row (before filter and sort), for filter functions.
    QVariant sourceValue(int sourceRow, int col) const;

    // --- batch
    bool hasPendingChanges() const;
    int pendingCount() const;
    // Sends every change in one transaction (started here unless one is open on the connection;
    // when one is open the caller commits, or rolls back after a failure). Deletes go first, then
    // updates, then inserts. A new row names only its non-empty columns, so the table's defaults
    // apply to the others. Throws ConflictError (a row changed or removed by someone else) or
    // DbError; on failure the rows keep their pending state. A pending edit is posted first
    // (AbortPost from the before-post hook reaches the caller).
    void applyUpdates();
    // Throws away every pending change (and the edit buffer).
    void cancelUpdates();
    // After a batch that only updated rows: the columns it wrote are read again from the update table
    // for the rows it wrote, so that they hold what the database stored (a number typed as text stored
    // as a number, a decimal at its stored precision); the view is then filtered and sorted again on
    // the same current row, as reopen() would leave it. A stand-in for reopen() where only those values
    // can have changed: inPlace accepts the columns on which, the caller knows, no other field, nor the
    // statement's filter, join or order depends. False, with nothing changed, when the last batch also
    // inserted or deleted rows, wrote a column inPlace refuses, changes are pending again, or a written
    // row is not found exactly once: the caller then reads everything again. Throws DbError when the
    // read fails (nothing changed then either).
    bool rereadWritten(const std::function<bool(const QString& column)>& inPlace);

    // --- undo copy: what a save can lose (the pending rows: new, changed with their original values,
    // deleted), their places and the current row. It belongs to this data set as opened: restoring
    // puts back the pending rows, their states, the row order and the current row as they were when
    // the copy was taken, also after a batch that reached the database and was then rolled back by
    // the caller. Masked columns are sealed with a key that lives only in this process.
    //
    // Posts a pending edit first, so the before-post checks run here: when the hook refuses, the
    // AbortPost it threw reaches the caller, nothing is taken and the data set stays in edit state.
    QByteArray undoSnapshot();
    // Puts the data set back as the copy holds it. Damaged data, a copy of another data set or of
    // another opening of this one is refused with DbError and the data set stays as it was.
    void restoreUndoSnapshot(const QByteArray& snapshot);
    // The same copy written to a file readable by its owner only; throws DbError when the file
    // cannot be written (nothing else changes then).
    void saveToFile(const QString& path);
    // A copy taken already (undoSnapshot) written to a file the same way.
    static void saveSnapshotToFile(const QByteArray& snapshot, const QString& path);
    // Restores the copy held in a file; an unreadable, damaged or foreign file is refused with
    // DbError and the data set stays as it was.
    void loadFromFile(const QString& path);

    // Visible-row index → internal row index (for the model)
    int sourceRow(int row) const;

Q_SIGNALS:
    void stateChanged(); // open/close, browse/edit/insert
    void currentChanged(int row);
    void rowsReset();         // everything may have changed (open, filter, sort, reload)
    void rowChanged(int row); // values of one visible row
    void rowAppended(int row);
    void rowRemoved(int row);
    void allRowsChanged(); // values of any visible row may have changed, same rows

private:
    using Values = detail::RowValues;
    // The visible rows in order (indexes into m_rows), with a gap where rows were last removed, so
    // removing rows one after another near each other costs no shift of the whole list each time.
    class RowOrder {
    public:
        int size() const { return int(m_items.size()) - m_gapLen; }
        bool isEmpty() const { return size() == 0; }
        int operator[](int i) const { return m_items[i < m_gapAt ? i : i + m_gapLen]; }
        void clear() { *this = QVector<int>(); }
        void reserve(int n) { m_items.reserve(n); }
        void push_back(int v);
        void removeAt(int i);
        int indexOf(int v) const;
        QVector<int> toVector() const;
        RowOrder& operator=(QVector<int>&& items);

    private:
        void moveGap(int at);
        QVector<int> m_items;
        int m_gapAt = 0;
        int m_gapLen = 0;
    };
    using Row = detail::DataRow;
    struct Field {
        QString name;
        QMetaType::Type type = QMetaType::UnknownType;
    };

    void rebuildView();
    void setCurrent(int row, bool notify = true);
    void checkOpen() const;
    void checkBrowse() const;
    int checkedField(const QString& name) const;
    bool isPending(const Row& r) const;
    void moveOrPost(int row);
    void finishView(int keepSourceRow);
    void dropRows(const QVector<bool>& drop);
    void loadTableColumns();
    int rowIndexOfId(quint32 id) const;
    void markPending(const Row& r);

    Connection* m_conn = nullptr;
    QString m_sql;
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyColumns;
    QStringList m_updateColumns;
    QString m_autoIncColumn;
    QStringList m_trimColumns;
    QStringList m_maskedColumns;

    QVector<Field> m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name → column
    detail::RowArena m_rowRoom;       // the packed rows of the opening (outlives m_rows)
    QVector<Row> m_rows;              // every row, deleted ones included, in order of id
    std::set<quint32> m_pending;      // ids of the rows whose state is not Unchanged
    quint32 m_nextId = 0;
    quint64 m_openSerial = 0; // tells this opening apart from any other (undo copies)
    RowOrder m_view;          // visible rows → m_rows index
    std::function<bool(const DataSet&, int)> m_filter;
    QString m_sortSpec;

    DataSetState m_state = DataSetState::Inactive;
    int m_cur = -1;
    QVector<QVariant> m_buffer;             // edit buffer of the current row
    int m_insertedRow = -1;                 // m_rows index of a row being appended
    int m_rowBeforeInsert = -1;             // current row before append(); cancel() goes back to it
    bool m_bof = false;                     // prior() tried to move before the first row
    bool m_eof = false;                     // next() tried to move past the last row
    QHash<QString, QString> m_tableColumns; // update table: lower-case name → name as stored
    // What the last batch that reached the database wrote (rereadWritten)
    struct Written {
        quint64 openSerial = 0; // the opening it wrote to; 0: none
        bool onlyUpdates = false;
        QVector<quint32> rows; // ids of the updated rows, ascending
        QVector<int> cols;     // the columns written to them, ascending
    };
    Written m_written;
};

} // namespace tavu::db

// A row is its two blocks and a few numbers: it moves by copying its bytes, so the list of rows grows
// without moving each row on its own.
Q_DECLARE_TYPEINFO(tavu::db::detail::RowValues, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tavu::db::detail::DataRow, Q_RELOCATABLE_TYPE);
