/*
 * Tests the student rules on bs_Student: the order of the checks on a new row, which departments
 * and classes a user may choose, how a save of one to many rows finds a number already taken, and
 * how a delete removes a student with the dependent rows or removes nothing. SetUp stores two
 * departments, class C1 under '001' and D1 under '002', and students C101 and C102 in C1.
 * openStudents loads them in number order, so row 0 is C101. The last test needs no database and
 * checks grid columns and titles for both sets of names.
 */
#include "common/core/tabledesc.h"
#include "common/globals.h"
#include "modules/base/student/student_rules.h"
#include "platform/db/command.h"
#include "rulesfixture.h"

using namespace tavu;
using namespace tavu::test;

namespace {

class StudentRules : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        // The user in force before the test is kept in m_user and put back by TearDown, since
        // tests change gUserID.
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        for (
            const char* sql : {
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)",
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
                "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
                "('001', 'C1', '计算机1班', 2024, 3, 0)",
                "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
                "('002', 'D1', '数控1班', 2024, 3, 0)",
                "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) values "
                "('C101', '001', 'C1', 1, '张三')",
                "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) values "
                "('C102', '001', 'C1', 2, '李四')",
            })
            conn().exec(QString::fromUtf8(sql));
    }
    void TearDown() override { gUserID = m_user; }

    core::Maintenance& openStudents(QString* failedStep = nullptr) {
        core::Maintenance& m = open(QStringLiteral("bs_Student"), QStringLiteral("order by StudentNO"));
        // failedStep, when given, is handed to the rules; the delete test reads from it which step
        // failed.
        prandel::applyStudentRules(m, prandel::schoolStudentNames(), failedStep);
        return m;
    }

    // A fit new student of class C1 with some values changed (an invalid QVariant leaves a field empty).
    static QVariantMap student(const QVariantMap& changes = {}) {
        QVariantMap m{{QStringLiteral("DepartNO"), QStringLiteral("001")},
                      {QStringLiteral("ClassNO"), QStringLiteral("C1")},
                      {QStringLiteral("StudentNO"), QStringLiteral("C105")},
                      {QStringLiteral("StudentName"), QStringLiteral("孙八")}};
        // insert replaces a key's default, so one change can also empty a default field with an
        // empty or invalid value.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }

    int count(const QString& sql) {
        db::Command q(conn(), sql);
        q.exec();
        // -1 marks a query that returned no row, which never equals an expected count.
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString m_user;
};

const QString kRequired = QStringLiteral("科系代码、班级代码、学号、姓名不可为空！");

TEST_P(StudentRules, NewRowsAreCheckedInTheWindowsOrder) {
    openStudents();
    // Builds a fit student with just one field changed.
    const auto s = [](const char* field, QVariant v) { return student({{QString::fromLatin1(field), v}}); };
    // The "number used in the table" case uses lower-case c101 against the stored C101, so the
    // duplicate check ignores letter case. The class case keeps C1 under department 002, which
    // holds only D1.
    expectCases({
        {"fit", student(), {}, {}},
        {"no department", s("DepartNO", QString()), kRequired, QStringLiteral("DepartNO")},
        {"no class", s("ClassNO", QStringLiteral(" ")), kRequired, QStringLiteral("ClassNO")},
        {"no number", s("StudentNO", QString()), kRequired, QStringLiteral("StudentNO")},
        {"no name", s("StudentName", QString()), kRequired, QStringLiteral("StudentName")},
        {"number too long", s("StudentNO", QStringLiteral("1234567890123456")),
         QStringLiteral("[学号]最长只能有15个字符！\n过长的内容:1234567890123456"),
         QStringLiteral("StudentNO")},
        {"number with a path", s("StudentNO", QStringLiteral("C1/05")), QStringLiteral("[学号]中不可含有"),
         QStringLiteral("StudentNO")},
        {"number in class not whole", s("SN_NO", QStringLiteral("七")), QStringLiteral("[编号]必须是整数！"),
         QStringLiteral("SN_NO")},
        {"sex too long", s("Sex", QStringLiteral("男生们")), QStringLiteral("[性别]最长只能有2个字符！"),
         QStringLiteral("Sex")},
        {"birthday not a date", s("BirthDay", QStringLiteral("去年")),
         QStringLiteral("[出生日期]不是有效的日期！"), QStringLiteral("BirthDay")},
        {"score with three decimals", s("InSumScore", QStringLiteral("512.345")),
         QStringLiteral("[入学总分]必须是最多2位小数的数字！"), QStringLiteral("InSumScore")},
        {"hobbies too long", s("AiHao", QString(31, QLatin1Char('x'))),
         QStringLiteral("[特长与爱好]最长只能有30个字符！"), QStringLiteral("AiHao")},
        {"address too long", s("Address", QString(51, QLatin1Char('x'))),
         QStringLiteral("[家庭住址]最长只能有50个字符！"), QStringLiteral("Address")},
        {"unknown department", s("DepartNO", QStringLiteral("009")),
         QStringLiteral("科系代码[009]不存在或您无权使用该科系！"), QStringLiteral("DepartNO")},
        {"class of another department", s("DepartNO", QStringLiteral("002")),
         QStringLiteral("班级代码[C1]不存在或不属于科系[002]！"), QStringLiteral("ClassNO")},
        {"number used in the table", s("StudentNO", QStringLiteral("c101")),
         QStringLiteral("当前学生学号已经存在!\n重复的代码:c101"), QStringLiteral("StudentNO")},
    });
}

TEST_P(StudentRules, DepartmentsOutsideTheUsersAreRefused) {
    // The clerk is granted only '002'; TearDown restores the previous user after gUserID is
    // changed here.
    conn().exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('clerk', '002', 1)"));
    gUserID = QStringLiteral("clerk");
    openStudents();
    expectCases({
        {"own department",
         student({{QStringLiteral("DepartNO"), QStringLiteral("002")},
                  {QStringLiteral("ClassNO"), QStringLiteral("D1")}}),
         {},
         {}},
        {"another department", student(), QStringLiteral("科系代码[001]不存在或您无权使用该科系！"),
         QStringLiteral("DepartNO")},
    });
}

TEST_P(StudentRules, ALoadedRowMayKeepItsNumberButNotTakeAnother) {
    core::Maintenance& m = openStudents();
    ASSERT_EQ(ds().rowCount(), 2);
    // Row 1 is C102 in number order.
    ds().setRecNo(1);
    ds().edit();
    ds().setValue(QStringLiteral("StudentName"), QStringLiteral("李四改"));
    // Changing only the name keeps the row's own number, which must not count as a duplicate of
    // itself.
    EXPECT_FALSE(m.checkRow(1));
    // C101 belongs to the other loaded row, so taking it is refused with the number quoted.
    ds().setValue(QStringLiteral("StudentNO"), QStringLiteral("C101"));
    const core::Refusal r = m.checkRow(1);
    EXPECT_EQ(r.text, QStringLiteral("当前学生学号已经存在!\n重复的代码:C101"));
    EXPECT_EQ(r.column, QStringLiteral("StudentNO"));
    // Cancel drops both edits, so nothing of this test is posted.
    ds().cancel();
}

// A save of many rows counts their numbers together: a number of the table in any letter case among
// fresh ones is refused on its own row, a loaded row keeping its number passes, and once the number
// is changed every row is written.
TEST_P(StudentRules, ANumberOfTheTableAmongManyNewRowsIsRefusedOnItsRow) {
    core::Maintenance& m = openStudents();
    // A loaded row edited without changing its number; it must pass, and after the second save it
    // must be written.
    ds().setRecNo(0);
    ds().setValue(QStringLiteral("StudentName"), QStringLiteral("张三改"));
    ds().post();
    // Nine new rows N0 to N8, except that the seventh (i == 6) takes c102, the lower-case number
    // of a stored student.
    for (int i = 0; i < 9; ++i) {
        ds().append();
        const QVariantMap values = student(
            {{QStringLiteral("StudentNO"), i == 6 ? QStringLiteral("c102") : QStringLiteral("N%1").arg(i)}});
        for (auto it = values.begin(); it != values.end(); ++it)
            ds().setValue(it.key(), it.value());
        ds().post();
    }
    const core::Result refused = m.save();
    ASSERT_EQ(refused.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(refused.refusal.text, QStringLiteral("当前学生学号已经存在!\n重复的代码:c102"));
    EXPECT_EQ(refused.refusal.column, QStringLiteral("StudentNO"));
    // refusal.row indexes the data set, so it leads back to the very row holding c102.
    EXPECT_EQ(ds().value(refused.refusal.row, ds().fieldIndex(QStringLiteral("StudentNO"))).toString(),
              QStringLiteral("c102"));
    // Nothing is written when any row is refused: the table still holds only C101 and C102.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), 2);

    // Changing the refused row's number to N6 clears the clash; the save then writes 9 new rows, 2
    // + 9 = 11.
    ds().setValue(refused.refusal.row, ds().fieldIndex(QStringLiteral("StudentNO")), QStringLiteral("N6"));
    ds().post();
    ASSERT_TRUE(m.save().done());
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), 11);
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentName='张三改'")), 1);
}

