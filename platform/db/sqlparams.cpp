#include "platform/db/sqlparams.h"

namespace tavu::db {

ParsedSql parseNamedParams(const QString& sql, bool questionMarks) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote of the same kind stays inside the text. An unclosed quote copies
        // everything to the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // copy a quoted text, with doubled quotes inside
            const QChar q = c;
            out.sql += c;
            ++i;
            while (i < n) {
                out.sql += sql[i];
                if (sql[i] == q) {
                    if (i + 1 < n && sql[i + 1] == q) {
                        out.sql += sql[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                out.sql += sql[i++];
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the statement.
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Both colons are copied together, so the second one is never read as the start of a
            // name.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { // cast
                out.sql += QStringLiteral("::");
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A colon right after a name character, as in "a:b", or a colon with no name after it,
            // is copied as it stands.
            const bool afterName = i > 0 && isNameChar(sql[i - 1]);
            if (j > i + 1 && !afterName) {
                out.names << sql.mid(i + 1, j - i - 1);
                // The offset is taken before the "?" is appended, so it points at the "?" itself.
                out.marks << out.sql.size();
                out.sql += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        if (c == QLatin1Char('?') && questionMarks) {
            out.names << QString();
            out.marks << out.sql.size();
        }
        out.sql += c;
        ++i;
    }
    return out;
}

} // namespace tavu::db
