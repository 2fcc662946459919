// The bed-column, booking-list and resident-row rules as tables of cases.
#include "modules/dormitory/dorm_rules.h"
#include "modules/dormitory/freebed/freebed_rules.h"
#include "modules/dormitory/residence_steps.h"
#include "modules/dormitory/roomman/roomman_rules.h"

#include <gtest/gtest.h>

namespace tavu::test {
namespace {

using namespace tavu::hulvane;

TEST(BedColumnValid, BoundsBlanksAndOtherColumns) {
    const struct {
        const char* field;
        int beds;
        bool valid;
    } cases[] = {
        {"NO1", 1, true},
        {"NO1", 0, false},
        {"NO3", 4, true},
        {"NO4", 4, true},
        {"NO5", 4, false},
        {"NO12", 10, false},
        {"NO12", 12, true},
        {"NO20", 20, true},
        {"NO20", 50, true},
        {"NO0", 4, false},
        {"NO", 4, false},
        {"no3", 4, true},
        {"NO 3", 4, true},
        {"NO3 ", 4, true},
        {"NowManNum", 50, false},
        {"NO-1", 4, false},
        {"RoomNO", 4, false},
        {"", 4, false},
        {"NO123", 20, true}, // only the 3rd and 4th characters
                             // count
        {"NO2", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BedColumnValid(QString::fromLatin1(c.field), c.beds), c.valid) << c.field << " " << c.beds;
}

TEST(BedColumnName, OnlyBedsOneToTwentyMakeAColumn) {
    EXPECT_EQ(checkedBedColumn(1), QStringLiteral("NO1"));
    EXPECT_EQ(checkedBedColumn(20), QStringLiteral("NO20"));
    for (int bad : {0, -1, 21, 50})
        EXPECT_TRUE(checkedBedColumn(bad).isEmpty()) << bad;
    EXPECT_EQ(clearAllBedsText().count(QStringLiteral("=NULL")), 20);
}

TEST(BookedListMatches, DepartmentAndClassModes) {
    // The class list a department search loads holds only that department's classes; a class
    // search holds the one class.
    const QVector<BookedClass> dept001{{"001", "C2401"}, {"001", "C2001"}};
    const QVector<BookedClass> classC2401{{"001", "C2401"}};
    const struct {
        const char* target;
        const char* list;
        BookedMode mode;
        const QVector<BookedClass>* classes;
        bool match;
    } cases[] = {
        {"001", "C2401", BookedMode::Department, &dept001, true},
        {"001", "M2501;C2001", BookedMode::Department, &dept001, true}, // any class of the list
        {"001", "M2501", BookedMode::Department, &dept001, false},
        {"002", "C2401", BookedMode::Department, &dept001, false}, // class found, other department
        {"001", "", BookedMode::Department, &dept001, false},
        {"001", "   ", BookedMode::Department, &dept001, false},
        {"001", "c2401", BookedMode::Department, &dept001, true},         // letter case
        {"001", " C2401", BookedMode::Department, &dept001, true},        // the whole list is trimmed
        {"001", "M2501; C2401", BookedMode::Department, &dept001, false}, // a piece keeps its blank
        {"001", "M2501;C2401;", BookedMode::Department, &dept001, true},
        {"001", "M2501;", BookedMode::Department, &dept001, false}, // blank rest ends the search
        {"001", ";C2401", BookedMode::Department, &dept001, true},  // an empty first piece
        {"C2401", "C2401", BookedMode::Class, &classC2401, true},
        {"c2401", "C2401", BookedMode::Class, &classC2401, true},
        {"C2401", "M2501;C2401", BookedMode::Class, &classC2401, true},
        {"C2401", "C2001", BookedMode::Class, &classC2401, false},
        {"C2401", "C24011", BookedMode::Class, &classC2401, false}, // no partial codes
        {"C2401", "C2401", BookedMode::Class, nullptr, false},      // empty class list
    };
    const QVector<BookedClass> none;
    for (const auto& c : cases)
        EXPECT_EQ(BookedListMatches(QString::fromLatin1(c.target), QString::fromLatin1(c.list), c.mode,
                                    c.classes ? *c.classes : none),
                  c.match)
            << c.target << " in '" << c.list << "'";
}

TEST(FreeBedColumns, ValidEmptyOrNBedsInColumnOrder) {
    const QStringList cols{"RoomNO", "NowManNum", "NO1", "NO2", "NO3", "NO4", "NO5", "no6"};
    const QVariantList values{"A101", 3, "S01", "N", "S02", QVariant(), "", "n"};
    const auto value = [&](int i) { return values.at(i); };
    EXPECT_EQ(freeBedColumns(cols, value, 4), (QStringList{"NO2", "NO4"}));
    EXPECT_EQ(freeBedColumns(cols, value, 6), (QStringList{"NO2", "NO4", "NO5", "NO6"}));
    EXPECT_TRUE(freeBedColumns(cols, value, 0).isEmpty());
    EXPECT_EQ(freeBedColumns(cols, value, 1), QStringList());
}

// The rows of one room at save: a student once (letter case ignored, in either order of the
// spellings), a bed number once (an empty one or 0 is no bed; a row without a student holds none),
// bed numbers 0 … 50. A refusal names the row and puts the cursor in its column.
TEST(ResidentRows, StudentsAndBedsOnceInARoom) {
    const QString sameStudent =
        QStringLiteral("学号[%1]在当前房间中出现了不止一次！\n一个学生只能占用一个床位，请更正后再保存。");
    const QString bedTaken =
        QStringLiteral("第%1行的床位编号[%2]已被学号[%3]占用！\n一个床位只能住一个学生，请更正后再保存。");
    const struct {
        const char* label;
        QVector<ResidentRow> rows;
        QString text; // empty: accepted
        int row;
        const char* column;
    } cases[] = {
        {"s01 then S01", {{"s01", "", "", 1}, {"S01", "", "", 2}}, sameStudent.arg("S01"), 1, "StudentNO"},
        {"S01 then s01", {{"S01", "", "", 1}, {"s01", "", "", 2}}, sameStudent.arg("s01"), 1, "StudentNO"},
        {"bed 2 twice",
         {{"S01", "", "", 2}, {"S02", "", "", 3}, {"S03", "", "", 2}},
         bedTaken.arg(3).arg(2).arg("S01"),
         2,
         "BedNO"},
        {"bed 2 twice, once as text",
         {{"S01", "", "", QStringLiteral("2")}, {"S02", "", "", 2}},
         bedTaken.arg(2).arg(2).arg("S01"),
         1,
         "BedNO"},
        {"no bed, several times",
         {{"S01", "", "", 0}, {"S02", "", "", 0}, {"S03", "", "", {}}, {"S04", "", "", {}}},
         {},
         -1,
         ""},
        {"a row without a student holds no bed", {{"", "", "", 3}, {"S01", "", "", 3}}, {}, -1, ""},
        {"bed 51",
         {{"S01", "", "", 1}, {"S02", "", "", 51}},
         QStringLiteral("床位编号越界！建议更改！"),
         1,
         "BedNO"},
        {"beds 1 to 50 each once",
         {{"S01", "", "", 1}, {"S02", "", "", 50}, {"S03", "", "", 20}},
         {},
         -1,
         ""},
    };
    for (const auto& c : cases) {
        const core::Refusal r = checkResidents(QStringLiteral("A"), QStringLiteral("A101"), c.rows);
        EXPECT_EQ(r.text, c.text) << c.label;
        EXPECT_EQ(r.row, c.row) << c.label;
        EXPECT_EQ(r.column, QString::fromLatin1(c.column)) << c.label;
    }
}

} // namespace
} // namespace tavu::test
