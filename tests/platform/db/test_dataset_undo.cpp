// The undo copy of a data set: only the pending rows, restored exactly (also after a batch that
// reached the database and was rolled back by the caller), secrets sealed, damaged or foreign
// copies refused without harm.
#include "dbfixture.h"

#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/db/undochecksum.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

using namespace tavu;
using db::DataSet;

namespace {

class UndoCopyTest : public test::DbFixture {
public:
    // Every kind of pending row: one changed, one deleted, one new, and a changed secret.
    std::unique_ptr<DataSet> openWithPendingRows() {
        auto ds = openItems();
        ds->setMaskedColumns({QStringLiteral("Secret")});
        ds->setValue(1, ds->fieldIndex(QStringLiteral("Qty")), 99);
        ds->setValue(1, ds->fieldIndex(QStringLiteral("Secret")), QStringLiteral("neu-Geheim"));
        ds->post();
        EXPECT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("B02")));
        ds->remove();
        ds->append();
        ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("X1"));
        ds->setValue(QStringLiteral("ItemName"), QStringLiteral("新"));
        ds->setValue(QStringLiteral("Secret"), QStringLiteral("frisch-Geheim"));
        ds->post();
        ds->setRecNo(2);
        return ds;
    }
    int count(const QString& where = QStringLiteral("1=1")) {
        return dbValue(QStringLiteral("select count(*) from tst_Item where ") + where).toInt();
    }
};

// A QString as QDataStream writes it (UTF-16, big-endian), to look for it in the raw bytes.
QByteArray streamed(const QString& s) {
    QByteArray out;
    for (QChar ch : s) {
        out += char(ch.unicode() >> 8);
        out += char(ch.unicode() & 0xff);
    }
    return out;
}

// The copy with a header field changed and the checksum made to match again, as a crafted file.
QByteArray withHeader(QByteArray data, int offset, quint32 value, bool wide) {
    QByteArray field;
    QDataStream s(&field, QIODevice::WriteOnly);
    if (wide)
        s << value;
    else
        s << quint16(value);
    std::copy(field.cbegin(), field.cend(), data.begin() + offset);
    const QByteArray sum = db::undoChecksum(QByteArrayView(data).first(16), QByteArrayView(data).sliced(48));
    std::copy(sum.cbegin(), sum.cend(), data.begin() + 16);
    return data;
}

} // namespace

TEST_P(UndoCopyTest, HoldsOnlyPendingRowsSealsSecretsAndRestoresAfterARolledBackSave) {
    auto ds = openWithPendingRows();
    const QStringList before = test::rowsPicture(*ds);
    const QByteArray copy = ds->undoSnapshot();
    EXPECT_FALSE(copy.contains(streamed(QStringLiteral("neu-Geheim"))));
    EXPECT_FALSE(copy.contains(streamed(QStringLiteral("frisch-Geheim"))));
    EXPECT_FALSE(copy.contains(streamed(QStringLiteral("pw-A02")))); // an original value
    EXPECT_FALSE(copy.contains(streamed(QStringLiteral("n3"))));     // an unchanged row is not written
    EXPECT_TRUE(copy.contains(streamed(QStringLiteral("新"))));

    // the batch reaches the database, then the caller's own work fails and rolls everything back
    {
        db::Transaction tx(conn());
        ds->applyUpdates();
        EXPECT_EQ(ds->pendingCount(), 0);
    }
    EXPECT_EQ(count(), 4);
    ds->setRecNo(0);
    ds->restoreUndoSnapshot(copy);
    EXPECT_EQ(test::rowsPicture(*ds), before);
    EXPECT_EQ(ds->recNo(), 2);
    ASSERT_TRUE(ds->locate(QStringLiteral("ItemNO"), QStringLiteral("X1")));
    EXPECT_EQ(ds->value(QStringLiteral("Secret")).toString(), QStringLiteral("frisch-Geheim"));

    // the file form: the same bytes, readable by the owner only
    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("Save.Dat"));
    ds->saveToFile(path);
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    ds->applyUpdates();
    EXPECT_EQ(count(QStringLiteral("Qty = 99 or ItemNO = 'X1'")), 2);
    EXPECT_EQ(count(QStringLiteral("ItemNO = 'B02'")), 0);
    EXPECT_EQ(dbValue(QStringLiteral("select Secret from tst_Item where ItemNO = 'A02'")).toString(),
              QStringLiteral("neu-Geheim"));
}

