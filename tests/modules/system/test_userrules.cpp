// The rules of the users window (sysrules), driven through the maintenance core without widgets:
// the checks of a user row as a table of cases, the save with its rights rows in one transaction,
// the delete with its cascade, and the rights copy inside a caller's transaction.
#include "common/core/maintenance.h"
#include "modules/system/sysrules.h"
#include "platform/db/command.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QSqlRecord>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {
namespace {

// Each test runs once for every database kind the suite is instantiated with, and SetUp builds a
// fresh database, so no rows carry over between tests or kinds.
class UserRules : public ::testing::TestWithParam<db::DbKind> {
protected:
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        // The Account-role schema comes first, because the inserts below need the user, rights and
        // department tables to exist.
        schema::ensureSchema(conn(), schema::DbRole::Account);
        // Two departments, 001 and 002, give grants a real department to name and give the
        // duplicate-grant test one to repeat.
        for (const char* no : {"001", "002"})
            conn().exec(
                QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:n, :n, 0)"),
                {{QStringLiteral("n"), QString::fromLatin1(no)}});
        // u1 gets a stored hash of "pw", so the save test can compare the hash before and after a
        // save without a typed password.
        conn().exec(
            QStringLiteral("insert into sy_Users (UserID, RealName, Password, IsEnabled, NoLimitForDepart) "
                           "values ('u1', 'u1', :p, 1, 'F')"),
            {{QStringLiteral("p"), hashPassword(QStringLiteral("pw"))}});
        // nopw is left with no Password value; saving him without a typed password must store the
        // empty password's hash.
        conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) "
                                   "values ('nopw', 'nopw', 1, 'F')"));
        // One module right and one department grant for u1: the delete test expects both gone, the
        // copy test copies the module right to t2, and the save test sees it replaced.
        conn().exec(QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew) "
                                   "values ('u1', 'FMBS_CLASS', 1)"));
        conn().exec(QStringLiteral("insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) "
                                   "values ('u1', '001', 1)"));
        m_ds = std::make_unique<db::DataSet>(&conn());
        // Password is not among the selected columns, so any hash that reaches sy_Users is written
        // by the rules, not carried by the row.
        m_ds->setCommandText(QStringLiteral(" select UserID, RealName, IsEnabled, NoLimitForDepart, FlagList "
                                            "from sy_Users order by UserID "));
        m_core = std::make_unique<core::Maintenance>(*m_ds, &core::table(QStringLiteral("sy_Users")));
        // The three lambdas read the fixture fields when the rules call them, not now, so a test
        // can set password, rights and grants after SetUp and before save.
        sys::applyUserRules(
            *m_core, {[this] { return password; }, [this] { return rights; }, [this] { return grants; }});
        // The dataset is opened only after the rules are applied, so it starts from the current
        // table contents.
        m_ds->open();
    }

    db::Connection& conn() { return m_db->conn(); }
    QStringList rows(const QString& sql) { return rowsOf(conn(), sql); }
    // Reads the hash straight from the table because the dataset does not carry the Password
    // column.
    QString storedPassword(const char* user) {
        return conn()
            .scalar(QStringLiteral("select Password from sy_Users where UserID=:u"),
                    {{QStringLiteral("u"), QString::fromLatin1(user)}})
            .toString();
    }
    // Appends and fills a row without posting it; the caller then checks, saves or cancels it.
    // IsEnabled 1 and NoLimitForDepart 'F' are what the save test reads back.
    void newUser(const QString& code, const QString& name = QStringLiteral("名")) {
        m_ds->append();
        m_ds->setValue(QStringLiteral("UserID"), code);
        m_ds->setValue(QStringLiteral("RealName"), name);
        m_ds->setValue(QStringLiteral("IsEnabled"), 1);
        m_ds->setValue(QStringLiteral("NoLimitForDepart"), QStringLiteral("F"));
    }
    // ASSERT inside a void helper ends only this helper; the caller goes on, so a failed locate
    // shows as a failed test while later steps still run.
    void select(const char* user) {
        ASSERT_TRUE(m_ds->locate(QStringLiteral("UserID"), QString::fromLatin1(user)));
    }

    // An empty optional means no password was typed; a save then keeps a stored hash.
    std::optional<QString> password;
    QVector<sys::ModuleRight> rights;
    QVector<sys::DepartGrant> grants;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::DataSet> m_ds;
    std::unique_ptr<core::Maintenance> m_core;
};

