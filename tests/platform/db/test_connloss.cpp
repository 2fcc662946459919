// A PostgreSQL session the server drops (as a restart does to every client): the connection object
// stays the same, reports why the statement failed and opens a new session for the next one.

#include "dbfixture.h"

#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QProcess>
#include <QSqlError>

namespace tavu::test {
namespace {

class ConnectionLoss : public DbFixture {
protected:
    void SetUp() override {
        if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "only a server can drop a session";
        DbFixture::SetUp();
    }

    // Ends the session of conn() from another connection and waits until it is gone.
    void dropSession() {
        const QVariant pid = conn().scalar(QStringLiteral("select pg_backend_pid()"));
        auto other = m_db->connect();
        ASSERT_TRUE(other
                        ->scalar(QStringLiteral("select pg_terminate_backend(:Pid, 10000)"),
                                 {{QStringLiteral("Pid"), pid}})
                        .toBool());
    }

    // The message of the DbError fn throws; fails the test when it throws none.
    static QString failure(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const db::DbError& e) {
            return e.text();
        }
        ADD_FAILURE() << "no error";
        return {};
    }
};

TEST_P(ConnectionLoss, SaveAfterTheLossReportsWhyThenTheNextSaveReconnects) {
    auto ds = openItems();
    db::Connection* const held = &conn();
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("a01")));
    ds->edit();
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("青苹果"));
    ds->post();
    ds->append();
    ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("c01"));
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("葡萄"));
    ds->post();
    const QStringList before = rowsPicture(*ds);
    ASSERT_EQ(ds->pendingCount(), 2);

    dropSession();
    const QString why = failure([&] { ds->applyUpdates(); });
    EXPECT_TRUE(why.contains(QStringLiteral("与数据库服务器的连接已断开："))) << why.toStdString();
    EXPECT_FALSE(why.endsWith(QStringLiteral("与数据库服务器的连接已断开："))) << "the driver's reason";
    EXPECT_FALSE(conn().inTransaction());
    // The changes wait as they were, on the same connection object.
    EXPECT_EQ(rowsPicture(*ds), before);
    EXPECT_EQ(&conn(), held);

    ds->applyUpdates();
    EXPECT_TRUE(conn().isOpen());
    EXPECT_EQ(ds->pendingCount(), 0);
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'a01'")).toString(),
              QStringLiteral("青苹果"));
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'c01'")).toString(),
              QStringLiteral("葡萄"));
    // The new session has the settings of the first one.
    EXPECT_EQ(conn().scalar(QStringLiteral("show datestyle")).toString(), QStringLiteral("ISO, YMD"));

    // Lost again once the data set knows its table: the save fails at the start of its transaction.
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("c01")));
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("红葡萄"));
    ds->post();
    const QStringList again = rowsPicture(*ds);
    dropSession();
    const QString why2 = failure([&] { ds->applyUpdates(); });
    EXPECT_TRUE(why2.contains(QStringLiteral("与数据库服务器的连接已断开："))) << why2.toStdString();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rowsPicture(*ds), again);
    ds->applyUpdates();
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'c01'")).toString(),
              QStringLiteral("红葡萄"));
}

TEST_P(ConnectionLoss, TransactionThatDiedWithTheSessionIsOverAndNothingOfItIsWritten) {
    const QString ins = QStringLiteral("insert into tst_Group values (:No, 'x')");
    {
        db::Transaction tx(conn());
        conn().exec(ins, {{QStringLiteral("No"), QStringLiteral("t1")}});
        dropSession();
        const QString why = failure([&] {
            conn().exec(ins, {{QStringLiteral("No"), QStringLiteral("t2")}});
        });
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(conn().inTransaction());
        // Until the owner ends it, no statement of the dead transaction runs on a new session, an
        // inner scope cannot start a new one, and committing it is no success.
        EXPECT_FALSE(failure([&] {
                         conn().exec(ins, {{QStringLiteral("No"), QStringLiteral("t3")}});
                     }).isEmpty());
        EXPECT_FALSE(failure([&] { db::Transaction inner(conn()); }).isEmpty());
        EXPECT_FALSE(failure([&] { tx.commit(); }).isEmpty());
    }
    // The next statement opens a new session.
    conn().exec(ins, {{QStringLiteral("No"), QStringLiteral("t4")}});
    EXPECT_EQ(dbValue(QStringLiteral("select count(*) from tst_Group where GroupNO like 't%'")).toInt(), 1);
    db::Transaction tx(conn());
    EXPECT_TRUE(conn().inTransaction());
    conn().exec(ins, {{QStringLiteral("No"), QStringLiteral("t5")}});
    tx.commit();
    EXPECT_EQ(dbValue(QStringLiteral("select count(*) from tst_Group where GroupNO like 't%'")).toInt(), 2);
}

// A real restart of a server this run owns: TAVU_TEST_PG_OWN_DIR names the folder that
// scripts/pg-test-server.sh made for it (never set it for a server others are using).
TEST_P(ConnectionLoss, SaveAfterAServerRestart) {
    const QString dir = qEnvironmentVariable("TAVU_TEST_PG_OWN_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "needs a server of its own (TAVU_TEST_PG_OWN_DIR)";
    auto ds = openItems();
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b01")));
    ds->setValue(QStringLiteral("Qty"), 42);
    ds->post();
    const QStringList before = rowsPicture(*ds);
    const QString restart =
        QStringLiteral("bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1); "
                       "if [ \"$(id -u)\" = 0 ]; then as=\"runuser -u postgres --\"; else as=; fi; "
                       "$as \"$bin/pg_ctl\" -D \"$1/data\" -m fast -w -t 60 restart >/dev/null");
    ASSERT_EQ(QProcess::execute(QStringLiteral("bash"),
                                {QStringLiteral("-c"), restart, QStringLiteral("restart"), dir}),
              0);

    const QString why = failure([&] { ds->applyUpdates(); });
    EXPECT_TRUE(why.contains(QStringLiteral("与数据库服务器的连接已断开："))) << why.toStdString();
    EXPECT_EQ(rowsPicture(*ds), before);
    ds->applyUpdates();
    EXPECT_EQ(dbValue(QStringLiteral("select Qty from tst_Item where ItemNO = 'b01'")).toInt(), 42);
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionLoss, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

TEST(ConnectionErrorText, NeverEmpty) {
    struct Case {
        QSqlError error;
        QString text;
    } cases[] = {
        {QSqlError(), QStringLiteral("与数据库服务器的连接已断开")},
        {QSqlError(QStringLiteral("drv"), QString()), QStringLiteral("drv")},
        {QSqlError(QString(), QStringLiteral("db")), QStringLiteral("db")},
        {QSqlError(QStringLiteral("drv"), QStringLiteral("db")), QStringLiteral("db (drv)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::errorText(c.error), c.text);
}

} // namespace
} // namespace tavu::test
