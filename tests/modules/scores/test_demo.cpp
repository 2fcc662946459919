// The demonstration school's score sheets, opened in the overall sheet.

#include "schema/steps.h"
#include "tests/modules/scores/oveltifixture.h"

#include <QTableView>

namespace tavu::test {
namespace {

// The demonstration school lives in a second database of the same kind, apart from the fixture's
// own database. The fixture's cleared departments and exam types therefore leave it untouched.
class DemoScoresTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        // the demonstration school on a database of its own
        m_demo = std::make_unique<TestDatabase>(GetParam());
        schema::applyTrack(m_demo->conn(), schema::accountTrack());
        // The demo track is applied on top of the account track, in that order.
        schema::applyTrack(m_demo->conn(), schema::demoTrack());
    }
    void TearDown() override {
        // The base teardown deletes the module windows first; the demo database goes afterwards.
        OveltiTest::TearDown();
        m_demo.reset();
    }
    std::unique_ptr<TestDatabase> m_demo;
};

TEST_P(DemoScoresTest, SheetsAreScoredTotalledAndRanked) {
    db::Connection& c = m_demo->conn();
    EXPECT_EQ(c.scalar("select count(*) from ks_CJMain").toInt(), 6);
    EXPECT_EQ(c.scalar("select count(*) from ks_CJNote").toInt(), 30);
    EXPECT_EQ(c.scalar("select count(*) from ks_CJNote where CHK_ID='T'").toInt(), 15);
    // No detail row may carry a class other than the class of its sheet.
    EXPECT_EQ(c.scalar("select count(*) from ks_CJDetail a join ks_CJMain m on a.KSNO=m.KSNO "
                       "where m.ClassNO <> a.ClassNO")
                  .toInt(),
              0);
    EXPECT_GT(c.scalar("select count(*) from ks_CJDetail").toInt(), 100);
    // every total is the sum of the positive scores of the five courses; rank 1 has the highest total
    EXPECT_EQ(
        c.scalar(
             "select count(*) from ks_CJDetail where abs(SumScore - ("
             "case when Score1 > 0 then Score1 else 0 end + case when Score2 > 0 then Score2 else 0 end + "
             "case when Score3 > 0 then Score3 else 0 end + case when Score4 > 0 then Score4 else 0 end + "
             "case when Score5 > 0 then Score5 else 0 end)) > 0.001")
            .toInt(),
        0);
    // A rank-1 row whose total is below its sheet's highest total would be counted here.
    EXPECT_EQ(c.scalar("select count(*) from ks_CJDetail a where ZMingCi = 1 and SumScore < "
                       "(select max(SumScore) from ks_CJDetail b where b.KSNO = a.KSNO)")
                  .toInt(),
              0);
    // At least one -901 score exists, so the sum check above really met a score that the
    // positive-only sum leaves out.
    EXPECT_GT(
        c.scalar("select count(*) from ks_CJDetail where Score1 = -901 or Score2 = -901 or Score3 = -901 "
                 "or Score4 = -901 or Score5 = -901")
            .toInt(),
        0);
}

// Runs the suite once for each database kind.
INSTANTIATE_TEST_SUITE_P(Db, DemoScoresTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
