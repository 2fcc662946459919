// The portable schema: creation with seed rows, re-runs, upgrade steps, and the databases it refuses.
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "schema/steps.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavu;
using namespace tavu::schema;
using tavu::db::DbError;
using tavu::db::DbKind;

namespace {

// Each test gets its own TestDatabase of the parameter's kind. sortedTables lowercases names so
// the lists compare equal whatever letter case the engine reports.
class SchemaTest : public ::testing::TestWithParam<DbKind> {
protected:
    test::TestDatabase tdb{GetParam()};
    db::Connection& conn() { return tdb.conn(); }
    int count(const QString& sql, const QVariantMap& p = {}) { return conn().scalar(sql, p).toInt(); }
    QStringList sortedTables() {
        QStringList t = conn().tables();
        for (QString& s : t)
            s = s.toLower();
        t.sort();
        return t;
    }
};

TEST_P(SchemaTest, AccountSchemaWithSeedRowsAndARerunThatChangesNothing) {
    // 0 is what an empty database reports. Later tests show -1 for a database holding tables of
    // something else.
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), 0);
    ensureSchema(conn(), DbRole::Account);
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), currentVersion(DbRole::Account));

    for (const char* t : {"sy_Users", "sy_PrgMod", "sy_UsersFlagList", "sy_UsersFlagInDepart", "sy_SystemSet",
                          "sy_CommConfig", "bs_Depart", "bs_Major", "bs_Class", "bs_TableNo"})
        EXPECT_TRUE(conn().hasTable(QString::fromLatin1(t))) << t;

    // The administrator: enabled, not bound by departments, empty initial password kept as a hash.
    db::Command admin(conn(), "select UserID, RealName, Password, IsEnabled, NoLimitForDepart from sy_Users");
    admin.exec();
    ASSERT_TRUE(admin.next());
    EXPECT_EQ(admin.value(0).toString(), "admin");
    EXPECT_EQ(admin.value(1).toString(), "系统管理员");
    const QString hash = admin.value(2).toString();
    EXPECT_TRUE(hash.startsWith("pbkdf2-sha256$"));
    // The empty initial password is stored only as a hash, and the empty string verifies against
    // it.
    EXPECT_TRUE(verifyPassword(QString(), hash));
    EXPECT_EQ(admin.value(3).toInt(), 1);
    EXPECT_EQ(admin.value(4).toString(), "T");
    EXPECT_FALSE(admin.next());

    // Rights items: the window keys of the menus and those the windows ask with, in capitals.
    EXPECT_GE(count("select count(*) from sy_PrgMod"), 60);
    for (const char* key :
         {"fmbs_Depart", "fmSy_UserFlagSet", "fmFee_FeeDesk", "fmRm_FreeBed", "SystemSet", "RoomInfo",
          "fmSy_SystemSet", "fmcj_OneScore", "fmxj_Graduate", "fm_ImportData"}) {
        db::Command q(
            conn(), "select PrgModName_EN, PrgModName_CN, ColItemNO from sy_PrgMod where PrgModName_EN = :K");
        q.bind("K", QString::fromLatin1(key)).exec();
        ASSERT_TRUE(q.next()) << key;
        // The mixed-case key finds a row stored in capitals, which relies on the case-insensitive
        // code columns tested below.
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(key).toUpper());
        EXPECT_FALSE(q.value(1).toString().isEmpty()) << key;
        EXPECT_GT(q.value(2).toInt(), 0) << key;
    }
    EXPECT_EQ(count("select count(*) from sy_PrgMod where PrgModName_CN is null or ColItemNO is null "
                    "or RowItemNO is null"),
              0);
    // Counters of score sheets and fee documents.
    for (const char* t : {"ks_CJMain", "fee_Task", "fee_Income", "fee_Reduce", "fee_Refund"})
        EXPECT_EQ(
            count("select count(*) from bs_TableNo where TableName = :T and MaxLength = 4 and NowNo = 1",
                  {{"T", QString::fromLatin1(t)}}),
            1)
            << t;

    const QStringList before = sortedTables();
    const int prgMods = count("select count(*) from sy_PrgMod");
    // The stamp is kept so the re-run can be shown not to rewrite the version row at all, not just
    // to keep the same version.
    const QVariant stamp = conn().scalar("select UpdatedAt from tavu_SchemaVersion where Track = 'account'");
    ensureSchema(conn(), DbRole::Account);
    EXPECT_EQ(sortedTables(), before);
    EXPECT_EQ(count("select count(*) from sy_Users"), 1);
    EXPECT_EQ(conn().scalar("select Password from sy_Users").toString(), hash);
    EXPECT_EQ(count("select count(*) from sy_PrgMod"), prgMods);
    EXPECT_EQ(conn().scalar("select UpdatedAt from tavu_SchemaVersion where Track = 'account'"), stamp);
}

