/*
 * Checks the class course-plan rules, the list and course queries, and plan copying on each
 * database kind. The fixture runs as admin and seeds departments 001 and 002, one class in each,
 * and courses of 001 and 002. It also seeds PB01 under 000, which has no department row, a teacher
 * of 001, and one plan row: Cls01, 2026, term 1, KC01. plan() derives term-2 rows of Cls01 from
 * that setup, and openPlans() opens the plan table with the rules applied. Later tests cover
 * refusals, department grants for a non-admin user, duplicate keys among loaded rows, new and edit
 * rights, defaults for new rows, the course drop-down, the bureau column names and all-or-nothing
 * copying. A second fixture loads the demonstration data and runs every plan row through the same
 * rules.
 */
#include "common/depttree.h"
#include "common/globals.h"
#include "modules/base/classcourse/classcourse_rules.h"
#include "platform/db/dberror.h"
#include "rulesfixture.h"
#include "schema/steps.h"

#include <QDate>

using namespace tavu;
using namespace tavu::test;

namespace {

class ClassCourseRules : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        // The single :d parameter fills both DepartNO and DepartName, so each department is named
        // by its code.
        for (const char* d : {"001", "002"})
            conn().exec(
                QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:d, :d, 0)"),
                {{QStringLiteral("d"), QString::fromLatin1(d)}});
        addClass("001", "Cls01");
        addClass("002", "Cls02");
        // PB01 is filed under 000, which is never inserted into bs_Depart. The "public course"
        // case still accepts it, and the drop-down cases treat it as the public course.
        for (const auto& [no, depart] :
             {std::pair{"KC01", "001"}, {"KC02", "001"}, {"PB01", "000"}, {"JD01", "002"}})
            conn().exec(
                QStringLiteral("insert into bs_Course (CourseNO, DepartNO, CourseName) values (:c, :d, :c)"),
                {{QStringLiteral("c"), QString::fromLatin1(no)},
                 {QStringLiteral("d"), QString::fromLatin1(depart)}});
        conn().exec(QStringLiteral("insert into bs_Teacher (TeacherNO, DepartNO, TeacherName, AtPOS) "
                                   "values ('T0101', '001', '王建国', 1)"));
        // The existing plan is for term 1, while plan() defaults to term 2. A plan row therefore
        // clashes with it only when a case switches the term to 1.
        conn().exec(
            QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, "
                           "KHFS_ID) values ('001', 'Cls01', 2026, 1, 'KC01', 'T')"));
    }
    void TearDown() override { gUserID = m_user; }

    void addClass(const char* depart, const char* classNo) {
        conn().exec(
            QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, StudyYears, IsGraduated) "
                           "values (:d, :c, :c, 3, 0)"),
            {{QStringLiteral("d"), QString::fromLatin1(depart)},
             {QStringLiteral("c"), QString::fromLatin1(classNo)}});
    }

    // A plan row of class Cls01 (department 001) with the given values changed.
    static QVariantMap plan(QVariantMap more = {}) {
        // The defaults name class Cls01 of department 001 with course KC01 in term 2 of 2026. This
        // row fits every rule and does not clash with the seeded term-1 row.
        QVariantMap v{{QStringLiteral("DepartNO"), QStringLiteral("001")},
                      {QStringLiteral("ClassNO"), QStringLiteral("Cls01")},
                      {QStringLiteral("TheYear"), 2026},
                      {QStringLiteral("TheTerm"), 2},
                      {QStringLiteral("CourseNO"), QStringLiteral("KC01")}};
        // Values in more replace the defaults. A null QVariant or an empty QString stands for a
        // field the user left empty.
        for (auto it = more.begin(); it != more.end(); ++it)
            v.insert(it.key(), it.value());
        return v;
    }

    core::Maintenance& openPlans() {
        core::Maintenance& m = open(QStringLiteral("bs_ClassCourse"));
        prandel::applyClassCourseRules(m);
        return m;
    }

    QString m_user;
};

