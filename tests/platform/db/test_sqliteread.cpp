// A read run straight on the engine of a database file gives every value exactly as a Command gives
// it, fails as a Command fails, and lets the file go.
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlitestatement.h"
#include "platform/db/transaction.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QDateTime>
#include <QUuid>
#include <cstring>
#include <gtest/gtest.h>
#include <type_traits>

namespace tavu::test {
namespace {

// A value with its type, its nullness and its exact content (a fraction to the last bit).
QString exactly(const QVariant& v) {
    QString text;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        text = QString::number(bits, 16);
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        text = QString::fromLatin1(b.toHex()) + (b.isNull() ? QStringLiteral("/nullbytes") : QString());
    } else {
        text = v.toString();
        if (v.typeId() == QMetaType::QString && !v.isNull() && text.isNull()) text = QStringLiteral("?");
    }
    return QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(v.typeName())).arg(v.isNull()).arg(text);
}

// The rows of a read one to a line, for a readable difference.
template <typename Read> std::string rowsOf(Read& q, const QVariantList& marks) {
    for (int i = 0; i < marks.size(); ++i)
        q.bindAt(i, marks[i]);
    q.exec();
    QStringList out;
    while (q.next()) {
        int columns = 0;
        if constexpr (std::is_same_v<Read, db::Command>)
            columns = int(q.record().count());
        else
            columns = q.columnCount();
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << exactly(q.value(i));
        out << row.join(QStringLiteral(" | "));
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

std::string byCommand(db::Connection& c, const QString& sql, const QVariantList& marks) {
    db::Command q(c, sql, db::Command::Marks::Positional);
    return rowsOf(q, marks);
}

std::string byEngine(db::Connection& c, const QString& sql, const QVariantList& marks) {
    db::SqliteRead q(c, sql);
    return rowsOf(q, marks);
}

// Every kind of column the schema uses, each with a value, a null and values of another kind than
// the column's (what a file database keeps as it was given).
class SqliteReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::Connection& c = m_file.conn();
        const db::Dialect& d = c.dialect();
        c.exec(QStringLiteral("create table tst_Kinds (K %1, I integer, SI smallint, BI bigint, M bigint, "
                              "N2 numeric(18,2), N0 numeric(18,0), F %2, R real, T %3, C %4, Memo %5, "
                              "DT %6, D %7, B %8)")
                   .arg(d.identityType(), d.floatType(), d.textType(20), d.codeType(15), d.memoType(),
                        d.dateTimeType(), d.dateType(), d.blobType()));
        const QString ins = QStringLiteral(
            "insert into tst_Kinds (I, SI, BI, M, N2, N0, F, R, T, C, Memo, DT, D, B) values (%1)");
        const char* rows[] = {
            // plain values of each kind
            "5, 7, 9007199254740993, 123456, 12.5, 13, 1.25, 2.5, 'ab', 'Cd', '长文本', "
            "'2024-01-02 03:04:05', '2024-02-29', x'00ff10'",
            // nulls everywhere
            "null, null, null, null, null, null, null, null, null, null, null, null, null, null",
            // texts that look like numbers, numbers in text columns, extremes
            "'12a', '7', '9223372036854775807', -9223372036854775807 - 1, '88.50', '0042', '1e3', '3', "
            "12, 3.0, '', 20240102, 2.5, 'text in a blob'",
            // fractions that are whole, a numeric kept as text, empty and odd values
            "-0, 0.0, 1e300, 0, 99.999, 'abc', -0.0, 0.1, '  padded  ', 'ǅx', x'', "
            "'2024-01-02 03:04:05.678', '2024-01-02', x''",
        };
        for (const char* r : rows)
            c.exec(ins.arg(QString::fromUtf8(r)));
    }

    TestDatabase m_file{db::DbKind::SQLite};
};

