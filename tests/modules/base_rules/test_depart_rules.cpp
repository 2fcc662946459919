/*
 * Checks the department-table rules on each database kind. The fixture seeds departments 001, 002
 * and 003 and one class of 001, and departs() counts stored rows with a given code. The tests
 * check refusals for single rows and the caption used when two loaded rows share a key under the
 * school and bureau wordings. They also check that a department with classes cannot be deleted
 * while one without classes is removed.
 */
#include "modules/base/depart_rules.h"
#include "rulesfixture.h"

#include "platform/db/connection.h"

using namespace tavu;
using namespace tavu::test;

namespace {

class DepartRules : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        for (const char* sql : {
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 1)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 1)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('003', '基础部', 0)",
                 "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, StudyYears) "
                 "values ('001', '2024001010101', '24级计算机1班', '2024-09-01 00:00:00', 3)",
             })
            conn().exec(QString::fromUtf8(sql));
    }
    // Returns 1 or 0, since DepartNO holds one row per code.
    int departs(const char* code) {
        return conn()
            .scalar(QStringLiteral("select count(*) from bs_Depart where DepartNO=:D"),
                    {{QStringLiteral("D"), QString::fromLatin1(code)}})
            .toInt();
    }
};

QVariantMap depart(const char* code, const char* name) {
    return {{QStringLiteral("DepartNO"), QString::fromUtf8(code)},
            {QStringLiteral("DepartName"), QString::fromUtf8(name)}};
}

// A name of blanks counts as empty. 1234 has four characters against three, and the name has 51
// against 50. The dots case expects only the opening of the message the slash case gives in full.
// " 002 " is trimmed before the duplicate lookup, and the message shows the trimmed code.
TEST_P(DepartRules, RowsAreCheckedInTheWindowsOrder) {
    prandel::applyDepartRules(open(QStringLiteral("bs_Depart"), QStringLiteral("order by DepartNO")));
    expectCases({
        {"fit", depart("004", "旅游服务系"), {}, {}},
        {"no code", depart("", "旅游服务系"), QStringLiteral("代码和名称不可为空！"),
         QStringLiteral("DepartNO")},
        {"blank name", depart("004", "  "), QStringLiteral("代码和名称不可为空！"),
         QStringLiteral("DepartName")},
        {"code too long", depart("1234", "长代码系"), QStringLiteral("[代码]最长只能有3个字符！"),
         QStringLiteral("DepartNO")},
        {"code with a slash", depart("a/b", "斜杠系"),
         QStringLiteral("[代码]中不可含有“/”、“\\”、“..”或控制字符！"), QStringLiteral("DepartNO")},
        {"code with dots", depart("..", "点系"), QStringLiteral("[代码]中不可含有"),
         QStringLiteral("DepartNO")},
        {"name too long",
         depart("004", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二"
                       "三四五六七八九十一"),
         QStringLiteral("[名称]最长只能有50个字符！"), QStringLiteral("DepartName")},
        {"code used in the table", depart("001", "重复系"),
         QStringLiteral("当前科系代码已经存在！\n重复的代码:001"), QStringLiteral("DepartNO")},
        {"code used, with blanks around", depart(" 002 ", "重复系"),
         QStringLiteral("当前科系代码已经存在！\n重复的代码:002"), QStringLiteral("DepartNO")},
    });
}

// In DepartNO order row 1 is 002. Giving it code 001 makes two loaded rows share a key. The
// refusal starts with the wording's caption, and 002 stays in the table.
TEST_P(DepartRules, KeyTwiceAmongTheLoadedRowsNamesTheEditionsCaption) {
    struct Case {
        const char* name;
        prandel::DepartWording wording;
        QString caption;
    };
    const Case cases[] = {
        {"school", prandel::schoolDepartWording(), QStringLiteral("字段名[科系代码] 是主键")},
        {"bureau", prandel::bureauDepartWording(), QStringLiteral("字段名[系/学部代码] 是主键")},
    };
    for (const Case& c : cases) {
        // Each case calls open again and applies its own wording before making the change.
        core::Maintenance& m = open(QStringLiteral("bs_Depart"), QStringLiteral("order by DepartNO"));
        prandel::applyDepartRules(m, c.wording);
        // The second department takes the first one's code.
        ds().setRecNo(1);
        ds().setValue(QStringLiteral("DepartNO"), QStringLiteral("001"));
        ds().post();
        const core::Result r = m.save();
        EXPECT_EQ(r.outcome, core::Result::Outcome::Refused) << c.name;
        EXPECT_TRUE(r.refusal.text.startsWith(c.caption)) << c.name << ": " << r.refusal.text.toStdString();
        EXPECT_EQ(departs("002"), 1) << c.name;
    }
}

// The school and bureau cases both try 001, which has a class, and each is refused with its own
// wording. The last case removes 003, which has none. checkRemove and remove must agree in every
// case.
TEST_P(DepartRules, DepartmentWithClassesIsNotDeleted) {
    struct Case {
        const char* name;
        prandel::DepartWording wording;
        const char* code;
        QString refusal; // "" when the department goes
    };
    const Case cases[] = {
        {"school, has a class", prandel::schoolDepartWording(), "001",
         QStringLiteral("该科系已经建立了班级，请先删除相关班级后再删除此科系！")},
        {"bureau, has a class", prandel::bureauDepartWording(), "001",
         QStringLiteral("该系/学部已经建立了班级，请先删除相关班级后再删除此系/学部！")},
        {"no class (another department has one)", prandel::schoolDepartWording(), "003", {}},
    };
    for (const Case& c : cases) {
        core::Maintenance& m = open(QStringLiteral("bs_Depart"), QStringLiteral("order by DepartNO"));
        prandel::applyDepartRules(m, c.wording);
        int row = -1;
        // Codes are compared trimmed, and the last matching row is kept.
        for (int r = 0; r < ds().rowCount(); ++r)
            if (ds().value(r, ds().fieldIndex(QStringLiteral("DepartNO"))).toString().trimmed() ==
                QLatin1String(c.code))
                row = r;
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(m.checkRemove(row).text, c.refusal) << c.name;
        const core::Result r = m.remove(row);
        EXPECT_EQ(r.done(), c.refusal.isEmpty()) << c.name;
        EXPECT_EQ(departs(c.code), c.refusal.isEmpty() ? 0 : 1) << c.name;
    }
    // After all three cases, 001 has survived both refused deletes and 002 was never touched.
    EXPECT_EQ(departs("001"), 1);
    EXPECT_EQ(departs("002"), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, DepartRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
