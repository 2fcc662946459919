// The system log viewer: administrators only, server installation only, filters and deletion with
// bound values over exactly the chosen days.
#include "tests/modules/system/sidranefixture.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace tavu::test {
namespace {

// Runs on the fixture's file installation, once per database kind.
class SysLog : public SidraneFixture {};

TEST_P(SysLog, OnlyTheAdministratorMayOpenIt) {
    // "admin1" is refused although it starts with admin; no window and no MDI sub-window is made.
    EXPECT_EQ(load(802, QStringLiteral("admin1")), nullptr);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("系统日志管理模块仅管理员可以访问。\n请以名为 admin 的用户登录系统再访问！"));
    EXPECT_EQ(mdi->subWindowList().size(), 0);
}

TEST_P(SysLog, FileInstallationRefusesWithItsTexts) {
    // In a file installation the window still opens, but opening it and querying each show a
    // refusal prompt with different texts, and the add button is hidden.
    QWidget* w = load(802, QStringLiteral("Admin"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您无法使用系统日志功能或程序无法打开Tavu软件公用数据库！\n"
                                                  "因为系统日志功能只提供给网络版用户！"));
    click(w, "btnQuery");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("您无法使用系统日志功能或程序无法打开Tavu系统公用数据库！\n"
                                                  "因为系统日志功能只提供给网络版用户！"));
    EXPECT_FALSE(child<QAbstractButton>(w, "btnNew")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Db, SysLog, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// The server installation: the logs live in the common system database on PostgreSQL.
class ServerSysLog : public SidraneFixture {
protected:
    // Fixed to PostgreSQL and run with TEST_F, so the parameter is never used.
    db::DbKind kind() const override { return db::DbKind::PostgreSQL; }
    void SetUp() override {
        // Skipped before the base SetUp, so nothing is built when no server is available.
        if (!postgresAvailable()) GTEST_SKIP() << "no PostgreSQL test server";
        SidraneFixture::SetUp();
        // A second database holds the common system schema, and the config then points the module
        // at it as a server installation.
        systemDb = std::make_unique<TestDatabase>(db::DbKind::PostgreSQL);
        schema::ensureSchema(systemDb->conn(), schema::DbRole::System);
        writeDbConfig(true, systemDb->spec());
        const auto day = [](int d, int h, int m, int s = 0) {
            return QDateTime(QDate(2025, 5, d), QTime(h, m, s));
        };
        // The rows sit on both edges of 10 to 12 May: 9 May 23:30 and 13 May 00:00 fall outside,
        // while 10 May 00:00 and 12 May 23:59:59 fall inside.
        const struct {
            const char* user;
            const char* host;
            const char* ip;
            const char* module;
            QDateTime at;
        } logs[] = {
            {"u1", "pc1", "10.0.0.1", "FMBS_CLASS", day(9, 23, 30)},
            {"u1", "pc1", "10.0.0.1", "FMBS_CLASS", day(10, 0, 0)},
            {"u2", "pc2", "10.0.0.2", "FMBS_MAJOR", day(12, 23, 59, 59)},
            {"u1", "pc1", "10.0.0.1", "FMBS_CLASS", day(13, 0, 0)},
        };
        // Each entry is written to both the user log and the data log with the same user, module
        // and time; the data log has no host columns.
        for (const auto& l : logs) {
            const QVariantMap p{{QStringLiteral("u"), QString::fromLatin1(l.user)},
                                {QStringLiteral("h"), QString::fromLatin1(l.host)},
                                {QStringLiteral("i"), QString::fromLatin1(l.ip)},
                                {QStringLiteral("m"), QString::fromLatin1(l.module)},
                                {QStringLiteral("t"), l.at}};
            sys().exec(QStringLiteral("insert into sy_UserLog (UserID, HostName, HostIP, MouldNO, LoginTime) "
                                      "values (:u, :h, :i, :m, :t)"),
                       p);
            sys().exec(QStringLiteral("insert into sy_DataLog (UserID, MouldNO, OPCode, OPTime) "
                                      "values (:u, :m, 'ADD', :t)"),
                       {{QStringLiteral("u"), p[QStringLiteral("u")]},
                        {QStringLiteral("m"), p[QStringLiteral("m")]},
                        {QStringLiteral("t"), l.at}});
        }
    }
    void TearDown() override {
        // The base closes the module's windows before the system database is released.
        SidraneFixture::TearDown();
        systemDb.reset();
    }
    db::Connection& sys() { return systemDb->conn(); }
    int shown(QWidget* w, const char* grid) { return child<QTableView>(w, grid)->model()->rowCount(); }
    void days(QWidget* w, QDate from, QDate to) {
        child<QCheckBox>(w, "chkDate")->setChecked(true);
        child<QDateTimeEdit>(w, "dtpFrom")->setDate(from);
        child<QDateTimeEdit>(w, "dtpTo")->setDate(to);
    }
    // Counts the user log rows dated before 2026, which includes all four seeded rows.
    int oldUserLogs() {
        return sys()
            .scalar(QStringLiteral("select count(*) from sy_UserLog where LoginTime < :t"),
                    {{QStringLiteral("t"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))}})
            .toInt();
    }
    std::unique_ptr<TestDatabase> systemDb;
};

