// Statements through db::Command: a read keeps every row when other statements run on the same
// connection during its loop; values travel as bound parameters and come back as the driver gives
// them; a lost read fails the test that caused it.
#include "dbfixture.h"

#include "platform/db/command.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest-spi.h>

namespace tavu::test {
namespace {

constexpr int kRows = 700; // more than one network packet of rows

class CommandTest : public DbFixture {
protected:
    // tst_Many: N from 1 to count, T its text
    void fillMany(int count) {
        conn().exec(QStringLiteral("create table tst_Many (N integer primary key, T %1)")
                        .arg(conn().dialect().textType(20)));
        db::Transaction tx(conn());
        db::Command ins(conn(), QStringLiteral("insert into tst_Many (N, T) values (:N, :T)"));
        for (int i = 1; i <= count; ++i)
            ins.bind(QStringLiteral("N"), i).bind(QStringLiteral("T"), QStringLiteral("t%1").arg(i)).exec();
        tx.commit();
    }
};

// What runs on the connection while a read is in the middle of its rows: a handler's look-up, a
// nested read to its end, a write, a transaction, a helper on Qt's handle.
TEST_P(CommandTest, ReadKeepsEveryRowWhenOtherStatementsRunDuringItsLoop) {
    fillMany(kRows);
    const struct Case {
        const char* name;
        std::function<void(db::Connection&, int)> run;
    } cases[] = {
        {"scalar",
         [](db::Connection& c, int n) {
             EXPECT_EQ(
                 c.scalar(QStringLiteral("select T from tst_Many where N = :N"), {{QStringLiteral("N"), n}})
                     .toString(),
                 QStringLiteral("t%1").arg(n));
         }},
        {"nested read to its end",
         [](db::Connection& c, int) {
             db::Command inner(c, QStringLiteral("select N from tst_Many where N <= :Max order by N"));
             inner.bind(QStringLiteral("Max"), 3).exec();
             int rows = 0;
             while (inner.next())
                 ++rows;
             EXPECT_EQ(rows, 3);
         }},
        {"nested read left half-way",
         [](db::Connection& c, int) {
             db::Command inner(c, QStringLiteral("select N from tst_Many order by N desc"));
             inner.exec();
             ASSERT_TRUE(inner.next());
             EXPECT_EQ(inner.value(0).toInt(), kRows);
         }},
        {"write",
         [](db::Connection& c, int n) {
             c.exec(QStringLiteral("update tst_Item set Qty = :N where ItemNO = 'a01'"),
                    {{QStringLiteral("N"), n}});
         }},
        {"transaction",
         [](db::Connection& c, int n) {
             db::Transaction tx(c);
             c.exec(QStringLiteral("update tst_Item set Flag = :N where ItemNO = 'A02'"),
                    {{QStringLiteral("N"), n}});
             tx.commit();
         }},
        {"Qt's handle",
         [](db::Connection& c, int) {
             QSqlQuery q(c.db());
             ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from tst_Group")));
             ASSERT_TRUE(q.next());
             EXPECT_EQ(q.value(0).toInt(), 2);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db::Command read(conn(), QStringLiteral("select N, T from tst_Many where N >= :Low order by N"));
        read.bind(QStringLiteral("Low"), 1).exec();
        int rows = 0, sum = 0;
        while (read.next()) {
            const int n = read.value(0).toInt();
            // the statement comes between the two values of one row, and on some rows only
            if (n == 1 || n == 2 || n == 350) k.run(conn(), n);
            EXPECT_EQ(read.value(QStringLiteral("t")).toString(), QStringLiteral("t%1").arg(n));
            ++rows;
            sum += n;
        }
        EXPECT_EQ(rows, kRows);
        EXPECT_EQ(sum, kRows * (kRows + 1) / 2);
        EXPECT_FALSE(read.next());
        EXPECT_EQ(read.record().fieldName(1).toLower(), QStringLiteral("t"));
    }
    EXPECT_EQ(dbValue(QStringLiteral("select Qty from tst_Item where ItemNO = 'a01'")).toInt(), 350);
    EXPECT_EQ(dbValue(QStringLiteral("select Flag from tst_Item where ItemNO = 'A02'")).toInt(), 350);
}

// A statement that comes between a read's exec() and its first next() (a look-up made while the
// read's columns are being set up) leaves the read whole, its first row included, whether the rows
// come whole or one by one.
TEST_P(CommandTest, AStatementBeforeTheFirstRowKeepsIt) {
    fillMany(kRows);
    const struct Case {
        const char* name;
        std::function<void(db::Connection&)> run;
    } between[] = {
        {"scalar",
         [](db::Connection& c) {
             EXPECT_EQ(c.scalar(QStringLiteral("select T from tst_Many where N = 2")).toString(),
                       QStringLiteral("t2"));
         }},
        {"write",
         [](db::Connection& c) {
             c.exec(QStringLiteral("update tst_Item set Qty = 7 where ItemNO = 'a01'"));
         }},
        {"nested read to its end",
         [](db::Connection& c) {
             db::Command inner(c, QStringLiteral("select N from tst_Many where N <= 3"));
             inner.exec();
             int rows = 0;
             while (inner.next())
                 ++rows;
             EXPECT_EQ(rows, 3);
         }},
    };
    for (const bool streamed : {false, true}) {
        for (const Case& k : between) {
            SCOPED_TRACE(std::string(streamed ? "streamed, " : "whole, ") + k.name);
            db::Command read(conn(), QStringLiteral("select N, T from tst_Many order by N"));
            streamed ? read.execStreamed() : read.exec();
            k.run(conn());
            ASSERT_TRUE(read.next());
            EXPECT_EQ(read.value(0).toInt(), 1);
            EXPECT_EQ(read.value(QStringLiteral("T")).toString(), QStringLiteral("t1"));
            int rows = 1, sum = 1;
            while (read.next()) {
                ++rows;
                sum += read.value(0).toInt();
            }
            EXPECT_EQ(rows, kRows);
            EXPECT_EQ(sum, kRows * (kRows + 1) / 2);
        }
    }
}

// Values that a text-built statement would get wrong travel as they are, and come back as they went.
// The record of a read standing on a row carries that row's values (callers take whole rows so),
// whether the rows come whole, one by one, or were read into memory by a statement in between.
TEST_P(CommandTest, TheRecordOfARowCarriesItsValues) {
    fillMany(3);
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        db::Command read(conn(), QStringLiteral("select N, T from tst_Many order by N"));
        streamed ? read.execStreamed() : read.exec();
        EXPECT_TRUE(read.record().value(QStringLiteral("N")).isNull()); // before the first row
        QStringList seen;
        while (read.next()) {
            const QSqlRecord r = read.record();
            seen << QStringLiteral("%1=%2")
                        .arg(r.value(QStringLiteral("N")).toInt())
                        .arg(r.value(QStringLiteral("T")).toString());
            if (seen.size() == 1)
                conn().scalar(QStringLiteral("select count(*) from tst_Many")); // rest into memory
        }
        EXPECT_EQ(seen,
                  QStringList({QStringLiteral("1=t1"), QStringLiteral("2=t2"), QStringLiteral("3=t3")}));
    }
}

TEST_P(CommandTest, BoundValuesArriveExactly) {
    const db::Dialect& d = conn().dialect();
    conn().exec(QStringLiteral("create table tst_Val (K integer primary key, Txt %1, Code %2, Num integer, "
                               "Big bigint, Flt %3, Day %4, Stamp %5, Bin %6)")
                    .arg(d.textType(60), d.codeType(20), d.floatType(), d.dateType(), d.dateTimeType(),
                         d.blobType()));
    const QByteArray bytes("\0\x01'\\\xff", 5);
    const struct Row {
        int key;
        QVariant t, c, i, b, f, d, dt, by;
    } rows[] = {
        {1, QStringLiteral("it's \\ 'x'); drop table tst_Val; --"), QStringLiteral("Ab"), 0,
         qlonglong(-9000000000), 0.1, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
         bytes},
        {2, QStringLiteral("学生 $1 ?"), QStringLiteral("aB"), -7, qlonglong(9000000000), -1.5e-300,
         QDate(1999, 12, 31), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QByteArray("")},
        {3, QString(), QVariant(), QVariant(), QVariant(), QVariant(), QDate(), QDateTime(), QByteArray()},
        {4, QStringLiteral(""), QStringLiteral(" "), 2147483647, qlonglong(0), 123456789.125, QVariant(),
         QVariant(), QVariant()},
    };
    db::Command ins(conn(),
                    QStringLiteral("insert into tst_Val values (:K, :T, :C, :I, :B, :F, :D, :DT, :BY)"));
    for (const Row& r : rows)
        ins.bind(QStringLiteral("K"), r.key)
            .bind(QStringLiteral("T"), r.t)
            .bind(QStringLiteral("C"), r.c)
            .bind(QStringLiteral("I"), r.i)
            .bind(QStringLiteral("B"), r.b)
            .bind(QStringLiteral("F"), r.f)
            .bind(QStringLiteral("D"), r.d)
            .bind(QStringLiteral("DT"), r.dt)
            .bind(QStringLiteral("BY"), r.by)
            .exec();
    EXPECT_TRUE(conn().hasTable(QStringLiteral("tst_Val")));
    db::Command read(conn(), QStringLiteral("select * from tst_Val order by K"));
    read.exec();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        ASSERT_TRUE(read.next());
        // a null text, date or byte array is stored as NULL, an empty one as itself
        EXPECT_EQ(read.value(1).isNull(), r.key == 3);
        EXPECT_EQ(read.value(1).toString(), r.t.toString());
        EXPECT_EQ(read.value(2).isNull(), r.key == 3);
        EXPECT_EQ(read.value(2).toString(), r.c.toString()) << "a code keeps its letter case";
        EXPECT_EQ(read.value(3).toLongLong(), r.i.toLongLong());
        EXPECT_EQ(read.value(4).toLongLong(), r.b.toLongLong());
        EXPECT_EQ(read.value(5).toDouble(), r.f.toDouble());
        EXPECT_EQ(read.value(6).isNull(), r.key >= 3);
        EXPECT_EQ(read.value(7).isNull(), r.key >= 3);
        if (r.key < 3) {
            EXPECT_EQ(read.value(6).toDate(), r.d.toDate());
            EXPECT_EQ(read.value(7).toDateTime(), r.dt.toDateTime());
        }
        EXPECT_EQ(read.value(8).isNull(), r.key >= 3);
        EXPECT_EQ(read.value(8).toByteArray(), r.by.toByteArray());
    }
    EXPECT_FALSE(read.next());
    // the same name bound twice in one statement, and a name the statement does not have
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("select count(*) from tst_Val where Txt = :T or Code = :T"),
                          {{QStringLiteral("T"), QStringLiteral("ab")}, {QStringLiteral("Other"), 1}})
                  .toInt(),
              2);
    try {
        conn().scalar(QStringLiteral("select count(*) from tst_Val where K = :K"));
        ADD_FAILURE() << "a value left out was not noticed";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("参数 K 没有赋值"));
    }
}

