/*
 * Tests the item model that shows a data set in views: how its configured columns (check, lookup,
 * masked, date, custom text) show and take values, and which model signals the data set's own
 * changes raise. Each test opens the fixture's item table, wraps it in a DataSetModel, sets the
 * seven columns from columns(), then acts through the model or the data set and checks what a view
 * would see. Edits through setData land in the data set's edit buffer of that row, and signals are
 * counted with QSignalSpy. The suite runs once for each database kind.
 */
#include "dbfixture.h"

#include "platform/db/datasetmodel.h"

#include <QSignalSpy>

using namespace tavu;
using db::ColumnSpec;
using db::DataSetModel;

class DataSetModelTest : public test::DbFixture {
protected:
    // Only field, title and kind are set; every other member of the spec keeps its default.
    static ColumnSpec column(const char* field, const char* title,
                             ColumnSpec::Kind kind = ColumnSpec::Kind::Text) {
        ColumnSpec c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.kind = kind;
        return c;
    }

    // The order fixes the column numbers the tests use: 0 ItemNO, 1 Flag, 2 GroupNO, 3 Secret, 4
    // and 5 BuyDate twice (full text, then date only), 6 Qty.
    QVector<ColumnSpec> columns() {
        ColumnSpec no = column("ItemNO", "编号");
        no.readOnly = true;
        ColumnSpec flag = column("Flag", "启用", ColumnSpec::Kind::Check);
        ColumnSpec group = column("GroupNO", "组", ColumnSpec::Kind::LookUp);
        group.lookUp = {{QStringLiteral("G1"), QStringLiteral("一组")},
                        {QStringLiteral("G2"), QStringLiteral("二组")}};
        ColumnSpec secret = column("Secret", "查询密码", ColumnSpec::Kind::Masked);
        ColumnSpec bought = column("BuyDate", "购买时间");
        ColumnSpec day = column("BuyDate", "购买日期", ColumnSpec::Kind::Date);
        ColumnSpec qty = column("Qty", "数量");
        // Returns "无" for zero and an invalid QVariant otherwise; the test expects displayText(0,
        // 6) to be "5", so an invalid result falls back to the plain value.
        qty.display = [](const QVariant& v) {
            return v.toInt() == 0 ? QVariant(QStringLiteral("无")) : QVariant();
        };
        return {no, flag, group, secret, bought, day, qty};
    }
};

