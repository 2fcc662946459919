/*
 * Checks the class-table rules against each database kind the suite is instantiated with. The
 * fixture seeds departments 001 and 002 and one class of 002, and runs as admin. klass() builds
 * rows that leave out any field given as empty. The tests check the refusal text and column for
 * single rows and the department caption under the bureau names. They also check that two unsaved
 * rows whose codes differ only in letter case block the whole save, and which key column the table
 * description picks for each set of names.
 */
#include "modules/base/class_rules.h"
#include "rulesfixture.h"

#include "common/globals.h"
#include "platform/db/connection.h"

#include <QDate>

using namespace tavu;
using namespace tavu::test;

namespace {

class ClassRules : public RulesFixture {
protected:
    // The current gUserID is kept before the tests switch to admin, so that TearDown can put it
    // back and the global does not carry into later tests.
    void SetUp() override {
        RulesFixture::SetUp();
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        // The seeded class 2025002010101 belongs to department 002. The last case in
        // RowsAreCheckedInTheWindowsOrder reuses that code on a row of department 001.
        for (const char* sql : {
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 1)",
                 "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 1)",
                 "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, StudyYears) "
                 "values ('002', '2025002010101', '25级数控1班', '2025-09-01 00:00:00', 3)",
             })
            conn().exec(QString::fromUtf8(sql));
    }
    void TearDown() override { gUserID = m_user; }
    QString m_user;
};

// A class row; fields given as "" are left out.
QVariantMap klass(const char* code, const char* name, const QVariant& inDate, const QVariant& years,
                  const char* depart = "001") {
    // DepartNO is always present and defaults to 001, the seeded department every case but the
    // unknown-department one uses.
    QVariantMap m{{QStringLiteral("DepartNO"), QString::fromUtf8(depart)}};
    // *code reads only the first character, so passing "" omits ClassNO entirely rather than
    // storing an empty string. The "no code" case relies on this.
    if (*code) m.insert(QStringLiteral("ClassNO"), QString::fromUtf8(code));
    if (*name) m.insert(QStringLiteral("ClassName"), QString::fromUtf8(name));
    // A default QVariant, written {} at the call site, is invalid and leaves InDate out. A QString
    // such as "2026-13-01" is valid, so it is kept for the date check to reject.
    if (inDate.isValid()) m.insert(QStringLiteral("InDate"), inDate);
    if (years.isValid()) m.insert(QStringLiteral("StudyYears"), years);
    return m;
}

// One message is expected for all four missing-field cases, so only the expected column tells them
// apart.
const QString kRequired = QStringLiteral("班级代码、名称、入学时间、学制不可为空!");
const QDate kDay(2026, 9, 1);

