#pragma once

// What the windows of the base data module share beside the maintenance core: row values, keys
// already used in a table, the department band and filter of the tree windows and their two grids.

#include "common/dbfuncs.h"
#include "platform/db/datasetmodel.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <exception>
#include <functional>
#include <optional>

namespace tavu {
namespace core {
class Maintenance;
struct Refusal;
} // namespace core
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

// What the teachers and courses windows show and do; the education-bureau build uses its own tree
// root, sorts by no column title and gives a new teacher no position.
struct DepartListWording {
    QString treeRoot = QStringLiteral("所有科系");
    bool titleSort = true;
    bool atPosDefault = true;
};
DepartListWording schoolDepartListWording();
DepartListWording bureauDepartListWording();

// A grid column.
db::ColumnSpec gridColumn(const QString& field, const QString& title,
                          db::ColumnSpec::Kind kind = db::ColumnSpec::Kind::Text, bool readOnly = false);

// A text value of a row, trimmed ("" for null).
QString rowText(const db::DataSet& ds, int row, const QString& field);

// Keeps the tree of a tree window locked while its main data set is edited or holds changes that are
// not yet saved (a row left after editing): choosing another node re-reads the list and would drop
// them. True when the tree is locked, so that the window locks its own list filters as well.
bool lockTreeWhilePending(TMBFM_TreeBaseInfo* window);

// True when the department exists in the department table and the logged-in user may see it.
bool isUserDepart(db::Connection& conn, const QString& departTable, const QString& departNo);

// True when the key is already used in the table: by any row when inserting, by another row when
// the row is an existing one ("Select Count(*) as SumRec from <table> Where <keyField>=...").
bool isKeyTaken(db::Connection& conn, const QString& table, const QString& keyField, const QString& key,
                bool inserting);

// How many rows of the table use each of the keys, by the same comparison as isKeyTaken, in a few
// statements for many keys: a part of the keys that no row uses is answered by one statement.
// Keys are counted as given (not trimmed); an empty list reads nothing.
QHash<QString, int> keyCounts(db::Connection& conn, const QString& table, const QString& keyField,
                              const QStringList& keys);

// A department code that names no department the user may see, refused with its row:
// "第N行：科系代码[x]不存在或您无权使用该科系！" (the caption "科系" or the edition's own), on DepartNO.
core::Refusal refuseUnknownDepart(const QString& departCaption, const QString& depart, int row);

// A code already used in the table (isKeyTaken) refused as the windows word it: the text, a line
// "重复的代码:" and the code, on the code column. Nothing without a connection.
core::Refusal refuseTakenCode(const db::DataSet& ds, int row, bool inserting, const QString& table,
                              const QString& codeField, const QString& takenText);

// The rules of a list of codes kept per department (teachers, courses): code and name required with
// the window's text, a department the user may see (refuseUnknownDepart), a code not
// used in the table yet, and the caption of the code in the duplicate check of the loaded rows.
struct DepartCodeListRules {
    QString table;
    QString codeField;
    QString nameField;
    QString keyCaption;
    QString requiredText;
    QString takenText;
};
void applyDepartCodeListRules(core::Maintenance& m, const DepartCodeListRules& rules);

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