TEST_P(UserRules, NewUserRowsAreCheckedInTheWindowsOrder) {
    // Renames the administrator's row so the "ADMIN" case differs in letter case from the stored
    // code as well as from the lower-case one.
    conn().exec(QStringLiteral("update sy_Users set UserID='Admin' where UserID='admin'"));
    const struct {
        const char* name;
        QString code;
        QString realName;
        QString refusal; // empty: the row passes
        QString column;
    } cases[] = {
        {"fit", QStringLiteral("teacher1"), QStringLiteral("张老师"), {}, {}},
        {"empty code",
         QStringLiteral("   "),
         {},
         QStringLiteral("用户登录代码不可为空！"),
         QStringLiteral("UserID")},
        {"slash",
         QStringLiteral("a/b"),
         {},
         QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！"),
         QStringLiteral("UserID")},
        {"backslash",
         QStringLiteral("a\\b"),
         {},
         QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！"),
         QStringLiteral("UserID")},
        {"dots",
         QStringLiteral("..x"),
         {},
         QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！"),
         QStringLiteral("UserID")},
        {"control character",
         QStringLiteral("a\tb"),
         {},
         QStringLiteral("用户代码中不能含有“/”、“\\”、“..”或控制字符！"),
         QStringLiteral("UserID")},
        {"administrator in other case",
         QStringLiteral("ADMIN"),
         {},
         QStringLiteral("当前用户代码已经存在！"),
         QStringLiteral("UserID")},
        {"user in other case",
         QStringLiteral("U1"),
         {},
         QStringLiteral("当前用户代码已经存在！"),
         QStringLiteral("UserID")},
        {"code too long",
         QStringLiteral("abcdefghijklmnop"),
         {},
         QStringLiteral("[用户代码]最长只能有15个字符！"),
         QStringLiteral("UserID")},
        {"name too long", QStringLiteral("t2"), QStringLiteral("一二三四五六七八九十一二三四五六"),
         QStringLiteral("[姓名]最长只能有15个字符！"), QStringLiteral("RealName")},
    };
    // The dataset is reopened so it sees the renamed administrator before rows are checked against
    // it.
    m_ds->close();
    m_ds->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The code is trimmed here as the window does before checking, so "   " reaches the check
        // as an empty code.
        newUser(c.code.trimmed(), c.realName);
        // checkRow only tests the row and writes nothing; the first rule that fails decides the
        // refusal text and its column.
        const core::Refusal r = m_core->checkRow(m_ds->recNo());
        // Cancel drops the appended row so the next case appends onto a clean dataset instead of
        // editing this one.
        m_ds->cancel();
        if (c.refusal.isEmpty()) {
            EXPECT_FALSE(r) << r.text.toStdString();
            continue;
        }
        // Only the start of the text is compared, since the refusal may carry more after the fixed
        // message.
        EXPECT_TRUE(r.text.startsWith(c.refusal)) << r.text.toStdString();
        EXPECT_EQ(r.column, c.column);
    }
}

TEST_P(UserRules, SaveWritesTheUserHisPasswordHashAndHisRightsTogether) {
    newUser(QStringLiteral("t1"));
    password = QStringLiteral("s3cret");
    // The seven flags follow CanNew through CanCheck, and only CanNew is set. The lower-case
    // module name is stored upper-case, as FMCJ_ONESCORE below.
    sys::ModuleRight one{QStringLiteral("fmcj_OneScore"), {1, 0, 0, 0, 0, 0, 0}};
    // A right with no flag set is not stored, so only one rights row is expected for t1.
    sys::ModuleRight none{QStringLiteral("fmbs_Student"), {}};
    rights = {one, none};
    // A grant of 0 is not stored: of 002 at 1 and 001 at 0, only 002|1 ends up in
    // sy_UsersFlagInDepart.
    grants = {{QStringLiteral("002"), 1}, {QStringLiteral("001"), 0}};
    ASSERT_TRUE(m_core->save().done());
    EXPECT_EQ(
        rows(QStringLiteral("select UserID, IsEnabled, NoLimitForDepart from sy_Users where UserID='t1'")),
        QStringList{QStringLiteral("t1|1|F")});
    EXPECT_TRUE(verifyPassword(QStringLiteral("s3cret"), storedPassword("t1")));
    EXPECT_EQ(
        rows(QStringLiteral("select PrgModName_EN, CanNew, CanEdit from sy_UsersFlagList where UserID='t1'")),
        QStringList{QStringLiteral("FMCJ_ONESCORE|1|0")});
    EXPECT_EQ(rows(QStringLiteral("select DepartNO, CanAccess from sy_UsersFlagInDepart where UserID='t1'")),
              QStringList{QStringLiteral("002|1")});

    // Without a typed password a stored hash stays and a missing one becomes the empty password's;
    // the columns the window does not show stay as stored.
    conn().exec(QStringLiteral("update sy_Users set FlagList='keep' where UserID='u1'"));
    // Reopened so the dataset reads the FlagList value set by the update above.
    m_ds->close();
    m_ds->open();
    // No password is typed from here on. rights and grants still hold the values set for t1, so
    // each save below writes them for the selected user.
    password.reset();
    const QString before = storedPassword("u1");
    for (const char* user : {"u1", "nopw"}) {
        select(user);
        m_ds->setValue(QStringLiteral("RealName"), QStringLiteral("改名"));
        // Each user is saved on his own row: u1 keeps his hash and nopw gets the empty password's
        // hash.
        ASSERT_TRUE(m_core->save().done()) << user;
    }
    EXPECT_EQ(storedPassword("u1"), before);
    EXPECT_EQ(rows(QStringLiteral("select RealName, FlagList from sy_Users where UserID='u1'")),
              QStringList{QStringLiteral("改名|keep")});
    EXPECT_TRUE(verifyPassword(QString(), storedPassword("nopw")));
    // The rights of the saved user are replaced by what the grids held.
    EXPECT_EQ(rows(QStringLiteral("select PrgModName_EN from sy_UsersFlagList where UserID='u1'")),
              QStringList{QStringLiteral("FMCJ_ONESCORE")});
}

