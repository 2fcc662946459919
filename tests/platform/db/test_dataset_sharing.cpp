// Two users editing the same rows, each through a data set on a connection of their own: nothing a
// user saved is lost to another's older copy, and a clean edit is never refused.
#include "dbfixture.h"

#include "platform/db/dberror.h"

#include <functional>

using namespace tavu;
using db::DataSet;

namespace {

class TwoClientsTest : public test::DbFixture {
public:
    // The items of one user, on a connection of its own.
    std::unique_ptr<DataSet> openAs(db::Connection& c) {
        auto ds = std::make_unique<DataSet>(&c);
        ds->setCommandText(QStringLiteral("select * from tst_Item order by ItemNO"));
        ds->setUpdateTable(QStringLiteral("tst_Item"), {QStringLiteral("ItemNO")});
        ds->open();
        return ds;
    }
    int rows(const QString& where) {
        return dbValue(QStringLiteral("select count(*) from tst_Item where ") + where).toInt();
    }
};

void setOn(DataSet& ds, const char* key, const char* field, const QVariant& v) {
    ASSERT_TRUE(ds.locate(QStringLiteral("ItemNO"), QString::fromUtf8(key))) << key;
    ds.setValue(QString::fromUtf8(field), v);
    ds.post();
}

void removeOn(DataSet& ds, const char* key) {
    ASSERT_TRUE(ds.locate(QStringLiteral("ItemNO"), QString::fromUtf8(key))) << key;
    ds.remove();
}

} // namespace

