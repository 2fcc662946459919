#pragma once

// The maintenance core: what every data-maintenance window does with its main data set, without
// widgets. A window describes its table, gives its rules and shows what the core answers; the core
// checks rows, keeps rights, saves and deletes.
//
// The save: the row being edited checked, the codes of the new and changed rows of the window's detail
// data sets, the row posted; rights → required values → field rules of the description → the window's
// row rules → codes that must name rows of other tables (references.h), for every pending row; no key
// twice among the loaded rows; the undo copy; then, in one transaction, the window's write check, the
// window's writes before the batch (rows it replaces), the batch, the window's extra writes (mirrors,
// stamps, cascades, money), commit. Any failure rolls back what the save began (a savepoint when the
// caller has a transaction open) and brings the rows back from the undo copy. The delete: refused while
// changes wait, without the delete right or by the window's guard; then in one transaction the
// window's cascade and the row itself, found by its key and every value it was loaded with.
//
// Nothing is shown here: checks give a Refusal (text, row, column), saves and deletes a Result.

#include "common/core/refusal.h"
#include "common/core/rowset.h"
#include "common/core/tabledesc.h"
#include "platform/records.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace tavu::db {
class Connection;
class ConflictError;
class DataSet;
} // namespace tavu::db

namespace tavu::core {

// What a user may do with the rows of one window.
struct RowRights {
    bool canNew = true;
    bool canEdit = true;
    bool canDelete = true;
    static RowRights from(const TmyUserFlag& flag);
};

// The outcome of a save or a delete.
struct Result {
    enum class Outcome {
        Nothing, // nothing to do (no pending change, no row)
        Done,    // written and committed
        Refused, // a check refused; nothing was written (refusal says why)
        Failed,  // the database refused; nothing was written (error says why)
    };
    Outcome outcome = Outcome::Nothing;
    Refusal refusal;
    QString error;
    // The undo copy could not be written (folder and reason); the save went on with a copy in memory.
    QString undoWarning;

    bool done() const { return outcome == Outcome::Done; }
};

// The texts of the rights refusals.
inline const QString kNoNewRight = QStringLiteral("对不起，您没有新增数据的权限！");
inline const QString kNoEditRight = QStringLiteral("对不起，您没有修改数据的权限，不能更改已有的记录！");
inline const QString kNoDeleteRight = QStringLiteral("对不起，您没有删除数据的权限！");
inline const QString kPendingBeforeDelete =
    QStringLiteral("当前还有尚未保存的修改，请先保存或取消后再删除！");

class Maintenance {
public:
    // A core over the data set. With a description the data set's update table, key, trimmed
    // codes, masked columns and identity column are set from it; without one (a plain data set
    // saved through SaveDS) the data set keeps its own settings and only the window's rules apply.
    explicit Maintenance(db::DataSet& ds, const TableDesc* table = nullptr);
    Maintenance(const Maintenance&) = delete;
    Maintenance& operator=(const Maintenance&) = delete;
    ~Maintenance();

    db::DataSet& dataSet() const { return m_ds; }
    const TableDesc* table() const { return m_table; }