// The second grant repeats key 001 and fails. The checks below show that the user row and module
// rights written in the same save are gone as well.
TEST_P(UserRules, AFailedRightsRowLeavesNothingOfTheSave) {
    newUser(QStringLiteral("t1"));
    rights = {{QStringLiteral("FMBS_CLASS"), {1, 0, 0, 0, 0, 0, 0}}};
    grants = {{QStringLiteral("001"), 1}, {QStringLiteral("001"), 1}}; // the key twice
    const core::Result r = m_core->save();
    EXPECT_EQ(r.outcome, core::Result::Outcome::Failed);
    // The error starts with the department-rights failure text and a newline, followed by the
    // database's reason.
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("保存科系访问权限失败！原因：\n")))
        << r.error.toStdString();
    EXPECT_TRUE(rows(QStringLiteral("select UserID from sy_Users where UserID='t1'")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("select UserID from sy_UsersFlagList where UserID='t1'")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("select UserID from sy_UsersFlagInDepart where UserID='t1'")).isEmpty());
}

TEST_P(UserRules, DeleteKeepsTheAdministratorAndTakesTheUsersRightsAlong) {
    select("admin");
    // checkRemove refuses the administrator with this text, and remove is never called for him.
    EXPECT_EQ(m_core->checkRemove(m_ds->recNo()).text, QStringLiteral("此用户是系统管理员!不能删除!"));
    select("u1");
    // One remove takes u1's module rights and department grants along with his user row.
    ASSERT_TRUE(m_core->remove(m_ds->recNo()).done());
    for (const char* table : {"sy_Users", "sy_UsersFlagList", "sy_UsersFlagInDepart"})
        EXPECT_TRUE(rows(QStringLiteral("select UserID from %1 where UserID='u1'").arg(QLatin1String(table)))
                        .isEmpty())
            << table;
    EXPECT_EQ(rows(QStringLiteral("select UserID from sy_Users where UserID='admin'")),
              QStringList{QStringLiteral("admin")});
}

TEST_P(UserRules, RightsCopyInsideTheCallersTransactionLeavesTheCallersWork) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) "
                               "values ('t2', 't2', 1, 'F')"));
    {
        db::Transaction caller(conn());
        conn().exec(QStringLiteral("update sy_Users set RealName='调用方' where UserID='t2'"));
        // Copies u1's FMBS_CLASS right to t2 before the caller commits.
        sys::copyRights(conn(), QStringLiteral("u1"), QStringLiteral("t2"));
        caller.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("select RealName from sy_Users where UserID='t2'")),
              QStringList{QStringLiteral("调用方")});
    EXPECT_EQ(rows(QStringLiteral("select PrgModName_EN from sy_UsersFlagList where UserID='t2'")),
              QStringList{QStringLiteral("FMBS_CLASS")});

    // A copy that fails takes back only its own rows.
    conn().exec(QStringLiteral("drop table sy_UsersFlagInDepart"));
    {
        db::Transaction caller(conn());
        conn().exec(QStringLiteral("update sy_Users set RealName='仍然保存' where UserID='t2'"));
        // With the department-grants table dropped the copy throws StepError. t2 still holds his
        // FMBS_CLASS row from the first copy, and the caller can still commit its update.
        EXPECT_THROW(sys::copyRights(conn(), QStringLiteral("admin"), QStringLiteral("t2")), sys::StepError);
        caller.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("select RealName from sy_Users where UserID='t2'")),
              QStringList{QStringLiteral("仍然保存")});
    EXPECT_EQ(rows(QStringLiteral("select PrgModName_EN from sy_UsersFlagList where UserID='t2'")),
              QStringList{QStringLiteral("FMBS_CLASS")});
}

// TAVU_DB_KINDS supplies the database kinds and TAVU_DB_KIND_NAME names each instance.
INSTANTIATE_TEST_SUITE_P(Db, UserRules, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
