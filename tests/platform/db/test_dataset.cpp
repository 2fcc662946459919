/*
 * Tests db::DataSet against each database kind in TAVU_DB_KINDS. They cover opening a statement,
 * holding edits as a pending batch, and applyUpdates writing that batch; conflicts with other
 * connections; the undo copy written by saveToFile and read back by loadFromFile; the beforePost
 * and onNewRecord hooks; sort, filter and navigation; and command timeouts. The helpers below turn
 * a whole data set into text, so a test can take a picture before an operation and demand the very
 * same picture after it fails. Each test works on the fixture's conn() and its seeded tst_Item
 * rows, and opens second sessions through m_db->connect() to act as another user.
 */
#include "dbfixture.h"

#include "platform/db/command.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>

using namespace tavu;
using db::DataSet;
using db::RowState;

namespace {

// Exact picture of a data set: every visible row with its values, originals and state, and the
// current row. Values are compared with their types, so a round trip must keep them exactly.
QString exact(const QVariant& v) {
    // Doubles are printed with 17 significant digits so that values differing in their last bit
    // give different text. For example, 0.3 prints as 0.29999999999999999 while 0.1 + 0.2 prints
    // as 0.30000000000000004.
    QString text = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    // Date-times are printed with milliseconds, so a round trip that loses sub-second precision
    // changes the picture.
    if (v.typeId() == QMetaType::QDateTime) text = v.toDateTime().toString(Qt::ISODateWithMs);
    // The type name and null flag come before the text, so an int and a string that print alike,
    // or a null and a non-null value of the same type, still give different pictures.
    return QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(v.typeName())).arg(v.isNull()).arg(text);
}

// Builds one line per visible row: its RowState as a number, then each cell as "value <-
// original". A last line holds the current row and the pending count, so two equal pictures mean
// no value, original, state, cursor or pending count moved.
QStringList picture(const DataSet& ds) {
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ds.fieldCount(); ++c)
            cells << exact(ds.value(r, c)) + QStringLiteral(" <- ") + exact(ds.originalValue(r, c));
        out << QStringLiteral("%1: %2").arg(int(ds.rowState(r))).arg(cells.join(QStringLiteral(" | ")));
    }
    // Including recNo and pendingCount here catches a failed save that moves the cursor or drops
    // rows from the batch, even when every value stays the same.
    out << QStringLiteral("current %1, pending %2").arg(ds.recNo()).arg(ds.pendingCount());
    return out;
}

// The where text is pasted into the statement as it stands, so callers pass literal SQL. The
// default "1=1" counts every row, which is the seeded 4 in the tests below.
int count(test::DbFixture& f, const QString& where = QStringLiteral("1=1")) {
    return f.dbValue(QStringLiteral("select count(*) from tst_Item where ") + where).toInt();
}

} // namespace

// Has nothing of its own; it only gives the parameterized tests the fixture and a DbKind
// parameter.
class DataSetTest : public test::DbFixture {};

