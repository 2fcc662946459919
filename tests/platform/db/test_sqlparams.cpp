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
    for (const Case& c : cases) {
        const auto p = parseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}
