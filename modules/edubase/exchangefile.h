#pragma once

// Exchange files: small SQLite databases that carry tables from one database to another (a school
// to its departments and back, a school to the education bureau). A file is created empty, and each
// table is built in it from the columns of a source table before its rows are copied.

#include "common/core/tabledesc.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class QSqlRecord;

namespace tavu::db {
class Connection;
}

namespace tavu::edubase {

// Creates an empty exchange file. Returns 1 when the file was made; otherwise shows
// "建立MDB文件失败！原因：" with the reason and returns -1. An existing file is never replaced, and
// a password cannot be given to the file (every caller passes an empty one).
int CreateMDB(const QString& fileName, const QString& password);

// The column type in an exchange file for a kind of column; "ftUnknown" when no kind is known.
QString FieldTypeToSQL(std::optional<core::ColumnKind> kind);

// One column of a table to be built in an exchange file.
struct FileColumn {
    QString name;
    QString label;                        // shown when the column is refused
    std::optional<core::ColumnKind> kind; // none: the kind could not be told
    int length = 0;                       // text columns: the longest text
    bool required = false;
};

// The columns of a source row in their order: the description's kind, length and caption where the
// table describes the column, otherwise a kind told from the value type the database reports.
QVector<FileColumn> fileColumnsOf(const QString& table, const QSqlRecord& record);

struct BuiltTable {
    QStringList columns;  // the columns made, in source order
    QStringList refusals; // one message per refused column
    QString createSql;    // the statement that made the table
};

// Builds table `table` in the exchange file anew (a table of that name is dropped first) with every
// column whose kind has a column type; each refused column is shown as "字段建立失败！" with its name
// and reason and costs only that column. Throws db::DbError when the table cannot be made at all
// (a name that is not a plain name, no column at all, or the file refuses it).
BuiltTable buildExchangeTable(db::Connection& file, const QString& table, const QVector<FileColumn>& columns);

// The columns of a live table that an exchange or report file carries: every plain-named column
// but secrets (WebPassWord and the columns the table's description masks).
QStringList carriedColumns(db::Connection& conn, const QString& table);

// True for a plain table or column name (letters, digits and "_", not starting with a digit).
bool isPlainName(const QString& name);

} // namespace tavu::edubase
