// SQLite's integrity check of a database file, whole or table by table: kinds of damage made by hand
// in a small file, each told as damage in the tables it lies in, also damage that a read passes over
// without an error (a list then shows part of its rows).
#include "platform/db/command.h"
#include "platform/db/filecheck.h"
#include "platform/db/transaction.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace tavu::test {
namespace {

constexpr int kPage = 4096;

// Two tables of 2000 rows each, one with an index; a third table dropped at the end leaves free pages.
QString makeFile(TestDatabase& file) {
    db::Connection& c = file.conn();
    EXPECT_EQ(c.scalar(QStringLiteral("pragma page_size")).toInt(), kPage);
    c.exec(QStringLiteral("create table tst_T (N integer primary key, V varchar(120))"));
    c.exec(QStringLiteral("create index tst_T_V on tst_T (V)"));
    c.exec(QStringLiteral("create table tst_U (N integer primary key, W varchar(120))"));
    c.exec(QStringLiteral("create table tst_Gone (N integer primary key, W varchar(120))"));
    db::Transaction tx(c);
    for (const QString& table :
         {QStringLiteral("tst_T"), QStringLiteral("tst_U"), QStringLiteral("tst_Gone")}) {
        db::Command ins(c, QStringLiteral("insert into %1 values (:N, :V)").arg(table));
        for (int i = 1; i <= 2000; ++i)
            ins.bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("V"), QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('0')))
                .exec();
    }
    tx.commit();
    c.exec(QStringLiteral("drop table tst_Gone"));
    return file.spec().database;
}

QVector<int> pages(db::Connection& c, const QString& table, const QString& type) {
    QVector<int> out;
    db::Command q(
        c, QStringLiteral("select pageno from dbstat where name = :T and pagetype = :P order by pageno"));
    q.bind(QStringLiteral("T"), table).bind(QStringLiteral("P"), type).exec();
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

void patch(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The cell count of a b-tree page (bytes 3 and 4 of its header) set to a smaller number: the cells
// left out are passed over by every read, without an error.
void fewerCells(const QString& path, int page, int cells) {
    QByteArray n(2, '\0');
    qToBigEndian<quint16>(quint16(cells), n.data());
    patch(path, qint64(page - 1) * kPage + 3, n);
}

TEST(FileCheck, DamageIsNamedByTheTableItLiesIn) {
    const struct Case {
        const char* name;
        std::function<void(db::Connection&, const QString&)> damage;
        QStringList wholeTables; // the tables the whole-file check names
        QStringList tableTables; // the tables the table-by-table check names
        bool wholeDamaged;
    } cases[] = {
        {"sound", [](db::Connection&, const QString&) {}, {}, {}, false},
        {"a page of rows zeroed",
         [](db::Connection& c, const QString& path) {
             const QVector<int> leaves = pages(c, QStringLiteral("tst_U"), QStringLiteral("leaf"));
             patch(path, qint64(leaves[leaves.size() / 2] - 1) * kPage, QByteArray(kPage, '\0'));
         },
         {QStringLiteral("tst_U")},
         {QStringLiteral("tst_U")},
         true},
        {"half the rows of a page passed over",
         [](db::Connection& c, const QString& path) {
             const QVector<int> leaves = pages(c, QStringLiteral("tst_U"), QStringLiteral("leaf"));
             fewerCells(path, leaves[leaves.size() / 2], 5);
         },
         {QStringLiteral("tst_U")},
         {QStringLiteral("tst_U")},
         true},
        {"most pages of a table passed over from its root",
         [](db::Connection& c, const QString& path) {
             fewerCells(path, pages(c, QStringLiteral("tst_T"), QStringLiteral("internal")).first(), 1);
         },
         {QStringLiteral("tst_T")},
         {QStringLiteral("tst_T")},
         true},
        {"an index that lacks rows of its table",
         [](db::Connection& c, const QString&) {
             c.exec(QStringLiteral("create table tst_V (N integer)"));
             c.exec(QStringLiteral("create index tst_V_N on tst_V (N)"));
             c.exec(QStringLiteral("pragma writable_schema = on"));
             c.exec(QStringLiteral("update sqlite_master set rootpage = (select rootpage from sqlite_master "
                                   "where name = 'tst_V_N') where name = 'tst_T_V'"));
         },
         {QStringLiteral("tst_T")},
         {QStringLiteral("tst_T")},
         true},
        {"the list of free pages, outside every table",
         [](db::Connection& c, const QString& path) {
             ASSERT_GT(c.scalar(QStringLiteral("pragma freelist_count")).toInt(), 0);
             // The header's first free page points past the end of the file.
             QByteArray far(4, '\0');
             qToBigEndian<quint32>(0x7fffff, far.data());
             patch(path, 32, far);
         },
         {},
         {},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase file(db::DbKind::SQLite);
        const QString path = makeFile(file);
        k.damage(file.conn(), path);
        const db::FileCheck whole = db::FileChecker(path).wholeFile();
        EXPECT_EQ(whole.damaged(), k.wholeDamaged) << whole.detail.toStdString();
        EXPECT_EQ(whole.sound(), !k.wholeDamaged);
        EXPECT_EQ(whole.tables, k.wholeTables) << whole.detail.toStdString();
        EXPECT_EQ(whole.detail.isEmpty(), !k.wholeDamaged);
        const db::FileCheck each = db::FileChecker(path).tableByTable();
        EXPECT_EQ(each.damaged(), !k.tableTables.isEmpty()) << each.detail.toStdString();
        EXPECT_EQ(each.tables, k.tableTables) << each.detail.toStdString();
    }
}

TEST(FileCheck, ACancelledOrUnreadableCheckTellsNothingAsSound) {
    TestDatabase file(db::DbKind::SQLite);
    const QString path = makeFile(file);
    db::FileChecker cancelled(path);
    cancelled.cancel();
    const db::FileCheck c = cancelled.tableByTable();
    EXPECT_FALSE(c.sound());
    EXPECT_FALSE(c.damaged());
    EXPECT_FALSE(c.reason.isEmpty());

    const db::FileCheck missing = db::FileChecker(file.dir() + QStringLiteral("/none.db")).wholeFile();
    EXPECT_FALSE(missing.sound());
    EXPECT_FALSE(missing.damaged());
    EXPECT_EQ(missing.reason, QStringLiteral("文件无法打开"));
}

} // namespace
} // namespace tavu::test
