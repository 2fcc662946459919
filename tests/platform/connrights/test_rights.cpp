// The rights library and the password hashes.
#include "platform/db/connection.h"
#include "platform/rights/rights.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace tavu;
using tavu::db::DbKind;

namespace {

class RightsTest : public ::testing::TestWithParam<DbKind> {
protected:
    test::TestDatabase tdb{GetParam()};
    void SetUp() override {
        db::Connection& c = tdb.conn();
        schema::ensureSchema(c, schema::DbRole::Account);
        const QString user =
            "insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values (:U, :U, :E, 'T')";
        c.exec(user, {{"U", "clerk"}, {"E", 1}});
        c.exec(user, {{"U", "off"}, {"E", 0}});
        c.exec(user, {{"U", "nullen"}, {"E", QVariant()}});
        c.exec(user, {{"U", "o'brien"}, {"E", 1}});
        const QString row =
            "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanSeek, "
            "CanPrint, CanExport, CanCheck) values (:U, :M, :N, 0, 0, :S, 0, 0, :C)";
        c.exec(row, {{"U", "clerk"}, {"M", "FMBS_DEPART"}, {"N", 1}, {"S", 0}, {"C", QVariant()}});
        c.exec(row, {{"U", "clerk"}, {"M", "FMBS_CLASS"}, {"N", 0}, {"S", 0}, {"C", 0}});
        c.exec(row, {{"U", "clerk"}, {"M", "FMCJ_ONESCORE"}, {"N", 0}, {"S", 0}, {"C", 2}});
        c.exec(row, {{"U", "off"}, {"M", "FMBS_DEPART"}, {"N", 1}, {"S", 1}, {"C", 1}});
        c.exec(row, {{"U", "nullen"}, {"M", "FMBS_DEPART"}, {"N", 1}, {"S", 1}, {"C", 1}});
        c.exec(row, {{"U", "o'brien"}, {"M", "FMBS_DEPART"}, {"N", 0}, {"S", 1}, {"C", 0}});
    }
};

TEST_P(RightsTest, FlagsFollowTheStoredRightsOfTheWindow) {
    struct Case {
        QString user, key;
        int noRight, canNew, canSeek, canCheck;
    } cases[] = {
        {"admin", "fmbs_Depart", 0, 1, 1, 1},
        {" ADMIN ", "anything at all", 0, 1, 1, 1},
        {"clerk", "fmbs_Depart", 0, 1, 0, 0},
        {" CLERK ", "FMBS_depart ", 0, 1, 0, 0},
        {"clerk", "fmcj_OneScore", 0, 0, 0, 1}, // stored 2 reads as granted
        {"clerk", "fmbs_Class", 1, 0, 0, 0},    // a row with every right 0
        {"clerk", "fmbs_Major", 1, 0, 0, 0},    // no row
        {"off", "fmbs_Depart", 1, 0, 0, 0},     // disabled
        {"nullen", "fmbs_Depart", 1, 0, 0, 0},  // IsEnabled empty
        {"nobody", "fmbs_Depart", 1, 0, 0, 0},
        {"", "fmbs_Depart", 1, 0, 0, 0},
        {"O'Brien", "fmbs_Depart", 0, 0, 1, 0},
        {"o' or '1'='1", "fmbs_Depart", 1, 0, 0, 0},
        {"clerk", "fmbs_Depart' or '1'='1", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TmyUserFlag f = myGetThisUserFlag(c.user, c.key, "A001", 1, &tdb.conn());
        const std::string what = (c.user + " / " + c.key).toStdString();
        EXPECT_EQ(f.NoRight, c.noRight) << what;
        EXPECT_EQ(f.CanNew, c.canNew) << what;
        EXPECT_EQ(f.CanSeek, c.canSeek) << what;
        EXPECT_EQ(f.CanCheck, c.canCheck) << what;
        EXPECT_EQ(f.FormName, c.key) << what;
        EXPECT_EQ(f.FlagCode, "A001") << what;
        if (c.noRight) {
            EXPECT_EQ(f.CanNew + f.CanEdit + f.CanDelete + f.CanSeek + f.CanPrint + f.CanExport + f.CanCheck,
                      0)
                << what;
        }
    }
}

TEST_P(RightsTest, NoConnectionOrAFailingDatabaseGrantsNothing) {
    EXPECT_EQ(myGetThisUserFlag("clerk", "fmbs_Depart", "", 1, nullptr).NoRight, 1);
    test::TestDatabase empty(GetParam());
    const TmyUserFlag f = myGetThisUserFlag("clerk", "fmbs_Depart", "", 1, &empty.conn());
    EXPECT_EQ(f.NoRight, 1);
    EXPECT_EQ(f.CanNew, 0);
    EXPECT_FALSE(f.ExtraInfo.isEmpty());
    // The administrator needs no table.
    EXPECT_EQ(myGetThisUserFlag("Admin", "fmbs_Depart", "", 1, &empty.conn()).NoRight, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, RightsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

TEST(Password, HashesAreSaltedAndVerify) {
    const QString a = hashPassword("口令 pass-1");
    const QString b = hashPassword("口令 pass-1");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$"));
    EXPECT_EQ(a.split('$').size(), 4);
    EXPECT_LE(a.size(), 200); // fits sy_Users.Password
    EXPECT_FALSE(a.contains("pass-1"));
    EXPECT_TRUE(verifyPassword("口令 pass-1", a));
    EXPECT_TRUE(verifyPassword("口令 pass-1", b));
    EXPECT_FALSE(verifyPassword("口令 pass-2", a));
    EXPECT_FALSE(verifyPassword("口令 PASS-1", a));
    EXPECT_TRUE(verifyPassword(QString(), hashPassword(QString())));
    EXPECT_FALSE(verifyPassword("x", hashPassword(QString())));
}

TEST(Password, StoredTextsOfAnyOtherFormNeverMatch) {
    const QString good = hashPassword("secret");
    QStringList parts = good.split('$');
    QString tampered = parts[3];
    tampered[2] = tampered[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QString cases[] = {
        QString(),
        "secret", // kept in the clear
        "pbkdf2-sha256$" + parts[1] + "$" + parts[2],
        parts[0] + "$" + parts[1] + "$" + parts[2] + "$" + tampered,
        parts[0] + "$abc$" + parts[2] + "$" + parts[3],
        parts[0] + "$1$" + parts[2] + "$" + parts[3],         // too few rounds to be one of ours
        parts[0] + "$999999999$" + parts[2] + "$" + parts[3], // would hang the login
        "pbkdf2-sha1$" + parts[1] + "$" + parts[2] + "$" + parts[3],
        parts[0] + "$" + parts[1] + "$!!notbase64$" + parts[3],
    };
    for (const QString& s : cases)
        EXPECT_FALSE(verifyPassword("secret", s)) << s.toStdString();
    EXPECT_TRUE(isPasswordHash(good));
    EXPECT_FALSE(isPasswordHash("secret"));
    EXPECT_FALSE(isPasswordHash(cases[5]));
}

} // namespace
