/*
 * Checks the exam-type rules one candidate row at a time, on each database kind the suite is
 * instantiated for. Each case gives a row, the refusal text it expects and the column the refusal
 * points at. An empty text and column mean the row passes.
 */
#include "modules/base/examtype/examtype_rules.h"
#include "rulesfixture.h"

using namespace tavu;
using namespace tavu::test;

namespace {

using ExamTypeRules = RulesFixture;

TEST_P(ExamTypeRules, RowsAreCheckedInTheWindowsOrder) {
    // Stored before the rules are applied, so the "code used in the table" case finds '01' already
    // in bs_ExamType.
    conn().exec(QStringLiteral("insert into bs_ExamType (ExamTypeNO, ExamName) values ('01', '期中')"));
    prandel::applyExamTypeRules(open(QStringLiteral("bs_ExamType")));
    // A percent left as an invalid QVariant keeps ScorePercent out of the map, so those rows leave
    // the field unset.
    const auto row = [](const char* no, const char* name, QVariant percent = {}) {
        QVariantMap m{{QStringLiteral("ExamTypeNO"), QString::fromUtf8(no)},
                      {QStringLiteral("ExamName"), QString::fromUtf8(name)}};
        if (percent.isValid()) m.insert(QStringLiteral("ScorePercent"), percent);
        return m;
    };
    expectCases({
        {"fit", row("02", "期末", 60), {}, {}},
        {"no code", row("", "期末"), QStringLiteral("考试代码、名称不可为空!"), QStringLiteral("ExamTypeNO")},
        {"no name", row("02", " "), QStringLiteral("考试代码、名称不可为空!"), QStringLiteral("ExamName")},
        {"code too long", row("123456", "期末"), QStringLiteral("[代码]最长只能有5个字符！"),
         QStringLiteral("ExamTypeNO")},
        {"unsafe code", row("a/b", "期末"), QStringLiteral("[代码]中不可含有"), QStringLiteral("ExamTypeNO")},
        {"share not a number", row("02", "期末", QStringLiteral("六十")),
         QStringLiteral("[占总评百比分比(%)]必须是整数！"), QStringLiteral("ScorePercent")},
        {"share above 100", row("02", "期末", 101), QStringLiteral("[占总评百比分比(%)]必须在0到100之间！"),
         QStringLiteral("ScorePercent")},
        {"share 0 and 100 pass", row("03", "补考", 100), {}, {}},
        {"code used in the table", row("01", "再次"), QStringLiteral("当前考试代码已经存在!"),
         QStringLiteral("ExamTypeNO")},
    });
}

INSTANTIATE_TEST_SUITE_P(Db, ExamTypeRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
