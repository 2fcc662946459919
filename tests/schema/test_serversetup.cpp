// Server installation: the setup command on a PostgreSQL server, its second run, older, foreign and
// newer databases, hostile names, connection problems, and two program instances on one server.
// Every database made here has a name of its own (the server is shared) and is dropped at the end.
#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "platform/usercheck/usercheck.h"
#include "schema/schema.h"
#include "schema/setup.h"
#include "schema/steps.h"
#include "tests/support/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavu;
using namespace tavu::schema;
using tavu::db::DbError;

namespace {

QAtomicInt g_serial;

class ServerSetupTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString prefix;
    // Standard, history, demonstration and system database, as the [SQLServer] keys name them.
    QStringList names;
    QStringList roles;

    void SetUp() override {
        if (!test::postgresAvailable()) {
            if (test::postgresRequired()) FAIL() << "PostgreSQL test server required";
            GTEST_SKIP() << "no PostgreSQL test server";
        }
        prefix = QStringLiteral("tavu_ss%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(g_serial.fetchAndAddRelaxed(1) + 1)
                     .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        // One name in mixed letter case: PostgreSQL keeps it only when it is quoted.
        names = {prefix + "_std", prefix + "_hist", prefix + "_demo", "Tavu_" + prefix.mid(5) + "_Sys"};
        writeIni(names);
    }

    void TearDown() override {
        if (names.isEmpty()) return;
        auto admin = db::Connection::open(test::postgresAdminSpec());
        for (const QString& n : names)
            admin->exec(QStringLiteral("drop database if exists %1 with (force)")
                            .arg(admin->dialect().quoteIdentifier(n)));
        for (const QString& r : roles)
            admin->exec(QStringLiteral("drop role if exists %1").arg(admin->dialect().quoteIdentifier(r)));
    }

    QString dir() const { return tmp.path(); }
    QString ini() const { return dir() + "/DBConFig.Ini"; }

    // The names only (what a school may put there before the setup command), or a whole server
    // installation as an office machine has it.
    void writeIni(const QStringList& n, bool serverInstallation = false) const {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral(
                    "[OtherPara]\nDBIndex=2\n[SQLServer]\nNormalDB=%1\nSchoolTestDB=%2\nTAVUTestDB=%3\n"
                    "SystemDB=%4\nShowLogErrMSG=0\n")
                    .arg(n[0], n[1], n[2], n[3])
                    .toUtf8());
        if (serverInstallation)
            f.write(QStringLiteral("Host=%1\nPort=%2\nUser=%3\n[DataBaseType]\nIsSQLServer=1\n")
                        .arg(server().host)
                        .arg(server().port)
                        .arg(server().user)
                        .toUtf8());
    }

    static ServerSetup server() {
        const db::ConnectionSpec a = test::postgresAdminSpec();
        return {a.host, a.port, a.user};
    }
    QStringList setup(const ServerSetup& s = server()) const { return setupServerInstallation(dir(), s); }
    QString setupError(const ServerSetup& s = server()) const {
        try {
            setupServerInstallation(dir(), s);
        } catch (const DbError& e) {
            return e.text();
        }
        return {};
    }

    static db::ConnectionSpec specOf(const QString& name) {
        db::ConnectionSpec s = test::postgresAdminSpec();
        s.database = name;
        return s;
    }
    static std::unique_ptr<db::Connection> open(const QString& name) {
        return db::Connection::open(specOf(name));
    }
    static bool exists(const QString& name) {
        auto admin = db::Connection::open(test::postgresAdminSpec());
        return admin->scalar("select count(*) from pg_database where datname = :n", {{"n", name}}).toInt() >
               0;
    }
    static void create(const QString& name) {
        auto admin = db::Connection::open(test::postgresAdminSpec());
        admin->exec("create database " + admin->dialect().quoteIdentifier(name));
    }
    // Every table of a database with its number of rows, and the stamps of its schema versions.
    static QMap<QString, QString> picture(const QString& name) {
        auto c = open(name);
        QMap<QString, QString> out;
        for (const QString& t : c->tables())
            out.insert(t.toLower(),
                       c->scalar("select count(*) from " + c->dialect().quoteIdentifier(t)).toString());
        if (c->hasTable("tavu_SchemaVersion"))
            out.insert("~versions",
                       c->scalar("select string_agg(Track || '=' || Version || '@' || UpdatedAt, ',' "
                                 "order by Track) from tavu_SchemaVersion")
                           .toString());
        return out;
    }
    // An account database one schema step behind, holding one department of the school.
    static void makeOlderAccountDatabase(const QString& name) {
        create(name);
        auto c = open(name);
        Track older = accountTrack();
        older.steps.pop_back();
        applyTrack(*c, older);
        c->exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('901', '老科系', 0)");
    }
};