// Each case breaks exactly one rule on an otherwise fitting row, so the expected text and column
// come from that rule alone.
TEST_P(ClassRules, RowsAreCheckedInTheWindowsOrder) {
    prandel::applyClassRules(open(QStringLiteral("bs_Class")));
    QVariantMap recruiting = klass("2026001010101", "26级计算机1班", kDay, 3);
    // "TF" is two characters, one more than NewCLassID allows. Every other field stays as in the
    // fitting row.
    recruiting.insert(QStringLiteral("NewCLassID"), QStringLiteral("TF"));
    // The lengths are exceeded by one or more: the code "2026001010101XYZ9" has 17 characters
    // against 15, and the name has 21 against 20. The backslash case expects only the opening of
    // its message.
    expectCases({
        {"fit", klass("2026001010101", "26级计算机1班", kDay, 3), {}, {}},
        {"no code", klass("", "26级计算机1班", kDay, 3), kRequired, QStringLiteral("ClassNO")},
        {"no name", klass("2026001010101", "", kDay, 3), kRequired, QStringLiteral("ClassName")},
        {"no date of entry", klass("2026001010101", "26级计算机1班", {}, 3), kRequired,
         QStringLiteral("InDate")},
        {"no length of study", klass("2026001010101", "26级计算机1班", kDay, {}), kRequired,
         QStringLiteral("StudyYears")},
        {"code too long", klass("2026001010101XYZ9", "26级计算机1班", kDay, 3),
         QStringLiteral("[班级代码]最长只能有15个字符！"), QStringLiteral("ClassNO")},
        {"code with a backslash", klass("2026\\01", "26级计算机1班", kDay, 3),
         QStringLiteral("[班级代码]中不可含有"), QStringLiteral("ClassNO")},
        {"name too long", klass("2026001010101", "一二三四五六七八九十一二三四五六七八九十一", kDay, 3),
         QStringLiteral("[班级名称]最长只能有20个字符！"), QStringLiteral("ClassName")},
        {"date of entry not a date", klass("2026001010101", "26级计算机1班", QStringLiteral("2026-13-01"), 3),
         QStringLiteral("[入校时间]不是有效的日期！"), QStringLiteral("InDate")},
        {"length of study not a number", klass("2026001010101", "26级计算机1班", kDay, QStringLiteral("三")),
         QStringLiteral("[学制(年)]必须是整数！"), QStringLiteral("StudyYears")},
        {"recruiting flag too long", recruiting, QStringLiteral("[正在招生]最长只能有1个字符！"),
         QStringLiteral("NewCLassID")},
        {"unknown department", klass("2026009010101", "26级旅游1班", kDay, 3, "009"),
         QStringLiteral("第2行：科系代码[009]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
        {"code used by a class of another department", klass("2025002010101", "重复", kDay, 3, "001"),
         QStringLiteral("当前班级代码已经存在!\n重复的代码:2025002010101"), QStringLiteral("ClassNO")},
    });
}

// The bureau names change only the department caption in the refusal; the row and department 009
// are the same as in the school case.
TEST_P(ClassRules, BureauEditionNamesItsDepartment) {
    prandel::ClassWindowNames names = prandel::bureauClassNames();
    names.classNo = QStringLiteral("ClassNO"); // the test database has the school's class table
    prandel::applyClassRules(open(QStringLiteral("bs_Class")), names);
    expectCases({
        {"unknown department", klass("2026009010101", "26级旅游1班", kDay, 3, "009"),
         QStringLiteral("第2行：系/学部代码[009]不存在或您无权使用该系/学部！"), QStringLiteral("DepartNO")},
    });
}

// The codes 2026A01 and 2026a01 differ only in letter case, yet the save is refused on ClassNO.
// Since the table still holds only the seeded class afterwards, neither row was written.
TEST_P(ClassRules, CodeTwiceAmongTheLoadedRowsWhateverItsLetterCase) {
    core::Maintenance& m = open(QStringLiteral("bs_Class"));
    prandel::applyClassRules(m);
    for (const char* code : {"2026A01", "2026a01"}) {
        ds().append();
        for (auto [field, value] : klass(code, "26级", kDay, 3).asKeyValueRange())
            ds().setValue(field, value);
        ds().post();
    }
    const core::Result r = m.save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_TRUE(r.refusal.text.startsWith(QStringLiteral("字段名[班级代码] 是主键")))
        << r.refusal.text.toStdString();
    EXPECT_EQ(r.refusal.column, QStringLiteral("ClassNO"));
    // A count of 1 means only the class from SetUp is in the table.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Class")).toInt(), 1);
}

// This test needs no database. The school names key on ClassNO and the bureau names on ClassNO_L.
// The bureau description drops ClassNO, keeps the school caption and the Required flag on
// ClassNO_L, and lists ClassNO_L among its code columns.
TEST(ClassTableDesc, TheBureauEditionKeysItsOwnCodeColumn) {
    const core::TableDesc school = prandel::classTableDesc(prandel::schoolClassNames());
    EXPECT_EQ(school.key, QStringList{QStringLiteral("ClassNO")});
    const core::TableDesc bureau = prandel::classTableDesc(prandel::bureauClassNames());
    EXPECT_EQ(bureau.name, QStringLiteral("bs_Class"));
    EXPECT_EQ(bureau.key, QStringList{QStringLiteral("ClassNO_L")});
    ASSERT_NE(bureau.column(QStringLiteral("ClassNO_L")), nullptr);
    EXPECT_EQ(bureau.column(QStringLiteral("ClassNO_L"))->caption, QStringLiteral("班级代码"));
    EXPECT_TRUE(bureau.column(QStringLiteral("ClassNO_L"))->has(core::Required));
    EXPECT_EQ(bureau.column(QStringLiteral("ClassNO")), nullptr);
    EXPECT_TRUE(bureau.codeColumns().contains(QStringLiteral("ClassNO_L")));
}

// Each TEST_P above runs once for every kind in TAVU_DB_KINDS, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, ClassRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
