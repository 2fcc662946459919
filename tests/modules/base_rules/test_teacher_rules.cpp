/*
 * Runs the rows of a bs_Teacher maintenance through the rules that applyTeacherRules installs,
 * once for each database kind the suite is instantiated with. SetUp seeds departments 001 and 002
 * and one teacher code, T0101, in department 001. It also switches the global gUserID so that
 * department and edit rights can be tested, and TearDown puts the previous user back. The cases
 * cover the field checks in the order they are made, department and new/edit rights, duplicate
 * codes among unsaved rows, and how the online query password is kept out of the undo file.
 */
#include "common/globals.h"
#include "modules/base/teacher/teacher_rules.h"
#include "rulesfixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tavu;
using namespace tavu::test;

namespace {

class TeacherRules : public RulesFixture {
protected:
    // The base SetUp runs first so conn() has a database. gUserID is saved before it is
    // overwritten, so TearDown can restore it and no other test inherits "admin". T0101 is the
    // existing code that the letter-case duplicate case collides with.
    void SetUp() override {
        RulesFixture::SetUp();
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        for (const char* d : {"001", "002"})
            conn().exec(
                QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :d, 0)"),
                {{QStringLiteral("d"), QString::fromLatin1(d)}});
        conn().exec(QStringLiteral("insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, AtPOS) "
                                   "values ('T0101', '001', '王建国', 1)"));
    }
    void TearDown() override { gUserID = m_user; }

    // Builds the three columns every case needs. The department defaults to 001, which SetUp
    // creates, so only the department cases have to name one.
    static QVariantMap teacher(const char* no, const char* name, const char* depart = "001") {
        return {{QStringLiteral("TeacherNO"), QString::fromUtf8(no)},
                {QStringLiteral("TeacherName"), QString::fromUtf8(name)},
                {QStringLiteral("DepartNO"), QString::fromUtf8(depart)}};
    }
    // Takes the map by value, so the base row built by teacher() is left unchanged.
    // QVariantMap::insert replaces an existing key, so with() can also overwrite one of the three
    // base fields.
    static QVariantMap with(QVariantMap m, const char* field, const QVariant& v) {
        m.insert(QString::fromLatin1(field), v);
        return m;
    }

    QString m_user;
};

