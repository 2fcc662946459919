// Reading back what a batch of updates wrote, in place of reading the whole list again.

#include "dbfixture.h"

#include "platform/db/command.h"
#include "platform/db/transaction.h"

using namespace tavu;
using db::DataSet;

namespace {

class RereadWrittenTest : public test::DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        const db::Dialect& d = conn().dialect();
        conn().exec(QStringLiteral("create table tst_Sheet (SheetNO %1 not null, StudentNO %2 not null, "
                                   "Name %3, Stamp %4, S1 numeric(18,2), S2 numeric(18,2), N integer, "
                                   "primary key (SheetNO, StudentNO))")
                        .arg(d.textType(15), d.codeType(15), d.textType(20), d.dateTimeType()));
        const QString ins = QStringLiteral("insert into tst_Sheet values (:k, :s, :n, :t, :a, :b, :c)");
        struct Seed {
            const char* sheet;
            const char* student;
            const char* name;
            QVariant s1, s2;
            int n;
        };
        const Seed seeds[] = {{"K1", "s1", "甲", 50, QVariant(), 1},
                              {"K1", "S2", "乙", 60.5, 70, 2},
                              {"K1", "s3", "丙", QVariant(), 80, 3},
                              {"K2", "s1", "丁", 40, 40.25, 4}};
        for (const Seed& s : seeds)
            conn().exec(ins, {{QStringLiteral("k"), QString::fromUtf8(s.sheet)},
                              {QStringLiteral("s"), QString::fromUtf8(s.student)},
                              {QStringLiteral("n"), QString::fromUtf8(s.name)},
                              {QStringLiteral("t"), QDateTime(QDate(2024, 9, 1), QTime(8, s.n))},
                              {QStringLiteral("a"), s.s1},
                              {QStringLiteral("b"), s.s2},
                              {QStringLiteral("c"), s.n}});
        // a sheet whose rows are all written: read back in one go
        for (int i = 0; i < 70; ++i)
            conn().exec(ins, {{QStringLiteral("k"), QStringLiteral("K3")},
                              {QStringLiteral("s"), QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'))},
                              {QStringLiteral("n"), QStringLiteral("学生%1").arg(i)},
                              {QStringLiteral("t"),
                               i % 2 ? QVariant(QDateTime(QDate(2024, 9, 2), QTime(9, i % 60))) : QVariant()},
                              {QStringLiteral("a"), i},
                              {QStringLiteral("b"), QVariant()},
                              {QStringLiteral("c"), i}});
    }
    std::unique_ptr<DataSet> openSheet() {
        auto ds = std::make_unique<DataSet>(&conn());
        ds->setCommandText(QStringLiteral("select SheetNO, StudentNO, Stamp, Name, S1, S2, N from tst_Sheet "
                                          "order by SheetNO, StudentNO"));
        ds->setUpdateTable(QStringLiteral("tst_Sheet"),
                           {QStringLiteral("SheetNO"), QStringLiteral("StudentNO")});
        ds->setSort(QStringLiteral("S1 desc"));
        ds->open();
        return ds;
    }
    // Every row of sheet K3 gets a value typed as text with more decimals than the column keeps.
    static void fillSheetThree(DataSet& ds) {
        const int sheet = ds.fieldIndex(QStringLiteral("SheetNO"));
        const int s2 = ds.fieldIndex(QStringLiteral("S2"));
        for (int r = 0; r < ds.rowCount(); ++r)
            if (ds.value(r, sheet).toString() == QLatin1String("K3")) {
                ds.setValue(r, s2, QStringLiteral("%1.345").arg(r));
                ds.post();
            }
    }
    static bool notKey(const QString& column) {
        return column.compare(QLatin1String("SheetNO"), Qt::CaseInsensitive) != 0 &&
               column.compare(QLatin1String("StudentNO"), Qt::CaseInsensitive) != 0;
    }
    static void set(DataSet& ds, const char* student, const char* sheet, const char* field,
                    const QVariant& v) {
        ASSERT_TRUE(ds.locate({QStringLiteral("SheetNO"), QStringLiteral("StudentNO")},
                              {QString::fromLatin1(sheet), QString::fromLatin1(student)}, false));
        ds.setValue(QString::fromLatin1(field), v);
        ds.post();
    }
};