// A save of more new rows than one part of the number count holds (500): a number of the table is
// refused on its own row in whichever part it stands, in another letter case as well; numbers made
// only of digits, one differing from a number of the table by a leading zero, pass, and are written
// once none is taken.
TEST_P(StudentRules, ATakenNumberInAnyPartOfALargeSaveIsRefusedOnItsRow) {
    // Stored under D1, so '0123' is taken while the new rows' '123' differs from it only by the
    // leading zero.
    conn().exec(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                               "values ('0123', '002', 'D1', 3, '王五')"));
    // 1200 rows fill three parts of 500: rows 0 to 499, 500 to 999 and 1000 to 1199.
    const int n = 1200;
    const auto fill = [&](int at, const QString& taken) {
        for (int i = 0; i < n; ++i) {
            ds().append();
            // Row at takes the case's number and row 5 gets '123'. Every other row gets a number
            // made only of digits, such as 20240000042 for i = 42, which is 11 characters.
            const QString number = i == at  ? taken
                                   : i == 5 ? QStringLiteral("123")
                                            : QStringLiteral("2024%1").arg(i, 7, 10, QLatin1Char('0'));
            const QVariantMap values =
                student({{QStringLiteral("StudentNO"), number}, {QStringLiteral("SN_NO"), i}});
            for (auto it = values.begin(); it != values.end(); ++it)
                ds().setValue(it.key(), it.value());
            ds().post();
        }
    };
    const struct {
        int at; // the new row that takes the number, in the first, second and third part
        const char* taken;
    } cases[] = {{0, "c101"}, {777, "C102"}, {1150, "0123"}};
    // Row 0 falls in the first part, 777 in the second and 1150 in the third; c101 differs from
    // the stored C101 by letter case only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        core::Maintenance& m = openStudents();
        fill(c.at, QString::fromLatin1(c.taken));
        const core::Result refused = m.save();
        ASSERT_EQ(refused.outcome, core::Result::Outcome::Refused) << refused.error.toStdString();
        EXPECT_EQ(refused.refusal.text,
                  QStringLiteral("当前学生学号已经存在!\n重复的代码:") + QString::fromLatin1(c.taken));
        EXPECT_EQ(ds().value(refused.refusal.row, ds().fieldIndex(QStringLiteral("SN_NO"))).toInt(), c.at);
        // A refusal in any part writes none of the 1200 rows: the table keeps C101, C102 and 0123.
        EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), 3);
    }
    core::Maintenance& m = openStudents();
    // -1 matches no index, so no row takes a number; all 1200 are written, 3 + 1200 = 1203.
    fill(-1, QString());
    const core::Result saved = m.save();
    ASSERT_TRUE(saved.done()) << (saved.error + saved.refusal.text).toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student")), 3 + n);
    // Both '123' and '0123' are stored, so numbers are compared as text, not by value.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO in ('123', '0123')")), 2);
}