// The case order follows the checks' order where a row breaks two rules. For example, KC0001 is
// both too long and unknown, and the length refusal is the one expected.
TEST_P(ClassCourseRules, PlanRowsAreChecked) {
    openPlans();
    const QString cls = QStringLiteral("ClassNO"), year = QStringLiteral("TheYear"),
                  term = QStringLiteral("TheTerm"), course = QStringLiteral("CourseNO");
    const QString required = QStringLiteral("班级代码、年度、学期、课程代码不可为空！");
    // The duplicate message ends with the course code exactly as typed on the new row, not as
    // stored; see the kc01 case.
    const QString twice = QStringLiteral("该班级在本学年学期已设置了此课程！\n重复的课程代码:");
    // The year bounds are tested one step outside each end: 1989 and 2100. The department case
    // pairs department 001 with Cls02, a class of 002. CLS01 with kc01 in term 1 matches the
    // seeded Cls01/KC01 row regardless of letter case.
    expectCases({
        {"fit",
         plan({{QStringLiteral("TeacherNO"), QStringLiteral("T0101")},
               {QStringLiteral("CourseTypeID"), QStringLiteral("A")},
               {QStringLiteral("KHFS_ID"), QStringLiteral("F")},
               {QStringLiteral("XueFen"), QStringLiteral("2.5")}}),
         {},
         {}},
        {"public course", plan({{course, QStringLiteral("PB01")}}), {}, {}},
        {"no class", plan({{cls, QString()}}), required, cls},
        {"no year", plan({{year, QVariant()}}), required, year},
        {"no term", plan({{term, QVariant()}}), required, term},
        {"no course", plan({{course, QString()}}), required, course},
        {"year before the first", plan({{year, 1989}}), QStringLiteral("年度必须在1990到2099之间！"), year},
        {"year after the last", plan({{year, 2100}}), QStringLiteral("年度必须在1990到2099之间！"), year},
        {"third term", plan({{term, 3}}), QStringLiteral("学期只能是1或2！"), term},
        {"unknown class", plan({{cls, QStringLiteral("Cls99")}}),
         QStringLiteral("班级代码[Cls99]不存在或您无权使用该班级！"), cls},
        {"department not the class's", plan({{cls, QStringLiteral("Cls02")}}),
         QStringLiteral("科系代码[001]与班级[Cls02]所属科系不符！"), QStringLiteral("DepartNO")},
        {"unknown course", plan({{course, QStringLiteral("KC99")}}), QStringLiteral("课程代码[KC99]不存在！"),
         course},
        {"unknown teacher", plan({{QStringLiteral("TeacherNO"), QStringLiteral("T9999")}}),
         QStringLiteral("教师代码[T9999]不存在！"), QStringLiteral("TeacherNO")},
        {"unknown assessment", plan({{QStringLiteral("KHFS_ID"), QStringLiteral("Q")}}),
         QStringLiteral("考核方式[Q]不存在！"), QStringLiteral("KHFS_ID")},
        {"unknown course type", plan({{QStringLiteral("CourseTypeID"), QStringLiteral("Q")}}),
         QStringLiteral("课程类型只能是A、B、C、D、E、X之一！"), QStringLiteral("CourseTypeID")},
        {"course code too long", plan({{course, QStringLiteral("KC0001")}}),
         QStringLiteral("[课程代码]最长只能有5个字符！"), course},
        {"credit not a number", plan({{QStringLiteral("XueFen"), QStringLiteral("两分")}}),
         QStringLiteral("[学分]必须是数字！"), QStringLiteral("XueFen")},
        {"same key in the table", plan({{term, 1}}), twice + QStringLiteral("KC01"), course},
        {"same key in other letter case",
         plan({{term, 1}, {cls, QStringLiteral("CLS01")}, {course, QStringLiteral("kc01")}}),
         twice + QStringLiteral("kc01"), course},
        {"same course in the other term", plan({{term, 2}}), {}, {}},
        {"same course next year", plan({{term, 1}, {year, 2027}}), {}, {}},
    });
}

