#pragma once

// The application's description of each database table, written once: its columns with caption,
// kind, length and flags, its key and the database it lives in. Grid columns, the field rules of a
// row and the save of every maintenance window are driven by it; a test holds every description
// against the live schema of both database kinds.

#include "platform/db/columnnames.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace tavu::core {

enum class ColumnKind {
    Code,     // case-insensitive code or key text, stored trimmed, no path separators or control characters
    Text,     // text of a given length
    Memo,     // text without limit
    Integer,  // whole number
    Real,     // floating-point number
    Decimal,  // exact number with a scale (length = digits after the point)
    Money,    // exact amount in fen
    Date,     // date
    DateTime, // date and time
    Blob,     // binary data
    Identity, // whole number given by the database
};

enum ColumnFlag : unsigned {
    Required = 1u, // must not be empty (key columns always are)
    ReadOnly = 2u, // shown, never typed into
    Masked = 4u,   // a secret: masked in grids, left out of exports and undo copies in the clear
    Check = 8u,    // a yes/no value 1/0 shown as a check box
    Upper = 16u,   // a code stored in capitals
    // A document number the system composes ("RW001/2409…", "SK001/2409…"): a code that may hold "/".
    DocNumber = 32u,
};

// Which database holds a table: the account database of the school, or the common system database.
enum class TableHome { Account, System };

struct ColumnDesc {
    QString name;
    QString caption;
    ColumnKind kind = ColumnKind::Text;
    int length = 0; // Code/Text: longest text; Decimal: digits after the point; otherwise 0
    unsigned flags = 0;

    bool has(ColumnFlag f) const { return (flags & f) != 0; }
    bool isTextual() const {
        return kind == ColumnKind::Code || kind == ColumnKind::Text || kind == ColumnKind::Memo;
    }
    bool isNumeric() const {
        return kind == ColumnKind::Integer || kind == ColumnKind::Real || kind == ColumnKind::Decimal ||
               kind == ColumnKind::Money || kind == ColumnKind::Identity;
    }
    bool isDate() const { return kind == ColumnKind::Date || kind == ColumnKind::DateTime; }
};

// A column whose value is a code of another table: it names the row of `table` whose column `key`
// holds it (letter case and blanks around the code ignored). With a separator the value is a list of
// such codes ("001;002").
struct Reference {
    QString column;
    QString table;
    QString key;
    QString separator;
};

struct TableDesc {
    QString name;
    QString caption; // what the user calls the table ("原始成绩表", "学生信息")
    TableHome home = TableHome::Account;
    QStringList key;
    QVector<ColumnDesc> columns;
    // The columns that name rows of other tables.
    QVector<Reference> references;

    // The column of this name (letter case ignored); null when the table has none.
    const ColumnDesc* column(const QString& name) const;
    bool isKey(const QString& column) const;
    // Codes: stored trimmed (the key columns and every Code column).
    QStringList codeColumns() const;
    QStringList maskedColumns() const;
    // The column the database numbers; empty when there is none.
    QString identityColumn() const;
    // The reference of a column (letter case of the name ignored); null when it names nothing.
    const Reference* referenceOf(const QString& column) const;
    // The caption of a column, or its name when the table does not describe it.
    QString captionOf(const QString& column) const;
    // The same description under another table name, with one column (in the key and the references
    // too) named otherwise: the education bureau's copies of the school's tables ("ClassNO" → "ClassNO_L").
    TableDesc renamed(const QString& table, const QString& column, const QString& as) const;
};

// The description of a table (letter case of the name ignored); null when none is written.
const TableDesc* findTable(const QString& name);
// The same; throws db::DbError when the table has no description.
const TableDesc& table(const QString& name);
// Every description, in schema order.
const QVector<TableDesc>& allTables();

// The same for a database that names its columns as `names` says. In a database made for the
// education-bureau edition bs_Class, bs_Student, bs_ClassCourse and ks_CJNote keep the class code as
// ClassNO_L, and the plans and notes the season TheJiDu ("春", "秋") instead of the term TheTerm.
const TableDesc* findTable(const QString& name, db::ColumnNames names);
const TableDesc& table(const QString& name, db::ColumnNames names);
const QVector<TableDesc>& allTables(db::ColumnNames names);

} // namespace tavu::core
