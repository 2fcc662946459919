#pragma once

// Exchange files: small SQLite databases that carry tables from one database to another (a school
// to its departments and back, a school to the education bureau). A file is created empty, and each
// table is built in it from the columns of a source table before its rows are copied.

#include "common/core/tabledesc.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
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
// (a name that is not a plain name, no column at all, or the file refuses it). `schema` names the
// file where it is attached to another database's connection (see AttachedFile); empty when `file`
// is the file's own connection.
BuiltTable buildExchangeTable(db::Connection& file, const QString& table, const QVector<FileColumn>& columns,
                              const QString& schema = {});

// The columns of a live table that an exchange or report file carries: every plain-named column
// but secrets (WebPassWord and the columns the table's description masks).
QStringList carriedColumns(db::Connection& conn, const QString& table);

// True for a plain table or column name (letters, digits and "_", not starting with a digit).
bool isPlainName(const QString& name);

// Rows written into one table of a database file (an exchange file, or the file installation's
// own database), inside whatever transaction is open on its connection: one insert prepared once
// through SQLite's own interface, each row's values bound by position. Throws db::DbError when the
// connection is not to such a file, or the file refuses the statement or a row (the row is then not
// written).
class FileTableWriter {
public:
    FileTableWriter(db::Connection& file, const QString& table, const QStringList& columns);
    // Whether a connection is to a database file that this writer can write.
    static bool isDatabaseFile(db::Connection& conn);
    ~FileTableWriter();
    FileTableWriter(const FileTableWriter&) = delete;
    FileTableWriter& operator=(const FileTableWriter&) = delete;

    // One row: the values in the order of the columns.
    void write(const QVector<QVariant>& values);

    // The rows of a select (its columns in the order of this writer's, "?" bound to `binds` in
    // turn) on another database file, each value passed on as that file holds it. step(n) is told
    // of each row written; when it returns false the copy stops there. Returns the rows written, or
    // -1 (nothing done) when the source is not a database file: the caller then reads the rows
    // through the data layer and writes them one by one.
    int copyRows(db::Connection& source, const QString& select, const QVector<QVariant>& binds,
                 const std::function<bool(int written)>& step);

private:
    int bind(void* statement, int index, const QVariant& value, QByteArray& keep);

    db::Connection& m_file;
    void* m_statement = nullptr;
    int m_columns = 0;
    QVector<QByteArray> m_texts;
};

// An exchange file opened on the connection of a database file for the life of the object, under
// the schema name schema(), so that statements of that connection read the database's rows and write
// them into the file inside one transaction: what the file receives and what the database records of
// it then commit together, or neither does. A file can be attached only while the connection has no
// transaction open; when that or the attaching itself is not possible (the database is a server's, or
// has no file of its own), active() is false and the caller writes the file through its own
// connection.
class AttachedFile {
public:
    AttachedFile(db::Connection& conn, const QString& fileName);
    ~AttachedFile();
    AttachedFile(const AttachedFile&) = delete;
    AttachedFile& operator=(const AttachedFile&) = delete;

    bool active() const { return m_active; }
    static QString schema();

private:
    db::Connection& m_conn;
    bool m_active = false;
};

// Rows copied in one statement of a database file's connection: "insert into `into` (`columns`)
// select `picked` `rest`", where `into` names a table of a file attached to it (AttachedFile) and the
// "?" of `picked` and then of `rest` are bound to `binds` in turn; each value goes over as the database
// holds it. step(n) is told of the rows written, row by row (1, 2, ... up to all of them); when it
// returns false the statement stops there and what it wrote is undone. Returns the rows written (when
// stopped: the number told last). Throws db::DbError when the statement fails; an exception thrown by
// step stops the statement and is passed on.
int copyInOneStatement(db::Connection& conn, const QString& into, const QStringList& columns,
                       const QStringList& picked, const QString& rest, const QVector<QVariant>& binds,
                       const std::function<bool(int written)>& step);

} // namespace tavu::edubase