// User u1 is granted only department 002. The Cls01 row is refused with the same text as an
// unknown class, while a Cls02 row with course JD01 passes.
TEST_P(ClassCourseRules, ClassesOutsideTheUsersDepartmentsAreRefused) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values ('u1', 'u1', 1)"));
    conn().exec(QStringLiteral(
        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values ('u1', '002', 1)"));
    gUserID = QStringLiteral("u1");
    openPlans();
    expectCases({
        {"class of a department not granted", plan(),
         QStringLiteral("班级代码[Cls01]不存在或您无权使用该班级！"), QStringLiteral("ClassNO")},
        {"class of the granted department",
         plan({{QStringLiteral("DepartNO"), QStringLiteral("002")},
               {QStringLiteral("ClassNO"), QStringLiteral("Cls02")},
               {QStringLiteral("CourseNO"), QStringLiteral("JD01")}}),
         {},
         {}},
    });
    // The list of the root holds only the granted department's plans.
    const prandel::PlanQuery q = prandel::planListQuery(prandel::schoolClassNames(), prandel::PlanNode::Root,
                                                        {}, DepartRightsSQL(false));
    // section(" Order by", 0, 0) keeps the SQL before the ordering clause so the list can be
    // wrapped in a count. The expected count is 0 because the only plan row belongs to Cls01 of
    // department 001.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("select count(*) from (") +
                              q.sql.section(QStringLiteral(" Order by"), 0, 0) + QStringLiteral(") x"),
                          q.params)
                  .toInt(),
              0);
}

// Rows 1 and 2 are appended after the loaded row 0 and differ only in letter case (KC02/Cls01
// against kc02/cls01). The refusal names the first row's code, and the table still holds only the
// seeded row.
TEST_P(ClassCourseRules, TwoLoadedRowsWithOneKeyAreRefusedAndAnEditedRowKeepsItsOwnKey) {
    core::Maintenance& m = openPlans();
    const auto add = [this](const QVariantMap& values) {
        ds().append();
        for (auto it = values.begin(); it != values.end(); ++it)
            ds().setValue(it.key(), it.value());
        ds().post();
    };
    add(plan({{QStringLiteral("CourseNO"), QStringLiteral("KC02")}}));
    add(plan({{QStringLiteral("CourseNO"), QStringLiteral("kc02")},
              {QStringLiteral("ClassNO"), QStringLiteral("cls01")}}));
    core::Result r = m.save();
    ASSERT_EQ(r.outcome, core::Result::Outcome::Refused);
    EXPECT_EQ(r.refusal.text, QStringLiteral("该班级在本学年学期已设置了此课程！\n重复的课程代码:KC02"));
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_ClassCourse")).toInt(), 1);

    // One of the two goes; the other is saved with the codes as typed; the loaded row is edited.
    ds().setRecNo(2);
    // Dropping row 2, the lower-case copy, leaves row 1 with KC02 as typed.
    ds().remove();
    // Editing the loaded row 0 checks that its own stored key does not count as a duplicate of
    // itself.
    ds().setRecNo(0);
    ds().edit();
    ds().setValue(QStringLiteral("TeacherNO"), QStringLiteral("T0101"));
    ds().post();
    r = m.save();
    ASSERT_TRUE(r.done()) << r.refusal.text.toStdString() << r.error.toStdString();
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("select TeacherNO from bs_ClassCourse where CourseNO='KC01'"))
                  .toString(),
              QStringLiteral("T0101"));
    // The single term-2 row is the surviving KC02 plan. The seeded row is still in term 1 with its
    // new teacher.
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from bs_ClassCourse where TheTerm=2")).toInt(),
              1);
}