TEST_P(UndoCopyTest, DamagedOrForeignCopyIsRefusedAndChangesNothing) {
    auto ds = openWithPendingRows();
    const QByteArray good = ds->undoSnapshot();
    ASSERT_GT(good.size(), 64);
    struct Case {
        const char* name;
        QByteArray data;
    };
    std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"not a copy", QByteArray("not an undo copy at all, but long enough to have a header of its own")},
        {"truncated in the header", good.left(20)},
        {"truncated in the rows", good.left(good.size() - 7)},
        {"one byte more", good + 'x'},
        {"wrong version", withHeader(good, 4, 7, false)},
        {"count far too large", withHeader(good, 8, 0x7fffffff, true)},
        {"count one too many", withHeader(good, 8, 4, true)},
        {"count one too few", withHeader(good, 8, 2, true)},
        {"body length wrong", withHeader(good, 12, 12, true)},
    };
    for (int at : {0, 5, 9, 20, 48, 60, int(good.size()) / 2, int(good.size()) - 1}) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x5a);
        cases.push_back({"flipped byte", flipped});
    }
    const QStringList before = test::rowsPicture(*ds);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        try {
            ds->restoreUndoSnapshot(c.data);
            ADD_FAILURE() << "accepted";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("撤销副本"))) << e.what();
        }
        EXPECT_EQ(test::rowsPicture(*ds), before);
    }
    {
        const QString path = QDir(m_db->dir()).filePath(QStringLiteral("Damaged.Dat"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(withHeader(good, 8, 0x7fffffff, true));
        f.close();
        EXPECT_THROW(ds->loadFromFile(path), db::DbError);
    }
    try {
        ds->restoreUndoSnapshot(withHeader(good, 4, 7, false));
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("版本"))) << e.what();
    }

    // a copy of another opening: the rows it speaks of may be gone
    ds->cancelUpdates();
    ds->reopen();
    EXPECT_THROW(ds->restoreUndoSnapshot(good), db::DbError);
    EXPECT_EQ(ds->pendingCount(), 0);
    auto other = openItems();
    EXPECT_THROW(other->restoreUndoSnapshot(good), db::DbError);
    EXPECT_EQ(other->rowCount(), 4);
    // the good copy still restores where it belongs
    auto again = openWithPendingRows();
    const QStringList mine = test::rowsPicture(*again);
    const QByteArray own = again->undoSnapshot();
    again->cancelUpdates();
    again->restoreUndoSnapshot(own);
    EXPECT_EQ(test::rowsPicture(*again), mine);
}

