#pragma once

// What the maintenance windows of the base data module share: checks of typed values, the save
// with an undo copy, the immediate delete and the department filter of their lists.

#include "platform/db/datasetmodel.h"

#include <QString>
#include <QVariantMap>
#include <QVector>
#include <exception>
#include <functional>

namespace tavu {
class TMBFM_BaseInfo;
namespace db {
class Connection;
class DataSet;
} // namespace db
} // namespace tavu

namespace tavu::prandel {

// A grid column.
db::ColumnSpec gridColumn(const QString& field, const QString& title,
                          db::ColumnSpec::Kind kind = db::ColumnSpec::Kind::Text, bool readOnly = false);

// The text of an exception for a message (database texts carry no connection text).
QString errorTextOf(const std::exception& e);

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

// True when the department exists in the department table and the logged-in user may see it.
bool isUserDepart(db::Connection& conn, const QString& departTable, const QString& departNo);

// Re-reads the main data set and returns to the row number it was on (errors are ignored).
void rereadKeepingRow(db::DataSet* ds, int recNo);

} // namespace tavu::prandel