// The held rows after reading back are what a new opening gives: numbers typed as text stored as
// numbers, decimals at the column's precision, nulls, the view sorted again by a written column, and
// the same current row; a later edit of a row read back is found by its stored values.
TEST_P(RereadWrittenTest, TheRowsHoldWhatAFullReadGives) {
    auto ds = openSheet();
    set(*ds, "s1", "K1", "S1", QStringLiteral("88.5"));
    set(*ds, "s1", "K1", "S2", 77.255);
    set(*ds, "S2", "K1", "S1", QVariant());
    set(*ds, "s3", "K1", "S1", 61);
    set(*ds, "s3", "K1", "N", QStringLiteral("7"));
    set(*ds, "s1", "K2", "Name", QStringLiteral("Ding"));
    fillSheetThree(*ds);
    ASSERT_TRUE(ds->locate(QStringLiteral("StudentNO"), QStringLiteral("S2"), false));
    ds->applyUpdates();
    ASSERT_TRUE(ds->rereadWritten(notKey));
    EXPECT_EQ(ds->value(QStringLiteral("StudentNO")).toString(), QStringLiteral("S2"));

    auto fresh = openSheet();
    ASSERT_TRUE(fresh->locate(QStringLiteral("StudentNO"), QStringLiteral("S2"), false));
    EXPECT_EQ(test::rowsPicture(*ds), test::rowsPicture(*fresh));

    set(*ds, "s1", "K1", "S2", 12);
    set(*ds, "s3", "K1", "N", 8);
    EXPECT_NO_THROW(ds->applyUpdates());
    EXPECT_EQ(dbValue(QStringLiteral("select N from tst_Sheet where StudentNO='s3'")).toInt(), 8);
}