// A statement the database refuses keeps the database's reason (and its error code), and the
// connection goes on.
TEST_P(CommandTest, RefusalNamesTheReason) {
    try {
        conn().exec(QStringLiteral("insert into tst_Item (ItemNO, ItemName) values (:No, 'x')"),
                    {{QStringLiteral("No"), QStringLiteral("A01")}});
        ADD_FAILURE() << "a duplicate key was taken";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("unique"), Qt::CaseInsensitive) ||
                    e.text().contains(QLatin1String("duplicate"), Qt::CaseInsensitive))
            << e.text().toStdString();
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from tst_Item")).toInt(), 4);
}

// What Qt's driver makes of each kind of column, the data layer's own path makes the same: types,
// nulls, rounding of time stamps, zones.
TEST_P(CommandTest, ValuesComeBackAsTheDriverGivesThem) {
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "SQLite statements go through Qt's driver";
    conn().exec(QStringLiteral("set timezone = 'Asia/Kathmandu'")); // +05:45, not the test machine's
    const QString sql = QStringLiteral(
        "select true as b, 12::int2 as i2, -5::int4 as i4, 5000000000::int8 as big, -5::int8 as neg, "
        "count(*) over () as cnt, 1.5::float4 as f4, 0.1::float8 as f8, 12.345::numeric as num, "
        "'NaN'::float8 as nan, '-Infinity'::float8 as ninf, 'Ab'::citext as ci, 'y'::char(3) as ch, "
        "'2024-02-29'::date as d, 'infinity'::date as dinf, '12:34:56.789'::time as tm, "
        "'2024-02-29 12:34:56.7895'::timestamp as ts, '2024-12-31 23:59:59.9996'::timestamp as tsr, "
        "'2024-06-01 12:00:00.5+08'::timestamptz as tz, 'infinity'::timestamp as tsinf, "
        "'\\x00ff41'::bytea as by, 42::oid as o, '1 day'::interval as iv, '{1,2}'::int[] as arr, "
        "null::int4 as ni, null::text as nt, null::timestamp as nts, null::bool as nb, null::int8 as ni8, "
        "null::float8 as nf, null::date as nd, null::bytea as nby from tst_Group where GroupNO = :G");
    QSqlQuery qt(conn().db());
    ASSERT_TRUE(qt.prepare(QString(sql).replace(QStringLiteral(":G"), QStringLiteral("?"))));
    qt.addBindValue(QStringLiteral("G2"));
    ASSERT_TRUE(qt.exec()) << qt.lastError().text().toStdString();
    ASSERT_TRUE(qt.next());
    const QSqlRecord qtRecord = qt.record();
    QVariantList expected;
    for (int i = 0; i < qtRecord.count(); ++i)
        expected << qt.value(i);
    qt.finish();

    db::Command own(conn(), sql);
    own.bind(QStringLiteral("G"), QStringLiteral("g2")).exec();
    ASSERT_TRUE(own.next());
    const QSqlRecord record = own.record();
    ASSERT_EQ(record.count(), qtRecord.count());
    for (int i = 0; i < record.count(); ++i) {
        SCOPED_TRACE(qtRecord.fieldName(i).toStdString());
        EXPECT_EQ(record.fieldName(i), qtRecord.fieldName(i));
        EXPECT_EQ(record.field(i).metaType(), qtRecord.field(i).metaType());
        const QVariant v = own.value(i);
        EXPECT_EQ(v.typeId(), expected[i].typeId());
        EXPECT_EQ(v.isNull(), expected[i].isNull());
        if (v.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(v.toDateTime(), expected[i].toDateTime());
            EXPECT_EQ(v.toDateTime().timeSpec(), expected[i].toDateTime().timeSpec());
        } else if (v.typeId() == QMetaType::Double && qIsNaN(v.toDouble())) {
            EXPECT_TRUE(qIsNaN(expected[i].toDouble()));
        } else {
            EXPECT_EQ(v, expected[i]);
        }
    }
    EXPECT_FALSE(own.next());
}

// The test support itself: a read of Qt's driver that loses its rows to another statement fails the
// test, so a loss cannot pass unseen.
TEST_P(CommandTest, LostRowsFailTheTest) {
    if (GetParam() != db::DbKind::PostgreSQL) GTEST_SKIP() << "only the server's driver loses rows";
    fillMany(kRows);
    EXPECT_NONFATAL_FAILURE(
        {
            QSqlQuery read(conn().db());
            read.setForwardOnly(true);
            read.exec(QStringLiteral("select N from tst_Many"));
            read.next();
            QSqlQuery(conn().db()).exec(QStringLiteral("select 1"));
            while (read.next()) {
            }
        },
        "rows of a read were lost");
}

INSTANTIATE_TEST_SUITE_P(Db, CommandTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
