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

// The seven flags of a record in their order: new, edit, delete, find, print, export, approve.
std::string flagsOf(const TmyUserFlag& f) {
    std::string out;
    for (int32_t v : {f.CanNew, f.CanEdit, f.CanDelete, f.CanSeek, f.CanPrint, f.CanExport, f.CanCheck})
        out += std::to_string(v);
    return out;
}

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
        // Each of the seven rights given alone, taken alone from the other six, and mixed; a stored
        // 2 counts as given, an empty one or 0 as not.
        const struct {
            const char* user;
            const char* module;
            const char* stored; // new, edit, delete, find, print, export, approve ('n' empty)
        } rows[] = {
            {"clerk", "FMBS_DEPART", "1000000"},    {"clerk", "FMBS_MAJOR", "0100000"},
            {"clerk", "FMBS_CLASS", "0010000"},     {"clerk", "FMBS_TEACHER", "0001000"},
            {"clerk", "FMBS_COURSE", "0000100"},    {"clerk", "FMBS_STUDENT", "0000010"},
            {"clerk", "FMXJ_SUSPEND", "00000n2"},   {"clerk", "FMXJ_RESUME", "0111111"},
            {"clerk", "FMXJ_DROPOUT", "1011111"},   {"clerk", "FMXJ_TURNCLASS", "1101111"},
            {"clerk", "FMXJ_BORRIN", "1110111"},    {"clerk", "FMXJ_BORROUT", "1111011"},
            {"clerk", "FMXJ_FAILGRADE", "1111101"}, {"clerk", "FMXJ_TURNSCHIN", "1111110"},
            {"clerk", "FMCJ_ONESCORE", "n2n2n2n"},  {"clerk", "FMFEE_REDUCEFEE", "2n0n1n0"},
            {"clerk", "FMBS_EXAMTYPE", "0000000"},  {"clerk", "FMBS_OTHERCODE", "nnnnnnn"},
            {"off", "FMBS_DEPART", "1111111"},      {"nullen", "FMBS_DEPART", "1111111"},
            {"o'brien", "FMBS_DEPART", "1010101"},
        };
        const QString row =
            "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
            "CanSeek, CanPrint, CanExport, CanCheck) values (:U, :M, :F0, :F1, :F2, :F3, :F4, "
            ":F5, :F6)";
        for (const auto& r : rows) {
            QVariantMap values{{"U", QString::fromLatin1(r.user)}, {"M", QString::fromLatin1(r.module)}};
            const QString stored = QString::fromLatin1(r.stored);
            for (int i = 0; i < 7; ++i)
                values.insert(QStringLiteral("F%1").arg(i),
                              stored[i] == 'n' ? QVariant() : QVariant(stored[i].digitValue()));
            c.exec(row, values);
        }
    }
};

// Every flag of the record follows its own stored right of the user on the window, whatever the
// other six hold; a user without any right, unknown, disabled, or a key that names no stored row
// has no right at all.
TEST_P(RightsTest, FlagsFollowTheStoredRightsOfTheWindow) {
    struct Case {
        QString user, key;
        int noRight;
        const char* flags; // new, edit, delete, find, print, export, approve
    } cases[] = {
        {"admin", "fmbs_Depart", 0, "1111111"},
        {" ADMIN ", "anything at all", 0, "1111111"},
        {"clerk", "fmbs_Depart", 0, "1000000"},
        {" CLERK ", "FMBS_depart ", 0, "1000000"},
        {"clerk", "fmbs_Major", 0, "0100000"},
        {"clerk", "fmbs_Class", 0, "0010000"},
        {"clerk", "fmbs_Teacher", 0, "0001000"},
        {"clerk", "fmbs_Course", 0, "0000100"},
        {"clerk", "fmbs_Student", 0, "0000010"},
        {"clerk", "fmXj_Suspend", 0, "0000001"}, // stored 2 reads as granted
        {"clerk", "fmxj_Resume", 0, "0111111"},
        {"clerk", "fmXj_DropOut", 0, "1011111"},
        {"clerk", "fmxj_TurnClass", 0, "1101111"},
        {"clerk", "fmxj_BorrIn", 0, "1110111"},
        {"clerk", "fmxj_BorrOut", 0, "1111011"},
        {"clerk", "fmXj_FailGrade", 0, "1111101"},
        {"clerk", "fmxj_TurnSchIn", 0, "1111110"},
        {"clerk", "fmcj_OneScore", 0, "0101010"},
        {"clerk", "fmFee_ReduceFee", 0, "1000100"},
        {"clerk", "fmbs_ExamType", 1, "0000000"},  // a row with every right 0
        {"clerk", "fmbs_OtherCode", 1, "0000000"}, // a row with every right empty
        {"clerk", "fmbs_CalJiDian", 1, "0000000"}, // no row
        {"off", "fmbs_Depart", 1, "0000000"},      // disabled
        {"nullen", "fmbs_Depart", 1, "0000000"},   // IsEnabled empty
        {"nobody", "fmbs_Depart", 1, "0000000"},
        {"", "fmbs_Depart", 1, "0000000"},
        {"O'Brien", "fmbs_Depart", 0, "1010101"},
        {"o' or '1'='1", "fmbs_Depart", 1, "0000000"},
        {"clerk", "fmbs_Depart' or '1'='1", 1, "0000000"},
    };
    for (const Case& c : cases) {
        const TmyUserFlag f = myGetThisUserFlag(c.user, c.key, "A001", 1, &tdb.conn());
        const std::string what = (c.user + " / " + c.key).toStdString();
        EXPECT_EQ(flagsOf(f), c.flags) << what;
        EXPECT_EQ(f.NoRight, c.noRight) << what;
        EXPECT_EQ(f.FormName, c.key) << what;
        EXPECT_EQ(f.FlagCode, "A001") << what;
    }
}

TEST_P(RightsTest, NoConnectionOrAFailingDatabaseGrantsNothing) {
    EXPECT_EQ(myGetThisUserFlag("clerk", "fmbs_Depart", "", 1, nullptr).NoRight, 1);
    test::TestDatabase empty(GetParam());
    const TmyUserFlag f = myGetThisUserFlag("clerk", "fmbs_Depart", "", 1, &empty.conn());
    EXPECT_EQ(f.NoRight, 1);
    EXPECT_EQ(flagsOf(f), "0000000");
    EXPECT_FALSE(f.ExtraInfo.isEmpty());
    // The administrator needs no table.
    const TmyUserFlag admin = myGetThisUserFlag("Admin", "fmbs_Depart", "", 1, &empty.conn());
    EXPECT_EQ(admin.NoRight, 0);
    EXPECT_EQ(flagsOf(admin), "1111111");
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
