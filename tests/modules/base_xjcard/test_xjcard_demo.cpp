// The record-card rows of the demonstration school.

#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

namespace tavu::schema {

// Each test of this suite runs once for every database kind that TAVU_DB_KINDS lists, on a fresh
// test database of that kind.
class DemoCards : public ::testing::TestWithParam<db::DbKind> {};

TEST_P(DemoCards, StudentsHaveFamilyAndEducationRows) {
    test::TestDatabase db(GetParam());
    ensureDemoData(db.conn());
    db::Connection& c = db.conn();
    // Only students with a non-empty parent name are counted, because the next check expects
    // exactly one family row for each of them and none for the rest.
    const int students =
        c.scalar(QStringLiteral("select count(*) from bs_Student where ParentName is not null and "
                                "ParentName <> ''"))
            .toInt();
    ASSERT_GT(students, 0);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from bs_StdFamily")).toInt(), students);
    // At least one education history row must have a start date before its end date.
    EXPECT_GT(
        c.scalar(QStringLiteral("select count(*) from xj_STDHistoryEdu where StartDate1 < EndDate1")).toInt(),
        0);
    // Every row belongs to a student and names the student's parent.
    EXPECT_EQ(
        c.scalar(QStringLiteral("select count(*) from bs_StdFamily f left join bs_Student s on s.StudentNO = "
                                "f.StudentNO where s.StudentNO is null or s.ParentName <> f.ParentName1"))
            .toInt(),
        0);
}

INSTANTIATE_TEST_SUITE_P(Db, DemoCards, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::schema
