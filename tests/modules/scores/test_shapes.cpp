// The other paths that total and rank a score sheet, on a sheet with the shapes schools have
// (tests/support/scoreshapes.h): whole-school ranking's sums and ranks, and the class rank in one
// course. Both databases.

#include "modules/scores/onescore_tools.h"
#include "modules/scores/schoolrank.h"
#include "tests/modules/scores/oveltifixture.h"
#include "tests/support/scoreshapes.h"

namespace tavu::test {
namespace {

class ShapesTest : public OveltiTest {
protected:
    void SetUp() override {
        OveltiTest::SetUp();
        sheet = shapedSheet(QStringLiteral("C01"), QStringLiteral("D01"), 2026, 2, QStringLiteral("E1"),
                            QStringLiteral("K01"), QStringLiteral("K02"), QStringLiteral("K05"));
        addShapedSheet(conn(), sheet);
    }
    QVariant stored(const QString& ksno, const QString& student, const char* column) {
        return scalar(QStringLiteral("select %1 from ks_CJDetail where KSNO = :K and StudentNO = :S")
                          .arg(QString::fromLatin1(column)),
                      {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), student}});
    }
    ShapedSheet sheet;
};

// The sum of the three courses over every column they hold, up to the last, rounded to hundredths,
// and competition ranks with equal sums ranked equal; the other class's sheet keeps its columns.
TEST_P(ShapesTest, WholeSchoolSumsAndRanks) {
    ovelti::writeCourseSums(conn(), {sheet.ksno}, {sheet.courses[0], sheet.courses[1], sheet.courses[2]});
    EXPECT_EQ(ovelti::rankCourseSums(conn(), {sheet.ksno}), sheet.students.size());
    for (const ShapedStudent& st : sheet.students) {
        SCOPED_TRACE(st.studentNo.toStdString());
        EXPECT_EQ(stored(sheet.ksno, st.studentNo, "TempSumScore").toDouble(), st.total);
        EXPECT_EQ(stored(sheet.ksno, st.studentNo, "TempMingCi").toInt(), st.competition);
    }
    EXPECT_EQ(stored(sheet.otherKsno, sheet.students.first().studentNo, "TempSumScore").toDouble(),
              sheet.otherTotal);
    EXPECT_EQ(stored(sheet.otherKsno, sheet.students.first().studentNo, "TempMingCi").toInt(),
              sheet.otherRank);
}

// The class rank in one course: the course of 150 marks with its decimals, and the course of the last
// score column; special values and no score count 0.
TEST_P(ShapesTest, SingleCourseRanksOfTheSecondAndTheLastColumn) {
    struct Case {
        QString column;
        QStringList ranks; // in the order of sheet.students
    };
    const Case cases[] = {
        {QStringLiteral("Score2"), {"3", "2", "5", "1", "4", "5"}},
        {sheet.lastColumn, {"3", "3", "2", "3", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        EXPECT_EQ(ovelti::rankCourse(conn(), sheet.ksno, c.column), sheet.students.size());
        QStringList ranks;
        for (const ShapedStudent& st : sheet.students)
            ranks << stored(sheet.ksno, st.studentNo, "DKMingCi").toString();
        EXPECT_EQ(ranks, c.ranks);
    }
    EXPECT_TRUE(stored(sheet.otherKsno, sheet.students.first().studentNo, "DKMingCi").isNull());
}

INSTANTIATE_TEST_SUITE_P(Db, ShapesTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