TEST_F(SqliteReadTest, ValuesAreExactlyWhatACommandGives) {
    const struct {
        const char* name;
        const char* sql;
        QVariantList marks;
    } cases[] = {
        {"every column", "select * from tst_Kinds order by K", {}},
        {"expressions without a declared type",
         "select K + 0, count(*), null, max(N2), T || '', cast(BI as real), typeof(N0) from tst_Kinds "
         "group by K order by K desc",
         {}},
        {"a code compared without regard to case",
         "select K, C, T from tst_Kinds where C = ?",
         {QStringLiteral("cD")}},
        {"bound whole numbers, fractions and texts",
         "select K, I from tst_Kinds where I = ? or N2 = ? or T = ? or BI = ?",
         {5, 99.999, QStringLiteral("  padded  "), QStringLiteral("9223372036854775807")}},
        {"a bound date and time",
         "select K, DT from tst_Kinds where DT = ? or D = ?",
         {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)), QDate(2024, 1, 2)}},
        {"a bound null", "select K from tst_Kinds where coalesce(I, ?) is null", {QVariant()}},
        {"a list of keys", "select C, N2 from tst_Kinds where K in (?, ?, ?, ?)", {4, 1, 3, 3}},
        {"no rows", "select * from tst_Kinds where K < 0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = QString::fromUtf8(c.sql);
        const std::string expected = byCommand(m_file.conn(), sql, c.marks);
        EXPECT_EQ(byEngine(m_file.conn(), sql, c.marks), expected);
        if (QByteArray(c.name) != "no rows") {
            EXPECT_FALSE(expected.empty());
        }
    }
}

// A value written straight through the engine is stored as a Command stores it, in every column
// kind: nulls of each type (a null text, binary data, date or identifier is written as null, an
// empty one as itself), numbers of every width, texts in any letters, dates, times and flags.
TEST_F(SqliteReadTest, WritesStoreWhatACommandStores) {
    const QVariant values[] = {
        QVariant(),
        QVariant(QMetaType(QMetaType::Int)),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QByteArray()),
        QVariant(QByteArray("")),
        QVariant(QByteArray("\0\1", 2)),
        QVariant(QDateTime()),
        QVariant(QDate()),
        QVariant(QTime()),
        QVariant(QUuid()),
        QVariant(QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"))),
        QVariant(true),
        QVariant(short(-3)),
        QVariant(7),
        QVariant(uint(4000000000u)),
        QVariant(qlonglong(1) << 53),
        QVariant(2.5f),
        QVariant(0.1),
        QVariant(-0.0),
        QVariant(QStringLiteral("12")),
        QVariant(QStringLiteral("G1班级\U0001F600")),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7))),
        QVariant(QDate(2023, 9, 1)),
        QVariant(QTime(8, 30, 15, 5)),
    };
    const char* columns[] = {"I", "N2", "F", "T", "C", "DT", "D", "B"};
    db::Connection& c = m_file.conn();
    c.exec(QStringLiteral("delete from tst_Kinds"));
    for (const char* column : columns) {
        SCOPED_TRACE(column);
        const QString col = QString::fromLatin1(column);
        const QString ins = QStringLiteral("insert into tst_Kinds (K, %1) values (?, ?)").arg(col);
        int key = 0;
        for (const QVariant& v : values) {
            db::Command byDriver(c, ins, db::Command::Marks::Positional);
            byDriver.bindAt(0, ++key).bindAt(1, v).exec();
            db::SqliteWrite byEngine(c, ins);
            byEngine.bindAt(0, 1000 + key);
            byEngine.bindAt(1, v);
            byEngine.exec();
            EXPECT_EQ(byEngine.numRowsAffected(), 1);
            EXPECT_EQ(byEngine.lastInsertId().toLongLong(), 1000 + key);
        }
        const QString stored =
            QStringLiteral("select typeof(%1) || ' ' || quote(%1) from tst_Kinds where K %2 "
                           "order by K")
                .arg(col);
        EXPECT_EQ(byCommand(c, stored.arg(QStringLiteral("< 1000")), {}),
                  byCommand(c, stored.arg(QStringLiteral("> 1000")), {}));
        c.exec(QStringLiteral("delete from tst_Kinds"));
    }
}