// Without canNew, a new row is refused with kNoNewRight while an edit of row 0 passes. Without
// canEdit, the same pending edit is refused with kNoEditRight while a new row passes. A Refusal
// with no text tests false.
TEST_P(ClassCourseRules, RightsDecideNewAndChangedRows) {
    core::Maintenance& m = openPlans();
    core::RowRights editOnly;
    editOnly.canNew = false;
    m.setRights(editOnly);
    EXPECT_EQ(checkNew(plan()).text, core::kNoNewRight);
    ds().setRecNo(0);
    ds().edit();
    ds().setValue(QStringLiteral("CourseTimes"), 36);
    // checkRow is called a second time only to print the text if the expectation fails.
    EXPECT_FALSE(m.checkRow(0)) << m.checkRow(0).text.toStdString();
    core::RowRights newOnly;
    newOnly.canEdit = false;
    m.setRights(newOnly);
    EXPECT_EQ(m.checkRow(0).text, core::kNoEditRight);
    // cancel drops the pending edit so that the last check covers only a new row.
    ds().cancel();
    EXPECT_FALSE(checkNew(plan()));
}

// The PlanDefaults fields are, in order: department, class, a flag, year, term and a second flag.
// The cases show that class and department are filled in every case. Year and term stay null when
// the first flag is false, and KHFS_ID stays empty when the second flag is false.
TEST_P(ClassCourseRules, NewRowsTakeTheChosenClassAndTheDefaults) {
    openPlans();
    const prandel::ClassWindowNames n = prandel::schoolClassNames();
    struct Case {
        const char* name;
        prandel::PlanDefaults defaults;
        QVariant year, term, khfs;
    };
    const Case cases[] = {
        {"defaults, second term",
         {QStringLiteral("001"), QStringLiteral("Cls01"), true, 2027, 2, true},
         2027,
         2,
         QStringLiteral("T")},
        {"defaults, first term, no assessment",
         {QStringLiteral("001"), QStringLiteral("Cls01"), true, 2026, 1, false},
         2026,
         1,
         QVariant()},
        {"no defaults",
         {QStringLiteral("001"), QStringLiteral("Cls01"), false, 2027, 2, true},
         QVariant(),
         QVariant(),
         QStringLiteral("T")},
    };
    // Each case appends, fills, checks and then cancels, so no row is left behind for the next
    // case.
    for (const Case& c : cases) {
        ds().append();
        prandel::applyPlanDefaults(ds(), n, c.defaults);
        EXPECT_EQ(ds().value(QStringLiteral("ClassNO")).toString(), QStringLiteral("Cls01")) << c.name;
        EXPECT_EQ(ds().value(QStringLiteral("DepartNO")).toString(), QStringLiteral("001")) << c.name;
        EXPECT_EQ(ds().value(QStringLiteral("TheYear")).isNull(), c.year.isNull()) << c.name;
        if (!c.year.isNull()) {
            EXPECT_EQ(ds().value(QStringLiteral("TheYear")).toInt(), c.year.toInt()) << c.name;
            EXPECT_EQ(ds().value(QStringLiteral("TheTerm")).toInt(), c.term.toInt()) << c.name;
        }
        EXPECT_EQ(ds().value(QStringLiteral("KHFS_ID")).toString(), c.khfs.toString()) << c.name;
        ds().cancel();
    }
}