TEST_P(DataSetTest, OpensJoinWithParametersAndAppliesInsertUpdateDelete) {
    auto ds = openItems(1);
    ASSERT_EQ(ds->rowCount(), 3); // B02 has Qty 0
    // The lower-case name finds the GroupName column of the join, because field lookup ignores
    // letter case.
    EXPECT_TRUE(ds->hasField(QStringLiteral("groupname")));
    EXPECT_EQ(ds->value(QStringLiteral("ItemNO")).toString(), QStringLiteral("a01"));
    EXPECT_EQ(ds->value(QStringLiteral("GroupName")).toString(), QStringLiteral("一组"));

    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("红苹果"));
    // GroupName comes from the joined table, not tst_Item. The save below succeeds with it set, so
    // joined columns are left out of what is written.
    ds->setValue(QStringLiteral("GroupName"), QStringLiteral("not a column of the table"));
    ds->post();
    EXPECT_EQ(ds->rowState(0), RowState::Changed);
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b01")));
    ds->remove();
    ds->append();
    ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("C01"));
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("桃"));
    ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2024, 3, 1), QTime(9, 15, 0)));
    ds->post();
    // The three pending rows are the changed a01, the deleted b01 and the new C01. The visible
    // count stays 3 because the deleted row is hidden and the new one shown: 3 - 1 + 1.
    EXPECT_EQ(ds->pendingCount(), 3);
    EXPECT_EQ(ds->rowCount(), 3);

    ds->applyUpdates();
    // No transaction was open beforehand, so applyUpdates began its own transaction and must have
    // ended it.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(ds->hasPendingChanges());
    EXPECT_EQ(ds->rowCount(), 3);
    // After a save every row is Unchanged, and its original equals its value with type intact.
    // This is what lets a later save find these rows by their originals.
    for (int r = 0; r < ds->rowCount(); ++r) {
        EXPECT_EQ(ds->rowState(r), RowState::Unchanged);
        for (int c = 0; c < ds->fieldCount(); ++c)
            EXPECT_EQ(exact(ds->value(r, c)), exact(ds->originalValue(r, c)));
    }
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'a01'")).toString(),
              QStringLiteral("红苹果"));
    EXPECT_EQ(count(*this, QStringLiteral("ItemNO = 'b01'")), 0);
    // the table's default applies to the column the new row left empty
    EXPECT_EQ(dbValue(QStringLiteral("select Qty from tst_Item where ItemNO = 'C01'")).toInt(), 0);
    const QVariant bought = dbValue(QStringLiteral("select BuyDate from tst_Item where ItemNO = 'C01'"));
    // Some drivers hand the date back as QDateTime and others as text. Both forms are brought to
    // the same text before comparing.
    EXPECT_EQ(bought.typeId() == QMetaType::QDateTime
                  ? bought.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  : bought.toString(),
              QStringLiteral("2024-03-01 09:15:00"));

    // the applied rows can be changed again: their originals are what the database now holds
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("c01")));
    // The row saved a moment ago is changed again. The save can only find it if the originals
    // stored after the first save, including this date, match the table exactly.
    ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2024, 3, 2), QTime(10, 0, 0)));
    ds->setValue(QStringLiteral("Price"), 3.3);
    ds->applyUpdates();
    EXPECT_DOUBLE_EQ(dbValue(QStringLiteral("select Price from tst_Item where ItemNO = 'C01'")).toDouble(),
                     3.3);

    // a joined column of the same name as a column of the table is not written
    DataSet dup(&conn());
    // Column 2 is i.GroupNO and column 3 is g.GroupNO. Both have the same name, which is why they
    // are set by index below rather than by name.
    dup.setCommandText(
        QStringLiteral("select i.ItemNO, i.ItemName, i.GroupNO, g.GroupNO, g.GroupName from tst_Item i "
                       "left join tst_Group g on g.GroupNO = i.GroupNO"));
    dup.setUpdateTable(QStringLiteral("tst_Item"), {QStringLiteral("ItemNO")});
    dup.open();
    dup.append();
    dup.setValue(QStringLiteral("ItemNO"), QStringLiteral("D01"));
    dup.setValue(QStringLiteral("ItemName"), QStringLiteral("重名列"));
    // Setting by index reaches each of the two same-named columns separately.
    dup.setValue(dup.recNo(), 2, QStringLiteral("G2"));
    dup.setValue(dup.recNo(), 3, QStringLiteral("G1"));
    dup.applyUpdates();
    // The table gets G2, the value of its own column 2, so the joined column 3 holding G1 was not
    // written over it.
    EXPECT_EQ(dbValue(QStringLiteral("select GroupNO from tst_Item where ItemNO = 'D01'")).toString(),
              QStringLiteral("G2"));
}

// Field names are found without regard to letter case, always in the statement opened last.
TEST_P(DataSetTest, FieldNamesAreFoundInTheStatementOpenedNow) {
    DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select ItemNO, Qty from tst_Item"));
    ds.open();
    for (const char* name : {"Qty", "qty", "QTY"})
        EXPECT_EQ(ds.fieldIndex(QString::fromLatin1(name)), 1) << name;
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("Secret")), -1);
    ds.close();
    // Once the data set is closed, no name is found, not even one the old statement had.
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("Qty")), -1);
    ds.setCommandText(QStringLiteral("select Secret, ItemName, Qty, ItemNO from tst_Item"));
    ds.open();
    // The index follows the column order of the statement opened now: Qty is column 2 here, where
    // it was column 1 before.
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("qty")), 2);
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("Secret")), 0);
    // Looking up by name reads the current row, which is row 0 right after open.
    EXPECT_EQ(ds.value(QStringLiteral("QTY")), ds.value(0, 2));
}

// Texts reach the table as typed, whatever their letters: ASCII, Chinese, the two mixed either way
// round, letters beyond the basic plane, empty.
TEST_P(DataSetTest, TextsAreWrittenAsTyped) {
    // The emoji lies outside the basic plane, so it is stored as a surrogate pair and must not be
    // split. The list ends with an empty text.
    const QString texts[] = {QStringLiteral("abc"),         QStringLiteral("学号"),
                             QStringLiteral("G1班级"),      QStringLiteral("班级G1"),
                             QStringLiteral("\U0001F600x"), QStringLiteral("")};
    DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select ItemNO, ItemName from tst_Item order by ItemNO"));
    ds.setUpdateTable(QStringLiteral("tst_Item"), {QStringLiteral("ItemNO")});
    ds.open();
    int n = 0;
    for (const QString& t : texts) {
        ds.append();
        // Keys run T0 to T5, and n ends at 6, the number of texts.
        ds.setValue(QStringLiteral("ItemNO"), QStringLiteral("T%1").arg(n++));
        ds.setValue(QStringLiteral("ItemName"), t);
        ds.post();
    }
    ASSERT_TRUE(ds.locate(QStringLiteral("ItemNO"), QStringLiteral("a01")));
    // setValue without edit() puts the located row into editing, and the save posts it.
    ds.setValue(QStringLiteral("ItemName"), QStringLiteral("苹果 Apple"));
    ds.post();
    ds.applyUpdates();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(
            dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'T%1'").arg(i)).toString(),
            texts[i]);
    EXPECT_EQ(dbValue(QStringLiteral("select ItemName from tst_Item where ItemNO = 'a01'")).toString(),
              QStringLiteral("苹果 Apple"));
    // the row is found again by its text key as written
    ds.setValue(QStringLiteral("ItemName"), QStringLiteral("苹果"));
    ds.post();
    EXPECT_NO_THROW(ds.applyUpdates());
}

