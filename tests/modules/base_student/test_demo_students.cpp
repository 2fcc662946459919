// The students of the demonstration school.

#include "schema/demo_students.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

namespace tavu::schema {

TEST(DemoStudents, IdentityCheckCharacter) {
    // The first 17 characters go in and the check character comes out. One case pins the 'X'
    // result and the other a digit result.
    EXPECT_EQ(identityCheckChar(QStringLiteral("11010519491231002")), QLatin1Char('X'));
    EXPECT_EQ(identityCheckChar(QStringLiteral("44052418800101001")), QLatin1Char('4'));
}

TEST(DemoStudents, ClassesAreRepeatableAndPlausible) {
    // Two generators with the same seed must give identical classes, which the name comparison
    // checks element by element.
    DemoRandom a(7), b(7);
    const QVector<QPair<QString, QString>> leagues{{QStringLiteral("01"), QStringLiteral("共青团员")},
                                                   {QStringLiteral("02"), QStringLiteral("群众")}};
    const auto one =
        makeDemoClass(a, QStringLiteral("001"), QStringLiteral("2024001010101"), 2024, 45, leagues);
    const auto two =
        makeDemoClass(b, QStringLiteral("001"), QStringLiteral("2024001010101"), 2024, 45, leagues);
    ASSERT_EQ(one.size(), 45);
    QSet<QString> numbers;
    for (int i = 0; i < one.size(); ++i) {
        const DemoStudent& s = one[i];
        EXPECT_EQ(s.name, two[i].name);
        // arg(i + 1, 2, 10, '0') pads to two digits, so the first student is the 13-character
        // prefix plus "01". Thirteen plus two is exactly the 15-character limit checked next.
        EXPECT_EQ(s.studentNo, QStringLiteral("2024001010101%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_LE(s.studentNo.size(), 15);
        numbers.insert(s.studentNo);
        EXPECT_TRUE(s.name.size() == 2 || s.name.size() == 3) << s.name.toStdString();
        EXPECT_TRUE(s.sex == QStringLiteral("男") || s.sex == QStringLiteral("女"));
        const QDate birth = QDate::fromString(s.birthDay, QStringLiteral("yyyy-MM-dd"));
        ASSERT_TRUE(birth.isValid());
        // Students entering in 2024 must be born 15 to 17 years earlier.
        EXPECT_GE(2024 - birth.year(), 15);
        EXPECT_LE(2024 - birth.year(), 17);
        // The identity number carries the birth date, the sex (odd digit 17 for boys) and its check.
        ASSERT_EQ(s.bodyId.size(), 18);
        // Characters 7 to 14 of the identity number hold the birth date as yyyyMMdd.
        EXPECT_EQ(s.bodyId.mid(6, 8), birth.toString(QStringLiteral("yyyyMMdd")));
        EXPECT_EQ(s.bodyId.at(16).digitValue() % 2 == 1, s.sex == QStringLiteral("男"));
        EXPECT_EQ(s.bodyId.at(17), identityCheckChar(s.bodyId.left(17)));
        EXPECT_FALSE(s.leagueNo.isEmpty());
    }
    // 45 distinct numbers means no student number repeats.
    EXPECT_EQ(numbers.size(), 45);
}

class DemoSchoolTest : public ::testing::TestWithParam<db::DbKind> {};

TEST_P(DemoSchoolTest, EveryClassHasStudents) {
    test::TestDatabase db(GetParam());
    // ensureDemoData fills the fresh database of this kind with the demonstration school.
    ensureDemoData(db.conn());
    db::Connection& c = db.conn();
    const int students = c.scalar(QStringLiteral("select count(*) from bs_Student")).toInt();
    const int classes = c.scalar(QStringLiteral("select count(*) from bs_Class")).toInt();
    // At least 36 students per class on average.
    EXPECT_GE(students, classes * 36);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from bs_Class where ClassNO not in "
                                      "(select ClassNO from bs_Student)"))
                  .toInt(),
              0);
    // Every student belongs to the department of its class.
    EXPECT_EQ(
        c.scalar(QStringLiteral("select count(*) from bs_Student s join bs_Class k on k.ClassNO = s.ClassNO "
                                "where k.DepartNO <> s.DepartNO"))
            .toInt(),
        0);
    // Some students are dropped out, so the window's hide filters have rows to hide.
    EXPECT_GT(c.scalar(QStringLiteral("select count(*) from bs_Student where IsDropOut = 1")).toInt(), 0);
}

// One instance runs per database kind, each named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, DemoSchoolTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::schema