// Where reading back cannot stand for a full read, nothing changes and the caller is told so.
TEST_P(RereadWrittenTest, RefusesWhatOnlyAFullReadShows) {
    struct Case {
        const char* name;
        std::function<void(DataSet&, RereadWrittenTest&)> batch;
        std::function<bool(const QString&)> inPlace;
    };
    const Case cases[] = {
        {"a new row in the batch",
         [](DataSet& ds, RereadWrittenTest&) {
             set(ds, "s1", "K1", "S1", 1);
             ds.append();
             ds.setValue(QStringLiteral("SheetNO"), QStringLiteral("K3"));
             ds.setValue(QStringLiteral("StudentNO"), QStringLiteral("s9"));
             ds.post();
         },
         notKey},
        {"a column the caller reads again in full",
         [](DataSet& ds, RereadWrittenTest&) { set(ds, "s1", "K1", "Name", QStringLiteral("x")); },
         [](const QString& c) { return c.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0; }},
        {"a written row removed by another user",
         [](DataSet& ds, RereadWrittenTest& t) {
             set(ds, "s3", "K1", "N", 9);
             set(ds, "S2", "K1", "N", 9);
             ds.applyUpdates();
             t.m_db->connect()->exec(QStringLiteral("delete from tst_Sheet where StudentNO='s3'"));
         },
         notKey},
        {"a row of a sheet read whole removed by another user",
         [](DataSet& ds, RereadWrittenTest& t) {
             fillSheetThree(ds);
             ds.applyUpdates();
             t.m_db->connect()->exec(QStringLiteral("delete from tst_Sheet where StudentNO='t07'"));
         },
         notKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = openSheet();
        c.batch(*ds, *this);
        if (ds->hasPendingChanges()) ds->applyUpdates();
        const QStringList before = test::rowsPicture(*ds);
        EXPECT_FALSE(ds->rereadWritten(c.inPlace));
        EXPECT_EQ(test::rowsPicture(*ds), before);
    }
}

// A sheet with many more rows than were written is read back by the written keys, whether rows of
// it were already read before that was known, and in whatever order the rows were written.
TEST_P(RereadWrittenTest, ASheetMostlyNotWrittenIsReadByItsKeys) {
    for (int i = 70; i < 200; ++i)
        conn().exec(QStringLiteral("insert into tst_Sheet values ('K3', :s, :n, null, :a, null, :a)"),
                    {{QStringLiteral("s"), QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {QStringLiteral("n"), QStringLiteral("学生%1").arg(i)},
                     {QStringLiteral("a"), i}});
    auto ds = openSheet(); // in the view, the rows of the sheet run against the order of their keys
    const int sheet = ds->fieldIndex(QStringLiteral("SheetNO"));
    const int s2 = ds->fieldIndex(QStringLiteral("S2"));
    int written = 0;
    for (int r = 0; r < ds->rowCount() && written < 64; ++r)
        if (ds->value(r, sheet).toString() == QLatin1String("K3")) {
            ds->setValue(r, s2, QStringLiteral("%1.345").arg(r));
            ds->post();
            ++written;
        }
    ASSERT_EQ(written, 64);
    ds->applyUpdates();
    ASSERT_TRUE(ds->rereadWritten(notKey));
    ds->first();
    EXPECT_EQ(test::rowsPicture(*ds).join(QLatin1Char('\n')).toStdString(),
              test::rowsPicture(*openSheet()).join(QLatin1Char('\n')).toStdString());
}

// More written rows of a sheet than one read names (512), in a sheet too large to be read whole:
// every row read back holds what a full read gives. The students' numbers
// are made only of digits (two differ only by a leading zero), the same numbers stand in another
// sheet that was not written, and the values written are decimals, NULLs and texts.
TEST_P(RereadWrittenTest, MoreRowsThanOneReadNamesAreAllReadBack) {
    const QString ins = QStringLiteral("insert into tst_Sheet values (:k, :s, :n, null, :a, null, :a)");
    const auto number = [](int i) {
        return i == 0 ? QStringLiteral("0042") : i == 1 ? QStringLiteral("42") : QString::number(2024000 + i);
    };
    {
        db::Transaction tx(conn());
        for (int i = 0; i < 1600; ++i)
            for (const char* sheet : {"K4", "K5"})
                conn().exec(ins, {{QStringLiteral("k"), QString::fromLatin1(sheet)},
                                  {QStringLiteral("s"), number(i)},
                                  {QStringLiteral("n"), QStringLiteral("生%1").arg(i)},
                                  {QStringLiteral("a"), i}});
        tx.commit();
    }
    auto ds = openSheet();
    const int sheet = ds->fieldIndex(QStringLiteral("SheetNO"));
    const int student = ds->fieldIndex(QStringLiteral("StudentNO"));
    const int s1 = ds->fieldIndex(QStringLiteral("S1"));
    const int name = ds->fieldIndex(QStringLiteral("Name"));
    int written = 0;
    for (int r = 0; r < ds->rowCount(); ++r) {
        if (ds->value(r, sheet).toString() != QLatin1String("K4")) continue;
        const QString no = ds->value(r, student).toString();
        const int i = no == QLatin1String("0042") ? 0 : no == QLatin1String("42") ? 1 : no.toInt() - 2024000;
        if (i % 3 != 0) continue; // a third of the sheet, so that it is read by its keys
        ds->setValue(r, s1, i % 6 == 0 ? QVariant() : QVariant(QStringLiteral("%1.345").arg(i)));
        if (i % 4 == 0) ds->setValue(r, name, QStringLiteral("改%1").arg(i));
        ds->post();
        ++written;
    }
    ASSERT_EQ(written, 534);
    ds->applyUpdates();
    ASSERT_TRUE(ds->rereadWritten(notKey));
    ds->first();
    EXPECT_EQ(test::rowsPicture(*ds).join(QLatin1Char('\n')).toStdString(),
              test::rowsPicture(*openSheet()).join(QLatin1Char('\n')).toStdString());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Db, RereadWrittenTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
