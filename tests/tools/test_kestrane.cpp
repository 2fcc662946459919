/*
 * Tests the kestrane database tool against a live PostgreSQL server. Some tests cover its core
 * helpers: connection texts, the password file, protected names and client tool versions. The
 * others drive the TfmMain window through its boxes and slots, while PrompterScope records every
 * message and answers the window's questions. Each test makes its databases under unique names and
 * registers them with DropLater before they can exist. It then checks results through fresh
 * connections opened by ints and exec. The restore tests also check that no kestrane_restore_ work
 * database is left behind.
 */
#include "../support/scriptedprompter.h"
#include "../support/testdb.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"
#include "tools/database/kestrane_core.h"
#include "tools/database/kestrane_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace tavu;
using namespace tavu::kestrane;
using tavu::test::PrompterScope;

namespace {

// Reads the same environment as the test database support, giving "host:port". An unset port gives
// "host:0". The password stays empty.
ServerLogin testLogin() {
    ServerLogin l;
    l.server = qEnvironmentVariable("TAVU_TEST_PG_HOST") + QLatin1Char(':') +
               QString::number(qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT"));
    l.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
    return l;
}

QString uniqueName(const QString& prefix) {
    // Id128 gives 32 hex digits without braces, and left(10) keeps 10 of them. So "kt_" yields 13
    // ASCII characters, which the long-name test counts on.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// Drops the named databases when the test ends, whatever happened.
struct DropLater {
    // Names are added before their databases are made, so an ASSERT that stops the test in between
    // still leaves them to be dropped.
    QStringList names;
    ~DropLater() {
        for (const QString& n : names)
            try {
                dropDatabase(testLogin(), n);
            } catch (const db::DbError&) {
            }
    }
};

class Kestrane : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::postgresAvailable()) {
            // FAIL() returns from SetUp, so the skip is reached only when no server is required.
            if (test::postgresRequired()) FAIL() << "PostgreSQL test server required but not configured";
            GTEST_SKIP() << "no PostgreSQL test server";
        }
    }
    // Each call opens a new connection, so it sees only what the window committed. A failing
    // statement is an EXPECT, so the test goes on with an empty list.
    QStringList ints(const QString& database, const QString& sql) {
        auto conn = openDatabase(testLogin(), database);
        QSqlQuery q(conn->db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void exec(const QString& database, const QString& sql) {
        auto conn = openDatabase(testLogin(), database);
        QSqlQuery q(conn->db());
        // The ASSERT returns only from this helper; the calling test goes on.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    void setLogin(TfmMain& w) {
        // Copies only the server and user; the password box keeps whatever it holds.
        const ServerLogin l = testLogin();
        w.serverBox()->setText(l.server);
        w.userBox()->setText(l.user);
    }
    QStringList leftovers() {
        QStringList out;
        // The kestrane_restore_ prefix marks a restore's work databases. Any such name left over
        // means a restore did not clean up after itself.
        for (const QString& n : databaseList(testLogin()))
            if (n.startsWith(QStringLiteral("kestrane_restore_"))) out << n;
        return out;
    }
};

} // namespace

TEST_F(Kestrane, ClientProgramsAreInstalledAndMatchTheServer) {
    for (const char* tool : {"pg_dump", "pg_restore"}) {
        const QString version = toolVersion(QLatin1String(tool));
        // Stops at the first missing tool, because the version comparison below would be
        // meaningless.
        ASSERT_FALSE(version.isEmpty()) << tool << " is missing: install postgresql-client";
        const QString server = ints(kMaintenanceDb, QStringLiteral("show server_version")).value(0);
        // "pg_dump (PostgreSQL) 15.18 (Debian ...)" against "15.18 (Debian ...)": the same major version.
        const QString toolMajor = version.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(toolMajor, server.section(QLatin1Char('.'), 0, 0)) << version.toStdString();
    }
}

TEST_F(Kestrane, ServerBoxAndConnectionTexts) {
    ServerLogin l;
    // An empty login gives no host and the default user postgres.
    EXPECT_TRUE(specFor(l, QStringLiteral("x")).host.isEmpty());
    EXPECT_EQ(specFor(l, QStringLiteral("x")).user, QStringLiteral("postgres"));
    l.server = QStringLiteral("db.school.lan:5433");
    l.password = QStringLiteral("Pw:Secret\\9");
    EXPECT_EQ(specFor(l, QStringLiteral("x")).host, QStringLiteral("db.school.lan"));
    EXPECT_EQ(specFor(l, QStringLiteral("x")).port, 5433);
    // The quote in the name is escaped with a backslash. The injected "host=" therefore stays
    // inside the dbname value, and the real host still follows it.
    const QString info = conninfoFor(l, QStringLiteral("a' host='evil"));
    EXPECT_TRUE(
        info.startsWith(QStringLiteral("dbname='a\\' host=\\'evil' host='db.school.lan' port='5433'")))
        << info.toStdString();
    // The password never goes into the connection text; it travels through the password file.
    EXPECT_FALSE(info.contains(QStringLiteral("Secret")));
    // Names are matched without regard to case, and "master" counts as protected. "postgres2"
    // shows that the whole name must match, not just a prefix.
    for (const char* name : {"postgres", "POSTGRES", "template0", "Template1", "master", "MASTER"})
        EXPECT_TRUE(isProtectedDatabase(QLatin1String(name))) << name;
    EXPECT_FALSE(isProtectedDatabase(QStringLiteral("postgres2")));

    // The password file: private, escaped, named by PGPASSFILE only while a password is given.
    const QByteArray before = qgetenv("PGPASSFILE");
    {
        PasswordFile pf;
        ASSERT_TRUE(pf.apply(l));
        EXPECT_EQ(qgetenv("PGPASSFILE"), QFile::encodeName(pf.path()));
        QFile f(pf.path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Colon and backslash get a backslash each: "Pw:Secret\9" becomes "Pw\:Secret\\9". Host,
        // port and database are "*", and the user falls back to postgres.
        EXPECT_EQ(f.readAll(), QByteArray("*:*:*:postgres:Pw\\:Secret\\\\9\n"));
        EXPECT_EQ(f.permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        // Applying an empty password removes the file and restores PGPASSFILE while the object
        // still lives.
        l.password.clear();
        ASSERT_TRUE(pf.apply(l));
        EXPECT_FALSE(QFile::exists(pf.path()));
        EXPECT_EQ(qgetenv("PGPASSFILE"), before);
    }
    EXPECT_EQ(qgetenv("PGPASSFILE"), before);
}

TEST_F(Kestrane, CreatesUnderExactlyAHostileNameWithTheAccountSchemaAndNoDemoData) {
    DropLater drop;
    const QString suffix = uniqueName(QString());
    // A quote, a semicolon with a comment, and non-ASCII text: each must become one database under
    // exactly that name, never split into separate statements.
    const QStringList names = {QStringLiteral("kt_\"; DROP DATABASE postgres; --") + suffix,
                               QStringLiteral("kt_'; select 1; ") + suffix,
                               QStringLiteral("kt学籍") + suffix};
    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Registered before creation, so a database made before a failed check is still dropped.
        drop.names << name;
        w.newDatabaseBox()->setText(name);
        w.createDatabase();
        EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜！数据库已成功建立！"));
        EXPECT_TRUE(databaseList(testLogin()).contains(name));
        auto conn = openDatabase(testLogin(), name);
        EXPECT_TRUE(conn->hasTable(QStringLiteral("bs_Student")));
        EXPECT_EQ(schema::storedVersion(*conn, schema::DbRole::Account),
                  schema::currentVersion(schema::DbRole::Account));
        EXPECT_EQ(schema::storedDemoVersion(*conn), 0);
    }
    // The maintenance database survives the name that contains "DROP DATABASE postgres".
    EXPECT_TRUE(databaseList(testLogin()).contains(kMaintenanceDb));
    EXPECT_TRUE(w.createReport()->toPlainText().contains(QStringLiteral("数据库建立成功！")));

    // The same name again: the server's refusal in the report and the box; empty name refused.
    w.newDatabaseBox()->setText(names.first());
    // A second creation under an existing name must carry the server's refusal into both the
    // prompt and the report.
    w.createDatabase();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库建立失败！原因：\r")));
    EXPECT_TRUE(w.createReport()->toPlainText().contains(QStringLiteral("数据库建立错误！原因：！")));
    w.newDatabaseBox()->clear();
    // An empty box is refused with a prompt before the server is contacted.
    w.createDatabase();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请输入数据库名！"));
    // Template databases stay out of the list.
    EXPECT_FALSE(databaseList(testLogin()).contains(QStringLiteral("template0")));
    EXPECT_FALSE(databaseList(testLogin()).contains(QStringLiteral("template1")));
}

// PostgreSQL keeps 63 bytes of a name (a Chinese character takes 3) and silently cuts the rest: a
// name of 63 bytes is made whole, a longer one is refused, and nothing is made under its cut name.
TEST_F(Kestrane, NamesLongerThanTheServerKeepsAreRefusedNotCut) {
    DropLater drop;
    // Each case is traced in bytes. 63 'a' padding gives exactly 63 bytes, so it is made. 13 + 48
    // + "xx" = 63 bytes, so it is made. 64 'b' padding gives 64 bytes, so it is refused. 13 + 48 +
    // 3 = 64 bytes in 13 + 16 + 1 = 30 characters, so it is refused.
    const QString base = uniqueName(QStringLiteral("kt_")); // 13 bytes
    const QString xue(16, QChar(0x5B66));                   // 16 × 学: 48 bytes
    const struct {
        QString name;
        bool made;
    } cases[] = {
        {base.leftJustified(63, 'a'), true},
        {base + xue + QStringLiteral("xx"), true},
        {base.leftJustified(64, 'b'), false},
        {base + xue + QChar(0x5B66), false}, // 64 bytes in 30 characters
    };
    // The server would cut the 64-byte 'b' name to 63 bytes, and the 64-byte Chinese name to the
    // whole characters that fit, which is base + xue. Both are registered in case either is made.
    drop.names << base.leftJustified(63, 'b') << base + xue; // the cut names, should any be made
    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        drop.names << c.name;
        w.newDatabaseBox()->setText(c.name);
        w.createDatabase();
        if (c.made) {
            EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜！数据库已成功建立！"));
            EXPECT_TRUE(databaseList(testLogin()).contains(c.name));
        } else {
            EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库建立失败！原因：\r")));
            EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("太长")))
                << prompts->lastText().toStdString();
        }
    }
    // Every case name and cut name contains base. A count of exactly 2 therefore means only the
    // two accepted names exist.
    EXPECT_EQ(databaseList(testLogin()).filter(base).size(), 2)
        << databaseList(testLogin()).join(' ').toStdString();
}