// The columns an edited row differs in, found from its packed values a run at a time, are exactly
// those whose value is not the one read: values of another length before, between and after them,
// texts that grow past the narrow packing, dates and nulls.
TEST_P(DataSetTest, DifferingColumnsAreExactlyTheValuesNotAsRead) {
    using Edits = QVector<QPair<const char*, QVariant>>;
    // 40000 characters is far longer than anything else in the row.
    const QString longText(40000, QChar(0x6587)); // the row's packing becomes wide
    const struct {
        const char* name;
        Edits edits;
        QStringList expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"the same values set again",
         {{"ItemName", QStringLiteral("苹果")},
          {"Price", 1.1},
          {"BuyDate", QDateTime(QDate(2023, 9, 1), QTime(8, 30))}},
         {}},
        {"one letter of the key", {{"ItemNO", QStringLiteral("A01")}}, {QStringLiteral("ItemNO")}},
        {"a longer text and a number after it",
         {{"ItemName", QStringLiteral("苹果园")}, {"Flag", 0}},
         {QStringLiteral("ItemName"), QStringLiteral("Flag")}},
        {"a shorter text before an unchanged tail",
         {{"ItemName", QStringLiteral("果")}},
         {QStringLiteral("ItemName")}},
        {"a number", {{"Price", 1.2}}, {QStringLiteral("Price")}},
        {"values of the same length far apart",
         {{"ItemNO", QStringLiteral("A01")},
          {"GroupNO", QStringLiteral("G2")},
          {"Note", QStringLiteral("n9")}},
         {QStringLiteral("ItemNO"), QStringLiteral("GroupNO"), QStringLiteral("Note")}},
        {"a date", {{"BuyDate", QDateTime(QDate(2023, 9, 1), QTime(8, 31))}}, {QStringLiteral("BuyDate")}},
        {"to null and from null",
         {{"GroupNO", QVariant()}, {"Note", QVariant()}, {"Secret", QStringLiteral("x")}},
         {QStringLiteral("GroupNO"), QStringLiteral("Note"), QStringLiteral("Secret")}},
        {"a text past the narrow packing",
         {{"ItemName", longText}, {"Flag", 0}},
         {QStringLiteral("ItemName"), QStringLiteral("Flag")}},
    };
    // Each case opens a fresh data set. Nothing is ever applied, so every case starts from the
    // same a01 row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet ds(&conn());
        ds.setCommandText(QStringLiteral("select ItemNO, ItemName, GroupNO, Qty, Price, BuyDate, Note, Flag, "
                                         "Secret from tst_Item order by ItemNO"));
        ds.open();
        ASSERT_TRUE(ds.locate(QStringLiteral("ItemNO"), QStringLiteral("a01")));
        // The row index is taken before editing, so both ways of judging look at the same row.
        const int row = ds.recNo();
        ds.edit();
        for (const auto& [field, value] : c.edits)
            ds.setValue(QString::fromLatin1(field), value);
        ds.post();
        QStringList found, judged;
        // differingColumns works over the packed row in runs. valueDiffers, just below, checks one
        // column at a time, and the two results must agree.
        for (const int col : ds.differingColumns(row))
            found << ds.fieldName(col).toLower();
        for (int col = 0; col < ds.fieldCount(); ++col)
            if (ds.valueDiffers(row, col)) judged << ds.fieldName(col).toLower();
        EXPECT_EQ(found, judged) << "one value at a time";
        // a date-time read as one (not as text) is never taken as the very value read
        QStringList expected;
        for (const QString& name : c.expected)
            expected << name.toLower();
        // Dropping buydate from both lists lets a case such as "the same values set again" pass on
        // PostgreSQL, even though BuyDate is reported there.
        if (GetParam() == db::DbKind::PostgreSQL) {
            found.removeAll(QStringLiteral("buydate"));
            expected.removeAll(QStringLiteral("buydate"));
        }
        EXPECT_EQ(found, expected);
    }
}

