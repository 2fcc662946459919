/*
 * Runs the department-tree builder and the department-rights filter against every database kind,
 * on majors, classes and grants seeded for each test. The filter is a SQL fragment with bound
 * parameters, which the fixture splices after an in to list the departments a user may see.
 * BuildDeptTree reads the user from gUserID and rebuilds one QTreeWidget, which the tests flatten
 * to text so the whole tree is compared at once. Levels 1, 2 and 4 build from the school's own
 * tables, and level 3 builds from the bureau's school tables.
 */
#include "basewinfixture.h"

#include "common/depttree.h"
#include "platform/db/dberror.h"

#include <QTreeWidget>

using namespace tavu;
using namespace tavu::test;

namespace {

class DeptTreeTest : public BaseWinFixture {
protected:
    void SetUp() override {
        BaseWinFixture::SetUp();
        // Department 001 gets major M01 and 003 gets M02; 002 has no major, so at level 4 it shows
        // no children.
        conn().exec(QStringLiteral(
            "insert into bs_Major (MajorNO, MajorName, DepartNO) values ('M01', '软件', '001')"));
        conn().exec(QStringLiteral(
            "insert into bs_Major (MajorNO, MajorName, DepartNO) values ('M02', '会计', '003')"));
        // Columns: department, major, class code, name, graduated flag. C2 is the only graduated
        // class, and C3 has an empty major and is absent from the level-4 tree.
        const char* classes[][5] = {{"001", "M01", "C1", "软件1班", "0"},
                                    {"001", "M01", "C2", "软件0班", "1"},
                                    {"002", "", "C3", "机电1班", "0"},
                                    {"003", "M02", "C4", "会计1班", "0"}};
        // The graduated text becomes an int before binding, so the column receives a number.
        for (const auto& c : classes)
            conn().exec(
                QStringLiteral("insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, IsGraduated) "
                               "values (:d, :m, :c, :n, :g)"),
                {{QStringLiteral("d"), QString::fromUtf8(c[0])},
                 {QStringLiteral("m"), QString::fromUtf8(c[1])},
                 {QStringLiteral("c"), QString::fromUtf8(c[2])},
                 {QStringLiteral("n"), QString::fromUtf8(c[3])},
                 {QStringLiteral("g"), QString::fromUtf8(c[4]).toInt()}});
        // u1 may see 001 and 003. The other two user codes carry quotes, so the tests show that
        // the filter treats them purely as bound values.
        const char* grants[][2] = {{"u1", "001"}, {"u1", "003"}, {"o'brien", "002"}, {"x' or '1'='1", "001"}};
        for (const auto& g : grants)
            conn().exec(QStringLiteral("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) "
                                       "values (:u, :d, 1)"),
                        {{QStringLiteral("u"), QString::fromUtf8(g[0])},
                         {QStringLiteral("d"), QString::fromUtf8(g[1])}});
    }
    // Splices the fragment straight between in and order by, which works only because the fragment
    // starts and ends with a space, as the first test checks.
    QStringList visible(const DeptRightsFilter& f) {
        return column(QStringLiteral("select DepartNO from bs_Depart where DepartNO in") + f.sql +
                          QStringLiteral("order by DepartNO"),
                      f.params);
    }
    // The tree as text: node{child,child}.
    static QString dump(QTreeWidgetItem* n) {
        // Leaves print as their text, and inner nodes add their children in braces, so a root with
        // two departments prints as root{A[001],B[003]}.
        QString s = n->text(0);
        if (n->childCount() == 0) return s;
        QStringList kids;
        for (int i = 0; i < n->childCount(); ++i)
            kids << dump(n->child(i));
        return s + QLatin1Char('{') + kids.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    // BuildDeptTree takes the user from gUserID, so it is set first. The level-2 cases show that
    // graduated 0 keeps current classes, 1 keeps graduated ones and 2 keeps both. An empty string
    // means no root was built.
    QString tree(int level, const QString& user, int graduated, bool all = false) {
        gUserID = user;
        BuildDeptTree(&view, &conn(), level, QStringLiteral("所有科系"), all, graduated);
        return view.topLevelItemCount() ? dump(view.topLevelItem(0)) : QString();
    }
    // One view is shared by every call: each build replaces its items, and a failed build leaves
    // the previous ones.
    QTreeWidget view;
};

} // namespace

TEST_P(DeptTreeTest, RightsFilterBindsTheUserCode) {
    // Admin gets the unfiltered subquery and no parameters. The code match ignores case, and
    // passing true as the first argument also lifts the limit.
    const DeptRightsFilter admin = DepartRightsSQL(false, QStringLiteral("admin"));
    EXPECT_EQ(admin.sql, QStringLiteral(" (Select DepartNO from bs_Depart) "));
    EXPECT_TRUE(admin.params.isEmpty());
    EXPECT_EQ(visible(admin), (QStringList{"001", "002", "003"}));
    EXPECT_EQ(visible(DepartRightsSQL(false, QStringLiteral("Admin"))), (QStringList{"001", "002", "003"}));
    EXPECT_EQ(visible(DepartRightsSQL(true, QStringLiteral("u1"))), (QStringList{"001", "002", "003"}));

    const DeptRightsFilter u1 = DepartRightsSQL(false, QStringLiteral("u1"));
    EXPECT_TRUE(u1.sql.startsWith(QLatin1Char(' ')) && u1.sql.endsWith(QLatin1Char(' ')));
    // The user code travels only as a parameter and never appears inside the text.
    EXPECT_FALSE(u1.sql.contains(QStringLiteral("u1")));
    EXPECT_EQ(visible(u1), (QStringList{"001", "003"}));
    EXPECT_EQ(visible(DepartRightsSQL(false, QStringLiteral("U1"))), (QStringList{"001", "003"}));
    EXPECT_TRUE(visible(DepartRightsSQL(false, QStringLiteral("nobody"))).isEmpty());

    // a quote in the user code is data, never SQL
    const DeptRightsFilter quoted = DepartRightsSQL(false, QStringLiteral("o'brien"));
    EXPECT_FALSE(quoted.sql.contains(QLatin1Char('\'')));
    EXPECT_EQ(visible(quoted), QStringList{"002"});
    // This code matches only its own grant row, so it yields exactly 001; the next code has no
    // grant and yields nothing.
    EXPECT_EQ(visible(DepartRightsSQL(false, QStringLiteral("x' or '1'='1"))), QStringList{"001"});
    EXPECT_TRUE(visible(DepartRightsSQL(false, QStringLiteral("' or ''='"))).isEmpty());

    gUserID = QStringLiteral("u1");
    // Without a user argument the filter takes gUserID.
    EXPECT_EQ(visible(DepartRightsSQL(false)), (QStringList{"001", "003"}));

    // A user not bound by department grants ("T", any case) sees every department; "F" his grants.
    for (const auto& [user, noLimit] : {std::pair{"free", "t"}, std::pair{"u1", "F"}})
        conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) "
                                   "values (:u, :u, 1, :n)"),
                    {{QStringLiteral("u"), QString::fromUtf8(user)},
                     {QStringLiteral("n"), QString::fromUtf8(noLimit)}});
    // NoLimitForDepart 't' lifts the limit whatever its case, and the level-1 tree lists every
    // department for that user; u1's 'F' keeps him to his grants.
    EXPECT_EQ(visible(DepartRightsSQL(false, QStringLiteral("free"))), (QStringList{"001", "002", "003"}));
    EXPECT_EQ(tree(1, QStringLiteral("free"), 2),
              QStringLiteral("所有科系{信息技术系[001],机电工程系[002],经济管理系[003]}"));
    EXPECT_EQ(visible(DepartRightsSQL(false, QStringLiteral("u1"))), (QStringList{"001", "003"}));
}