TEST_F(ServerSysLog, FiltersCoverExactlyTheChosenDaysAndUseTheTypedTextsAsValues) {
    QWidget* w = load(802);
    ASSERT_NE(w, nullptr);
    // Opened as admin on a server installation, the viewer shows no prompt.
    EXPECT_TRUE(prompts->shown().empty()) << prompts->lastText().toStdString();

    days(w, QDate(2025, 5, 10), QDate(2025, 5, 12));
    click(w, "btnQuery");
    EXPECT_EQ(shown(w, "GridUserLog"), 2); // 10 May 00:00 and 12 May 23:59:59, not 9 or 13 May

    child<QCheckBox>(w, "chkUserID")->setChecked(true);
    // Typing "U1" matches u1's one row in range, so the user filter ignores case.
    child<QLineEdit>(w, "edtUserID")->setText(QStringLiteral("U1"));
    click(w, "btnQuery");
    EXPECT_EQ(shown(w, "GridUserLog"), 1);

    // A quoted text matches nothing, showing the typed value is bound rather than pasted into the
    // SQL.
    child<QLineEdit>(w, "edtUserID")->setText(QStringLiteral("u1' or '1'='1"));
    click(w, "btnQuery");
    EXPECT_EQ(shown(w, "GridUserLog"), 0);

    child<QCheckBox>(w, "chkUserID")->setChecked(false);
    child<QCheckBox>(w, "chkHostIP")->setChecked(true);
    // With the user filter off, the IP filter keeps only u2's row of 12 May.
    child<QLineEdit>(w, "edtHostIP")->setText(QStringLiteral("10.0.0.2"));
    click(w, "btnQuery");
    EXPECT_EQ(shown(w, "GridUserLog"), 1);

    // The data log ignores the host filters.
    child<QRadioButton>(w, "rbDataLog")->setChecked(true);
    // Querying the data log switches to its page (index 1) and returns both in-range rows, even
    // though the IP filter is still on.
    click(w, "btnQuery");
    EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->currentIndex(), 1);
    EXPECT_EQ(shown(w, "GridDataLog"), 2);
}

TEST_F(ServerSysLog, DeleteRemovesOnlyTheRowsOfTheQuery) {
    QWidget* w = load(802);
    ASSERT_NE(w, nullptr);
    days(w, QDate(2025, 5, 10), QDate(2025, 5, 12));

    prompts->answer(false);
    // Declined: the warning and its caption are shown, and nothing is removed.
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("警告：当前操作表示删除查询结果中的日志信息。\n"
                                                  "日志信息删除后将无法再恢复，是否继续？"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("日志清空"));
    EXPECT_EQ(oldUserLogs(), 4);

    prompts->answer(true);
    click(w, "btnDelete");
    // Only the two in-range rows are deleted and the grid is emptied. The data log is untouched,
    // and one user log row for the viewer module remains.
    EXPECT_EQ(oldUserLogs(), 2); // 9 May 23:30 and 13 May 00:00 stay
    EXPECT_EQ(shown(w, "GridUserLog"), 0);
    EXPECT_EQ(sys().scalar(QStringLiteral("select count(*) from sy_DataLog")).toInt(), 4);
    EXPECT_EQ(
        sys().scalar(QStringLiteral("select count(*) from sy_UserLog where MouldNO='fmSy_SysLog'")).toInt(),
        1);

    // The data log page: one user's rows of those days.
    child<QRadioButton>(w, "rbDataLog")->setChecked(true);
    child<QCheckBox>(w, "chkUserID")->setChecked(true);
    child<QLineEdit>(w, "edtUserID")->setText(QStringLiteral("u2"));
    prompts->answer(true);
    // Deletes only u2's in-range data log row; u1's rows stay.
    click(w, "btnDelete");
    EXPECT_EQ(sys().scalar(QStringLiteral("select count(*) from sy_DataLog")).toInt(), 3);
    EXPECT_EQ(sys().scalar(QStringLiteral("select count(*) from sy_DataLog where UserID='u2'")).toInt(), 0);
}

} // namespace
} // namespace tavu::test