// Without onlyMine, all four courses come back whatever withPublic says. With onlyMine, only 001's
// courses come back, plus PB01 when withPublic is set. The lists are compared in order, and each
// matches sorting by department then code.
TEST_P(ClassCourseRules, CourseDropDownFollowsTheDepartmentBoxes) {
    struct Case {
        const char* name;
        bool onlyMine, withPublic;
        QStringList courses;
    };
    const Case cases[] = {
        {"all courses", false, false, {"PB01", "KC01", "KC02", "JD01"}},
        {"all courses whatever the public box says", false, true, {"PB01", "KC01", "KC02", "JD01"}},
        {"the department's", true, false, {"KC01", "KC02"}},
        {"the department's and the public ones", true, true, {"PB01", "KC01", "KC02"}},
    };
    for (const Case& c : cases) {
        const prandel::PlanQuery q =
            prandel::courseListQuery(c.onlyMine, c.withPublic, QStringLiteral("001"));
        // The query's SQL and named parameters are run through a DataSet on the test connection,
        // as the window would run them.
        db::DataSet list(&conn());
        list.setCommandText(q.sql);
        for (auto it = q.params.begin(); it != q.params.end(); ++it)
            list.setParam(it.key(), it.value());
        list.open();
        QStringList got;
        for (int r = 0; r < list.rowCount(); ++r)
            got << list.value(r, list.fieldIndex(QStringLiteral("CourseNO"))).toString();
        EXPECT_EQ(got, c.courses) << c.name;
    }
}

// The bureau names key plans on ClassNO_L, TheYear, TheJiDu and CourseNO, with TheJiDu a code
// column. The class node filters ClassNO_L through a parameter still named :ClassNO and orders by
// the same key after DepartNO.
TEST_P(ClassCourseRules, TheBureauBuildNamesItsClassAndTermColumnsOtherwise) {
    const prandel::ClassWindowNames n = prandel::bureauClassNames();
    const core::TableDesc t = prandel::planTableDesc(n);
    EXPECT_EQ(t.key, (QStringList{"ClassNO_L", "TheYear", "TheJiDu", "CourseNO"}));
    ASSERT_NE(t.column(QStringLiteral("TheJiDu")), nullptr);
    EXPECT_EQ(t.column(QStringLiteral("TheJiDu"))->kind, core::ColumnKind::Code);
    const prandel::PlanQuery q =
        prandel::planListQuery(n, prandel::PlanNode::Class, QStringLiteral("C1"), DepartRightsSQL(false));
    EXPECT_TRUE(q.sql.contains(QStringLiteral("ClassNO_L=:ClassNO"))) << q.sql.toStdString();
    EXPECT_TRUE(q.sql.endsWith(QStringLiteral("Order by DepartNO,ClassNO_L,TheYear,TheJiDu,CourseNO")))
        << q.sql.toStdString();
}