TEST_P(TeacherRules, RowsAreCheckedInTheWindowsOrder) {
    prandel::applyTeacherRules(open(QStringLiteral("bs_Teacher")));
    // Each limit is broken by exactly one character: the code T0123456789 has 11 characters
    // against 10, the name has 21 against 20, and the password has 16 against 15. "t0101" is
    // refused because of the seeded T0101, so the existence check ignores letter case. An empty
    // department passes while the unknown 009 does not.
    expectCases({
        {"fit", with(teacher("T0102", "李四"), "BirthDay", QStringLiteral("1980-05-01")), {}, {}},
        {"no code", teacher("", "李四"), QStringLiteral("教师代码、姓名不可为空 ！"),
         QStringLiteral("TeacherNO")},
        {"no name", teacher("T0102", "  "), QStringLiteral("教师代码、姓名不可为空 ！"),
         QStringLiteral("TeacherName")},
        {"code too long", teacher("T0123456789", "李四"), QStringLiteral("[教师代码]最长只能有10个字符！"),
         QStringLiteral("TeacherNO")},
        {"unsafe code", teacher("T/02", "李四"), QStringLiteral("[教师代码]中不可含有"),
         QStringLiteral("TeacherNO")},
        {"name too long", teacher("T0102", "一二三四五六七八九十一二三四五六七八九十一"),
         QStringLiteral("[姓名]最长只能有20个字符！"), QStringLiteral("TeacherName")},
        {"birthday not a date", with(teacher("T0102", "李四"), "BirthDay", QStringLiteral("五月")),
         QStringLiteral("[出生日期]不是有效的日期！"), QStringLiteral("BirthDay")},
        {"in service not a number", with(teacher("T0102", "李四"), "AtPOS", QStringLiteral("是")),
         QStringLiteral("[在职否]必须是整数！"), QStringLiteral("AtPOS")},
        {"password too long",
         with(teacher("T0102", "李四"), "WebPassWord", QStringLiteral("1234567890123456")),
         QStringLiteral("[网上查分密码]最长只能有15个字符！"), QStringLiteral("WebPassWord")},
        {"unknown department", teacher("T0102", "李四", "009"),
         QStringLiteral("第2行：科系代码[009]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
        {"no department (the tree's root)", teacher("T0102", "李四", ""), {}, {}},
        {"code used in the table, other letter case", teacher("t0101", "李四"),
         QStringLiteral("当前教师代码已经存在!\n重复的代码:t0101"), QStringLiteral("TeacherNO")},
    });
}

// Department rights come from the sy_UsersFlagInDepart row, which gives u1 access to 001 only, so
// a teacher in 002 is refused. Judging by the assertions, the second flag of setRights gates
// editing loaded rows and the first gates new rows.
TEST_P(TeacherRules, DepartmentsAndRightsFollowTheUser) {
    conn().exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', '001', 1)"));
    // Set after the rights row is inserted and before open() and applyTeacherRules, so both run as
    // u1.
    gUserID = QStringLiteral("u1");
    core::Maintenance& m = open(QStringLiteral("bs_Teacher"));
    prandel::applyTeacherRules(m);
    expectCases({
        {"own department", teacher("T0102", "李四", "001"), {}, {}},
        {"department of another user", teacher("T0201", "刘志强", "002"),
         QStringLiteral("第2行：科系代码[002]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
    });

    // A loaded teacher keeps its own code; without the edit right it may not be changed at all.
    ASSERT_EQ(ds().rowCount(), 1);
    ds().setRecNo(0);
    ds().edit();
    ds().setValue(QStringLiteral("Remark"), QStringLiteral("教研组长"));
    // The seeded T0101 is edited in place and must not clash with its own code. checkRow runs a
    // second time only to print the refusal text if the expectation fails.
    EXPECT_FALSE(m.checkRow(0)) << m.checkRow(0).text.toStdString();
    m.setRights({true, false, true});
    EXPECT_EQ(m.checkRow(0).text, core::kNoEditRight);
    // The Remark edit is dropped so that the no-new-right case that follows starts with no row in
    // edit state.
    ds().cancel();
    m.setRights({false, true, true});
    expectCases({{"no new right", teacher("T0102", "李四"), core::kNoNewRight, {}}});
}

// Both rows carry the code T0301 and neither has reached the table yet, so the clash can only be
// found among the pending rows. save() is refused as well, and the count stays at 1, the seeded
// T0101.
TEST_P(TeacherRules, ACodeTypedTwiceIsNamedAsTheTeacherCode) {
    core::Maintenance& m = open(QStringLiteral("bs_Teacher"));
    prandel::applyTeacherRules(m);
    for (const char* name : {"李四", "张三"}) {
        ds().append();
        for (auto [k, v] : teacher("T0301", name).asKeyValueRange())
            ds().setValue(k, v);
        ds().post();
    }
    const core::Refusal r = m.checkDuplicateKeys();
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("字段名[教师代码] 是主键"))) << r.text.toStdString();
    EXPECT_EQ(r.column, QStringLiteral("TeacherNO"));
    EXPECT_EQ(m.save().outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_Teacher")).toInt(), 1);
}

// The undo file goes into a temporary directory that is removed with the test. Saving must succeed
// without an undo warning, and the plain password must reach the table.
TEST_P(TeacherRules, TheOnlineQueryPasswordIsSavedButNeverLeftInTheUndoFileInTheClear) {
    QTemporaryDir undo;
    core::Maintenance& m = open(QStringLiteral("bs_Teacher"));
    m.setUndoFile(undo.path(), QStringLiteral("Course.Dat"));
    prandel::applyTeacherRules(m);
    ds().append();
    for (auto [k, v] :
         with(teacher("T0102", "李四"), "WebPassWord", QStringLiteral("s3cret")).asKeyValueRange())
        ds().setValue(k, v);
    const core::Result r = m.save();
    ASSERT_TRUE(r.done()) << r.error.toStdString() << r.refusal.text.toStdString();
    EXPECT_TRUE(r.undoWarning.isEmpty());
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("select WebPassWord from bs_Teacher where TeacherNO='T0102'"))
                  .toString(),
              QStringLiteral("s3cret"));
    QFile file(undo.filePath(QStringLiteral("Course.Dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is searched for the password in both its 8-bit and UTF-16 byte forms.
    EXPECT_FALSE(bytes.contains(QByteArrayLiteral("s3cret")));
    const QString wide = QStringLiteral("s3cret");
    // utf16() yields two bytes per character, so 6 characters give 12 bytes. Only the machine's
    // native byte order is checked.
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)));
    EXPECT_FALSE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// Repeats every TeacherRules test for each kind in TAVU_DB_KINDS, with each run named by
// TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, TeacherRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