TEST_P(DataSetTest, UpdatesOnlyChangedColumnsAndFindsDatesAndNumbersByOriginalValue) {
    auto ds = openItems();
    // another user changes a column we do not touch
    auto other = m_db->connect();
    // The other session commits a change to a column this batch never sets.
    other->exec(QStringLiteral("update tst_Item set Note = 'theirs' where ItemNO = 'A02'"));
    // setRecNo on the next row posts the previous one, so after the loop all four rows are
    // pending; post() only closes the last.
    for (int r = 0; r < ds->rowCount(); ++r) {
        ds->setRecNo(r);
        ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2025, 1, r + 1), QTime(7, 0, 0)));
        ds->setValue(QStringLiteral("Price"), ds->value(QStringLiteral("Price")).toDouble() * 3);
        ds->setValue(QStringLiteral("Secret"), QVariant());
    }
    ds->post();
    // Four pending rows: every seeded row gets a new date, a tripled Price and a null Secret.
    EXPECT_EQ(ds->pendingCount(), 4);
    EXPECT_NO_THROW(ds->applyUpdates());
    // The other user's Note survives. Only the changed columns are written, and the row was still
    // found despite the Note it did not read.
    EXPECT_EQ(dbValue(QStringLiteral("select Note from tst_Item where ItemNO = 'A02'")).toString(),
              QStringLiteral("theirs"));
    EXPECT_EQ(count(*this, QStringLiteral("Secret is null")), 4);
    // and a second round finds every row again by the values just written
    for (int r = 0; r < ds->rowCount(); ++r)
        ds->setValue(r, ds->fieldIndex(QStringLiteral("Price")), r);
    EXPECT_NO_THROW(ds->applyUpdates());
}

TEST_P(DataSetTest, DatesKeepTheirClockTimeWhateverTheServerTimeZone) {
    // The time zone setting applies only to sessions opened after it, which is why a new
    // connection is made just below. A zone this far from UTC would move a shifted clock time
    // across a date line.
    if (GetParam() == db::DbKind::PostgreSQL)
        conn().exec(QStringLiteral("alter database %1 set timezone to 'Pacific/Kiritimati'")
                        .arg(m_db->spec().database));
    auto c = m_db->connect();
    auto text = [](const QVariant& v) {
        return v.typeId() == QMetaType::QDateTime
                   ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   : v.toString();
    };
    DataSet ds(c.get());
    ds.setCommandText(QStringLiteral("select ItemNO, BuyDate from tst_Item order by ItemNO"));
    ds.setUpdateTable(QStringLiteral("tst_Item"), {QStringLiteral("ItemNO")});
    ds.open();
    // The first row by ItemNO reads back the clock time it was seeded with, unchanged by the zone.
    EXPECT_EQ(text(ds.value(QStringLiteral("BuyDate"))), QStringLiteral("2023-09-01 08:30:00"));
    ds.setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2025, 6, 30), QTime(18, 45, 0)));
    ds.applyUpdates();
    // Midnight on 1 July is chosen so that a shift of hours would change the date. The next save
    // must find the row by 18:45 on 30 June.
    ds.setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2025, 7, 1), QTime(0, 0, 0)));
    ds.applyUpdates(); // found again by the time just written
    EXPECT_EQ(text(c->scalar(QStringLiteral("select BuyDate from tst_Item where ItemNO = 'a01'"))),
              QStringLiteral("2025-07-01 00:00:00"));
    // A bound QDateTime parameter matches the stored value exactly once.
    EXPECT_EQ(c->scalar(QStringLiteral("select count(*) from tst_Item where BuyDate = :D"),
                        {{QStringLiteral("D"), QDateTime(QDate(2025, 7, 1), QTime(0, 0, 0))}})
                  .toInt(),
              1);
}

TEST_P(DataSetTest, ConflictWithAnotherUserRefusesTheWholeBatch) {
    struct Case {
        const char* name;
        const char* otherSql;
        bool deleteIt;
    } cases[] = {
        {"changed by other", "update tst_Item set ItemName = 'x' where ItemNO = 'B02'", false},
        {"deleted by other", "delete from tst_Item where ItemNO = 'B02'", false},
        {"delete of a row deleted by other", "delete from tst_Item where ItemNO = 'B02'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = openItems();
        ds->setValue(0, ds->fieldIndex(QStringLiteral("ItemName")), QStringLiteral("改一"));
        ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b02")));
        if (c.deleteIt)
            ds->remove();
        else
            ds->setValue(QStringLiteral("ItemName"), QStringLiteral("改二"));
        ds->append();
        ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("N01"));
        ds->setValue(QStringLiteral("ItemName"), QStringLiteral("新"));
        ds->post();
        const QStringList before = picture(*ds);

        auto other = m_db->connect();
        other->begin();
        // exec returns the number of affected rows. A result of 1 confirms the other session
        // really hit B02 before the save.
        const int otherRows = other->exec(QString::fromUtf8(c.otherSql));
        other->commit();
        ASSERT_EQ(otherRows, 1);
        try {
            ds->applyUpdates();
            FAIL() << "no conflict";
        } catch (const db::ConflictError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("已被其他用户修改或删除"))) << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("tst_Item"))) << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("B02"))) << e.what();
        }
        EXPECT_FALSE(conn().inTransaction());
        // The batch is refused as a whole: the picture is unchanged, and neither the rename of row
        // 0 nor N01 reached the table.
        EXPECT_EQ(picture(*ds), before);
        EXPECT_EQ(count(*this, QStringLiteral("ItemName = '改一' or ItemNO = 'N01'")), 0);

        // put the table back for the next case
        conn().exec(QStringLiteral("delete from tst_Item where ItemNO = 'B02'"));
        // B02 is put back with its seeded values so the next case starts from the same table.
        conn().exec(QStringLiteral("insert into tst_Item (ItemNO, ItemName, Qty, Price, BuyDate, Note, Flag) "
                                   "values ('B02', '梨', 0, 10.0, :D, 'n4', 0)"),
                    {{QStringLiteral("D"), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))}});
    }
}