TEST_P(ClassCourseRules, CopyIsCheckedAndWritesAllOrNothing) {
    // This second source row gives Cls01 two term-1 courses, KC01 and KC02. Its teacher and credit
    // let the copy show that they are carried over.
    conn().exec(QStringLiteral(
        "insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, TeacherNO, "
        "XueFen) values ('001', 'Cls01', 2026, 1, 'KC02', 'T0101', 2.5)"));
    const prandel::ClassWindowNames n = prandel::schoolClassNames();
    const auto request = [](const char* from, int fromTerm, const char* to, int toYear, int toTerm) {
        prandel::PlanCopy p;
        p.fromClass = QString::fromLatin1(from);
        p.fromYear = 2026;
        p.fromTerm = fromTerm;
        p.toClass = QString::fromLatin1(to);
        p.toYear = toYear;
        p.toTerm = toTerm;
        return p;
    };
    struct Case {
        const char* name;
        prandel::PlanCopy copy;
        bool canNew;
        QString refusal;
    };
    // A term of 0 counts as no term chosen. The no-right case is otherwise the same as the fitting
    // one, so only canNew decides it.
    const Case cases[] = {
        {"no source class", request("", 1, "Cls02", 2026, 1), true,
         QStringLiteral("来源班级号和目的班级号不能为空！")},
        {"no target class", request("Cls01", 1, "", 2026, 1), true,
         QStringLiteral("来源班级号和目的班级号不能为空！")},
        {"no source term", request("Cls01", 0, "Cls02", 2026, 1), true,
         QStringLiteral("请选择来源班级之学期！")},
        {"no target term", request("Cls01", 1, "Cls02", 2026, 0), true,
         QStringLiteral("请选择目的班级之学期！")},
        {"no right to add rows", request("Cls01", 1, "Cls02", 2026, 1), false, core::kNoNewRight},
        {"unknown target", request("Cls01", 1, "Cls99", 2026, 1), true,
         QStringLiteral("班级代码[Cls99]不存在或您无权使用该班级！")},
        {"fit", request("Cls01", 1, "Cls02", 2026, 1), true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prandel::checkPlanCopy(conn(), n, c.copy, c.canNew).text, c.refusal) << c.name;

    // The target holds one of the two courses in other letter case: nothing is copied.
    conn().exec(QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO) "
                               "values ('002', 'Cls02', 2027, 2, 'kc02')"));
    // The target row kc02 clashes with KC02 only by letter case, and the target is named CLS02, so
    // the class code is also matched regardless of case. The copy throws DbError.
    EXPECT_THROW(prandel::copyPlan(conn(), n, request("Cls01", 1, "CLS02", 2027, 2)), db::DbError);
    // The whole copy is rolled back: KC01 did not clash but is not written either, and no
    // transaction is left open.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(
        conn().scalar(QStringLiteral("select count(*) from bs_ClassCourse where ClassNO='Cls02'")).toInt(),
        1);

    // Into another term: both rows, with the target's class code as kept and its department, and the
    // rest as they were.
    EXPECT_EQ(prandel::copyPlan(conn(), n, request("Cls01", 1, "cls02", 2027, 1)), 2);
    // The return value is the number of rows copied. The rows store the class code Cls02 as
    // already held in bs_Class, even though cls02 was passed, together with that class's
    // department 002.
    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("select ClassNO from bs_ClassCourse where TheYear=2027 and TheTerm=1"))
            .toString(),
        QStringLiteral("Cls02"));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral(
                      "select count(*) from bs_ClassCourse where ClassNO='Cls02' and TheYear=2027 "
                      "and TheTerm=1 and DepartNO='002'"))
                  .toInt(),
              2);
    EXPECT_DOUBLE_EQ(conn()
                         .scalar(QStringLiteral("select XueFen from bs_ClassCourse where ClassNO='Cls02' and "
                                                "TheTerm=1 and CourseNO='KC02'"))
                         .toDouble(),
                     2.5);
}

INSTANTIATE_TEST_SUITE_P(Db, ClassCourseRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// The demonstration plans pass the window's rules, so a user can edit and save them as they are.
class DemoPlans : public RulesFixture {
protected:
    // demoTrack is applied on top of the fixture's empty tables, so every row checked below comes
    // from the demonstration data.
    void SetUp() override {
        RulesFixture::SetUp();
        m_user = gUserID;
        gUserID = QStringLiteral("admin");
        schema::applyTrack(conn(), schema::demoTrack());
    }
    void TearDown() override { gUserID = m_user; }
    QString m_user;
};

TEST_P(DemoPlans, EveryDemonstrationPlanRowPassesTheRules) {
    core::Maintenance& m = open(QStringLiteral("bs_ClassCourse"), QStringLiteral("order by ClassNO"));
    prandel::applyClassCourseRules(m);
    // More than 50 rows guards against the loop passing on an empty or near-empty set.
    ASSERT_GT(ds().rowCount(), 50);
    for (int r = 0; r < ds().rowCount(); ++r) {
        ds().setRecNo(r);
        // Each row is put into edit so that checkRow treats it as a changed row. cancel then
        // leaves the data untouched for the next row.
        ds().edit();
        const core::Refusal refusal = m.checkRow(r);
        EXPECT_FALSE(refusal) << r << ": " << refusal.text.toStdString();
        ds().cancel();
    }
    // Classes of several departments and both terms of a year.
    EXPECT_GE(conn().scalar(QStringLiteral("select count(distinct DepartNO) from bs_ClassCourse")).toInt(),
              4);
    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("select count(distinct TheTerm) from bs_ClassCourse where TheYear=2025"))
            .toInt(),
        2);
}

INSTANTIATE_TEST_SUITE_P(Db, DemoPlans, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
