/*
 * Checks the per-column value rules of the core. checkValue judges one value against a
 * ColumnDesc's kind, size and flags and returns a Refusal that tests false when the value may be
 * stored. Otherwise the Refusal carries a message that begins with the column's caption in
 * brackets. The tests run a table of cases, then compare numbers given as variants with their
 * texts, then require checkFields on a row held in a DataSet to answer exactly as checkValue does
 * on that row's value.
 */
#include "common/core/fieldrules.h"
#include "platform/db/dataset.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QVector>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavu::core;

namespace {

// refusalStart empty means the value must pass. Otherwise only the start of the refusal text is
// pinned, not the rest of the message, such as which characters are forbidden.
struct ValueCase {
    const char* name;
    ColumnDesc column;
    QVariant value;
    QString refusalStart; // "" = the value may be stored
};

TEST(FieldRules, EachKindRefusesWhatItCannotHold) {
    // The fourth field is the size: the length limit for Code and Text (3 gives 最长只能有3个字符) and the
    // scale for Decimal (2 gives 最多2位小数).
    const ColumnDesc code{QStringLiteral("DepartNO"), QStringLiteral("科系代码"), ColumnKind::Code, 3, 0};
    const ColumnDesc text{QStringLiteral("DepartName"), QStringLiteral("名称"), ColumnKind::Text, 4, 0};
    // The DocNumber flag lets a code hold a slash. A backslash and dots are still refused, as the
    // cases below show.
    const ColumnDesc number{QStringLiteral("TaskNO"), QStringLiteral("任务单号"), ColumnKind::Code, 20,
                            DocNumber};
    const ColumnDesc whole{QStringLiteral("StudyYears"), QStringLiteral("学制"), ColumnKind::Integer, 0, 0};
    const ColumnDesc real{QStringLiteral("XueFen"), QStringLiteral("学分"), ColumnKind::Real, 0, 0};
    const ColumnDesc dec{QStringLiteral("InSumScore"), QStringLiteral("入学总分"), ColumnKind::Decimal, 2, 0};
    // Money has size 0 and still refuses 12.345, so its two decimals do not come from the size.
    const ColumnDesc money{QStringLiteral("Fee"), QStringLiteral("金额"), ColumnKind::Money, 0, 0};
    const ColumnDesc date{QStringLiteral("InDate"), QStringLiteral("入学日期"), ColumnKind::Date, 0, 0};
    // " 001 " passes a length of 3 because it is trimmed first. 机电工程 passes a length of 4 because
    // length counts characters. 2147483648 is one above the largest 32-bit int and is refused as
    // not whole.
    const std::vector<ValueCase> cases{
        {"empty code passes (required is another rule)", code, QString(), {}},
        {"blank code passes", code, QStringLiteral("   "), {}},
        {"code trimmed to its length", code, QStringLiteral(" 001 "), {}},
        {"code too long", code, QStringLiteral("0011"), QStringLiteral("[科系代码]最长只能有3个字符！")},
        {"code with slash", code, QStringLiteral("0/1"), QStringLiteral("[科系代码]中不可含有")},
        {"code with backslash", code, QStringLiteral("0\\1"), QStringLiteral("[科系代码]中不可含有")},
        {"code with dots", code, QStringLiteral("..1"), QStringLiteral("[科系代码]中不可含有")},
        {"code with a control character", code, QStringLiteral("0\t1"),
         QStringLiteral("[科系代码]中不可含有")},
        {"document number with its slash", number, QStringLiteral("RW001/24090001"), {}},
        {"document number with a backslash", number, QStringLiteral("RW001\\2409"),
         QStringLiteral("[任务单号]中不可含有")},
        {"document number with dots", number, QStringLiteral("RW001/../1"),
         QStringLiteral("[任务单号]中不可含有")},
        {"Chinese text counted in characters", text, QStringLiteral("机电工程"), {}},
        {"text too long", text, QStringLiteral("机电工程系"), QStringLiteral("[名称]最长只能有4个字符！")},
        {"whole number", whole, QStringLiteral(" 3 "), {}},
        {"negative whole number", whole, -2, {}},
        {"not a whole number", whole, QStringLiteral("3.5"), QStringLiteral("[学制]必须是整数！")},
        {"beyond 32 bits", whole, QStringLiteral("2147483648"), QStringLiteral("[学制]必须是整数！")},
        {"letters in a number", real, QStringLiteral("1,5"), QStringLiteral("[学分]必须是数字！")},
        {"real number", real, QStringLiteral("1.25"), {}},
        {"not finite", real, QStringLiteral("inf"), QStringLiteral("[学分]必须是数字！")},
        {"decimal within its scale", dec, QStringLiteral("512.50"), {}},
        {"decimal beyond its scale", dec, QStringLiteral("512.505"),
         QStringLiteral("[入学总分]必须是最多2位小数的数字！")},
        {"money with fen", money, QStringLiteral("12.34"), {}},
        {"money below fen", money, QStringLiteral("12.345"),
         QStringLiteral("[金额]必须是最多2位小数的金额！")},
        {"date as text", date, QStringLiteral("2026-09-01"), {}},
        {"date and time as text", date, QStringLiteral("2026-09-01 08:30:00"), {}},
        {"date value", date, QDate(2026, 2, 28), {}},
        {"impossible date", date, QStringLiteral("2026-02-30"), QStringLiteral("[入学日期]不是有效的日期！")},
        {"not a date", date, QStringLiteral("明天"), QStringLiteral("[入学日期]不是有效的日期！")},
    };
    for (const ValueCase& c : cases) {
        // A Refusal converts to true when the value is refused; its text is printed on any
        // mismatch.
        const Refusal r = checkValue(c.column, c.value);
        if (c.refusalStart.isEmpty())
            EXPECT_FALSE(r) << c.name << ": " << r.text.toStdString();
        else
            EXPECT_TRUE(r.text.startsWith(c.refusalStart)) << c.name << ": " << r.text.toStdString();
    }
}

// A number read from the database is judged as its text would be: whole, within the scale, finite,
// never empty, whatever form the text of the number takes ("1e+06", "1.2e+07").
TEST(FieldRules, NumbersAreJudgedAsTheirTexts) {
    const ColumnDesc whole{QStringLiteral("StudyYears"), QStringLiteral("学制"), ColumnKind::Integer, 0, 0};
    const ColumnDesc real{QStringLiteral("XueFen"), QStringLiteral("学分"), ColumnKind::Real, 0, 0};
    const ColumnDesc dec{QStringLiteral("InSumScore"), QStringLiteral("入学总分"), ColumnKind::Decimal, 2, 0};
    const ColumnDesc money{QStringLiteral("Fee"), QStringLiteral("金额"), ColumnKind::Money, 0, 0};
    // NaN, infinity, 1e20, values beyond 32 bits and unsigned widths are included. For example,
    // 512.505 as a double must be refused for dec exactly as its text "512.505" is, since it has
    // three decimals.
    const QVector<QVariant> numbers{85.0,
                                    85.5,
                                    512.505,
                                    0.1 + 0.2,
                                    99999.0,
                                    100000.0,
                                    1000000.0,
                                    12000000.0,
                                    1e20,
                                    -901.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -7,
                                    qlonglong(1) << 40,
                                    QVariant(uint(4000000000u)),
                                    QVariant(qulonglong(1) << 63),
                                    QVariant(qlonglong(-2147483648LL))};
    for (const ColumnDesc& column : {whole, real, dec, money})
        for (const QVariant& n : numbers) {
            // Only the verdicts are compared, not the texts, for each of the four numeric kinds.
            const QString asText = n.toString();
            EXPECT_EQ(bool(checkValue(column, n)), bool(checkValue(column, asText)))
                << column.name.toStdString() << " " << asText.toStdString();
            // No number counts as empty, NaN included; only text that trims to nothing does.
            EXPECT_FALSE(isEmptyValue(n)) << asText.toStdString();
        }
    EXPECT_TRUE(isEmptyValue(QStringLiteral(" \t ")));
    EXPECT_FALSE(isEmptyValue(QStringLiteral(" x ")));
}

// The checks of a row read numbers held in the data set without making variants of them: their
// answer is checkValue's for every kind, whatever the number and its width.
TEST(FieldRules, AValueHeldInARowIsJudgedAsTheValueItself) {
    // The SQLite database only supplies a DataSet with an editable row; only C0 of row 0 is
    // written.
    tavu::test::TestDatabase db(tavu::db::DbKind::SQLite);
    tavu::db::DataSet ds(&db.conn());
    ds.setCommandText(QStringLiteral("select 0 as C0, 0 as C1, 0 as C2, 0 as C3, 0 as C4, 0 as C5, 0 as C6, "
                                     "0 as C7, 0 as C8"));
    ds.open();
    const ColumnKind kinds[] = {ColumnKind::Integer, ColumnKind::Identity, ColumnKind::Real,
                                ColumnKind::Decimal, ColumnKind::Money,    ColumnKind::Memo,
                                ColumnKind::Date,    ColumnKind::Text,     ColumnKind::Code};
    // The values include null variants typed as int and double, 3000000000 beyond 32 bits, NaN,
    // infinity, a bool and a numeric string.
    const QVariant values[] = {5,
                               qlonglong(3000000000LL),
                               qlonglong(-2147483648LL),
                               2.5,
                               3.0,
                               1e6,
                               12.345,
                               std::nan(""),
                               std::numeric_limits<double>::infinity(),
                               QVariant(QMetaType::fromType<int>()),
                               QVariant(QMetaType::fromType<double>()),
                               true,
                               QStringLiteral("7")};
    for (const ColumnKind kind : kinds) {
        TableDesc table;
        ColumnDesc column{QStringLiteral("C0"), QStringLiteral("栏"), kind,
                          kind == ColumnKind::Decimal ? 2 : 3, 0};
        table.columns = {column};
        for (const QVariant& v : values) {
            SCOPED_TRACE(QStringLiteral("kind %1, value %2 %3")
                             .arg(int(kind))
                             .arg(QString::fromLatin1(v.typeName()), v.toString())
                             .toStdString());
            // The value is written and posted, and the expected verdict is taken from ds.value(0,
            // 0) rather than v. Any conversion the data set makes on storing therefore reaches
            // both sides alike.
            ds.setValue(0, 0, v);
            ds.post();
            const Refusal expected = checkValue(column, ds.value(0, 0));
            // checkFields checks row 0 on column index 0 and must match checkValue in both verdict
            // and message text.
            const Refusal got = checkFields(table, ds, 0, {0});
            EXPECT_EQ(bool(got), bool(expected));
            EXPECT_EQ(got.text, expected.text);
        }
    }
}

} // namespace
