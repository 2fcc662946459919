/*
 * Checks the course-table rules on each database kind. The fixture runs as admin, seeds department
 * 001 and course 01001, and addDepart() can add further departments inside a test. The tests check
 * refusals in the window's order, including a course of department 000 that is refused until 000
 * exists. They also check that saving keeps the credit, trims codes, and writes nothing when two
 * new rows share a code.
 */
#include "common/globals.h"
#include "modules/base/course/course_rules.h"
#include "rulesfixture.h"

using namespace tavu;
using namespace tavu::test;

namespace {

class CourseRules : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        addDepart(QStringLiteral("001"));
        conn().exec(QStringLiteral("insert into bs_Course (CourseNO, DepartNO, CourseName) "
                                   "values ('01001', '001', '程序设计')"));
    }
    void TearDown() override { gUserID = m_user; }

    void addDepart(const QString& no) {
        conn().exec(
            QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :d, 0)"),
            {{QStringLiteral("d"), no}});
    }
    // The code, name and department are inserted last, so they override the same keys if more
    // carries them.
    static QVariantMap course(const char* no, const char* name, const char* depart = "001",
                              QVariantMap more = {}) {
        more.insert(QStringLiteral("CourseNO"), QString::fromUtf8(no));
        more.insert(QStringLiteral("CourseName"), QString::fromUtf8(name));
        more.insert(QStringLiteral("DepartNO"), QString::fromUtf8(depart));
        return more;
    }

    QString m_user;
};

TEST_P(CourseRules, RowsAreCheckedInTheWindowsOrder) {
    prandel::applyCourseRules(open(QStringLiteral("bs_Course")));
    const QString credit = QStringLiteral("XueFen");
    const QString hours = QStringLiteral("CourseTimes");
    // Limits are broken by one: 010020 has six characters against five, the name has 21 against
    // 20, and AB has two against one. Only the credit refusal appends the offending text.
    expectCases({
        {"fit", course("01002", "数据库应用", "001", {{credit, QStringLiteral("2.5")}, {hours, 54}}), {}, {}},
        {"no code", course("", "数据库应用"), QStringLiteral("课程代码和名称不可为空!"),
         QStringLiteral("CourseNO")},
        {"no name", course("01002", ""), QStringLiteral("课程代码和名称不可为空!"),
         QStringLiteral("CourseName")},
        {"code too long", course("010020", "数据库应用"), QStringLiteral("[课程代码]最长只能有5个字符！"),
         QStringLiteral("CourseNO")},
        {"unsafe code", course("..", "数据库应用"), QStringLiteral("[课程代码]中不可含有"),
         QStringLiteral("CourseNO")},
        {"name too long", course("01002", "一二三四五六七八九十一二三四五六七八九十一"),
         QStringLiteral("[课程名称]最长只能有20个字符！"), QStringLiteral("CourseName")},
        {"credit not a number", course("01002", "数据库应用", "001", {{credit, QStringLiteral("两分")}}),
         QStringLiteral("[学分]必须是数字！\n错误的内容:两分"), QStringLiteral("XueFen")},
        {"hours not whole", course("01002", "数据库应用", "001", {{hours, QStringLiteral("1.5")}}),
         QStringLiteral("[课时数]必须是整数！"), QStringLiteral("CourseTimes")},
        {"course type too long",
         course("01002", "数据库应用", "001", {{QStringLiteral("CourseTypeID"), QStringLiteral("AB")}}),
         QStringLiteral("[课程类别]最长只能有1个字符！"), QStringLiteral("CourseTypeID")},
        {"public course while 000 is no department", course("00001", "语文", "000"),
         QStringLiteral("第2行：科系代码[000]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
        {"code used in the table", course("01001", "再次"),
         QStringLiteral("当前课程代码已经存在!\n重复的代码:01001"), QStringLiteral("CourseNO")},
    });
    // The same open window now accepts the 000 row. The department lookup therefore reads
    // bs_Depart at each check rather than once when the rules were applied.
    addDepart(QStringLiteral("000"));
    expectCases({{"public course once 000 is a department", course("00001", "语文", "000"), {}, {}}});
}

TEST_P(CourseRules, SavedCoursesKeepTheirCreditAndAreNamedAsTheCourseCodeWhenTypedTwice) {
    core::Maintenance& m = open(QStringLiteral("bs_Course"));
    prandel::applyCourseRules(m);
    const auto add = [this](const QVariantMap& values) {
        ds().append();
        for (auto it = values.begin(); it != values.end(); ++it)
            ds().setValue(it.key(), it.value());
        ds().post();
    };
    add(course("01009", "数据库应用", "001", {{QStringLiteral("XueFen"), QStringLiteral("2.5")}}));
    // The code is typed with blanks around it. The count below finds it under 01010, so it was
    // stored trimmed.
    add(course(" 01010 ", "操作系统"));
    ASSERT_TRUE(m.save().done());
    EXPECT_DOUBLE_EQ(
        conn().scalar(QStringLiteral("select XueFen from bs_Course where CourseNO='01009'")).toDouble(), 2.5);
    // Codes are stored trimmed.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Course where CourseNO='01010'")).toInt(),
              1);

    // Both rows are new and share 01011. Neither is written, while 01009 and 01010 remain saved
    // from the first save.
    add(course("01011", "计算机网络"));
    add(course("01011", "网络工程"));
    const core::Result r = m.save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_TRUE(r.refusal.text.startsWith(QStringLiteral("字段名[课程代码] 是主键")))
        << r.refusal.text.toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Course where CourseNO='01011'")).toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(Db, CourseRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