TEST_P(SchemaTest, CodeColumnsIgnoreLetterCase) {
    ensureSchema(conn(), DbRole::Account);
    // A code inserted in lower case is found by its upper-case form. Inserting the upper-case form
    // again must then fail as a duplicate, as must 'ADMIN' against the seeded 'admin'.
    conn().exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('a1', '甲', 0)");
    EXPECT_EQ(count("select count(*) from bs_Depart where DepartNO = :D", {{"D", "A1"}}), 1);
    EXPECT_THROW(conn().exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('A1', '乙', 0)"),
                 DbError);
    EXPECT_THROW(conn().exec("insert into sy_Users (UserID, RealName, IsEnabled) values ('ADMIN', 'x', 1)"),
                 DbError);
    conn().exec(
        "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew) values ('u1', 'FMBS_DEPART', 1)");
    // Module rights join their module whatever the letter case.
    EXPECT_EQ(
        count("select count(*) from sy_PrgMod m join sy_UsersFlagList f on f.PrgModName_EN = m.PrgModName_EN "
              "where f.UserID = 'U1' and m.PrgModName_EN = 'fmbs_depart'"),
        1);
}

TEST_P(SchemaTest, SystemSchemaAndAccountSets) {
    ensureSchema(conn(), DbRole::System);
    EXPECT_EQ(storedVersion(conn(), DbRole::System), currentVersion(DbRole::System));
    EXPECT_TRUE(conn().hasTable("bs_AccInfo"));
    EXPECT_FALSE(conn().hasTable("sy_Users"));
    // The log writers insert without the numbering columns.
    conn().exec("insert into sy_DataLog (UserID, OPCode, OPTime) values ('u', 'NEW', :T)",
                {{"T", QDateTime::currentDateTime()}});
    conn().exec("insert into sy_DataLog (UserID, OPCode, OPTime) values ('u', 'NEW', :T)",
                {{"T", QDateTime::currentDateTime()}});
    // Two rows inserted without RecNO get two distinct numbers, so the database fills the
    // numbering column itself.
    EXPECT_EQ(count("select count(distinct RecNO) from sy_DataLog"), 2);
    conn().exec("insert into sy_UserLog (UserID, MouldNO, LoginTime) values ('u', 'm', :T)",
                {{"T", QDateTime::currentDateTime()}});

    ensureAccountSets(conn(), "a.DB", "b.DB", "c.DB");
    // The second call with other names changes nothing. Three rows remain, and the history set
    // keeps the second argument of the first call, b.DB.
    ensureAccountSets(conn(), "x", "y", "z");
    EXPECT_EQ(count("select count(*) from bs_AccInfo"), 3);
    EXPECT_EQ(conn().scalar("select DBName from bs_AccInfo where AccCode = 'acchistory'").toString(), "b.DB");
    EXPECT_EQ(conn().scalar("select AccName from bs_AccInfo where AccCode = 'ACCDEMO'").toString(),
              "系统演示数据库(系统自带测试数据)");

    // A system database is not an account database, and the other way round.
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), -1);
    EXPECT_THROW(ensureSchema(conn(), DbRole::Account), DbError);
    EXPECT_FALSE(conn().hasTable("sy_Users"));
}

TEST_P(SchemaTest, DemonstrationDataLiesOnTheAccountSchema) {
    ensureDemoData(conn());
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), currentVersion(DbRole::Account));
    EXPECT_EQ(storedDemoVersion(conn()), currentDemoVersion());
    // The counts are kept to show that a second call adds no duplicate demonstration rows.
    const int departs = count("select count(*) from bs_Depart");
    const int classes = count("select count(*) from bs_Class");
    EXPECT_GE(departs, 3);
    EXPECT_GE(count("select count(*) from bs_Major"), 3);
    EXPECT_GE(classes, 6);
    // Every class belongs to a department; every major a class names exists.
    EXPECT_EQ(count("select count(*) from bs_Class c left join bs_Depart d on d.DepartNO = c.DepartNO "
                    "where d.DepartNO is null"),
              0);
    EXPECT_EQ(count("select count(*) from bs_Class c left join bs_Major m on m.MajorNO = c.MajorNO "
                    "where c.MajorNO is not null and m.MajorNO is null"),
              0);
    ensureDemoData(conn());
    EXPECT_EQ(count("select count(*) from bs_Depart"), departs);
    EXPECT_EQ(count("select count(*) from bs_Class"), classes);
}