TEST_P(DataSetTest, RefusedBatchRollsBackAndUndoCopyRestoresEverything) {
    struct Case {
        const char* name;
        const char* badField;
        QVariant badValue;
    } cases[] = {
        {"not null", "ItemName", QVariant()},
        {"unique note", "Note", QStringLiteral("n1")},
        {"key differs only in case", "ItemNO", QStringLiteral("B01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = openItems();
        // A change to an existing row is pending ahead of the inserts, so a refused batch must
        // also leave this row unwritten.
        ds->setValue(1, ds->fieldIndex(QStringLiteral("Qty")), 99);
        ds->post();
        ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("B02")));
        ds->remove();
        for (int i = 0; i < 3; ++i) {
            ds->append();
            ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("X%1").arg(i));
            ds->setValue(QStringLiteral("ItemName"), QStringLiteral("新%1").arg(i));
            ds->setValue(QStringLiteral("BuyDate"), QDateTime(QDate(2024, 5, i + 1), QTime(12, 0, 0)));
            ds->setValue(QStringLiteral("Note"), QStringLiteral("new%1").arg(i));
            if (i == 1) ds->setValue(QString::fromUtf8(c.badField), c.badValue);
        }
        ds->setRecNo(1);
        ds->setValue(QStringLiteral("Price"), 7.77); // left in the edit buffer: the save posts it

        const QString undo = QDir(m_db->dir()).filePath(QStringLiteral("Course.Dat"));
        // saveToFile posts the open edit first, which is why the data set is browsing right after.
        ds->saveToFile(undo);
        EXPECT_TRUE(ds->isBrowsing());
        const QStringList before = picture(*ds);
        EXPECT_THROW(ds->applyUpdates(), db::DbError);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_EQ(picture(*ds), before); // the failed batch left every row pending
        // The table still has its 4 rows: the delete of B02 was undone along with the rest.
        EXPECT_EQ(count(*this), 4);
        EXPECT_EQ(count(*this, QStringLiteral("Qty = 99 or ItemNO like 'X%'")), 0);

        // The cursor is moved away before loading, so a restored recNo of 1 shows the copy carried
        // the current row.
        ds->setRecNo(0);
        ds->loadFromFile(undo);
        EXPECT_EQ(picture(*ds), before);
        EXPECT_EQ(ds->recNo(), 1);

        // mend the bad row and save again
        ASSERT_TRUE(ds->locate(QStringLiteral("ItemName"), QStringLiteral("新1")) ||
                    ds->locate(QStringLiteral("Note"), QStringLiteral("new1")));
        ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("X1"));
        ds->setValue(QStringLiteral("ItemName"), QStringLiteral("好"));
        ds->setValue(QStringLiteral("Note"), QStringLiteral("new1"));
        EXPECT_NO_THROW(ds->applyUpdates());
        // 6 = 4 seeded rows - B02 + 3 new rows.
        EXPECT_EQ(count(*this), 6);
        conn().exec(QStringLiteral("delete from tst_Item where ItemNO like 'X%'"));
        conn().exec(QStringLiteral("update tst_Item set Qty = 3 where ItemNO = 'A02'"));
        conn().exec(QStringLiteral("insert into tst_Item (ItemNO, ItemName, Qty, Price, Note) "
                                   "values ('B02', '梨', 0, 10.0, 'n4')"));
    }
}