TEST_F(ServerSetupTest, EmptyServerGetsEveryDatabaseAndASecondRunChangesNothing) {
    // Names as long as they may be, used whole: 63 letters (as many as PostgreSQL keeps), 50 for an
    // account database (as many as the account sets keep).
    names[0] = (prefix + "_std").leftJustified(50, 'x');
    names[3] = names[3].leftJustified(63, 'x');
    writeIni(names);
    const QStringList report = setup();
    ASSERT_EQ(report.size(), 5) << report.join("\n").toStdString();

    // Settings: the server installation and its keys, no password.
    EXPECT_EQ(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "?"), "1");
    EXPECT_EQ(ReadIniStr(ini(), "SQLServer", "Host", "?"), server().host);
    EXPECT_EQ(ReadIniInt(ini(), "SQLServer", "Port", 0), server().port);
    EXPECT_EQ(ReadIniStr(ini(), "SQLServer", "User", "?"), server().user);
    EXPECT_EQ(ReadIniStr(ini(), "SQLServer", "SystemDB", "?"), names[3]);
    EXPECT_EQ(ReadIniStr(ini(), "SQLServer", "Password", "none"), "none");
    EXPECT_EQ(ReadIniStr(ini(), "OtherPara", "DBIndex", "?"), "2"); // other keys are kept
    EXPECT_TRUE(QFile::exists(dir() + "/Ver.ini"));

    for (int i = 0; i < 3; ++i) {
        auto c = open(names[i]);
        EXPECT_EQ(storedVersion(*c, DbRole::Account), currentVersion(DbRole::Account)) << i;
    }
    {
        auto c = open(names[3]);
        EXPECT_EQ(storedVersion(*c, DbRole::System), currentVersion(DbRole::System));
        EXPECT_EQ(c->scalar("select DBName from bs_AccInfo where AccCode = 'ACC001'").toString(), names[0]);
        EXPECT_EQ(c->scalar("select DBName from bs_AccInfo where AccCode = 'ACCHistory'").toString(),
                  names[1]);
        EXPECT_EQ(c->scalar("select DBName from bs_AccInfo where AccCode = 'ACCDEMO'").toString(), names[2]);
    }
    {
        auto c = open(names[2]);
        EXPECT_EQ(storedDemoVersion(*c), currentDemoVersion());
        EXPECT_GT(c->scalar("select count(*) from bs_Class").toInt(), 0);
        EXPECT_EQ(open(names[0])->scalar("select count(*) from bs_Class").toInt(), 0);
    }
    // The administrator logs in to each account database through the login's own checks.
    for (int index : {kDbStandard, kDbHistory, kDbDemo}) {
        const TmyDBInfo info = getConnStr(index, ini());
        ASSERT_FALSE(info.ConnStr.isEmpty()) << info.ErrText.toStdString();
        EXPECT_EQ(info.DBType, 64);
        const TmyAccountInfo ok = myWendrakInfo(info.ConnStr, "admin", "");
        EXPECT_EQ(ok.IsOK, 1) << ok.ErrText.toStdString();
        EXPECT_EQ(myWendrakInfo(info.ConnStr, "admin", "wrong").ErrCode, kUserCheckBadPassword);
    }
    EXPECT_FALSE(getConnStr(kDbSystem, ini()).ConnStr.isEmpty());

    // The school's own data, then the second run and a start-up: nothing changes.
    open(names[0])->exec(
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '初中部', 0)");
    open(names[3])->exec("delete from bs_AccInfo where AccCode = 'ACCHistory'");
    QMap<QString, QMap<QString, QString>> before;
    for (const QString& n : names)
        before.insert(n, picture(n));
    const QStringList again = setup();
    EXPECT_EQ(again.filter("未作改动").size(), 4) << again.join("\n").toStdString();
    prepareServerDatabases(ini());
    prepareFileInstallation(dir()); // the program's start-up in a server installation
    for (const QString& n : names)
        EXPECT_EQ(picture(n), before.value(n)) << n.toStdString();
}