TEST_P(SchemaTest, UpgradeStepRunsOnAnOlderDatabaseAndAFailedStepChangesNothing) {
    ensureSchema(conn(), DbRole::Account);
    conn().exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息系', 1)");

    const int current = latestVersion(accountTrack());
    const int next = current + 1;
    Track failing = accountTrack();
    // The step creates a table and adds a column before failing. The table must be gone
    // afterwards, and the later step adding the same Tel column could not succeed if the failed
    // step had left it behind.
    failing.steps.push_back({next, {}, [](db::Connection& c) {
                                 c.exec("create table tmp_NextStep (X integer)");
                                 c.exec("alter table bs_Depart add column Tel varchar(20)");
                                 c.exec("insert into no_such_table values (1)");
                             }});
    EXPECT_THROW(applyTrack(conn(), failing), DbError);
    EXPECT_EQ(storedTrackVersion(conn(), failing), current);
    EXPECT_FALSE(conn().hasTable("tmp_NextStep"));

    Track upgraded = accountTrack();
    upgraded.steps.push_back({next, {}, [](db::Connection& c) {
                                  c.exec("alter table bs_Depart add column Tel varchar(20)");
                                  c.exec("update bs_Depart set Tel = '123'");
                              }});
    applyTrack(conn(), upgraded);
    EXPECT_EQ(storedTrackVersion(conn(), upgraded), next);
    EXPECT_EQ(conn().scalar("select Tel from bs_Depart where DepartNO = '001'").toString(), "123");
    // The seeded administrator is still the only user, so only the new step ran.
    EXPECT_EQ(count("select count(*) from sy_Users"), 1); // the earlier steps did not run again

    // This program now meets a database of a newer version and leaves it alone.
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), next);
    try {
        ensureSchema(conn(), DbRole::Account);
        FAIL() << "a newer database was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("高于")) << e.text().toStdString();
    }
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), next);
}

// A database made for the education-bureau edition names the class code ClassNO_L and the plans' term
// TheJiDu; the names are chosen when it is made and kept by every later step, whatever is asked then.
TEST_P(SchemaTest, BureauColumnNamesAreChosenAtCreationAndKeptByLaterSteps) {
    // "where 1=0" returns no rows but still gives the column list. Names are lowercased so they
    // compare alike across engines.
    const auto columnsOf = [](db::Connection& c, const char* table) {
        QStringList out;
        db::Command q(c, QStringLiteral("select * from ") + QString::fromLatin1(table) +
                             QStringLiteral(" where 1=0"));
        q.exec();
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            out << r.fieldName(i).toLower();
        return out;
    };
    const auto columns = [&](const char* table) { return columnsOf(conn(), table); };
    Track early = accountTrack();
    // Only steps up to version 5 are kept, giving an older bureau database for the full upgrade
    // below.
    early.steps.erase(
        std::remove_if(early.steps.begin(), early.steps.end(), [](const Step& s) { return s.version > 5; }),
        early.steps.end());
    applyTrack(conn(), early, db::ColumnNames::Bureau);
    EXPECT_TRUE(columns("bs_Class").contains("classno_l"));
    EXPECT_TRUE(columns("bs_Student").contains("classno_l"));
    EXPECT_EQ(storedColumnNames(conn()), db::ColumnNames::Bureau);

    ensureSchema(conn(), DbRole::Account); // the school's names asked for: the database keeps its own
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), currentVersion(DbRole::Account));
    EXPECT_TRUE(columns("bs_ClassCourse").contains("classno_l"));
    EXPECT_TRUE(columns("bs_ClassCourse").contains("thejidu"));
    EXPECT_FALSE(columns("bs_ClassCourse").contains("theterm"));
    // ks_CJNote must carry neither school name, as the bureau names are kept there too.
    EXPECT_FALSE(columns("ks_CJNote").contains("classno"));
    EXPECT_FALSE(columns("ks_CJNote").contains("theterm"));
    conn().exec(
        "insert into bs_ClassCourse (ClassNO_L, TheYear, TheJiDu, CourseNO) values ('C1', 2026, '秋', 'K1')");
    EXPECT_EQ(count("select count(*) from bs_ClassCourse where TheJiDu = '秋'"), 1);
    // The bureau's own tables are in every account database.
    EXPECT_TRUE(conn().hasTable("bs_EduStudent"));

    // A school's database stays a school's.
    test::TestDatabase school(GetParam());
    ensureSchema(school.conn(), DbRole::Account);
    ensureSchema(school.conn(), DbRole::Account, db::ColumnNames::Bureau);
    EXPECT_EQ(storedColumnNames(school.conn()), db::ColumnNames::School);
    EXPECT_TRUE(columnsOf(school.conn(), "bs_Class").contains("classno"));
    EXPECT_TRUE(school.conn().hasTable("bs_EduSchool"));
}

