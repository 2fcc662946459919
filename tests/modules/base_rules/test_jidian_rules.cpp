/*
 * Tests the grade-point rules on bs_ScoreJiDian: typed values must be numbers and need the edit
 * right, a save writes only the edited scores, and a style or an initialisation keeps all its
 * statements or none. The fixture reads grade points straight from the database and finds a
 * score's row in the open data set. It can also install a trigger that refuses score 50, so an
 * initialisation fails part-way. The rights test needs no database.
 */
#include "modules/base/jidian/jidian_rules.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "rulesfixture.h"

using namespace tavu;
using namespace tavu::test;

namespace {

class JiDianRules : public RulesFixture {
protected:
    // Returns a null QVariant both when no row has this exact score and when that row's JiDian is
    // null.
    QVariant gradePoint(double score) {
        return conn().scalar(QStringLiteral("select JiDian from bs_ScoreJiDian where Score=:s"),
                             {{QStringLiteral("s"), score}});
    }
    int rows() { return conn().scalar(QStringLiteral("select count(*) from bs_ScoreJiDian")).toInt(); }
    // The database refuses the row of score 50.
    void refuseScore50() {
        // SQLite takes the trigger body inline; any other kind gets a PL/pgSQL function first and
        // then a row trigger that calls it. Either way every insert of score 50 aborts with an
        // error.
        if (GetParam() == db::DbKind::SQLite) {
            conn().exec(QStringLiteral("create trigger tr_refuse50 before insert on bs_ScoreJiDian when "
                                       "NEW.Score = 50 begin select raise(abort, 'score 50 refused'); end"));
        } else {
            conn().exec(QStringLiteral(
                "create function refuse50() returns trigger as $$ begin if new.Score = 50 then "
                "raise exception 'score 50 refused'; end if; return new; end $$ language plpgsql"));
            conn().exec(QStringLiteral("create trigger tr_refuse50 before insert on bs_ScoreJiDian for each "
                                       "row execute function refuse50()"));
        }
    }
    // The row of a score in the data set (view order), -1 when none.
    int rowOf(double score) {
        for (int r = 0; r < ds().rowCount(); ++r)
            if (ds().value(r, ds().fieldIndex(QStringLiteral("Score"))).toDouble() == score) return r;
        return -1;
    }
    core::Refusal typeGradePoint(core::Maintenance& m, double score, const QVariant& point) {
        ds().setRecNo(rowOf(score));
        ds().edit();
        ds().setValue(QStringLiteral("JiDian"), point);
        const core::Refusal r = m.checkRow(ds().recNo());
        // Cancelling discards the typed value, so each call starts from the stored row and nothing
        // reaches save().
        ds().cancel();
        return r;
    }
};

TEST_P(JiDianRules, TypedGradePointsAreNumbersAndNeedTheEditRight) {
    prandel::initJiDianTable(conn());
    core::Maintenance& m = open(QStringLiteral("bs_ScoreJiDian"), QStringLiteral("order by Score desc"));
    prandel::applyJiDianRules(m);
    // The initialisation is expected to leave 101 score rows; every case below types into the row
    // of score 90.
    ASSERT_EQ(ds().rowCount(), 101);
    const struct {
        const char* name;
        QVariant point;
        QString refusalStart;
    } cases[] = {
        {"a number", QStringLiteral("4.5"), {}},
        {"a whole number", 3, {}},
        {"emptied again", QVariant(), {}},
        {"not a number", QStringLiteral("四点五"), QStringLiteral("[绩点]必须是数字！\n错误的内容:四点五")},
        {"two points", QStringLiteral("4.5.1"), QStringLiteral("[绩点]必须是数字！")},
    };
    for (const auto& c : cases) {
        const core::Refusal r = typeGradePoint(m, 90, c.point);
        if (c.refusalStart.isEmpty()) {
            EXPECT_FALSE(r) << c.name << ": " << r.text.toStdString();
        } else {
            EXPECT_TRUE(r.text.startsWith(c.refusalStart)) << c.name << ": " << r.text.toStdString();
            EXPECT_EQ(r.column, QStringLiteral("JiDian")) << c.name;
        }
    }
    // Going by the rights test below, the flags are new, edit and delete. Only edit is withdrawn,
    // and that alone refuses a value that otherwise passes.
    m.setRights({true, false, true});
    EXPECT_EQ(typeGradePoint(m, 90, 4).text, core::kNoEditRight);
}

TEST_P(JiDianRules, TypedGradePointsAreSavedOnTheirScoreOnly) {
    prandel::initJiDianTable(conn());
    // An extra half score stored before opening makes 102 rows, so the final count shows the save
    // neither added nor removed rows.
    conn().exec(QStringLiteral("insert into bs_ScoreJiDian (Score, JiDian) values (59.5, 9)"));
    core::Maintenance& m = open(QStringLiteral("bs_ScoreJiDian"), QStringLiteral("order by Score desc"));
    prandel::applyJiDianRules(m);
    for (const auto& [score, point] : {std::pair{100.0, 4.5}, std::pair{59.5, 0.7}, std::pair{0.0, 0.0}}) {
        ds().setRecNo(rowOf(score));
        ds().edit();
        ds().setValue(QStringLiteral("JiDian"), point);
        ds().post();
    }
    const core::Result r = m.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_DOUBLE_EQ(gradePoint(100).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(gradePoint(59.5).toDouble(), 0.7);
    // Zero is written as a value rather than left empty, while score 99, never edited, keeps its
    // empty grade point.
    EXPECT_FALSE(gradePoint(0).isNull());
    EXPECT_TRUE(gradePoint(99).isNull());
    EXPECT_EQ(rows(), 102);
}

TEST_P(JiDianRules, AStyleOrAnInitialisationIsWrittenWholeOrNotAtAll) {
    prandel::initJiDianTable(conn());
    prandel::runJiDianStatements(conn(), prandel::jiDianStyleStatements(prandel::JiDianStyle::One));
    // Style One gives score 95 the point 5, the state the failed style below must leave in place.
    ASSERT_DOUBLE_EQ(gradePoint(95).toDouble(), 5);

    // A style whose last statement fails leaves the grade points of the style before.
    QStringList broken = prandel::jiDianStyleStatements(prandel::JiDianStyle::Two);
    broken << QStringLiteral("Update bs_ScoreJiDian  Set NoSuchColumn=0 where Score < 55");
    // The appended statement names a missing column, so running the list throws; the checks below
    // show that none of Style Two's statements before it stayed.
    EXPECT_THROW(prandel::runJiDianStatements(conn(), broken), db::DbError);
    EXPECT_DOUBLE_EQ(gradePoint(95).toDouble(), 5);
    EXPECT_DOUBLE_EQ(gradePoint(100).toDouble(), 5);
    EXPECT_DOUBLE_EQ(gradePoint(57).toDouble(), 0);

    // An initialisation refused half-way inside the caller's transaction undoes only itself.
    refuseScore50();
    {
        db::Transaction outer(conn());
        conn().exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息', 0)"));
        // The trigger makes the initialisation throw at score 50. The department row inserted in
        // the outer transaction is still committed below, so only the initialisation's own work
        // was undone.
        EXPECT_THROW(prandel::initJiDianTable(conn()), db::DbError);
        outer.commit();
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Depart")).toInt(), 1);
    // The row count and score 95's point match the state before the initialisation, so its earlier
    // rows were rolled back as well.
    EXPECT_EQ(rows(), 101);
    EXPECT_DOUBLE_EQ(gradePoint(95).toDouble(), 5);
    EXPECT_FALSE(conn().inTransaction());
}

TEST(JiDianRightsRules, StylesNeedTheEditRightAndTheInitialisationNewAndDelete) {
    const struct {
        core::RowRights rights;
        QString style, init;
    } cases[] = {
        {{true, true, true}, {}, {}},
        {{true, false, true}, core::kNoEditRight, {}},
        {{true, true, false}, {}, core::kNoDeleteRight},
        {{false, true, true}, {}, core::kNoNewRight},
        {{false, false, false}, core::kNoEditRight, core::kNoDeleteRight},
    };
    for (const auto& c : cases) {
        // A style needs only the edit right. The initialisation names a missing delete right
        // before a missing new right, as the case with every right missing shows.
        EXPECT_EQ(prandel::checkJiDianStyleRights(c.rights).text, c.style);
        EXPECT_EQ(prandel::checkJiDianInitRights(c.rights).text, c.init);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, JiDianRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