TEST_F(Kestrane, AccountSetsAreKeptInTheSystemDatabase) {
    DropLater drop;
    const QString sys = uniqueName(QStringLiteral("kt_sys_"));
    drop.names << sys;
    // The system database is made directly, not through the window. The block closes its
    // connection before the window opens one of its own.
    exec(kMaintenanceDb, createStatement(sys));
    {
        auto conn = openDatabase(testLogin(), sys);
        schema::ensureSchema(*conn, schema::DbRole::System);
    }
    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    EXPECT_EQ(w.accountDbBox()->text(), QStringLiteral("TavuSystem"));
    w.accountDbBox()->setText(sys);
    w.openAccountSets();
    ASSERT_NE(w.accountSets(), nullptr);
    // The row count is taken before adding, so the delete can be checked against it.
    const int before = w.accountSets()->rowCount();
    EXPECT_TRUE(w.button(QStringLiteral("btnAccAdd"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("btnAccSave"))->isEnabled());
    w.addAccountSet();
    EXPECT_TRUE(w.button(QStringLiteral("btnAccSave"))->isEnabled());
    // The padded code must be stored trimmed, as ACC777, and the new set must be displayed
    // (IsDisplay 1).
    w.accountSets()->setValue(QStringLiteral("AccCode"), QStringLiteral(" ACC777 "));
    w.accountSets()->setValue(QStringLiteral("AccName"), QStringLiteral("新账套"));
    w.accountSets()->setValue(QStringLiteral("DBName"), QStringLiteral("XJ_New"));
    w.saveAccountSet();
    EXPECT_EQ(ints(sys, QStringLiteral(
                            "select AccCode || '/' || IsDisplay from bs_AccInfo where AccName = '新账套'")),
              QStringList{QStringLiteral("ACC777/1")});
    EXPECT_TRUE(w.button(QStringLiteral("btnAccDelete"))->isEnabled());
    // Moves the current row to the new set, so the delete hits it. The answer(true) that follows
    // confirms the delete question.
    ASSERT_TRUE(w.accountSets()->locate(QStringLiteral("AccCode"), QStringLiteral("ACC777")));
    prompts->answer(true);
    w.deleteAccountSet();
    EXPECT_EQ(ints(sys, QStringLiteral("select count(*) from bs_AccInfo")),
              QStringList{QString::number(before)});

    // A catalog that does not exist: the failure with the connection text, never the password.
    w.passwordBox()->setText(QStringLiteral("Pw-Secret-9"));
    // A unique name that was never created, so the open must fail while the typed password is
    // known to the test.
    w.accountDbBox()->setText(uniqueName(QStringLiteral("kt_none_")));
    w.openAccountSets();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("账套数据库打开失败！原因：\r")));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("连接字符串为：")));
    EXPECT_FALSE(prompts->lastText().contains(QStringLiteral("Pw-Secret-9")));
    // After the failed open the Add button is disabled again.
    EXPECT_FALSE(w.button(QStringLiteral("btnAccAdd"))->isEnabled());
}