TEST_P(DataSetModelTest, ShowsCheckLookUpMaskedDateAndCustomColumns) {
    auto ds = openItems();
    DataSetModel model(ds.get());
    EXPECT_EQ(model.columnCount(), ds->fieldCount()); // without columns every field shows
    model.setColumns(columns());
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("查询密码"));
    // The field is found though asked in lower case.
    EXPECT_EQ(model.columnOfField(QStringLiteral("groupno")), 2);

    auto idx = [&](int r, int c) { return model.index(r, c); };
    EXPECT_EQ(model.data(idx(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(idx(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A check column shows its state only, with no display text.
    EXPECT_FALSE(model.data(idx(0, 1), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.displayText(0, 2), QStringLiteral("一组"));
    EXPECT_EQ(model.displayText(1, 2), QStringLiteral("二组")); // stored "g2": letter case does not matter
    EXPECT_EQ(model.displayText(3, 2), QString());
    for (int r = 0; r < model.rowCount(); ++r) {
        EXPECT_EQ(model.data(idx(r, 3), Qt::DisplayRole).toString(), QStringLiteral("******"));
        // The masked column shows six stars on every row, and its edit role is empty, so an editor
        // never starts with the stored secret.
        EXPECT_EQ(model.data(idx(r, 3), Qt::EditRole).toString(), QString());
    }
    // dates look the same whether the database gave a text (SQLite) or a date (PostgreSQL)
    EXPECT_EQ(model.displayText(0, 4), QStringLiteral("2023-09-01 08:30:00"));
    EXPECT_EQ(model.displayText(1, 5), QStringLiteral("2024-02-29"));
    EXPECT_EQ(model.displayText(2, 4), QString());
    EXPECT_EQ(model.displayText(3, 6), QStringLiteral("无"));
    EXPECT_EQ(model.displayText(0, 6), QStringLiteral("5"));
    EXPECT_FALSE(model.flags(idx(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(idx(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(idx(0, 2)) & Qt::ItemIsEditable);
    // Read-only on the model turns editing off even for a column that allowed it, and setData then
    // refuses.
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(idx(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(idx(0, 2), QStringLiteral("G2")));
}

TEST_P(DataSetModelTest, EditsThroughTheBufferAndSignalsOnlyTheChangedRow) {
    auto ds = openItems();
    DataSetModel model(ds.get());
    model.setColumns(columns());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Editing through the model puts the data set in edit mode and moves its current row to the
    // edited one.
    ASSERT_TRUE(model.setData(model.index(2, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(ds->isEditing());
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(ds->value(QStringLiteral("Flag")).toInt(), 0);
    ASSERT_TRUE(
        model.setData(model.index(2, 2), QStringLiteral("二组"))); // a shown text is stored as its code
    EXPECT_EQ(ds->value(QStringLiteral("GroupNO")).toString(), QStringLiteral("G2"));
    ASSERT_TRUE(model.setData(model.index(2, 3), QStringLiteral("new-secret")));
    EXPECT_EQ(model.displayText(2, 3), QStringLiteral("******"));
    ASSERT_FALSE(changed.isEmpty());
    // Every dataChanged from these three edits covers row 2 only.
    for (const auto& args : changed) {
        EXPECT_EQ(args[0].toModelIndex().row(), 2);
        EXPECT_EQ(args[1].toModelIndex().row(), 2);
    }
    changed.clear();

    // Moving the edit to row 0 posts row 2 first, which leaves row 2 pending as Changed.
    ASSERT_TRUE(model.setData(model.index(0, 6), 7)); // another row: the edited one is posted first
    EXPECT_EQ(ds->rowState(2), db::RowState::Changed);
    EXPECT_EQ(ds->recNo(), 0);
    ds->post();
    EXPECT_EQ(reset.count(), 0);

    // Appending, cancelling and removing raise row insert and remove signals, never a reset.
    ds->append();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);
    ds->cancel();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 4);
    ds->remove();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(reset.count(), 0);

    // A new sort reorders every row and so is told as one reset; descending puts B02 first.
    ds->setSort(QStringLiteral("ItemNO desc"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.displayText(0, 0), QStringLiteral("B02"));
    // Giving up the pending changes brings the removed row back.
    ds->cancelUpdates();
    EXPECT_EQ(model.rowCount(), 4);
}

// Rows that code appends and fills field by field (an import, a copy) are told to the views together
// when the turn of the event loop is over, with every value in place; a value the clerk types into a
// new row is told at once, and so is a change of a row that was there before.
TEST_P(DataSetModelTest, NewRowsFilledByCodeAreToldWhenTheTurnIsOver) {
    auto ds = openItems();
    DataSetModel model(ds.get());
    model.setColumns(columns());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Each append posts the row filled before it; the last one is posted below.
    for (int i = 0; i < 3; ++i) {
        ds->append();
        ds->setValue(QStringLiteral("ItemNO"), QStringLiteral("N%1").arg(i));
        ds->setValue(QStringLiteral("Qty"), 10 + i);
    }
    ds->post();
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(changed.count(), 0) << "told once per field and row";
    // The three new rows, 4 to 6 after the four read ones, are told as one dataChanged once the
    // queued work runs.
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 4);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 6);
    EXPECT_EQ(model.displayText(6, 0), QStringLiteral("N2"));
    EXPECT_EQ(model.displayText(6, 6), QStringLiteral("12"));
    changed.clear();

    // The clerk's new row is row 7.
    ds->append(); // the clerk's new row: typed values are told at once
    ASSERT_TRUE(model.setData(model.index(7, 6), 5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 7);
    ds->cancel();
    changed.clear();
    // Nothing was queued for the cancelled row.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "a row given up leaves nothing to tell";

    ds->setRecNo(0); // a row that was there: a change by code is told at once
    ds->setValue(QStringLiteral("Qty"), 3);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
}

// Runs every test above once per database kind.
INSTANTIATE_TEST_SUITE_P(Db, DataSetModelTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