TEST_P(DeptTreeTest, TreeLevelsFollowRightsAndTheGraduatedFilter) {
    // Level 1 lists departments only, under an expanded root. A user without grants gets a bare
    // root unless the all flag is set.
    EXPECT_EQ(tree(1, QStringLiteral("Admin"), 2),
              QStringLiteral("所有科系{信息技术系[001],机电工程系[002],经济管理系[003]}"));
    EXPECT_TRUE(view.topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree(1, QStringLiteral("nobody"), 2), QStringLiteral("所有科系"));
    EXPECT_EQ(tree(1, QStringLiteral("nobody"), 2, true),
              QStringLiteral("所有科系{信息技术系[001],机电工程系[002],经济管理系[003]}"));
    EXPECT_EQ(tree(1, QStringLiteral("o'brien"), 2), QStringLiteral("所有科系{机电工程系[002]}"));

    // u1 never sees 002. With filter 1 only C2 survives, so 003 shows no children.
    EXPECT_EQ(tree(2, QStringLiteral("u1"), 0),
              QStringLiteral("所有科系{信息技术系[001]{软件1班[C1]},经济管理系[003]{会计1班[C4]}}"));
    EXPECT_EQ(tree(2, QStringLiteral("u1"), 1),
              QStringLiteral("所有科系{信息技术系[001]{软件0班[C2]},经济管理系[003]}"));
    EXPECT_EQ(
        tree(2, QStringLiteral("u1"), 2),
        QStringLiteral("所有科系{信息技术系[001]{软件1班[C1],软件0班[C2]},经济管理系[003]{会计1班[C4]}}"));
    EXPECT_TRUE(view.topLevelItem(0)->child(0)->isExpanded());

    // Level 4 puts each major between its department and its classes; 002 appears, but without
    // children.
    EXPECT_EQ(tree(4, QStringLiteral("admin"), 2),
              QStringLiteral("所有科系{信息技术系[001]{软件[M01]{软件1班[C1],软件0班[C2]}},机电工程系[002],"
                             "经济管理系[003]{会计[M02]{会计1班[C4]}}}"));
    EXPECT_TRUE(view.topLevelItem(0)->child(0)->child(0)->isExpanded());
    EXPECT_EQ(
        tree(4, QStringLiteral("u1"), 0),
        QStringLiteral(
            "所有科系{信息技术系[001]{软件[M01]{软件1班[C1]}},经济管理系[003]{会计[M02]{会计1班[C4]}}}"));
    EXPECT_TRUE(prompts->shown().empty());
}