    // --- the window's rules
    using RowRule = std::function<Refusal(const db::DataSet& ds, int row, bool inserting)>;
    // Checked before the described required values (a window's own "代码、名称不可为空" text).
    RowRule requiredCheck;
    // Checked after the field rules (ranges, references, a key already used in the table).
    RowRule rowCheck;
    // Around the checks of many rows (the pending rows of a save): called with the rows about to be
    // checked (view order), so that the window's rules can read what they need for all of them at
    // once, and with no rows when those checks are over.
    std::function<void(const db::DataSet& ds, const QVector<int>& rows)> aroundRowChecks;
    // Duplicate keys among the loaded rows: the field (default: the one key column of the table;
    // empty: no check) and its caption in the message.
    QString duplicateKeyField;
    QString duplicateKeyCaption;
    // Checked inside the save's transaction, before the batch: refuses the pending rows on what the
    // database holds now (a lock another user set after the rows were loaded). A refusal takes the
    // transaction back and leaves the rows pending.
    std::function<Refusal(db::Connection& conn)> writeCheck;
    // The sets of rows the save writes as a whole (the lines of a document, the rights of a user), kept
    // as the window loaded them: inside the save's transaction, before anything is written, a set
    // another user changed meanwhile refuses the save and leaves the rows pending (rowset.h).
    RowSetGuard rowSets;
    // Writes that belong to the save's transaction, before the batch (rows the batch replaces).
    std::function<void(db::Connection& conn)> writesBeforeBatch;
    // Writes that belong to the save's transaction, after the batch (mirrors, stamps, money).
    std::function<void(db::Connection& conn)> extraWrites;
    // After a save that only changed rows: the columns whose saved values may be read back into those
    // rows (DataSet::rereadWritten) instead of reading the whole list again, because no other field
    // of the window's statement, nor its filter, join or order, depends on them and the window's own
    // writes leave the rows alone. Unset: the list is always read again.
    std::function<bool(const QString& column)> rereadInPlace;
    // Refuses a delete before it is asked (a department that still has classes).
    std::function<Refusal(const db::DataSet& ds, int row)> deleteGuard;
    // Writes that belong to the delete's transaction, before the row goes (dependent rows).
    std::function<void(db::Connection& conn, const db::DataSet& ds, int row)> cascade;

    // A data set of lines the window writes itself in its extra writes (a voucher's lines): the codes
    // of its new and changed rows are checked against the references of its table before anything is
    // written. With a code column, a new or changed line that holds a value in one of valueColumns
    // and no code is refused too: the save would drop it ("第1行[收费项目代码]不可为空！…"). The data
    // set and the description outlive the core.
    void checkCodesOf(const db::DataSet& detail, const TableDesc& table, const QString& codeColumn = {},
                      const QStringList& valueColumns = {});

    // --- the undo copy: <folder>/<file>, written before every save
    void setUndoFile(const QString& folder, const QString& fileName);
    QString undoPath() const;

    // --- rights
    void setRights(const RowRights& rights) { m_rights = rights; }
    const RowRights& rights() const { return m_rights; }
    // True when the user may type into the row (view order): a new row needs the new right, a
    // loaded row the edit right.
    bool canEditRow(int row) const;

    // --- checks
    // Rights, required values, field rules and the window's rules of one row (view order).
    Refusal checkRow(int row) const;
    // checkRow for every new or changed row and the rights of every deleted one, in view order.
    Refusal checkPending() const;
    Refusal checkDuplicateKeys() const;
    // The codes of the new and changed lines of the detail data sets (checkCodesOf).
    Refusal checkDetails() const;

    // Installs the post check on the data set: the row being posted is checked; a refusal goes to
    // the handler (the window shows it) and aborts the post.
    void installPostCheck(std::function<void(const Refusal&)> onRefusal);

    // --- save and delete
    Result save();
    // The checks of a delete of a row (view order), before the user is asked.
    Refusal checkRemove(int row) const;
    // Deletes the row in one transaction with the window's cascade and reloads the list on the same
    // row number. A refusal of checkRemove ends it first.
    Result remove(int row);

private:
    void writeUndoCopy(Result& result);
    void restoreUndoCopy(Result& result) noexcept;
    void rereadAfterSave() noexcept;
    void rereadOnCurrentRow() noexcept;
    QString duplicateField() const;

    db::DataSet& m_ds;
    const TableDesc* m_table = nullptr;
    RowRights m_rights;
    QString m_undoFolder;
    QString m_undoFile;
    QByteArray m_undoMemory;
    bool m_checkingOwnPost = false;
    struct Detail {
        const db::DataSet* ds;
        const TableDesc* table;
        QString codeColumn;
        QStringList valueColumns;
    };
    QVector<Detail> m_details;
};

// The text of an exception for "原因：" (data-layer errors carry their own Chinese text; a row
// changed by another user is told with the captions of its table and key, conflictText).
QString errorTextOf(const std::exception& e);
// A row changed or removed by another user, in the words the user knows: the table's caption and the
// captions of its key columns, with the row's key values. A table without a description keeps its
// names.
QString conflictText(const db::ConflictError& e);

} // namespace tavu::core
