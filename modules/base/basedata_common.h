#pragma once

// What the maintenance windows of the base data module share: checks of typed values, the save
// with an undo copy, the immediate delete and the department filter of their lists.

#include "common/dbfuncs.h"
#include "platform/db/datasetmodel.h"

#include <QString>
#include <QVariantMap>
#include <QVector>
#include <exception>
#include <functional>
#include <optional>

namespace tavu {
class DataGrid;
class TMBFM_BaseInfo;
class TMBFM_TreeBaseInfo;
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

class QBoxLayout;
class QLineEdit;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace tavu::prandel {

// A grid column.
db::ColumnSpec gridColumn(const QString& field, const QString& title,
                          db::ColumnSpec::Kind kind = db::ColumnSpec::Kind::Text, bool readOnly = false);

// What a column may hold. A code is stored trimmed, is at most maxLength characters and may not
// hold a path separator, ".." or a control character (codes become folder names of photos).
struct FieldRule {
    enum class Kind { Code, Text, Integer, Date };
    QString field;
    QString caption;
    Kind kind = Kind::Text;
    int maxLength = 0; // Code and Text: longest allowed text, 0 = no limit
};

// The first fault of one row against the rules ("" when the row is fit to be written). An empty
// value is not a fault here (required fields are the window's own check).
QString checkFieldRules(const db::DataSet& ds, int row, const QVector<FieldRule>& rules);

// A text value of a row, trimmed ("" for null).
QString rowText(const db::DataSet& ds, int row, const QString& field);

// True when the text is a code that may be stored (not empty, no separator or control character).
bool isSafeCode(const QString& code);

// How a window saves its main data set.
struct SaveSpec {
    QString undoFile; // undo copy in the per-user folder ("Depart.Dat")
    QString keyField; // duplicate-key check over the loaded rows
    QString keyCaption;
    QString successText; // information box after the save
    QString successCaption = QStringLiteral("保存");
    QString failurePrefix; // error box: prefix + error text
    // Checks a pending row (new or changed) before the batch is sent; returns the message that
    // refuses it, or "" when the row may be written. Rows are checked in view order.
    std::function<QString(db::DataSet& ds, int row)> checkPendingRow;
    // Further writes that belong to the same transaction, after the rows are applied.
    std::function<void(db::Connection& conn)> inTransaction;
};

// The save of a maintenance window: writes the undo copy (this posts the row being edited, so the
// record check runs), checks every pending row, checks the key column for duplicates, then sends
// every change and the window's further writes in one transaction. When the database refuses, the
// transaction is rolled back, the rows come back from the undo copy with the cursor on the row it
// was on, and the failure is shown (unless a check has already spoken). True on success.
bool saveMainDataSet(TMBFM_BaseInfo* window, db::DataSet* ds, const SaveSpec& spec);

// True when the main data set holds changes that are not yet saved; then an immediate delete,
// which re-reads the list, is refused with a message so that nothing typed is lost.
bool refuseWhilePending(db::DataSet* ds);

// Keeps the tree of a tree window locked while its main data set is edited or holds changes that are
// not yet saved (a row left after editing): choosing another node re-reads the list and would drop
// them. True when the tree is locked, so that the window locks its own list filters as well.
bool lockTreeWhilePending(TMBFM_TreeBaseInfo* window);

// True when the department exists in the department table and the logged-in user may see it.
bool isUserDepart(db::Connection& conn, const QString& departTable, const QString& departNo);

// Re-reads the main data set and returns to the row number it was on (errors are ignored).
void rereadKeepingRow(db::DataSet* ds, int recNo);

// The record check of a maintenance window: before a row is posted, check(ds, row, inserting) gives
// the message that refuses it ("" lets it pass). A refusal is shown and aborts the post; the global
// check flags (gSaveRecNo, gErrShown, gCheckFailed, gCheckPassed) tell the save what happened.
void installRecordCheck(db::DataSet* ds,
                        const std::function<QString(db::DataSet& ds, int row, bool inserting)>& check);

// True when the key is already used in the table: by any row when inserting, by another row when
// the row is an existing one ("Select Count(*) as SumRec from <table> Where <keyField>=...").
bool isKeyTaken(db::Connection& conn, const QString& table, const QString& keyField, const QString& key,
                bool inserting);

// The immediate delete of the current row: refused while changes are pending, asked with question
// first; then remove(recNo) deletes the row in the database. On success the list is re-read on the
// same row number and the buttons follow; a failure shows failurePrefix + the reason and leaves the
// list as it is.
void deleteCurrentRow(TMBFM_BaseInfo* window, db::DataSet* ds, const QString& question,
                      const QString& failurePrefix, const std::function<void(int recNo)>& remove);
// The same for a table with a one-column key: runs deleteSql with the row's keyField value bound to
// the parameter of that name.
void deleteCurrentRow(TMBFM_BaseInfo* window, db::DataSet* ds, const QString& question,
                      const QString& failurePrefix, const QString& deleteSql, const QString& keyField);

// The chosen department in the band above the grid of a tree window: the read-only code and name
// boxes (edtDepartNO, edtDepartName) beside their labels. Returns the band's layout (null when the
// band has none) for the window's own hints.
QBoxLayout* addDepartBand(TMBFM_TreeBaseInfo* window, QLineEdit*& edtDepartNO, QLineEdit*& edtDepartName);

// Shows the department of a tree node in the band (the root shows its own text and no code) and
// returns the department code ("" on the root).
QString showChosenDepart(QTreeWidgetItem* node, QLineEdit* edtDepartNO, QLineEdit* edtDepartName);

// Re-opens the list of a department tree window: selectSql ("select * from bs_Course where 1=1 ")
// narrowed to the chosen department when there is one, always to the departments the user may
// see, and sorted by orderBy ("DepartNO,CourseNO").
void openDepartList(db::DataSet* ds, const QString& selectSql, const std::optional<QString>& departNo,
                    const QString& orderBy);

// The editing grid wwDBGridMain beside the browsing grid: made hidden, unsorted and on ds on the
// first call, given the new columns on later calls.
void setEditingGrid(DataGrid*& grid, QWidget* host, QVBoxLayout* hostLayout, db::DataSet* ds,
                    const QVector<db::ColumnSpec>& columns, const QString& accessibleName);

// Shows the editing grid (editable, on the current row) while the data set is edited and the
// browsing grid (read-only) otherwise.
void showGridFor(bool editing, DataGrid* browsingGrid, DataGrid* editingGrid);

} // namespace tavu::prandel