TEST_F(Kestrane, BackupThenRestoreIntoANewAndOverAnExistingDatabase) {
    DropLater drop;
    const QString a = uniqueName(QStringLiteral("kt_a_"));
    // A semicolon and a double quote in the restore target's name.
    const QString b = uniqueName(QStringLiteral("kt_b;\"x_"));
    drop.names << a << b;
    exec(kMaintenanceDb, createStatement(a));
    exec(a, QStringLiteral("create table t (id integer, name text)"));
    // A non-ASCII value, an embedded quote and a NULL, so the round trip checks all three.
    exec(a, QStringLiteral("insert into t values (1, '甲'), (2, 'O''Brien'), (3, null)"));
    QTemporaryDir dir;
    // A file name with a space.
    const QString file = dir.filePath(QStringLiteral("bak one"));

    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    w.fillDatabaseList(w.backupDatabaseList());
    w.backupDatabaseList()->setCurrentText(a);
    // Confirms a is the current text before the backup runs.
    ASSERT_EQ(w.backupDatabaseList()->currentText(), a);
    w.backupFileBox()->setText(file);
    w.backupNow();
    ASSERT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库已成功备份！")))
        << prompts->lastText().toStdString();
    ASSERT_TRUE(QFile::exists(file));

    // Into a new database.
    w.restoreSourceBox()->setText(file);
    w.restoreTargetBox()->setText(b);
    w.restoreNow();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据库已还原成功！"));
    const QString rows = QStringLiteral("select id || ':' || coalesce(name, '-') from t order by id");
    const QStringList expected{QStringLiteral("1:甲"), QStringLiteral("2:O'Brien"), QStringLiteral("3:-")};
    EXPECT_EQ(ints(b, rows), expected);

    // Over an existing one, after the question; answered no, nothing happens.
    exec(b, QStringLiteral("insert into t values (4, 'later')"));
    prompts->answer(false);
    w.restoreNow();
    // Answered no: the fourth row is still there.
    EXPECT_EQ(ints(b, QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("4")});
    prompts->answer(true);
    w.restoreNow();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据库已还原成功！"));
    // Answered yes: the database is back to the three backed-up rows.
    EXPECT_EQ(ints(b, rows), expected);

    // A failing restore (a file that is no backup) leaves the old database whole.
    exec(b, QStringLiteral("insert into t values (5, 'kept')"));
    const QString junk = dir.filePath(QStringLiteral("junk"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A short text file that is no backup.
        f.write("PGDMP but not really");
    }
    w.restoreSourceBox()->setText(junk);
    prompts->answer(true);
    w.restoreNow();
    EXPECT_TRUE(w.restoreReport()->toPlainText().contains(QStringLiteral("数据库还原失败！原因：")));
    EXPECT_TRUE(w.restoreReport()->toPlainText().contains(QStringLiteral("语句体为：")));
    EXPECT_EQ(ints(b, QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(leftovers(), QStringList());

    // A real backup cut short: pg_restore stops part-way, the old database stays and the report says so.
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const double part : {0.5, 0.9}) {
        SCOPED_TRACE(part);
        const QString cut = dir.filePath(QStringLiteral("cut"));
        {
            QFile f(cut);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // For example, a 10000-byte backup cut at 0.9 keeps its first 9000 bytes.
            f.write(bytes.left(static_cast<qsizetype>(bytes.size() * part)));
        }
        w.restoreSourceBox()->setText(cut);
        prompts->answer(true);
        // Success prompts are counted before the run, because lastText may still hold an earlier
        // success.
        const qsizetype successes = prompts->texts().count(QStringLiteral("数据库已还原成功！"));
        w.restoreNow();
        const QString report = w.restoreReport()->toPlainText();
        EXPECT_TRUE(report.contains(QStringLiteral("原数据库“%1”保持原样，没有任何改动。").arg(b)))
            << report.toStdString();
        EXPECT_EQ(prompts->texts().count(QStringLiteral("数据库已还原成功！")), successes);
        EXPECT_EQ(ints(b, QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("4")});
        EXPECT_EQ(leftovers(), QStringList());
    }

    // While someone is connected to the target, the old database stays as it was.
    {
        // An open connection to b during the restore. The restore must fail and report exactly one
        // more failure.
        auto holder = openDatabase(testLogin(), b);
        const auto failures = [&] {
            return w.restoreReport()->toPlainText().count(QStringLiteral("数据库还原失败！原因："));
        };
        const qsizetype before = failures();
        w.restoreSourceBox()->setText(file);
        prompts->answer(true);
        w.restoreNow();
        EXPECT_EQ(failures(), before + 1);
        EXPECT_NE(prompts->lastText(), QStringLiteral("数据库已还原成功！"));
    }
    // Checked after the holder has closed.
    EXPECT_EQ(ints(b, QStringLiteral("select count(*) from t")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(Kestrane, RestoreRefusesTheServersOwnDatabasesBeforeConnecting) {
    PrompterScope prompts;
    TfmMain w;
    // Nothing listens on port 1, so every prompt below proves its check ran before any connection
    // was attempted.
    w.serverBox()->setText(QStringLiteral("127.0.0.1:1")); // nothing listens: any connection would fail
    w.restoreNow();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请输入目标数据库！"));
    for (const char* target : {"MASTER", "postgres", "Postgres", "template0", "TEMPLATE1"}) {
        w.restoreTargetBox()->setText(QLatin1String(target));
        w.restoreNow();
        // The message uses the lowercased name: "MASTER" appears as "master".
        EXPECT_EQ(prompts->lastText(),
                  QStringLiteral("目标数据库不可为[%1]！").arg(QString::fromLatin1(target).toLower()));
    }
    // The report keeps its initial text; none of the refusals wrote to it.
    EXPECT_EQ(w.restoreReport()->toPlainText(), QStringLiteral("状态报告"));
}

TEST_F(Kestrane, SqlPageRunsTheTextOnceAndNeverShowsThePassword) {
    DropLater drop;
    const QString a = uniqueName(QStringLiteral("kt_sql_"));
    drop.names << a;
    exec(kMaintenanceDb, createStatement(a));
    exec(a, QStringLiteral("create table t (id integer)"));
    exec(a, QStringLiteral("insert into t values (1), (10)"));

    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    w.fillDatabaseList(w.sqlDatabaseList());
    w.sqlDatabaseList()->setCurrentText(a);
    // Running the update twice would turn 1 and 10 into 3 and 12, so 2 and 11 prove it ran once.
    w.sqlText()->setPlainText(QStringLiteral("update t set id = id + 1"));
    w.runSqlNow();
    EXPECT_EQ(ints(a, QStringLiteral("select id from t order by id")),
              (QStringList{QStringLiteral("2"), QStringLiteral("11")}));
    EXPECT_TRUE(w.sqlStatus()->toPlainText().contains(QStringLiteral("命令执行成功！")));
    EXPECT_EQ(w.sqlResultPages()->currentIndex(), 1);

    // A statement that both changes and returns rows also runs once.
    w.sqlText()->setPlainText(QStringLiteral("insert into t values (100) returning id"));
    // A single row with id 100 shows that the returning insert ran once.
    w.runSqlNow();
    EXPECT_EQ(ints(a, QStringLiteral("select count(*) from t where id = 100")),
              QStringList{QStringLiteral("1")});
    w.sqlText()->setPlainText(QStringLiteral("select id, id * 2 as twice from t order by id"));
    w.runSqlNow();
    EXPECT_TRUE(w.sqlStatus()->toPlainText().contains(QStringLiteral("数据集打开成功！")));
    EXPECT_EQ(w.sqlResultPages()->currentIndex(), 0);
    // The rows are now 2, 11 and 100, so item(2, 1) is 100 × 2 = 200.
    ASSERT_EQ(w.sqlGrid()->rowCount(), 3);
    EXPECT_EQ(w.sqlGrid()->horizontalHeaderItem(1)->text(), QStringLiteral("twice"));
    EXPECT_EQ(w.sqlGrid()->item(2, 1)->text(), QStringLiteral("200"));

    w.sqlText()->setPlainText(QStringLiteral("select nothing from nowhere"));
    w.runSqlNow();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("命令执行失败！原因：\r")));

    // Connection failures: the connection text, never the password.
    w.passwordBox()->setText(QStringLiteral("Pw-Secret-9"));
    // Port 1 makes every following connection fail while the password is set.
    w.serverBox()->setText(QStringLiteral("127.0.0.1:1"));
    w.runSqlNow();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("连接数据库失败！原因：\r")));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("连接字符串为：")));
    w.fillDatabaseList(w.sqlDatabaseList());
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库连接失败!原因：\r")));
    // Added by hand because the list could not be filled from the server.
    w.backupDatabaseList()->addItem(a);
    w.backupNow();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份失败！原因：\r")));
    // No prompt of the whole test may show the password.
    for (const QString& text : prompts->texts())
        EXPECT_FALSE(text.contains(QStringLiteral("Pw-Secret-9"))) << text.toStdString();
}

