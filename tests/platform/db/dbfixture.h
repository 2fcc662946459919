/*
 * Shared fixture for the data-layer tests: each parameterized test gets a fresh database of one
 * kind, seeded with two groups and four items, plus a data set over their join that writes back to
 * tst_Item. rowsPicture turns a data set into lines of text, so one assertion can compare its
 * whole state. SetUp must run before conn(), openItems or dbValue, since all of them go through
 * m_db, and TearDown drops the database after each test.
 */
#pragma once

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace tavu::test {

// Exact picture of a data set: every visible row with its values, originals and state, the current
// row and the number of pending rows. Values are shown with their types.
inline QStringList rowsPicture(const db::DataSet& ds) {
    // Doubles print with 17 significant digits, so values that differ only in their last bits give
    // different text; 1.1, for example, prints as 1.1000000000000001.
    auto exact = [](const QVariant& v) {
        QString text =
            v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
        // Date-times print in ISO form with milliseconds, so a change below one second still shows
        // in the picture.
        if (v.typeId() == QMetaType::QDateTime) text = v.toDateTime().toString(Qt::ISODateWithMs);
        return QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(v.typeName())).arg(v.isNull()).arg(text);
    };
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ds.fieldCount(); ++c)
            cells << exact(ds.value(r, c)) + QStringLiteral(" <- ") + exact(ds.originalValue(r, c));
        // Each line starts with the row state as a number, followed by every cell written as
        // "current <- original", so a reverted or edited cell stays visible.
        out << QStringLiteral("%1: %2").arg(int(ds.rowState(r))).arg(cells.join(QStringLiteral(" | ")));
    }
    // The last line holds the cursor position and the pending count, so moving the cursor or
    // leaving rows unposted also changes the picture.
    out << QStringLiteral("current %1, pending %2").arg(ds.recNo()).arg(ds.pendingCount());
    return out;
}

// A fresh database of each kind with a small item table (case-insensitive code key, a date, a
// number, a unique note) and a group table to join.
class DbFixture : public ::testing::TestWithParam<db::DbKind> {
public:
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        db::Connection& c = conn();
        const db::Dialect& d = c.dialect();
        c.exec(QStringLiteral("create table tst_Group (GroupNO %1 primary key, GroupName %2)")
                   .arg(d.codeType(10), d.textType(40)));
        // The seeds store group codes in the other letter case from tst_Group ('G1' against 'g1'),
        // so the join in openItems finds a group only if codeType compares codes without regard to
        // case.
        c.exec(QStringLiteral("create table tst_Item (ItemNO %1 not null primary key, ItemName %2 not null, "
                              "GroupNO %3, Qty integer default 0, Price %4, BuyDate %5, Note %6 unique, "
                              "Flag integer default 0, Secret %7)")
                   .arg(d.codeType(10), d.textType(40), d.codeType(10), d.floatType(), d.dateTimeType(),
                        d.textType(40), d.textType(20)));
        c.exec(QStringLiteral("insert into tst_Group values ('g1', '一组')"));
        c.exec(QStringLiteral("insert into tst_Group values ('G2', '二组')"));
        const QString ins =
            QStringLiteral("insert into tst_Item (ItemNO, ItemName, GroupNO, Qty, Price, BuyDate, "
                           "Note, Flag, Secret) values (:No, :Name, :G, :Q, :P, :D, :N, :F, :S)");
        struct Seed {
            const char* no;
            const char* name;
            const char* group;
            int qty;
            double price;
            const char* date;
            const char* note;
            int flag;
        };
        // A02 has no note, b01 no date and B02 no group, which gives null cells to compare; a01
        // and b01 share Qty 5.
        const Seed seeds[] = {
            {"a01", "苹果", "G1", 5, 1.1, "2023-09-01 08:30:00", "n1", 1},
            {"A02", "香蕉", "g2", 3, 2.25, "2024-02-29 00:00:00", nullptr, 0},
            {"b01", "橙子", "G1", 5, 0.3, nullptr, "n3", 1},
            {"B02", "梨", nullptr, 0, 10.0, "2024-12-31 23:59:59", "n4", 0},
        };
        for (const Seed& s : seeds) {
            QVariantMap p{{QStringLiteral("No"), QString::fromUtf8(s.no)},
                          {QStringLiteral("Name"), QString::fromUtf8(s.name)},
                          {QStringLiteral("G"), s.group ? QVariant(QString::fromUtf8(s.group)) : QVariant()},
                          {QStringLiteral("Q"), s.qty},
                          {QStringLiteral("P"), s.price},
                          {QStringLiteral("D"),
                           s.date ? QVariant(QDateTime::fromString(QString::fromUtf8(s.date),
                                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                  : QVariant()},
                          {QStringLiteral("N"), s.note ? QVariant(QString::fromUtf8(s.note)) : QVariant()},
                          {QStringLiteral("F"), s.flag},
                          {QStringLiteral("S"), QStringLiteral("pw-%1").arg(QString::fromUtf8(s.no))}};
            c.exec(ins, p);
        }
    }
    // The reset drops the database before the next test's SetUp creates a new one.
    void TearDown() override { m_db.reset(); }

    db::Connection& conn() { return m_db->conn(); }

    // The items joined with their groups, ordered by code; updates go to tst_Item.
    std::unique_ptr<db::DataSet> openItems(int minQty = 0) {
        auto ds = std::make_unique<db::DataSet>(&conn());
        ds->setCommandText(
            QStringLiteral("select i.*, g.GroupName from tst_Item i left join tst_Group g "
                           "on g.GroupNO = i.GroupNO where i.Qty >= :MinQty order by i.ItemNO"));
        // With the default of 0, all four items qualify, B02 included, since its Qty is 0.
        ds->setParam(QStringLiteral("MinQty"), minQty);
        // The select also returns GroupName from the join, so writes are pointed at tst_Item
        // alone, with ItemNO as the key that finds each row; this is set before open().
        ds->setUpdateTable(QStringLiteral("tst_Item"), {QStringLiteral("ItemNO")});
        ds->open();
        return ds;
    }

    QVariant dbValue(const QString& sql, const QVariantMap& p = {}) {
        // The value is read through a separate connection from m_db->connect(), not the one the
        // data sets use.
        auto other = m_db->connect();
        return other->scalar(sql, p);
    }

    std::unique_ptr<TestDatabase> m_db;
};

} // namespace tavu::test