namespace {
// Thrown by a step hook to stop a run as a kill would: none of the run's own clean-up follows.
struct Killed {};
} // namespace

TEST_F(ServerSetupTest, ARunStoppedHalfWayIsFinishedByTheNext) {
    struct Reset {
        ~Reset() { setSetupStepHook({}); }
    } reset;
    const auto comment = [](const QString& name) {
        return db::Connection::open(test::postgresAdminSpec())
            ->scalar("select shobj_description(oid, 'pg_database') from pg_database where datname = :n",
                     {{"n", name}})
            .toString();
    };

    // The server goes away right after the standard database was made: the run fails, and the new
    // database cannot be dropped either. The message says so and what the next run does.
    setSetupStepHook([&](const QString& point, const QString& db) {
        if (db == names[0] && (point == "created" || point == "drop"))
            throw DbError("server closed the connection unexpectedly");
    });
    const QString err = setupError();
    EXPECT_TRUE(err.contains("未能删除") && err.contains(names[0]) && err.contains("再次运行本命令"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("本次新建的数据库已删除：“" + names[3] + "”")) << err.toStdString();
    EXPECT_FALSE(exists(names[3]));
    ASSERT_TRUE(exists(names[0]));
    EXPECT_TRUE(open(names[0])->tables().isEmpty());
    EXPECT_EQ(comment(names[0]), "TavuServerSetup: unfinished");
    EXPECT_NE(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");

    // The next run is killed in the middle of the demonstration database: its schema and data are
    // one transaction, so it is left empty, marked as unfinished.
    setSetupStepHook([&](const QString& point, const QString& db) {
        if (db == names[2] && point == "schema") throw Killed{};
    });
    EXPECT_THROW(setup(), Killed);
    ASSERT_TRUE(exists(names[2]));
    EXPECT_TRUE(open(names[2])->tables().isEmpty());
    EXPECT_EQ(comment(names[2]), "TavuServerSetup: unfinished");
    EXPECT_EQ(storedVersion(*open(names[0]), DbRole::Account), currentVersion(DbRole::Account));
    EXPECT_EQ(comment(names[0]), QString());

    // The run after that finishes it and completes the installation.
    setSetupStepHook({});
    const QStringList report = setup();
    EXPECT_EQ(report.filter("上次未建完的数据库“" + names[2] + "”").size(), 1)
        << report.join("\n").toStdString();
    EXPECT_EQ(report.filter("未作改动").size(), 3) << report.join("\n").toStdString();
    auto demo = open(names[2]);
    EXPECT_EQ(storedDemoVersion(*demo), currentDemoVersion());
    EXPECT_GT(demo->scalar("select count(*) from bs_Student").toInt(), 0);
    EXPECT_EQ(comment(names[2]), QString());
    EXPECT_EQ(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");
    prepareServerDatabases(ini());
}

namespace {

// A TCP relay to the test server that can be cut off: every connection through it ends and nothing
// answers on its port any more, as when the server machine goes away in the middle of a run.
class Relay {
public:
    explicit Relay(const db::ConnectionSpec& to) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(m_wake) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_target.sin_family = AF_INET;
        m_target.sin_port = htons(static_cast<uint16_t>(to.port));
        ::inet_pton(AF_INET, to.host.toLatin1().constData(), &m_target.sin_addr);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay() { cut(); }
    int port() const { return m_port; }

    // Closes every connection and the port; returns once they are closed.
    void cut() {
        if (!m_thread.joinable()) return;
        const char one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake[1], &one, 1);
        m_thread.join();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

private:
    void run() {
        std::vector<std::pair<int, int>> pairs; // client, server
        char buf[65536];
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const auto& [c, s] : pairs) {
                fds.push_back({c, POLLIN, 0});
                fds.push_back({s, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) break;
            // Only the pairs that were polled have entries in fds; one accepted now waits for the
            // next round.
            std::vector<std::pair<int, int>> still;
            if (fds[1].revents & POLLIN) {
                const int c = ::accept(m_listen, nullptr, nullptr);
                const int s = ::socket(AF_INET, SOCK_STREAM, 0);
                if (c >= 0 && s >= 0 &&
                    ::connect(s, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) == 0) {
                    still.emplace_back(c, s);
                } else {
                    ::close(c);
                    ::close(s);
                }
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                bool open = true;
                for (int side = 0; side < 2 && open; ++side) {
                    const pollfd& f = fds[2 + 2 * i + side];
                    if (!f.revents) continue;
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    const ssize_t n = ::read(f.fd, buf, sizeof buf);
                    open = n > 0 && ::send(to, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
                }
                if (open) {
                    still.push_back(pairs[i]);
                } else {
                    ::close(pairs[i].first);
                    ::close(pairs[i].second);
                }
            }
            pairs.swap(still);
        }
        for (const auto& [c, s] : pairs) {
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
            ::close(s);
        }
        ::close(m_listen);
    }

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    sockaddr_in m_target{};
    std::thread m_thread;
};

} // namespace

TEST_F(ServerSetupTest, AServerGoneMidRunIsToldAndTheNextRunFinishes) {
    struct Reset {
        ~Reset() { setSetupStepHook({}); }
    } reset;
    Relay relay(test::postgresAdminSpec());
    ASSERT_NE(relay.port(), 0);
    // The server goes away while the history database is being filled: the system and standard
    // databases are complete, the history database is not, and nothing can be dropped any more.
    setSetupStepHook([&](const QString& point, const QString& db) {
        if (db == names[1] && point == "schema") relay.cut();
    });
    const QString err = setupError({QStringLiteral("127.0.0.1"), relay.port(), server().user});
    setSetupStepHook({});
    EXPECT_TRUE(err.contains("在处理数据库“" + names[1] + "”（历史数据库）时与数据库服务器的连接断开了"))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QString("拒绝连接"))) << err.toStdString();
    EXPECT_TRUE(err.contains("本次已建好的数据库 “" + names[3] + "”、“" + names[0] +
                             "” 未能删除（服务器已无法连接）"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("本次新建但未建完的数据库 “" + names[1] + "” 未能删除")) << err.toStdString();
    EXPECT_FALSE(err.contains("terminating") || err.contains("server closed")) << err.toStdString();
    EXPECT_FALSE(exists(names[2]));
    ASSERT_TRUE(exists(names[1]));
    EXPECT_TRUE(open(names[1])->tables().isEmpty());
    EXPECT_NE(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");

    // With the server back, the next run keeps what was complete and finishes the rest.
    const QStringList report = setup();
    EXPECT_EQ(report.filter("未作改动").size(), 2) << report.join("\n").toStdString();
    EXPECT_EQ(report.filter("上次未建完的数据库“" + names[1] + "”").size(), 1)
        << report.join("\n").toStdString();
    EXPECT_EQ(report.filter("已建立数据库“" + names[2] + "”").size(), 1) << report.join("\n").toStdString();
    EXPECT_EQ(storedVersion(*open(names[1]), DbRole::Account), currentVersion(DbRole::Account));
    EXPECT_EQ(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");
    prepareServerDatabases(ini());
}

TEST_F(ServerSetupTest, WhatAnEarlierVersionLeftHalfMadeIsCompleted) {
    // A demonstration database with its schema and seed rows but no demonstration data, and a
    // system database without account sets: what a run of an earlier version stopped in left.
    create(names[2]);
    ensureSchema(*open(names[2]), DbRole::Account);
    create(names[3]);
    ensureSchema(*open(names[3]), DbRole::System);

    const QStringList report = setup();
    EXPECT_EQ(report.filter("上次未建完的数据库“" + names[2] + "”").size(), 1)
        << report.join("\n").toStdString();
    EXPECT_EQ(report.filter("原来没有账套").size(), 1) << report.join("\n").toStdString();
    EXPECT_EQ(storedDemoVersion(*open(names[2])), currentDemoVersion());
    auto sys = open(names[3]);
    EXPECT_EQ(sys->scalar("select DBName from bs_AccInfo where AccCode = 'ACCDEMO'").toString(), names[2]);
    EXPECT_EQ(sys->scalar("select count(*) from bs_AccInfo").toInt(), 3);
}

TEST_F(ServerSetupTest, OlderDatabaseIsBroughtUpToDateByTheCommandAndAtStartUp) {
    makeOlderAccountDatabase(names[0]);
    const QStringList report = setup();
    EXPECT_EQ(report.filter("升级").size(), 1) << report.join("\n").toStdString();
    {
        auto c = open(names[0]);
        EXPECT_EQ(storedVersion(*c, DbRole::Account), currentVersion(DbRole::Account));
        EXPECT_EQ(c->scalar("select DepartName from bs_Depart where DepartNO = '901'").toString(), "老科系");
    }
    EXPECT_TRUE(exists(names[1]) && exists(names[2]) && exists(names[3]));

    // An office machine meets an older history database at start-up.
    auto admin = db::Connection::open(test::postgresAdminSpec());
    admin->exec("drop database " + admin->dialect().quoteIdentifier(names[1]) + " with (force)");
    makeOlderAccountDatabase(names[1]);
    prepareFileInstallation(dir());
    auto c = open(names[1]);
    EXPECT_EQ(storedVersion(*c, DbRole::Account), currentVersion(DbRole::Account));
    EXPECT_EQ(c->scalar("select count(*) from bs_Depart where DepartNO <> '000'").toInt(), 1);
}

TEST_F(ServerSetupTest, ForeignOrNewerDatabaseIsRefusedAndNothingChanges) {
    // A user who may create databases but is no superuser: tables of others are hidden from some
    // of the catalogue's views.
    const QString clerk = prefix + "_clerk";
    roles << clerk;
    db::Connection::open(test::postgresAdminSpec())->exec("create role " + clerk + " login createdb");
    ServerSetup asClerk = server();
    asClerk.user = clerk;

    struct Case {
        const char* what;
        int which; // index into names
        std::function<void(db::Connection&)> make;
        const char* says;
        ServerSetup by = server();
    };
    const std::vector<Case> cases{
        {"another program's tables, seen by a user without rights on them", 1,
         [](db::Connection& c) { c.exec("create table Orders (No integer)"); }, "不属于本系统", asClerk},
        {"another program's tables in a schema of their own", 1,
         [](db::Connection& c) {
             c.exec("create schema shop");
             c.exec("create table shop.Orders (No integer)");
         },
         "不属于本系统"},
        {"another program's database", 3,
         [](db::Connection& c) {
             c.exec("create table Orders (No integer, Amount integer)");
             c.exec("insert into Orders values (1, 100)");
         },
         "不属于本系统"},
        {"a newer database", 0,
         [](db::Connection& c) {
             ensureSchema(c, DbRole::Account);
             c.exec("update tavu_SchemaVersion set Version = 99");
         },
         "高于"},
        {"the school's data named as the demonstration database", 2,
         [](db::Connection& c) {
             ensureSchema(c, DbRole::Account);
             c.exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '初中部', 0)");
         },
         "不是演示数据库"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString name = names[k.which];
        create(name);
        k.make(*open(name));
        const auto before = picture(name);
        const QByteArray iniBefore = [&] {
            QFile f(ini());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        const QString err = setupError(k.by);
        EXPECT_TRUE(err.contains(name) && err.contains(k.says)) << err.toStdString();
        EXPECT_TRUE(err.contains("没有任何改动")) << err.toStdString();
        EXPECT_EQ(picture(name), before);
        for (const QString& other : names)
            if (other != name) {
                EXPECT_FALSE(exists(other)) << other.toStdString();
            }
        QFile f(ini());
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), iniBefore);

        // The program's start-up refuses it too and leaves it as it is.
        writeIni(names, true);
        try {
            prepareServerDatabases(ini());
            ADD_FAILURE() << "start-up accepted it";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(name) && e.text().contains(k.says)) << e.text().toStdString();
        }
        EXPECT_EQ(picture(name), before);

        writeIni(names);
        auto admin = db::Connection::open(test::postgresAdminSpec());
        admin->exec("drop database " + admin->dialect().quoteIdentifier(name) + " with (force)");
    }
}

TEST_F(ServerSetupTest, HostileOrReservedDatabaseNamesAreRefused) {
    const QString cases[] = {
        prefix + "\"; drop database postgres; --",
        prefix + " x",
        "1" + prefix,
        prefix + "学籍",
        prefix + QString(64, 'x'),
        "postgres",
        "template1",
    };
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        QStringList n = names;
        n[0] = name;
        writeIni(n);
        const QString err = setupError();
        EXPECT_TRUE(err.contains("NormalDB") && err.contains("没有任何改动")) << err.toStdString();
        for (const QString& other : names)
            EXPECT_FALSE(exists(other)) << other.toStdString();
        EXPECT_NE(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");
    }
    // Two keys naming one database.
    QStringList n = names;
    n[1] = n[0].toUpper();
    writeIni(n);
    EXPECT_TRUE(setupError().contains("同一个数据库"));
    EXPECT_FALSE(exists(names[0]));
}

// PostgreSQL keeps 63 bytes of a name and silently cuts the rest: a longer name would make, or at
// start-up open, the database named by its first 63. It is refused by the setup command and at
// start-up, and a database under the cut name is neither made nor touched. An account database's
// name longer than the account sets keep is refused before anything is made.
TEST_F(ServerSetupTest, NamesLongerThanTheServerKeepsAreRefusedNotCut) {
    const struct {
        int key; // in names: standard, history, demonstration, system
        QString name;
        const char* says;
    } cases[] = {
        {0, (prefix + "_std").leftJustified(64, 'x'), "最长 63 个字符"},
        {3, names[3].leftJustified(64, 'x'), "最长 63 个字符"},
        {2, (prefix + "_demo").leftJustified(51, 'x'), "最长 50 个字符"},
    };
    const QStringList mine = names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QStringList n = mine;
        n[c.key] = c.name;
        names << c.name << c.name.left(63); // dropped at the end, should a run make them
        writeIni(n);
        const QString err = setupError();
        EXPECT_TRUE(err.contains(c.name) && err.contains(c.says) && err.contains("没有任何改动"))
            << err.toStdString();
        for (const QString& name : names)
            EXPECT_FALSE(exists(name)) << name.toStdString();
    }

    const QString longer = cases[0].name;
    const QString cut = longer.left(63);
    create(cut);
    const QMap<QString, QString> before = picture(cut);
    QStringList n = mine;
    n[0] = longer;
    writeIni(n, true);
    try {
        prepareServerDatabases(ini());
        ADD_FAILURE() << "start-up accepted it";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("NormalDB") && e.text().contains(longer) && e.text().contains("不可用"))
            << e.text().toStdString();
    }
    EXPECT_TRUE(getConnStr(kDbStandard, ini()).ConnStr.isEmpty());
    EXPECT_EQ(picture(cut), before);
}

TEST_F(ServerSetupTest, ConnectionProblemsAreToldPlainlyAndChangeNothing) {
    // A free port: nothing listens on it once the probe server is closed.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int freePort = probe.serverPort();
    probe.close();

    const struct {
        ServerSetup where;
        QString says;
    } cases[] = {
        {{"nohost.invalid", 5433, ""}, "找不到数据库服务器“nohost.invalid”（端口 5433）"},
        {{"127.0.0.1", freePort, ""}, QString("“127.0.0.1”的端口 %1 拒绝连接").arg(freePort)},
        {{server().host, server().port, prefix + "_nobody"}, "没有让用户“" + prefix + "_nobody”登录"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.says.toStdString());
        const QString err = setupError(k.where);
        EXPECT_TRUE(err.contains(k.says)) << err.toStdString();
        EXPECT_FALSE(err.contains("could not translate")) << err.toStdString();
        EXPECT_TRUE(err.contains("没有任何改动")) << err.toStdString();
    }

    // A user who may not create databases.
    const QString role = prefix + "_nocreate";
    roles << role;
    db::Connection::open(test::postgresAdminSpec())->exec("create role " + role + " login nocreatedb");
    const QString err = setupError({server().host, server().port, role});
    EXPECT_TRUE(err.contains("CREATEDB") && err.contains(role)) << err.toStdString();
    for (const QString& n : names)
        EXPECT_FALSE(exists(n)) << n.toStdString();
    EXPECT_NE(ReadIniStr(ini(), "DataBaseType", "IsSQLServer", "0"), "1");

    // Start-up and login of an office machine whose server cannot be found: one plain message.
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Host=nohost.invalid\nPort=5433\n[DataBaseType]\nIsSQLServer=1\n");
    f.close();
    try {
        prepareFileInstallation(dir());
        ADD_FAILURE() << "an unreachable server was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text().count("nohost.invalid"), 1) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("端口 5433")) << e.text().toStdString();
    }
    const TmyAccountInfo login = myWendrakInfo(getConnStr(kDbDemo, ini()).ConnStr, "admin", "");
    EXPECT_EQ(login.ErrCode, kUserCheckNoDatabase);
    EXPECT_TRUE(login.ErrText.contains("找不到数据库服务器“nohost.invalid”（端口 5433）"))
        << login.ErrText.toStdString();
}

TEST_F(ServerSetupTest, TwoProgramInstancesShareTheServer) {
    setup();
    const QString connStr = getConnStr(kDbStandard, ini()).ConnStr;
    auto first = openConnStr(connStr);
    auto second = openConnStr(connStr);
    auto departs = [](db::Connection& c) {
        auto ds = std::make_unique<db::DataSet>(&c);
        // "000" is the public-course department every new database has
        ds->setCommandText(
            "select DepartNO, DepartName, HasMajor from bs_Depart where DepartNO <> '000' order by DepartNO");
        ds->setUpdateTable("bs_Depart", {"DepartNO"});
        ds->open();
        return ds;
    };
    auto a = departs(*first);
    auto b = departs(*second);
    EXPECT_EQ(b->rowCount(), 0);

    // Saved by one, seen by the other after refresh.
    a->append();
    a->setValue("DepartNO", "001");
    a->setValue("DepartName", "信息系");
    a->setValue("HasMajor", 1);
    a->post();
    a->applyUpdates();
    b->reopen();
    ASSERT_EQ(b->rowCount(), 1);
    EXPECT_EQ(b->value("DepartName").toString(), "信息系");

    // Both change the same row: the later save is refused and changes nothing.
    a->setValue("DepartName", "信息技术系");
    a->post();
    a->applyUpdates();
    b->setValue("DepartName", "计算机系");
    b->post();
    EXPECT_THROW(b->applyUpdates(), db::ConflictError);
    EXPECT_EQ(first->scalar("select DepartName from bs_Depart where DepartNO = '001'").toString(),
              "信息技术系");
    EXPECT_TRUE(b->hasPendingChanges());
}

} // namespace
