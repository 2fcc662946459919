// A read that fails on the way is reported on both databases, wherever its rows are taken: one by
// one, read into memory because another statement came between, or into a data set. A list that
// stopped part-way is never handed on as if it were whole.
#include "dbfixture.h"

#include "platform/db/command.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlitestatement.h"
#include "platform/db/transaction.h"

#include <QFile>
#include <functional>

namespace tavu::test {
namespace {

constexpr int kRows = 700;
constexpr int kFailsAt = 500; // the row whose value the database cannot compute

class ReadFailure : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        conn().exec(QStringLiteral("create table tst_Many (N integer primary key, T %1)")
                        .arg(conn().dialect().textType(20)));
        db::Transaction tx(conn());
        db::Command ins(conn(), QStringLiteral("insert into tst_Many (N, T) values (:N, :T)"));
        for (int i = 1; i <= kRows; ++i)
            ins.bind(QStringLiteral("N"), i).bind(QStringLiteral("T"), QStringLiteral("t%1").arg(i)).exec();
        tx.commit();
    }
    // The same text on both databases: the absolute value of the smallest integer overflows, on the
    // row it is computed for (the column keeps it from being computed before the read starts).
    static QString failingRead() {
        return QStringLiteral("select N, case when N < %1 then N else abs(N - N - 9223372036854775807 - 1) "
                              "end as V from tst_Many order by N")
            .arg(kFailsAt);
    }
};

TEST_P(ReadFailure, AReadThatFailsOnTheWayIsReported) {
    const struct Case {
        const char* name;
        std::function<int(db::Connection&)> read; // the rows taken before the failure
    } cases[] = {
        {"stepped through",
         [](db::Connection& c) {
             db::Command read(c, failingRead());
             read.exec();
             int rows = 0;
             while (read.next())
                 ++rows;
             return rows;
         }},
        {"streamed",
         [](db::Connection& c) {
             db::Command read(c, failingRead());
             read.execStreamed();
             int rows = 0;
             while (read.next())
                 ++rows;
             return rows;
         }},
        {"read into memory by a statement in between",
         [](db::Connection& c) {
             db::Command read(c, failingRead());
             read.exec();
             int rows = 0;
             while (read.next()) {
                 if (++rows == 10) c.scalar(QStringLiteral("select count(*) from tst_Group"));
             }
             return rows;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int rows = -1;
        EXPECT_THROW(rows = k.read(conn()), db::DbError);
        EXPECT_EQ(rows, -1) << "the read ended as if whole";
        // the connection goes on
        EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from tst_Many")).toInt(), kRows);
    }
}

// A data set that cannot read its whole list stays closed, and says which table it could not read.
TEST_P(ReadFailure, ADataSetKeepsNoPartOfAListItCouldNotRead) {
    db::DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select * from tst_Many order by N"));
    ds.open();
    ASSERT_EQ(ds.rowCount(), kRows);
    ds.setCommandText(failingRead());
    try {
        ds.open();
        ADD_FAILURE() << "opened with " << ds.rowCount() << " rows";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法读取数据表 tst_Many 的列表")))
            << e.text().toStdString();
        // The server may fail the read before it has sent a row; the file fails it on the row.
        if (GetParam() == db::DbKind::SQLite) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("读到第 %1 行时出错").arg(kFailsAt)))
                << e.text().toStdString();
        }
    }
    EXPECT_FALSE(ds.isOpen());
    EXPECT_EQ(ds.rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, ReadFailure, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// The page size and the pages of a table's rows, from the file itself.
QVector<int> leafPages(db::Connection& c, const QString& table) {
    QVector<int> out;
    db::Command q(c, QStringLiteral("select pageno from dbstat where name = :T and pagetype = 'leaf' "
                                    "order by pageno"));
    q.bind(QStringLiteral("T"), table).exec();
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// One page of a file database zeroed in the middle of a table: every read of the table says that the
// file is damaged, in Chinese, and a data set names the table.
TEST(ReadFailureFile, ADamagedPageInTheMiddleOfATableIsReported) {
    TestDatabase file(db::DbKind::SQLite);
    file.conn().exec(QStringLiteral("create table tst_Wide (N integer primary key, T varchar(200))"));
    {
        db::Transaction tx(file.conn());
        db::Command ins(file.conn(), QStringLiteral("insert into tst_Wide (N, T) values (:N, :T)"));
        for (int i = 1; i <= 3000; ++i)
            ins.bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("T"), QString(100, QLatin1Char('a' + i % 26)))
                .exec();
        tx.commit();
    }
    const QVector<int> leaves = leafPages(file.conn(), QStringLiteral("tst_Wide"));
    ASSERT_GT(leaves.size(), 10);
    const int pageSize = file.conn().scalar(QStringLiteral("pragma page_size")).toInt();
    const QString path = file.spec().database;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(leaves[leaves.size() / 2] - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(pageSize, '\0')), pageSize);
    }
    auto conn = file.connect();
    db::DataSet ds(conn.get());
    ds.setCommandText(QStringLiteral("select * from tst_Wide order by N"));
    try {
        ds.open();
        ADD_FAILURE() << "opened with " << ds.rowCount() << " rows";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法读取数据表 tst_Wide 的列表")))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("数据库文件 %1 已损坏").arg(path)))
            << e.text().toStdString();
    }
    EXPECT_FALSE(ds.isOpen());
    EXPECT_THROW(conn->scalar(QStringLiteral("select sum(length(T)) from tst_Wide")), db::DbError);

    // read straight from the engine, the rows before the damaged page come, then the damage is named
    db::SqliteRead q(*conn, QStringLiteral("select N, T from tst_Wide order by N"));
    q.exec();
    int rows = 0;
    try {
        while (q.next())
            ++rows;
        ADD_FAILURE() << "read " << rows << " rows of a damaged table";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("数据库文件 %1 已损坏").arg(path)))
            << e.text().toStdString();
    }
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace tavu::test
