// The fee base editors and the module entry.
#include "common/globals.h"
#include "modules/fees/tesmori_windows.h"
#include "tests/modules/fees/feesfixture.h"

#include <QAbstractItemModel>

namespace tavu::test {
namespace {

// Helpers for the base editor windows: each reaches its main grid by the object name DBGridEhMain
// and writes into that grid's last row, which is the row that btnNew is expected to have just
// added.
class FeeEditors : public FeeFixture {
protected:
    QTableView* grid(QWidget* w) { return feeChild<QTableView>(w, "DBGridEhMain"); }
    // Makes the cell current before writing, the way a clerk would click into it. A failed
    // ASSERT_TRUE in this void helper returns only from the helper, so the calling test goes on
    // and fails on its later checks.
    void set(QWidget* w, int column, const QVariant& v) {
        QTableView* g = grid(w);
        // On an empty model this gives -1, an invalid index, so setData returns false and the
        // assertion fails.
        const int row = g->model()->rowCount() - 1;
        g->setCurrentIndex(g->model()->index(row, column));
        ASSERT_TRUE(g->model()->setData(g->model()->index(row, column), v, Qt::EditRole));
    }
};

// Window code 503 opens the categories editor, which starts with two reserved rows. The code is
// typed as "a1" and then as "A1", so the second save has to be refused even though the two codes
// differ only in letter case.
TEST_P(FeeEditors, DuplicateCodesInAnyLetterCaseAreRefusedWithTheCheckText) {
    QWidget* w = load(503);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("费用归属种类"));
    EXPECT_EQ(grid(w)->model()->rowCount(), 2); // the two reserved categories
    feeClick(w, "btnNew");
    set(w, 0, QStringLiteral("a1"));
    set(w, 1, QStringLiteral("杂费"));
    feeClick(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已成功保存！"));
    feeClick(w, "btnNew");
    set(w, 0, QStringLiteral("A1"));
    set(w, 1, QStringLiteral("杂费二"));
    feeClick(w, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("字段名[代码] 是主键")))
        << prompts->lastText().toStdString();
    // Three rows are stored: the two reserved ones plus "a1". The refused "A1" row never reaches
    // the table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_FeeRevertByStyle")), 3);
}

// The item editor fills the category column with its default text and sets IsEnabled on its own. A
// save that fails in the database leaves the pending row in the grid, so the same row can be saved
// again later.
TEST_P(FeeEditors, NewRowsGetTheirDefaultsAndARefusedSaveKeepsTheGrid) {
    QWidget* items = load(504);
    ASSERT_NE(items, nullptr);
    feeClick(items, "btnNew");
    set(items, 2, QStringLiteral("XF"));
    set(items, 3, QStringLiteral("学费"));
    set(items, 0, QStringLiteral("001"));
    // Another user stores the same code in another letter case meanwhile.
    exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName) values ('xf', '其他')"));
    // Just before this save, the database was given "xf", which equals the typed "XF" in any
    // letter case. The failure therefore comes from the database itself, and the text is the
    // general save failure message.
    feeClick(items, "btnSave");
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("保存数据时失败!原因:\r")))
        << prompts->lastText().toStdString();
    // The refused row is still the only row in the grid. It keeps the typed code in column 2 and
    // the default category caption in column 1.
    EXPECT_EQ(grid(items)->model()->rowCount(), 1);
    EXPECT_EQ(grid(items)->model()->data(grid(items)->model()->index(0, 2)).toString(), QStringLiteral("XF"));
    EXPECT_EQ(grid(items)->model()->data(grid(items)->model()->index(0, 1)).toString(),
              QStringLiteral("行政事业性收费"));

    // Once the conflicting row is deleted, the same pending row saves without being retyped.
    // IsEnabled 1 was never typed, so it comes from the new row's defaults.
    exec(QStringLiteral("delete from fee_FeeItem"));
    prompts->clear();
    feeClick(items, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("select ItemNO, StyleNO, IsEnabled from fee_FeeItem")),
              QStringList{QStringLiteral("XF|001|1")});

    // Window code 502 is the batch editor. Only TicketNO is typed, so both 'F' flags come from the
    // defaults.
    QWidget* batches = load(502);
    ASSERT_NE(batches, nullptr);
    feeClick(batches, "btnNew");
    set(batches, 0, QStringLiteral("PJ2025"));
    feeClick(batches, "btnSave");
    EXPECT_EQ(rows(QStringLiteral("select TicketNO, IsPublicID, StopUseID from fee_TicketStore")),
              QStringList{QStringLiteral("PJ2025|F|F")});

    // The answer is queued before the click, so the delete confirmation is answered yes and the
    // batch is removed. The question's text is checked afterwards.
    prompts->answer(true);
    feeClick(batches, "btnDelete");
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("警告：数据删除后无法再恢复！确认删除吗？"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fee_TicketStore")), 0);
}

TEST_P(FeeEditors, AListThatCannotBeOpenedIsNamedInTheMessage) {
    // The item window opens its own list first, then the categories; each failure names its list.
    struct Case {
        const char* table;
        const char* message;
    };
    for (const Case& c : {Case{"fee_FeeRevertByStyle", "数据集打开失败！表名：adoStyle\r原因：\r"},
                          Case{"fee_FeeItem", "数据集打开失败！表名：adoMain\r原因：\r"}}) {
        SCOPED_TRACE(c.table);
        // The drops add up from one pass to the next. In the second pass both tables are gone, and
        // the message names adoMain because the window opens its own list before the categories.
        exec(QStringLiteral("drop table ") + QString::fromLatin1(c.table));
        prompts->clear();
        // The windows are closed and events processed so that load builds a fresh window.
        // Otherwise load would return the window already open, as the entry test shows.
        mdi->closeAllSubWindows();
        QApplication::processEvents();
        QWidget* w = load(504);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(prompts->shown().empty());
        EXPECT_TRUE(prompts->lastText().startsWith(QString::fromUtf8(c.message)))
            << prompts->lastText().toStdString();
    }
}

// Codes 500 and 514 give no window and no prompt. Code 501 opens one window, and a second load of
// 501 returns that same window instead of adding another.
TEST_P(FeeEditors, EntryOpensOneWindowPerCodeAndNothingForOtherCodes) {
    for (int code : {500, 514})
        EXPECT_EQ(load(code), nullptr) << code;
    EXPECT_TRUE(prompts->shown().empty());
    QWidget* first = load(501);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("票据类型"));
    EXPECT_EQ(load(501), first);
    EXPECT_EQ(mdi->subWindowList().size(), 1);

    // The global is first set to a stale name, so the checks can tell an overwrite from no change.
    // An unknown user clears it to empty, and "ADMIN" written in capitals still finds the
    // administrator's name.
    gUserRealName = QStringLiteral("旧名");
    fees::readUserRealName(conn(), QStringLiteral("nobody"));
    EXPECT_EQ(gUserRealName, QString());
    fees::readUserRealName(conn(), QStringLiteral("ADMIN"));
    EXPECT_EQ(gUserRealName, QStringLiteral("系统管理员"));
}

// Every test runs once for each database kind in TAVU_DB_KINDS.
INSTANTIATE_TEST_SUITE_P(Db, FeeEditors, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
