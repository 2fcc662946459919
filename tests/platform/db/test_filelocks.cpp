// A file database used by several programs at once: a busy file is waited for, not refused, and a
// file that stays busy is named as in use, not as damaged.
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace tavu::test {
namespace {

// Writers on their own connections drawing numbers from one counter row, each transaction reading
// before it writes (the order in which two programs used to refuse each other at once). Half of them
// also keep a read of their own open while they draw.
TEST(FileLocks, ConcurrentWritersWaitForEachOther) {
    TestDatabase file(db::DbKind::SQLite);
    file.conn().exec(QStringLiteral("create table tst_Counter (K integer primary key, NextNo integer)"));
    file.conn().exec(QStringLiteral("create table tst_Drawn (N integer primary key, Who integer)"));
    file.conn().exec(QStringLiteral("insert into tst_Counter values (1, 1)"));
    constexpr int kWriters = 6, kDraws = 40;
    QMutex mutex;
    QStringList failures;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            try {
                db::ConnectionSpec spec = file.spec();
                spec.busyTimeoutSeconds = 20;
                auto conn = db::Connection::open(spec);
                db::Command open(*conn, QStringLiteral("select K from tst_Counter"));
                for (int i = 0; i < kDraws; ++i) {
                    if (w % 2) {
                        open.exec();
                        open.next(); // left in the middle while the draw runs
                    }
                    db::Transaction tx(*conn);
                    const int n =
                        conn->scalar(QStringLiteral("select NextNo from tst_Counter where K = 1")).toInt();
                    conn->exec(QStringLiteral("update tst_Counter set NextNo = :N where K = 1"),
                               {{QStringLiteral("N"), n + 1}});
                    conn->exec(QStringLiteral("insert into tst_Drawn values (:N, :W)"),
                               {{QStringLiteral("N"), n}, {QStringLiteral("W"), w}});
                    tx.commit();
                }
            } catch (const db::DbError& e) {
                QMutexLocker lock(&mutex);
                failures << e.text();
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(file.conn().scalar(QStringLiteral("select count(*) from tst_Drawn")).toInt(),
              kWriters * kDraws);
    EXPECT_EQ(file.conn().scalar(QStringLiteral("select max(N) from tst_Drawn")).toInt(), kWriters * kDraws);
    EXPECT_EQ(file.conn().scalar(QStringLiteral("select NextNo from tst_Counter")).toInt(),
              kWriters * kDraws + 1);
}

// Opening a file another program holds: waited for as long as the busy time-out, then named as in
// use (the other text would send the user to restore a backup over a sound database).
TEST(FileLocks, FileHeldByAnotherProgramIsInUseNotDamaged) {
    TestDatabase file(db::DbKind::SQLite);
    file.conn().exec(QStringLiteral("create table tst_T (A integer)"));
    db::ConnectionSpec spec = file.spec();
    spec.busyTimeoutSeconds = 1;
    {
        auto holder = file.connect();
        holder->exec(QStringLiteral("begin exclusive"));
        QElapsedTimer t;
        t.start();
        try {
            db::Connection::open(spec);
            ADD_FAILURE() << "a held file was opened";
        } catch (const db::DbError& e) {
            EXPECT_GE(t.elapsed(), 900) << "given up without waiting";
            EXPECT_TRUE(e.text().contains(QStringLiteral("正被其他办公室或其他程序使用")))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(spec.database)) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("不是有效的数据库"))) << e.text().toStdString();
        }
        holder->exec(QStringLiteral("rollback"));
    }
    EXPECT_NO_THROW(db::Connection::open(spec)) << "let go, the file opens";

    // A file that is no database at all still says so.
    db::ConnectionSpec damaged = spec;
    damaged.database = file.dir() + QStringLiteral("/damaged.db");
    QFile f(damaged.database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        db::Connection::open(damaged);
        ADD_FAILURE() << "a damaged file was opened";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("不是有效的数据库"))) << e.text().toStdString();
    }
}

// A writer that waits past the busy time-out for a file another office holds is told so in Chinese,
// not with the driver's "database is locked", whether it wrote alone or started a transaction, and
// whether the other office writes (the writer waits to begin) or reads (it waits to commit).
TEST(FileLocks, AWriterHeldUpPastTheWaitIsToldInChinese) {
    TestDatabase file(db::DbKind::SQLite);
    file.conn().exec(QStringLiteral("create table tst_T (A integer)"));
    db::ConnectionSpec spec = file.spec();
    spec.busyTimeoutSeconds = 1;
    auto writer = db::Connection::open(spec);
    file.conn().exec(QStringLiteral("insert into tst_T values (0)"));
    db::DataSet rows(writer.get());
    rows.setCommandText(QStringLiteral("select A from tst_T"));
    rows.setUpdateTable(QStringLiteral("tst_T"), {QStringLiteral("A")});
    rows.open();
    auto holder = file.connect();
    const struct {
        const char* name;
        std::function<void()> hold;
    } holders[] = {
        {"another office writes", [&] { holder->exec(QStringLiteral("begin exclusive")); }},
        {"another office reads",
         [&] {
             holder->exec(QStringLiteral("begin"));
             holder->scalar(QStringLiteral("select count(*) from tst_T"));
         }},
    };
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"a statement", [&] { writer->exec(QStringLiteral("insert into tst_T values (1)")); }},
        {"a transaction",
         [&] {
             db::Transaction tx(*writer);
             writer->exec(QStringLiteral("insert into tst_T values (2)"));
             tx.commit();
         }},
        {"a data set's save",
         [&] {
             rows.setValue(0, 0, 5);
             rows.applyUpdates();
         }},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.name);
        h.hold();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            try {
                c.write();
                ADD_FAILURE() << "written into a held file";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.text().contains(
                    QStringLiteral("数据库文件 %1 正被其他办公室或其他程序使用（已等待 1 秒）")
                        .arg(spec.database)))
                    << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QStringLiteral("请稍后再试"))) << e.text().toStdString();
                EXPECT_FALSE(e.text().contains(QLatin1String("locked"))) << e.text().toStdString();
            }
            EXPECT_FALSE(writer->inTransaction());
        }
        holder->exec(QStringLiteral("rollback"));
    }
    EXPECT_TRUE(rows.hasPendingChanges()) << "the edit refused by the held file is kept";
    writer->exec(QStringLiteral("insert into tst_T values (3)"));
    EXPECT_EQ(file.conn().scalar(QStringLiteral("select sum(A) from tst_T")).toInt(), 3);
    rows.applyUpdates();
    EXPECT_EQ(file.conn().scalar(QStringLiteral("select sum(A) from tst_T")).toInt(), 8);
}

} // namespace
} // namespace tavu::test