// Level 3: the subordinate schools, each with its own departments and their classes (the bureau's
// tables keep the class code as ClassNO_L); the same department code in two schools stays apart.
TEST_P(DeptTreeTest, BureauTreeKeepsEachSchoolsDepartmentsAndClasses) {
    // Two schools share department code 001, and K3 belongs to school S3, which has no row in
    // bs_EduSchool and does not appear in the tree.
    for (const char* sql : {
             "insert into bs_EduSchool (SchoolNO, SchoolName) values ('S1', '一中')",
             "insert into bs_EduSchool (SchoolNO, SchoolName) values ('S2', '二中')",
             "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('S1', '001', '高中部')",
             "insert into bs_EduDepart (SchoolNO, DepartNO, DepartName) values ('S2', '001', '初中部')",
             "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('S1', "
             "'001', 'K1', '高一1班', 0)",
             "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('S2', "
             "'001', 'K2', '初一1班', 1)",
             "insert into bs_EduClass (SchoolNO, DepartNO, ClassNO_L, ClassName, IsGraduated) values ('S3', "
             "'001', 'K3', '别校', 0)",
         })
        conn().exec(QString::fromUtf8(sql));
    gUserID = QStringLiteral("nobody"); // the bureau's tree does not follow department grants
    // Level 3 puts schools under the root, then departments and classes; graduated value 2 keeps
    // both K1 and the graduated K2.
    BuildDeptTree(&view, &conn(), 3, QStringLiteral("所有下属学校"), false, 2, QStringLiteral("ClassNO_L"));
    EXPECT_EQ(dump(view.topLevelItem(0)),
              QStringLiteral(
                  "所有下属学校{一中[S1]{高中部[001]{高一1班[K1]}},二中[S2]{初中部[001]{初一1班[K2]}}}"));
    // The second school's department carries the plain code 001 in kNodeCodeRole.
    EXPECT_EQ(view.topLevelItem(0)->child(1)->child(0)->data(0, kNodeCodeRole).toString(),
              QStringLiteral("001"));
    EXPECT_TRUE(prompts->shown().empty());

    // A class column that is no plain name never reaches a statement.
    EXPECT_THROW(
        BuildDeptTree(&view, &conn(), 2, QStringLiteral("所有科系"), true, 2, QStringLiteral("ClassNO;--")),
        db::DbError);

    // Without the schools list the tree stays as it was and says why.
    const QString before = tree(1, QStringLiteral("admin"), 2);
    // Dropping the school table makes the next level-3 build fail.
    conn().exec(QStringLiteral("drop table bs_EduSchool"));
    gUserID = QStringLiteral("admin");
    BuildDeptTree(&view, &conn(), 3, QStringLiteral("所有下属学校"), false, 2, QStringLiteral("ClassNO_L"));
    // The failed build leaves the earlier level-1 tree in the view and shows exactly one prompt,
    // whose text starts with the failure prefix.
    EXPECT_EQ(dump(view.topLevelItem(0)), before);
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("在建立下属学校代码目录树时失败！原因：\n")));
}

// Instantiated once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, DeptTreeTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