INSTANTIATE_TEST_SUITE_P(Db, UndoCopyTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

// An edit to a value that equals the one read but is not the same (another integer type, -0 for 0, a
// null text for an empty one) keeps the value read in the copy: after a restore both the current and
// the read values are as they were, type and sign included.
TEST_P(UndoCopyTest, ValuesEqualButNotTheSameKeepTheirReadValue) {
    DataSet ds(&conn());
    ds.setCommandText(
        QStringLiteral("select ItemNO, Qty, ItemName, 0.5 - 0.5 as D, ItemName as E from tst_Item "
                       "order by ItemNO"));
    ds.open();
    ASSERT_GE(ds.rowCount(), 2);
    ds.setValue(1, 1, QVariant(ds.value(1, 1).toInt() + 0)); // the same number as an int
    ds.setValue(1, 2, QVariant(QString()));                  // a null text
    ds.setValue(1, 3, QVariant(-0.0));
    ds.setValue(1, 4, QVariant(QStringLiteral("学号 改")));
    ds.post();
    const auto picture = [&ds] {
        QStringList out;
        for (int c = 0; c < ds.fieldCount(); ++c)
            for (const QVariant& v : {ds.value(1, c), ds.originalValue(1, c)}) {
                const bool negative = v.typeId() == QMetaType::Double && std::signbit(v.toDouble());
                out << QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(QString::fromLatin1(v.typeName()))
                           .arg(v.isNull())
                           .arg(v.toString().isNull())
                           .arg(v.toString())
                           .arg(negative);
            }
        return out;
    };
    const QStringList before = picture();
    const QByteArray copy = ds.undoSnapshot();
    ds.cancelUpdates();
    ds.restoreUndoSnapshot(copy);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(ds.pendingCount(), 1);
}

// Values of every kind read back exactly (type, null or not) after they were stored in a row, after
// rows around them were removed and new ones appended, and after a round trip through the undo copy.
TEST_P(UndoCopyTest, ValuesOfEveryKindAndTheRowOrderSurviveRemovalsAppendsAndRestore) {
    const QVector<QVariant> kinds = {
        QVariant(),
        QVariant(QMetaType(QMetaType::QString)),
        QVariant(QMetaType(QMetaType::LongLong)),
        QVariant(true),
        QVariant(-7),
        QVariant(qlonglong(1) << 40),
        QVariant(uint(4000000000u)),
        QVariant(qulonglong(1) << 63),
        QVariant(0.1),
        QVariant(QStringLiteral("Ab c")),
        QVariant(QStringLiteral("学号 G1")),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))),
        QVariant(QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC)),
        QVariant(QDate(2023, 9, 1)),
        QVariant(QTime(8, 30, 15, 5)),
        QVariant(QByteArray("\0\1\2", 3)),
        QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}),
        QVariant(QMetaType::fromType<QList<int>>()), // a null of a type whose number is large
    };
    auto same = [](const QVariant& a, const QVariant& b) {
        return a.typeId() == b.typeId() && a.isNull() == b.isNull() && a.isValid() == b.isValid() &&
               (a.typeId() != QMetaType::QString || a.toString().isNull() == b.toString().isNull()) && a == b;
    };
    QStringList cols;
    for (int c = 0; c < kinds.size(); ++c)
        cols << QStringLiteral("ItemNO as K%1").arg(c);
    DataSet ds(&conn());
    ds.setCommandText(
        QStringLiteral("select %1 from tst_Item order by ItemNO").arg(cols.join(QStringLiteral(", "))));
    ds.open();
    ASSERT_EQ(ds.rowCount(), 4);
    // rows 0 and 2 are removed, two rows appended, the middle one gets every kind of value
    ds.setRecNo(2);
    ds.remove();
    ds.setRecNo(0);
    ds.remove();
    for (int i = 0; i < 2; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("K0"), QStringLiteral("N%1").arg(i));
        ds.post();
    }
    ds.setRecNo(1);
    for (int c = 0; c < kinds.size(); ++c)
        ds.setValue(1, c, kinds[c]);
    ds.post();
    auto check = [&] {
        ASSERT_EQ(ds.rowCount(), 4);
        QStringList order;
        for (int r = 0; r < ds.rowCount(); ++r)
            order << (r == 1 ? QStringLiteral("*") : ds.value(r, 0).toString());
        EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("A02,*,N0,N1"));
        for (int c = 0; c < kinds.size(); ++c)
            EXPECT_TRUE(same(ds.value(1, c), kinds[c])) << c << " " << ds.value(1, c).typeName();
    };
    check();
    const QByteArray copy = ds.undoSnapshot();
    ds.cancelUpdates();
    EXPECT_EQ(ds.rowCount(), 4);
    ds.restoreUndoSnapshot(copy);
    check();
    EXPECT_EQ(ds.pendingCount(), 5);
}
