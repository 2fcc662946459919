/*
 * Tests parseNamedParams, which rewrites :Name parameters in SQL text to ? marks and returns the
 * new text, the names in the order met and the offsets of the marks. The first test compares the
 * rewritten text and names for each case: quoted texts, double-quoted names, line and block
 * comments (even an unterminated one), :: casts and a colon with no name after it stay untouched.
 * The second test checks where the marks land and how bare ? marks are counted when asked.
 */
#include "platform/db/sqlparams.h"

#include <gtest/gtest.h>

using tavu::db::parseNamedParams;

TEST(SqlParams, TranslatesNamedParametersOnly) {
    struct Case {
        const char* sql;
        const char* expected;
        QStringList names;
    } cases[] = {
        {"select * from t where a = :A and b=:b_2", "select * from t where a = ? and b=?", {"A", "b_2"}},
        {"select ':NotMe', \"col:x\" from t where a = :A",
         "select ':NotMe', \"col:x\" from t where a = ?",
         {"A"}},
        {"select 'it''s :X' where a = :A", "select 'it''s :X' where a = ?", {"A"}},
        {"select a::text from t where b = :B::int", "select a::text from t where b = ?::int", {"B"}},
        {"select 1 -- :Skip\nwhere a = :A", "select 1 -- :Skip\nwhere a = ?", {"A"}},
        {"select /* :Skip */ 1 where a = :A /* unterminated :Z",
         "select /* :Skip */ 1 where a = ? /* unterminated :Z",
         {"A"}},
        {"where a = :Id or b = :id or c = :ID", "where a = ? or b = ? or c = ?", {"Id", "id", "ID"}},
        {"select '10:30', a:b, : X where c=:学号", "select '10:30', a:b, : X where c=?", {"学号"}},
        {"where a=:A", "where a=?", {"A"}},
        {"no params at all", "no params at all", {}},
    };
    // Names that differ only in case are kept apart, as Id, id and ID give three entries.
    for (const Case& c : cases) {
        const auto p = parseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(SqlParams, MarksArePlacedAndQuestionMarksCountOnlyWhenAsked) {
    const QString sql = QStringLiteral("select '?', a from t where b = ? and c = :C -- ?\n and d = ?");
    const auto named = parseNamedParams(sql);
    EXPECT_EQ(named.names, QStringList{QStringLiteral("C")});
    ASSERT_EQ(named.marks.size(), 1);
    // The mark is the offset of the ? in the rewritten text, so the five characters ending there
    // read "c = ?"; the quoted '?' and the one in the comment get no mark.
    EXPECT_EQ(named.sql.mid(named.marks[0] - 4, 5), QStringLiteral("c = ?"));

    // With true, bare ? marks count too: each gets an empty name, in order with :C, giving three
    // marks.
    const auto positional = parseNamedParams(sql, true);
    EXPECT_EQ(positional.names, (QStringList{QString(), QStringLiteral("C"), QString()}));
    ASSERT_EQ(positional.marks.size(), 3);
    for (const qsizetype at : positional.marks)
        EXPECT_EQ(positional.sql[at], QLatin1Char('?'));
    EXPECT_EQ(positional.sql.mid(positional.marks[0] - 4, 5), QStringLiteral("b = ?"));
    EXPECT_EQ(positional.sql.mid(positional.marks[2] - 4, 5), QStringLiteral("d = ?"));
}
