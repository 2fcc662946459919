// The user check at login: codes, passwords, disabled users, unsafe codes.
#include "platform/connection/connlib.h"
#include "platform/settings/paths.h"
#include "platform/usercheck/usercheck.h"
#include "tests/main/programfixture.h"
#include "tests/support/testdb.h"

namespace tavu::test {
namespace {

class UserCheck : public ProgramFixture {};

// Each case checks the result code of the login check: 0 when accepted, -1 for an unknown or empty
// code, -2 for a wrong password, -3 for a disabled user or a code holding a slash, backslash,
// "..", or a tab.
TEST_P(UserCheck, AcceptsAndRefusesByTheStoredHash) {
    addUser(QStringLiteral("t01"), QStringLiteral("张老师"), QStringLiteral("秘密9"));
    addUser(QStringLiteral("off"), QStringLiteral("停用者"), QStringLiteral("x"), false);
    // The connection string of entry 0 in the program folder's DBConFig.Ini; if it were empty,
    // every case below would fail for that reason alone.
    const QString conn = getConnStr(0, programFile(QStringLiteral("DBConFig.Ini"))).ConnStr;
    ASSERT_FALSE(conn.isEmpty());

    struct Case {
        const char* code;
        const char* password;
        int isOK;
        int errCode;
        const char* storedCode;
    };
    // "T01" with "秘密" gives -2 rather than -1: the code matches t01 in any letter case, so only
    // the password is refused.
    const Case cases[] = {
        {"admin", "", 1, 0, "admin"},
        {" ADMIN ", "", 1, 0, "admin"}, // trimmed, any letter case: the stored code comes back
        {"t01", "秘密9", 1, 0, "t01"},
        {"T01", "秘密", 0, -2, ""},
        {"admin", "x", 0, -2, ""},
        {"nobody", "", 0, -1, ""},
        {"", "", 0, -1, ""},
        {"off", "x", 0, -3, ""}, // disabled
        {"a/b", "", 0, -3, ""},  // would become a folder name
        {"..", "", 0, -3, ""},
        {"x\\..\\admin", "", 0, -3, ""},
        {"ad\tmin", "", 0, -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TmyAccountInfo r =
            myWendrakInfo(conn, QString::fromUtf8(c.code), QString::fromUtf8(c.password));
        EXPECT_EQ(r.IsOK, c.isOK);
        EXPECT_EQ(r.ErrCode, c.errCode);
        // Only an accepted login is checked for the user code as stored and a real name; a refusal
        // only has to carry an error text.
        if (c.isOK) {
            EXPECT_EQ(r.UserCode, QString::fromUtf8(c.storedCode));
            EXPECT_FALSE(r.RealName.isEmpty());
        } else {
            EXPECT_FALSE(r.ErrText.isEmpty());
        }
    }
}

TEST_P(UserCheck, PasswordIsNotKeptInTheClear) {
    addUser(QStringLiteral("t02"), QStringLiteral("李"), QStringLiteral("abc123"));
    const QString stored =
        account().scalar(QStringLiteral("select Password from sy_Users where UserID = 't02'")).toString();
    EXPECT_NE(stored, QStringLiteral("abc123"));
    EXPECT_FALSE(stored.contains(QStringLiteral("abc123")));
}

TEST_P(UserCheck, UnreachableDatabaseIsReportedNotAccepted) {
    // With no connection string, admin with an empty password is refused with
    // kUserCheckNoDatabase, though the first case above accepts it.
    const TmyAccountInfo r = myWendrakInfo(QString(), QStringLiteral("admin"), QString());
    EXPECT_EQ(r.IsOK, 0);
    EXPECT_EQ(r.ErrCode, kUserCheckNoDatabase);
}

INSTANTIATE_TEST_SUITE_P(Db, UserCheck, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