TEST_P(StudentRules, DeleteTakesTheDependentRowsAlongOrNothing) {
    // Each dependent table is created with just a StudentNO column when the schema lacks it.
    for (const char* table : {"xj_XJCardYD", "xj_STDHistoryEdu"})
        if (!conn().hasTable(QString::fromLatin1(table)))
            conn().exec(QStringLiteral("create table %1 (StudentNO varchar(15))").arg(QLatin1String(table)));
    // C101 has a card row and a history row, C102 only a card row, so the counts below tell whose
    // rows went.
    for (const char* sql : {"insert into xj_XJCardYD (StudentNO) values ('C101')",
                            "insert into xj_XJCardYD (StudentNO) values ('C102')",
                            "insert into xj_STDHistoryEdu (StudentNO) values ('C101')"})
        conn().exec(QString::fromLatin1(sql));

    QString failedStep;
    core::Maintenance& m = openStudents(&failedStep);
    // Row 0 is C101; its rows in both tables go with it, while C102's card row stays.
    ASSERT_TRUE(m.remove(0).done());
    EXPECT_TRUE(failedStep.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C101'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_XJCardYD where StudentNO='C101'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_STDHistoryEdu")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_XJCardYD")), 1);

    // A family table the delete cannot use: the student and every row of it stay.
    if (conn().hasTable(QStringLiteral("bs_StdFamily")))
        conn().exec(QStringLiteral("drop table bs_StdFamily"));
    // The replacement family table has no StudentNO column, so the family step of the next delete
    // fails.
    conn().exec(QStringLiteral("create table bs_StdFamily (FamilyID integer)"));
    ASSERT_EQ(ds().rowCount(), 1);
    const core::Result r = m.remove(0);
    // The delete reports Failed with the step's text followed by the cause; failedStep receives
    // the step's text alone.
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("删除学生家庭成员资料时出错!原因:\n")))
        << r.error.toStdString();
    EXPECT_EQ(failedStep, QStringLiteral("删除学生家庭成员资料时出错!原因:"));
    // C102 and its card row are still stored: a failed step leaves none of the delete's rows
    // removed.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Student where StudentNO='C102'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xj_XJCardYD where StudentNO='C102'")), 1);
}