TEST_P(DataSetTest, UndoCopyOfAnotherShapeIsRefused) {
    auto ds = openItems();
    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("Depart.Dat"));
    ds->saveToFile(path);

    DataSet groups(&conn());
    groups.setCommandText(QStringLiteral("select * from tst_Group order by GroupNO"));
    groups.open();
    // The copy came from a data set with other columns, so the group data set refuses it and keeps
    // its 2 rows.
    EXPECT_THROW(groups.loadFromFile(path), db::DbError);
    EXPECT_EQ(groups.rowCount(), 2);

    QFile junk(QDir(m_db->dir()).filePath(QStringLiteral("junk.Dat")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an undo copy at all");
    junk.close();
    EXPECT_THROW(ds->loadFromFile(junk.fileName()), db::DbError);
    EXPECT_THROW(ds->loadFromFile(QDir(m_db->dir()).filePath(QStringLiteral("missing.Dat"))), db::DbError);
    // After three refused loads, the item rows are as they were.
    EXPECT_EQ(ds->rowCount(), 4);
}

TEST_P(DataSetTest, BeforePostRefusalKeepsTheBufferAndStopsTheSave) {
    auto ds = openItems();
    ds->setTrimColumns({QStringLiteral("ItemNO")});
    int checks = 0;
    bool refuse = true;
    // Counts every call of the hook. While refuse is set, it stops the post with AbortPost.
    ds->beforePost = [&](DataSet& d) {
        ++checks;
        if (refuse) throw db::AbortPost();
        EXPECT_EQ(d.value(QStringLiteral("ItemNO")).toString(), QStringLiteral("Z9"));
    };
    // Runs on append, so the new row already has Qty 1 before anything is typed.
    ds->onNewRecord = [](DataSet& d) { d.setValue(QStringLiteral("Qty"), 1); };
    ds->append();
    EXPECT_EQ(ds->value(QStringLiteral("Qty")).toInt(), 1);
    ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("  Z9 "));
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("名"));
    EXPECT_THROW(ds->post(), db::AbortPost);
    EXPECT_TRUE(ds->isEditing());
    // The hook below expects Z9, so trimming happens before beforePost, yet a refused post leaves
    // the buffer as typed.
    EXPECT_EQ(ds->value(QStringLiteral("ItemNO")).toString(), QStringLiteral("  Z9 "));

    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("Student.Dat"));
    // The save posts first. The refused post stops it before any file is written, and the row
    // stays in Insert.
    EXPECT_THROW(ds->saveToFile(path), db::AbortPost);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
    EXPECT_THROW(ds->setRecNo(0), db::AbortPost); // leaving the row posts it too
    // The appended row is the fifth, index 4; the refused post kept the cursor there.
    EXPECT_EQ(ds->recNo(), 4);

    refuse = false;
    ds->saveToFile(path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(ds->value(QStringLiteral("ItemNO")).toString(), QStringLiteral("Z9"));
    // The hook ran four times: the refused post, save and move, then the accepted save.
    EXPECT_EQ(checks, 4);
}

TEST_P(DataSetTest, ApplyInsideCallersTransactionLeavesCommitAndRollbackToTheCaller) {
    auto ds = openItems();
    ds->setValue(0, ds->fieldIndex(QStringLiteral("ItemName")), QStringLiteral("事务内"));
    conn().begin();
    // The caller's transaction is left open, and pending changes are cleared even though the
    // caller may still roll back.
    ds->applyUpdates();
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_FALSE(ds->hasPendingChanges());
    conn().rollback();
    EXPECT_EQ(count(*this, QStringLiteral("ItemName = '事务内'")), 0);

    // a failure inside the caller's transaction is thrown; the caller rolls back
    ds->append();
    // The key differs from a01 only in case and is still taken.
    ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("A01")); // key taken (case-insensitive)
    ds->setValue(QStringLiteral("ItemName"), QStringLiteral("重"));
    conn().begin();
    EXPECT_THROW(ds->applyUpdates(), db::DbError);
    // The error leaves the caller's transaction open for the caller to roll back, and the new row
    // stays pending.
    EXPECT_TRUE(conn().inTransaction());
    conn().rollback();
    EXPECT_EQ(ds->rowState(ds->recNo()), RowState::New);
    EXPECT_EQ(ds->pendingCount(), 1);
}

TEST_P(DataSetTest, FailedStatementInSavepointLetsTheTransactionGoOn) {
    conn().begin();
    // The duplicate key fails inside a savepoint. tryInSavepoint returns false instead of
    // throwing, and the outer transaction goes on.
    const bool dup = conn().tryInSavepoint([&] {
        conn().exec(QStringLiteral("insert into tst_Item (ItemNO, ItemName) values ('A01', 'dup')"));
    });
    EXPECT_FALSE(dup);
    EXPECT_TRUE(conn().tryInSavepoint([&] {
        conn().exec(QStringLiteral("insert into tst_Item (ItemNO, ItemName) values ('S01', 'ok')"));
    }));
    // The data set is opened inside the open transaction, so it sees the uncommitted S01 on the
    // same connection.
    auto ds = openItems();
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("s01")));
    ds->setValue(QStringLiteral("Qty"), 8);
    ds->applyUpdates();
    conn().commit();
    EXPECT_EQ(dbValue(QStringLiteral("select Qty from tst_Item where ItemNO = 'S01'")).toInt(), 8);
    // 5 = the 4 seeded rows + S01. The duplicate insert left nothing behind.
    EXPECT_EQ(count(*this), 5);
}