// A dump that stops part-way (pg_dump ending with an error, its file half written) is told as a
// failure and the earlier backup file stays; the work file of a killed run is gone after the next.
TEST_F(Kestrane, ABackupThatStopsPartWayKeepsTheEarlierFile) {
    DropLater drop;
    const QString a = uniqueName(QStringLiteral("kt_part_"));
    drop.names << a;
    exec(kMaintenanceDb, createStatement(a));
    exec(a, QStringLiteral("create table t (id integer)"));
    exec(a, QStringLiteral("insert into t select generate_series(1, 5000)"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bak one"));
    // Only names starting with a dot, which are the work files.
    const auto hidden = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString& n) { return !n.startsWith(QLatin1Char('.')); });
        return names;
    };
    // A lambda, so its ASSERTs return from it alone.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // One file shaped like a killed run's work file, and one that only resembles it. After the
    // backup only the second remains.
    write(dir.filePath(QStringLiteral(".bak one.0123abcd.tmp")), "a killed run's dump");
    write(dir.filePath(QStringLiteral(".bak one.notes.tmp")), "a clerk's file");

    PrompterScope prompts;
    TfmMain w;
    setLogin(w);
    w.fillDatabaseList(w.backupDatabaseList());
    w.backupDatabaseList()->setCurrentText(a);
    w.backupFileBox()->setText(file);
    w.backupNow();
    ASSERT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库已成功备份！")))
        << prompts->lastText().toStdString();
    EXPECT_EQ(hidden(), QStringList{QStringLiteral(".bak one.notes.tmp")});
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray good = whole.readAll();
    whole.close();

    // The pg_dump found first on the path writes half a dump and fails, as on a full disk.
    QTemporaryDir bin;
    const QString fake = bin.filePath(QStringLiteral("pg_dump"));
    // The fake pg_dump writes the first half of the good backup to its --file= target, prints a
    // disk-full error and exits 1. For example, a 20000-byte backup gives head -c 10000.
    write(fake, QStringLiteral(
                    "#!/bin/sh\n"
                    "for a in \"$@\"; do case \"$a\" in --file=*) out=\"${a#--file=}\";; esac; done\n"
                    "head -c %1 '%2' > \"$out\"\n"
                    "echo 'pg_dump: error: could not write to output file: No space left on device' >&2\n"
                    "exit 1\n")
                    .arg(good.size() / 2)
                    .arg(file)
                    .toUtf8());
    // The script needs owner execute permission to run.
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Prepending the folder makes the fake found first. PATH is put back right after the call,
    // with no ASSERT in between.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    w.backupNow();
    qputenv("PATH", path);
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份失败！原因：\r")))
        << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("No space left on device")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The earlier backup is unchanged byte for byte.
    EXPECT_EQ(whole.readAll(), good);
    // The failed run's work file is gone too, and the clerk's file stays.
    EXPECT_EQ(hidden(), QStringList{QStringLiteral(".bak one.notes.tmp")});
}
