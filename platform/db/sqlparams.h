#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tavu::db {

// A statement with ":Name" placeholders turned into positional "?" marks.
// Quoted texts, quoted identifiers, comments and PostgreSQL "::" casts are left alone.
struct ParsedSql {
    QString sql;              // the text with "?" marks
    QStringList names;        // parameter name of each mark, in order (a name may repeat; empty for "?")
    QVector<qsizetype> marks; // where each mark stands in sql
};

// questionMarks: a "?" outside quotes and comments is a mark as well (a statement written with
// positional marks).
ParsedSql parseNamedParams(const QString& sql, bool questionMarks = false);

} // namespace tavu::db