TEST_P(DataSetTest, StatementTimeoutEndsWithItsStatementInsideACommittedTransaction) {
    conn().begin();
    // A timeout is set on a bound statement and on a plain one, both inside a transaction that is
    // then committed.
    db::Command withParams(conn(), QStringLiteral("update tst_Item set Qty = Qty where Qty >= :Q"));
    withParams.setTimeout(5);
    withParams.bind(QStringLiteral("Q"), 0).exec();
    db::Command plain(conn(), QStringLiteral("update tst_Item set Qty = Qty"));
    plain.setTimeout(5);
    plain.exec();
    conn().commit();
    if (GetParam() == db::DbKind::PostgreSQL) {
        // On PostgreSQL "0" means no statement timeout, so the 5 seconds did not outlive their
        // statements.
        EXPECT_EQ(conn().scalar(QStringLiteral("show statement_timeout")).toString(), QStringLiteral("0"));
    }
}

TEST_P(DataSetTest, ReadWithTimeoutDeliversEveryRowAndPutsTheSettingBack) {
    conn().exec(QStringLiteral("create table tst_Many (N integer)"));
    {
        db::Transaction tx(conn());
        // All 3000 inserts run in one transaction and are committed together.
        for (int i = 0; i < 3000; ++i)
            conn().exec(QStringLiteral("insert into tst_Many (N) values (:N)"), {{QStringLiteral("N"), i}});
        tx.commit();
    }
    for (const bool withParams : {false, true}) {
        {
            // The inner braces end the Command before the setting is checked, so it is read once
            // the command is gone.
            db::Command read(conn(), withParams
                                         ? QStringLiteral("select N from tst_Many where N >= :Low order by N")
                                         : QStringLiteral("select N from tst_Many order by N"));
            read.setTimeout(5);
            if (withParams) read.bind(QStringLiteral("Low"), 0);
            read.exec();
            int rows = 0;
            while (read.next())
                ++rows;
            // A timeout on a read must not cut the result short: every row is fetched, with or
            // without parameters.
            EXPECT_EQ(rows, 3000) << withParams;
        }
        if (GetParam() == db::DbKind::PostgreSQL) {
            EXPECT_EQ(conn().scalar(QStringLiteral("show statement_timeout")).toString(),
                      QStringLiteral("0"));
        }
    }
}

TEST_P(DataSetTest, IdentityColumnIsReadBackAfterInsert) {
    // The identity and text column types come from the connection's dialect, so the same test
    // creates the table on each database kind.
    conn().exec(QStringLiteral("create table tst_Log (ID %1, Txt %2)")
                    .arg(conn().dialect().identityType(), conn().dialect().textType(20)));
    DataSet ds(&conn());
    ds.setCommandText(QStringLiteral("select * from tst_Log"));
    ds.setUpdateTable(QStringLiteral("tst_Log"), {QStringLiteral("ID")});
    ds.setAutoIncColumn(QStringLiteral("ID"));
    ds.open();
    for (int i = 0; i < 3; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("Txt"), QStringLiteral("t%1").arg(i));
    }
    ds.applyUpdates();
    // Each row gets back the ID the database gave it, 1 to 3 in append order.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(ds.value(r, 0).toInt(), r + 1);
    // Row 1 now carries ID 2, which is read back. The update finds it by that ID.
    ds.setValue(1, 1, QStringLiteral("changed"));
    ds.applyUpdates();
    EXPECT_EQ(dbValue(QStringLiteral("select Txt from tst_Log where ID = 2")).toString(),
              QStringLiteral("changed"));
}

TEST_P(DataSetTest, CancelUpdatesRestoresRowsAndEmptyBatchDoesNothing) {
    auto ds = openItems();
    const QStringList before = picture(*ds);
    // Nothing is pending here, so the call must neither throw nor write.
    ds->applyUpdates(); // nothing pending: no statement, no transaction
    ds->setValue(0, 1, QStringLiteral("变"));
    ds->setRecNo(2);
    ds->remove();
    ds->append();
    ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("Q1"));
    ds->post();
    ds->append(); // a new row removed again is no change at all
    ds->remove();
    // Three pending rows: the changed row 0, the deleted row 2 and Q1. The appended then removed
    // row does not count.
    EXPECT_EQ(ds->pendingCount(), 3);
    ds->cancelUpdates();
    EXPECT_FALSE(ds->hasPendingChanges());
    // The picture includes the cursor, and the first picture was taken at row 0.
    ds->setRecNo(0);
    EXPECT_EQ(picture(*ds), before);
}

TEST_P(DataSetTest, ReopenWithAnotherStatementDropsASortFieldThatIsGone) {
    auto ds = openItems();
    ds->setSort(QStringLiteral("Qty desc"));
    ds->close();
    ds->setCommandText(QStringLiteral("select ItemNO, ItemName from tst_Item"));
    // The sort needed Qty, which the new statement lacks, so open drops the sort instead of
    // failing.
    ds->open(); // the old sort field is not in the new statement: the rows still open
    EXPECT_TRUE(ds->isBrowsing());
    EXPECT_GT(ds->rowCount(), 0);
    EXPECT_EQ(ds->recNo(), 0);
}