TEST_P(SchemaTest, ForeignDatabaseIsRefusedUntouched) {
    conn().exec("create table Orders (No integer, Amount integer)");
    conn().exec("insert into Orders values (1, 100)");
    EXPECT_EQ(storedVersion(conn(), DbRole::Account), -1);
    try {
        ensureSchema(conn(), DbRole::Account);
        FAIL() << "a foreign database was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("不属于本系统")) << e.text().toStdString();
    }
    // The refusal leaves the foreign table and its row in place, and ensureDemoData refuses the
    // database the same way.
    EXPECT_EQ(sortedTables(), QStringList{"orders"});
    EXPECT_EQ(count("select count(*) from Orders"), 1);
    EXPECT_THROW(ensureDemoData(conn()), DbError);
    EXPECT_EQ(sortedTables(), QStringList{"orders"});
}

TEST_P(SchemaTest, AdministratorInitialPasswordComesFromTheSetting) {
    const QString dir = programDir() + "/SysConFig";
    QDir().mkpath(dir);
    {
        QFile f(dir + "/SystemSet.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The setting must be written before ensureSchema seeds the administrator. It is removed
        // right after, so later tests see no setting.
        f.write("[Security]\nAdminInitPassword=Qx2024!\n");
    }
    ensureSchema(conn(), DbRole::Account);
    QFile::remove(dir + "/SystemSet.ini");
    const QString stored = conn().scalar("select Password from sy_Users where UserID = 'admin'").toString();
    // The plain text must not appear in the stored value, yet verifies against it, while the empty
    // password no longer does.
    EXPECT_FALSE(stored.contains("Qx2024"));
    EXPECT_TRUE(verifyPassword("Qx2024!", stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
}

// Each TEST_P above runs once for every kind TAVU_DB_KINDS lists, named through TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, SchemaTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

TEST(SchemaLanguage, TypesExpandPerDialectAndUnknownOnesAreRefused) {
    const db::Dialect lite(DbKind::SQLite), pg(DbKind::PostgreSQL);
    // A placeholder in braces expands per dialect. CODE(n) becomes a case-insensitive type:
    // varchar(n) collate nocase on SQLite, citext (without the length) on PostgreSQL.
    EXPECT_EQ(expandTypes("a {CODE(3)}, b {MONEY}", lite), "a varchar(3) collate nocase, b bigint");
    EXPECT_EQ(expandTypes("a {CODE(3)}, b {TEXT(9)}", pg), "a citext, b varchar(9)");
    EXPECT_EQ(expandTypes("{DATETIME} {BLOB}", pg), "timestamp bytea");
    // An unknown placeholder and a known one given a length it does not take are both refused.
    EXPECT_THROW(expandTypes("a {CHAR(3)}", lite), DbError);
    EXPECT_THROW(expandTypes("a {DATETIME(3)}", lite), DbError);
    // The comment line and blank lines are dropped, and each statement loses its ending semicolon.
    // The semicolon inside quotes does not split, and the last statement, with no semicolon, is
    // still kept.
    EXPECT_EQ(splitStatements("-- note\ncreate table a (x int);\n\ninsert into a values ('x;y');\nselect 1"),
              (QStringList{"create table a (x int)", "insert into a values ('x;y')", "select 1"}));
}

} // namespace
