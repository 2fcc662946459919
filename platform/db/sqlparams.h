#pragma once

#include <QString>
#include <QStringList>

namespace tavu::db {

// A statement with ":Name" placeholders turned into positional "?" marks.
// Quoted texts, quoted identifiers, comments and PostgreSQL "::" casts are left alone.
struct ParsedSql {
    QString sql;            // the text with "?" marks
    QStringList names;      // parameter name of each mark, in order (a name may repeat)
};

ParsedSql parseNamedParams(const QString& sql);

} // namespace tavu::db