// The record card's tables come with the schema: the delete takes the student's rows of all three
// along and leaves the other students' rows.
TEST_P(StudentRules, DeleteTakesTheRecordCardRowsOfTheSchemaAlong) {
    // Unlike the test above, these tables must already exist in the schema, each with its own
    // StudentNO column.
    const QStringList tables{QStringLiteral("xj_XJCardYD"), QStringLiteral("bs_StdFamily"),
                             QStringLiteral("xj_STDHistoryEdu")};
    for (const QString& table : tables) {
        ASSERT_TRUE(conn().hasTable(table)) << table.toStdString();
        for (const char* student : {"C101", "C102"})
            conn().exec(QStringLiteral("insert into %1 (StudentNO) values (:s)").arg(table),
                        {{QStringLiteral("s"), QString::fromLatin1(student)}});
    }
    core::Maintenance& m = openStudents();
    ASSERT_TRUE(m.remove(0).done());
    for (const QString& table : tables) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where StudentNO='C101'").arg(table)), 0)
            << table.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where StudentNO='C102'").arg(table)), 1)
            << table.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, StudentRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

TEST(StudentGridColumns, EveryColumnOfTheTableWithItsTitle) {
    const prandel::StudentWindowNames school = prandel::schoolStudentNames();
    const core::TableDesc& table = core::table(QStringLiteral("bs_Student"));
    const QStringList fields = prandel::studentGridFields(school);
    // Equal size plus every column being contained means the grid lists each column once and
    // nothing else, matched without regard to case.
    EXPECT_EQ(fields.size(), table.columns.size());
    for (const core::ColumnDesc& c : table.columns)
        EXPECT_TRUE(fields.contains(c.name, Qt::CaseInsensitive)) << c.name.toStdString();
    // The window's own columns lead, in its order; its titles win over the table's captions.
    EXPECT_EQ(fields.mid(0, 5),
              (QStringList{QStringLiteral("DepartNO"), QStringLiteral("ClassNO"), QStringLiteral("SN_NO"),
                           QStringLiteral("StudentNO"), QStringLiteral("StudentName")}));
    EXPECT_EQ(prandel::studentGridTitle(school, QStringLiteral("DepartNO")), QStringLiteral("科系代码"));
    EXPECT_EQ(prandel::studentGridTitle(school, QStringLiteral("BodyID")), QStringLiteral("身份证号"));
    EXPECT_EQ(prandel::studentGridTitle(school, QStringLiteral("AiHao")), QStringLiteral("特长与爱好"));
    EXPECT_EQ(prandel::studentGridTitle(school, QStringLiteral("PhotoFileName")), QStringLiteral("相片文件"));
    EXPECT_EQ(prandel::studentGridTitle(school, QStringLiteral("PersonalTelNO")), QStringLiteral("个人电话"));
    EXPECT_TRUE(prandel::isStudentGridEditable(school, QStringLiteral("AiHao")));
    EXPECT_FALSE(prandel::isStudentGridEditable(school, QStringLiteral("RoomNO")));
    EXPECT_FALSE(prandel::isStudentGridEditable(school, QStringLiteral("User_Int_1")));

    // The bureau's table: the same columns under its own names.
    const prandel::StudentWindowNames bureau = prandel::bureauStudentNames();
    // studentTableOf picks the table from the names given; for the bureau it is bs_EduStudent,
    // where the class column is ClassNO_L.
    const core::TableDesc& edu = prandel::studentTableOf(bureau);
    EXPECT_EQ(edu.name, QStringLiteral("bs_EduStudent"));
    EXPECT_NE(edu.column(QStringLiteral("ClassNO_L")), nullptr);
    EXPECT_EQ(edu.column(QStringLiteral("ClassNO")), nullptr);
    // A second call returns the same TableDesc object, not a copy.
    EXPECT_EQ(&prandel::studentTableOf(bureau), &edu);
    const QStringList eduFields = prandel::studentGridFields(bureau);
    // The bureau's window leads with the school and only browses.
    EXPECT_EQ(eduFields.value(0), QStringLiteral("SchoolNO"));
    EXPECT_EQ(eduFields.value(2), QStringLiteral("ClassNO_L"));
    EXPECT_EQ(prandel::studentGridTitle(bureau, QStringLiteral("ClassNO_L")), QStringLiteral("班级代码"));
    EXPECT_FALSE(prandel::isStudentGridEditable(bureau, QStringLiteral("ClassNO_L")));
}

} // namespace