TEST_P(TwoClientsTest, NoEditIsLostAndNoCleanEditIsRefused) {
    using Act = std::function<void(DataSet&)>;
    const QDateTime stamp(QDate(2025, 3, 1), QTime(9, 15, 0));
    struct Case {
        const char* name;
        const char* otherTool; // written by another program before both users read their copies
        Act first;             // user A, saves first
        Act second;            // user B, whose copy is older
        bool conflict;
        const char* key;      // named in the conflict message
        const char* checkSql; // what the table holds afterwards
        QVariant expected;
    } cases[] = {
        {"delete against a newer edit", nullptr,
         [](DataSet& a) { setOn(a, "a01", "ItemName", QStringLiteral("新苹果")); },
         [](DataSet& b) { removeOn(b, "a01"); }, true, "a01",
         "select ItemName from tst_Item where ItemNO = 'a01'", QStringLiteral("新苹果")},
        {"edit against a delete", nullptr, [](DataSet& a) { removeOn(a, "A02"); },
         [](DataSet& b) { setOn(b, "A02", "Qty", 4); }, true, "A02", "select count(*) from tst_Item", 3},
        {"letter case only of a code", nullptr,
         [](DataSet& a) { setOn(a, "a01", "GroupNO", QStringLiteral("g1")); },
         [](DataSet& b) { setOn(b, "a01", "GroupNO", QStringLiteral("G2")); }, true, "a01",
         "select GroupNO from tst_Item where ItemNO = 'a01'", QStringLiteral("g1")},
        {"letter case only, then a delete", nullptr,
         [](DataSet& a) { setOn(a, "b01", "GroupNO", QStringLiteral("g1")); },
         [](DataSet& b) { removeOn(b, "b01"); }, true, "b01",
         "select GroupNO from tst_Item where ItemNO = 'b01'", QStringLiteral("g1")},
        {"letter case only of the key", nullptr,
         [](DataSet& a) { setOn(a, "A02", "ItemNO", QStringLiteral("a02")); },
         [](DataSet& b) { setOn(b, "A02", "ItemNO", QStringLiteral("A09")); }, true, "A02",
         "select ItemNO from tst_Item where ItemNO = 'a02'", QStringLiteral("a02")},
        {"same column", nullptr, [](DataSet& a) { setOn(a, "B02", "Qty", 6); },
         [](DataSet& b) { setOn(b, "B02", "Qty", 7); }, true, "B02",
         "select Qty from tst_Item where ItemNO = 'B02'", 6},
        {"different columns", nullptr, [](DataSet& a) { setOn(a, "B02", "Qty", 6); },
         [](DataSet& b) { setOn(b, "B02", "ItemName", QStringLiteral("雪梨")); }, false, nullptr,
         "select count(*) from tst_Item where ItemNO = 'B02' and Qty = 6 and ItemName = '雪梨'", 1},
        {"clean delete of rows with empty columns", nullptr, nullptr,
         [](DataSet& b) {
             removeOn(b, "B02");
             removeOn(b, "b01");
         },
         false, nullptr, "select count(*) from tst_Item where ItemNO in ('B02', 'b01')", 0},
        {"time stamp with microseconds, edited",
         "update tst_Item set BuyDate = '2024-03-01 10:00:00.123456' where ItemNO = 'a01'", nullptr,
         [stamp](DataSet& b) { setOn(b, "a01", "BuyDate", stamp); }, false, nullptr,
         "select count(*) from tst_Item where ItemNO = 'a01' and BuyDate > '2025-01-01'", 1},
        {"time stamp with microseconds, other column",
         "update tst_Item set BuyDate = '2024-03-01 10:00:00.999800' where ItemNO = 'a01'", nullptr,
         [](DataSet& b) { setOn(b, "a01", "Qty", 8); }, false, nullptr,
         "select Qty from tst_Item where ItemNO = 'a01'", 8},
        {"time stamp with microseconds, deleted",
         "update tst_Item set BuyDate = '2024-03-01 10:00:00.123500' where ItemNO = 'A02'", nullptr,
         [](DataSet& b) { removeOn(b, "A02"); }, false, nullptr,
         "select count(*) from tst_Item where ItemNO = 'A02'", 0},
        {"time stamp changed meanwhile, then a delete", nullptr,
         [](DataSet& a) { setOn(a, "a01", "BuyDate", QDateTime(QDate(2023, 9, 1), QTime(8, 30, 1))); },
         [](DataSet& b) { removeOn(b, "a01"); }, true, "a01",
         "select count(*) from tst_Item where ItemNO = 'a01'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            if (c.otherTool) conn().exec(QString::fromUtf8(c.otherTool));
            auto connA = m_db->connect();
            auto connB = m_db->connect();
            auto b = openAs(*connB); // B's copy is the older one
            if (c.first) {
                auto a = openAs(*connA);
                c.first(*a);
                ASSERT_NO_THROW(a->applyUpdates());
            }
            c.second(*b);
            const QStringList before = test::rowsPicture(*b);
            const int pending = b->pendingCount();
            if (c.conflict) {
                try {
                    b->applyUpdates();
                    ADD_FAILURE() << "no conflict";
                } catch (const db::ConflictError& e) {
                    EXPECT_TRUE(e.text().contains(QStringLiteral("tst_Item"))) << e.what();
                    EXPECT_TRUE(e.text().contains(QStringLiteral("ItemNO=") + QString::fromUtf8(c.key)))
                        << e.what();
                }
                EXPECT_EQ(test::rowsPicture(*b), before); // the edits stay for another try
                EXPECT_EQ(b->pendingCount(), pending);
            } else {
                EXPECT_NO_THROW(b->applyUpdates());
                EXPECT_EQ(b->pendingCount(), 0);
            }
            EXPECT_FALSE(connB->inTransaction());
            EXPECT_EQ(dbValue(QString::fromUtf8(c.checkSql)).toString(), c.expected.toString());
        }
        // the table as the fixture made it, for the next case
        TearDown();
        SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TwoClientsTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// Many new rows go to the database in one go (the copy protocol on PostgreSQL): texts with tabs,
// line breaks and backslashes, empty columns left to their defaults; one bad row refuses them all
// and every row stays pending.
TEST_P(TwoClientsTest, ManyNewRowsGoInTogetherAndOneBadRowKeepsThemAllPending) {
    auto ds = openAs(conn());
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        ds->append();
        ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
        ds->setValue(QStringLiteral("ItemName"), QStringLiteral("名\t%1\\n\n\r行").arg(i));
        if (i % 3) ds->setValue(QStringLiteral("Price"), i * 0.1);
        if (i % 4 == 0)
            ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2024, 1, 1 + i % 28), QTime(7, i, 0)));
        ds->setValue(QStringLiteral("Note"), QStringLiteral("m%1").arg(i));
    }
    ds->post();
    // one row's note is already taken
    ds->setValue(n - 5, ds->fieldIndex(QStringLiteral("Note")), QStringLiteral("n1"));
    ds->post();
    const QStringList before = test::rowsPicture(*ds);
    EXPECT_THROW(ds->applyUpdates(), db::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(test::rowsPicture(*ds), before);
    EXPECT_EQ(rows(QStringLiteral("ItemNO like 'M%'")), 0);

    ds->setValue(n - 5, ds->fieldIndex(QStringLiteral("Note")), QStringLiteral("m-fixed"));
    ds->post();
    ASSERT_NO_THROW(ds->applyUpdates());
    EXPECT_EQ(rows(QStringLiteral("ItemNO like 'M%'")), n);
    EXPECT_EQ(rows(QStringLiteral("ItemNO like 'M%' and Qty = 0 and Flag = 0")), n); // defaults applied
    EXPECT_EQ(rows(QStringLiteral("ItemNO like 'M%' and Price is null")), 14);
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'M07'")).toString(),
              QStringLiteral("名\t7\\n\n\r行"));
    EXPECT_EQ(dbValue(QStringLiteral("select Price from tst_Item where ItemNO = 'M07'")).toDouble(), 7 * 0.1);
    auto again = openAs(conn());
    ASSERT_TRUE(again->locate(QStringLiteral("ItemNO"), QStringLiteral("M08")));
    EXPECT_EQ(
        again->value(QStringLiteral("BuyDate")).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QStringLiteral("2024-01-09 07:08:00"));
}