// The raw accessors tell a whole number and a text as value() gives them, without a variant.
TEST_F(SqliteReadTest, RawValuesMatchTheirVariants) {
    db::SqliteRead q(m_file.conn(), QStringLiteral("select I, BI, C, Memo, N2 from tst_Kinds order by K"));
    q.exec();
    int rows = 0;
    while (q.next()) {
        ++rows;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            switch (q.kindAt(i)) {
            case db::SqliteRead::Kind::Integer:
                EXPECT_EQ(q.integerAt(i), v.toLongLong());
                break;
            case db::SqliteRead::Kind::Text:
                EXPECT_EQ(q.textAt(i).toString(), v.toString());
                EXPECT_EQ(q.kindAt(i), db::SqliteRead::Kind::Text);
                break;
            case db::SqliteRead::Kind::Null:
                EXPECT_TRUE(v.isNull());
                break;
            default:
                break;
            }
        }
    }
    EXPECT_EQ(rows, 4);
}

// A Command still in the middle of its rows keeps them all; the file is free for another program once
// the read is at its end or finished early; a refused statement and a busy file say so as a Command
// does.
TEST_F(SqliteReadTest, SharesTheConnectionAndLetsTheFileGo) {
    db::Connection& c = m_file.conn();
    db::Command open(c, QStringLiteral("select K from tst_Kinds order by K"));
    open.exec();
    ASSERT_TRUE(open.next());
    db::SqliteRead read(c, QStringLiteral("select K from tst_Kinds where K >= ? order by K"));
    read.bindAt(0, 2);
    read.exec();
    QList<qint64> keys;
    while (read.next())
        keys << read.integerAt(0);
    EXPECT_EQ(keys, (QList<qint64>{2, 3, 4}));
    QList<int> rest{open.value(0).toInt()};
    while (open.next())
        rest << open.value(0).toInt();
    EXPECT_EQ(rest, (QList<int>{1, 2, 3, 4}));

    db::ConnectionSpec spec = m_file.spec();
    spec.busyTimeoutSeconds = 0;
    auto other = db::Connection::open(spec);
    const auto otherWrites = [&] {
        db::Transaction tx(*other);
        other->exec(QStringLiteral("update tst_Kinds set I = I where K = 1"));
        tx.commit();
    };
    EXPECT_NO_THROW(otherWrites()) << "after the last row";
    read.exec();
    ASSERT_TRUE(read.next());
    EXPECT_THROW(otherWrites(), db::DbError) << "a read in the middle holds the file";
    read.finish();
    EXPECT_NO_THROW(otherWrites()) << "after finish()";

    try {
        db::SqliteRead bad(c, QStringLiteral("select Nothing from tst_Kinds"));
        ADD_FAILURE() << "a statement on an unknown column was prepared";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Nothing"))) << e.text().toStdString();
    }
    db::SqliteRead unbound(c, QStringLiteral("select K from tst_Kinds where K = ?"));
    EXPECT_THROW(unbound.exec(), db::DbError);
    EXPECT_THROW(unbound.bindAt(1, 1), db::DbError);

    db::ConnectionSpec waiting = m_file.spec();
    waiting.busyTimeoutSeconds = 1;
    auto reader = db::Connection::open(waiting);
    db::SqliteRead held(*reader, QStringLiteral("select count(*) from tst_Kinds"));
    other->exec(QStringLiteral("begin exclusive"));
    try {
        held.exec();
        held.next();
        ADD_FAILURE() << "read a file another program holds";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("正被其他办公室或其他程序使用")))
            << e.text().toStdString();
    }
    other->exec(QStringLiteral("rollback"));
    held.exec();
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.integerAt(0), 4);
}

} // namespace
} // namespace tavu::test