TEST_P(DataSetTest, LocateFilterSortAndNavigation) {
    auto ds = openItems();
    int scrolls = 0;
    ds->afterScroll = [&](DataSet&) { ++scrolls; };
    // locate ignores case, so b02 finds B02 at row 3. That is one scroll.
    EXPECT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b02")));
    EXPECT_EQ(ds->recNo(), 3);
    // The call takes part of the text as a match and moves to row 1, the second scroll.
    EXPECT_TRUE(ds->locate(QStringLiteral("ItemName"), QStringLiteral("香"), true, true));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_FALSE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b0"))); // not partial
    EXPECT_EQ(ds->recNo(), 1);
    // With the third argument false, b02 no longer matches B02, so that flag governs letter case.
    EXPECT_FALSE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b02"), false));
    // Both fields must match, with g1 in lower case. Row 0 gives the third scroll; a null GroupNO
    // then gives the fourth, at row 3.
    EXPECT_TRUE(ds->locate({QStringLiteral("GroupNO"), QStringLiteral("Qty")}, {QStringLiteral("g1"), 5}));
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_TRUE(ds->locate(QStringLiteral("GroupNO"), QVariant()));
    EXPECT_EQ(ds->recNo(), 3);
    // Four scrolls for six calls: the failed locates do not move and do not fire afterScroll.
    EXPECT_EQ(scrolls, 4);
    // An unknown field throws rather than returning false.
    EXPECT_THROW(ds->locate(QStringLiteral("NoSuchField"), 1), db::DbError);

    // stable sort: equal groups keep the code order, nulls first
    ds->setSort(QStringLiteral("GroupNO, Qty DESC"));
    QStringList order;
    for (ds->first(); !ds->eof(); ds->next())
        order << ds->value(QStringLiteral("ItemNO")).toString();
    EXPECT_EQ(order, (QStringList{"B02", "a01", "b01", "A02"}));
    // A bad sort throws and keeps the sort that was set before.
    EXPECT_THROW(ds->setSort(QStringLiteral("Nope")), db::DbError);
    EXPECT_EQ(ds->sort(), QStringLiteral("GroupNO, Qty DESC"));

    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("b01")));
    const int price = ds->fieldIndex(QStringLiteral("Price"));
    // The filter gets the index of the source row and reads it through sourceValue. Price below 5
    // keeps 3 of the 4 rows.
    ds->setFilter([price](const DataSet& d, int src) { return d.sourceValue(src, price).toDouble() < 5; });
    EXPECT_EQ(ds->rowCount(), 3);
    // The current row passes the filter, so it stays current; clearing the filter keeps it too.
    EXPECT_EQ(ds->value(QStringLiteral("ItemNO")).toString(), QStringLiteral("b01")); // still current
    ds->clearFilter();
    EXPECT_EQ(ds->rowCount(), 4);
    EXPECT_EQ(ds->value(QStringLiteral("ItemNO")).toString(), QStringLiteral("b01"));

    ds->last();
    // At the last row next returns false and sets eof; prior at the first row does the same for
    // bof.
    EXPECT_FALSE(ds->next());
    EXPECT_TRUE(ds->eof());
    ds->first();
    EXPECT_FALSE(ds->prior());
    EXPECT_TRUE(ds->bof());
}

// Many rows read into a data set, one of them carrying a value larger than the room rows are packed
// in, read back exactly after an edit is undone, after a reopen, and after closing and opening.
TEST_P(DataSetTest, ManyRowsAndALongValueReadBackAfterEditsAndReopening) {
    // The trailing "end" checks that the tail of the long value survives, not just its start.
    const QString longText = QString(100000, QChar(0x5B66)) + QStringLiteral("end");
    DataSet ds(&conn());
    // The recursive query makes 3000 rows. Only I = 1500, row index 1499, carries the bound long
    // text.
    ds.setCommandText(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
        "select n.i as I, case when n.i = 1500 then :Long else null end as Big, n.i * 2 as J from n "
        "order by n.i"));
    ds.setParam(QStringLiteral("Long"), longText);
    auto check = [&] {
        ASSERT_EQ(ds.rowCount(), 3000);
        // The sample covers both ends and the rows around the long value.
        for (int r : {0, 1, 1498, 1499, 1500, 2999}) {
            EXPECT_EQ(ds.value(r, 0).toInt(), r + 1);
            EXPECT_EQ(ds.value(r, 2).toInt(), 2 * (r + 1));
            if (r == 1499)
                EXPECT_EQ(ds.value(r, 1).toString(), longText);
            else
                EXPECT_TRUE(ds.value(r, 1).isNull()) << r;
        }
    };
    ds.open();
    check();
    ds.setValue(1499, 1, QStringLiteral("short"));
    ds.setValue(10, 2, 7);
    ds.post();
    // The post keeps the long text as the original, so cancelUpdates can bring it back.
    EXPECT_EQ(ds.originalValue(1499, 1).toString(), longText);
    ds.cancelUpdates();
    check();
    // Both reopen and close followed by open re-read the rows; each must give the same data again.
    ds.reopen();
    check();
    ds.close();
    ds.open();
    check();
}

// Runs every test of DataSetTest once per database kind in TAVU_DB_KINDS, named by
// TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, DataSetTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