// New rows of more than one part of the copy (over a megabyte of text in one shape), beside shapes of
// a few rows that go one by one and one of a few dozen: each row arrives with its values. Codes made
// only of digits stay texts (two differ only by leading zeros), an empty text stays empty beside
// NULL, decimals keep their value, and the columns left out take their defaults.
TEST_P(TwoClientsTest, NewRowsOfMoreThanOnePartArriveEachWithItsValues) {
    const QString picture = QStringLiteral(
        "select ItemNO, ItemName, GroupNO, Qty, Flag, cast(Price * 100 as integer), Secret, case when "
        "BuyDate is null then 0 else 1 end from tst_Item");
    QStringList expected = test::rowsOf(conn(), picture, {}, QStringLiteral("~"));
    auto ds = openAs(conn());
    const int n = 9000;
    for (int i = 0; i < n; ++i) {
        const QString no = i == 0   ? QStringLiteral("0000000123")
                           : i == 1 ? QStringLiteral("123")
                                    : QString::number(1000000000 + i);
        const QString name = QString(35, QChar(0x4e00 + i % 500)) + QString::number(i % 10000);
        const QVariant group = i % 500 == 3 ? QVariant() : QVariant(QStringLiteral("g1"));
        const QVariant price = i % 700 == 5 ? QVariant() : QVariant(i * 0.25);
        const QVariant secret = i % 900 == 9 ? QVariant()
                                : i % 3 == 1 ? QVariant(QString(QLatin1String("")))
                                             : QVariant(QStringLiteral("s%1").arg(i));
        const bool dated = i % 1000 == 7;
        ds->append();
        ds->setValue(QStringLiteral("ItemNO"), no);
        ds->setValue(QStringLiteral("ItemName"), name);
        ds->setValue(QStringLiteral("GroupNO"), group);
        ds->setValue(QStringLiteral("Price"), price);
        ds->setValue(QStringLiteral("Secret"), secret);
        if (dated) ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
        ds->post();
        const auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("~") : v.toString(); };
        expected << QStringList{no,
                                name,
                                text(group),
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                price.isNull() ? QStringLiteral("~") : QString::number(i * 25),
                                text(secret),
                                dated ? QStringLiteral("1") : QStringLiteral("0")}
                        .join(QLatin1Char('|'));
    }
    ASSERT_NO_THROW(ds->applyUpdates());
    EXPECT_EQ(ds->pendingCount(), 0);
    QStringList stored = test::rowsOf(conn(), picture, {}, QStringLiteral("~"));
    expected.sort();
    stored.sort();
    ASSERT_EQ(stored.size(), expected.size());
    for (int i = 0; i < stored.size(); ++i)
        ASSERT_EQ(stored[i], expected[i]) << "row " << i;
}
