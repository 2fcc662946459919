/*
 * Tests the base information window through DepartWindow, a grid over bs_Depart, which the fixture
 * fills with three departments (001–003). The tests check that the buttons follow the window's own
 * rights and the data set's state, that the toolbar has no gaps, and how the column menu, the
 * per-user grid layout, header sorting and find behave. They also check that handler errors are
 * shown to the clerk and that the tree window locks while a row is edited. Each window is set up
 * by openWindow and torn down by closeWindow, which flushes deferred deletes so the next step sees
 * the closed window gone.
 */
#include "basewinfixture.h"

#include "common/basewin/mbfm_treebaseinfo.h"
#include "common/depttree.h"
#include "common/grid/datagrid.h"
#include "platform/settings/ini.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

using namespace tavu;
using namespace tavu::test;

namespace {

class BaseWinTest : public BaseWinFixture {
protected:
    // A window pointed at the test database with the given rights, initialised as a module entry does.
    QPointer<DepartWindow> openWindow(const TmyUserFlag& flag,
                                      const QString& name = QStringLiteral("fmTestDepart"),
                                      bool openData = true) {
        // Made on the heap and handed back as a QPointer, so closeWindow can tell whether the
        // window has already been deleted.
        auto* w = new DepartWindow(name);
        w->openData = openData;
        // The connection and rights must be in place before btnInitSet is clicked, because that
        // click opens the data (when openData is set) and sets the buttons.
        w->setConnection(&conn());
        w->setUserFlag(flag);
        w->btnInitSet->click();
        return w;
    }
    // Each bool fills one right, so flag(1, 0, 0) grants New only, and Export stays off unless x
    // is given.
    static TmyUserFlag flag(bool n, bool e, bool d, bool x = false) {
        TmyUserFlag f;
        f.CanNew = n;
        f.CanEdit = e;
        f.CanDelete = d;
        f.CanExport = x;
        return f;
    }
    static void closeWindow(QPointer<DepartWindow>& w) {
        if (w) w->close();
        // Deletes the closed window now rather than in a later event loop, so a window opened next
        // under the same name sees what this one left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Expected enabled state of New, Edit, Delete, Save, Cancel and Export, in that order.
struct Enabled {
    bool n, e, d, s, c, x;
};

void expectButtons(DepartWindow* w, Enabled want) {
    EXPECT_EQ(w->btnNew->isEnabled(), want.n);
    EXPECT_EQ(w->btnEdit->isEnabled(), want.e);
    EXPECT_EQ(w->btnDelete->isEnabled(), want.d);
    EXPECT_EQ(w->btnSave->isEnabled(), want.s);
    EXPECT_EQ(w->btnCancel->isEnabled(), want.c);
    EXPECT_EQ(w->btnExport->isEnabled(), want.x);
}

} // namespace

TEST_P(BaseWinTest, ButtonsFollowTheWindowsOwnRightsAndTheDataSetState) {
    auto a = openWindow(flag(1, 0, 0));
    expectButtons(a, {true, false, false, false, false, false});
    EXPECT_TRUE(a->cbBrowse->isChecked());
    EXPECT_TRUE(a->cbCanNew->isChecked());
    EXPECT_FALSE(a->cbCanEdit->isChecked());
    EXPECT_TRUE(a->DBGridEhMain->isGridReadOnly());

    // a window opened later with every right does not lend them to the first one
    auto b = openWindow(flag(1, 1, 1, 1), QStringLiteral("fmOther"));
    expectButtons(b, {true, true, true, false, false, true});
    // The global flag now holds the second window's rights, yet the first window keeps showing
    // only its own New right.
    EXPECT_EQ(gUserFlag.CanDelete, 1);
    a->btnSetBtns->click();
    expectButtons(a, {true, false, false, false, false, false});

    a->btnNew->click();
    EXPECT_EQ(a->adoMain->state(), db::DataSetState::Insert);
    // While a row is being inserted, only Save and Cancel are on, and the navigator is off.
    expectButtons(a, {false, false, false, true, true, false});
    EXPECT_TRUE(a->cbDataSetInAppend->isChecked());
    EXPECT_FALSE(a->DBGridEhMain->isGridReadOnly());
    EXPECT_FALSE(a->DBNavigator1->isEnabled());

    a->btnCancel->click();
    EXPECT_EQ(a->adoMain->state(), db::DataSetState::Browse);
    // Cancel drops the unsaved row, leaving the three fixture rows and no pending changes.
    EXPECT_EQ(a->adoMain->rowCount(), 3);
    EXPECT_FALSE(a->adoMain->hasPendingChanges());
    expectButtons(a, {true, false, false, false, false, false});

    b->btnEdit->click();
    EXPECT_EQ(b->adoMain->state(), db::DataSetState::Edit);
    EXPECT_TRUE(b->cbDataSetInEdit->isChecked());
    expectButtons(b, {false, false, false, true, true, false});
    closeWindow(a);
    closeWindow(b);
}

// With the table emptied, Edit and Delete stay off even though they are granted; withdrawing New
// then leaves every button off.
TEST_P(BaseWinTest, EditStaysOffOnAnEmptyTableWhileNewFollowsItsRight) {
    conn().exec(QStringLiteral("delete from bs_Depart"));
    auto w = openWindow(flag(1, 1, 1));
    expectButtons(w, {true, false, false, false, false, false});
    w->setUserFlag(flag(0, 1, 1));
    w->btnSetBtns->click();
    expectButtons(w, {false, false, false, false, false, false});
    closeWindow(w);
}

TEST_P(BaseWinTest, HiddenButtonsLeaveNoGapsInTheToolbar) {
    auto* w = new DepartWindow;
    QPointer<DepartWindow> guard(w);
    w->setConnection(&conn());
    w->btnDelete->hide();
    w->btnExport->hide();
    w->btnInitSet->click();
    w->resize(1024, 700);
    w->show();
    QCoreApplication::processEvents();
    QList<QToolButton*> visible = {w->btnNew, w->btnEdit, w->btnSave, w->btnCancel, w->btnClose};
    int x = w->btnNew->x();
    // A margin of 3 allows for the toolbar's frame.
    EXPECT_LE(x, 3); // at the toolbar's left edge, inside its frame
    // Each visible button starts where the one before it ends, so the hidden Delete and Export
    // take no room.
    for (QToolButton* b : visible) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->x(), x);
        x += b->width();
    }
    EXPECT_EQ(w->btnNew->property("tag").toInt(), 11);
    EXPECT_EQ(w->btnExport->property("tag").toInt(), 77);
    EXPECT_EQ(w->pnTitle->text(), QStringLiteral("     科系/学部资料"));
    closeWindow(guard);
}

TEST_P(BaseWinTest, ColumnMenuListsTheColumnsAndHidesThem) {
    auto w = openWindow(flag(1, 1, 1));
    // Before the first popup the menu holds three actions; the popup rebuilds it as "hide current
    // column", a separator, then one checkable item per column, giving 2 + 4 items.
    ASSERT_EQ(w->myGridMenu->actions().size(), 3);
    EXPECT_EQ(w->myGridMenu->actions()[2]->text(), QStringLiteral("设置表头..."));
    w->myGridMenuPopup();
    QList<QAction*> items = w->myGridMenu->actions();
    ASSERT_EQ(items.size(), 2 + 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("隐藏当前列"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("代码"));
    EXPECT_EQ(items[5]->text(), QStringLiteral("备注"));
    EXPECT_TRUE(items[5]->isChecked());
    // Unchecking the last item hides grid column 3, the Remark column.
    items[5]->trigger();
    EXPECT_TRUE(w->DBGridEhMain->isColumnHidden(3));

    w->myGridMenuPopup();
    items = w->myGridMenu->actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_FALSE(items[5]->isChecked());

    // "隐藏当前列" hides the column the cursor is in
    w->DBGridEhMain->setCurrentIndex(w->DBGridEhMain->model()->index(0, 1));
    w->mnHideThisField->trigger();
    EXPECT_TRUE(w->DBGridEhMain->isColumnHidden(1));
    EXPECT_FALSE(w->DBGridEhMain->isColumnHidden(0));
    closeWindow(w);
}

TEST_P(BaseWinTest, GridLayoutIsKeptPerUserAndWindowName) {
    auto w = openWindow(flag(1, 1, 1));
    DataGrid* g = w->DBGridEhMain;
    g->setColumnWidth(1, 217);
    g->setColumnShown(3, false);
    g->horizontalHeader()->moveSection(1, 0);
    // The first sort on column 0 is ascending and the second is descending, as the header-click
    // test also shows.
    ASSERT_TRUE(g->sortByColumn(0));
    ASSERT_TRUE(g->sortByColumn(0));
    closeWindow(w);
    // Closing wrote the layout into Prandel.Ini in the per-user folder.
    ASSERT_TRUE(QFile::exists(gUserPath + QStringLiteral("/Prandel.Ini")));

    auto same = openWindow(flag(1, 1, 1));
    DataGrid* s = same->DBGridEhMain;
    EXPECT_EQ(s->columnWidth(1), 217);
    EXPECT_TRUE(s->isColumnHidden(3));
    // The moved section puts column 1 first in screen order.
    EXPECT_EQ(s->columnsInScreenOrder().value(0), 1);
    EXPECT_EQ(s->sortField(), QStringLiteral("DepartNO"));
    EXPECT_TRUE(s->sortDescending());
    // The descending sort is restored as well, so the first row is 003.
    EXPECT_EQ(same->adoMain->value(0, same->adoMain->fieldIndex(QStringLiteral("DepartNO"))).toString(),
              QStringLiteral("003"));

    // A window under another name gets none of the saved width or hidden column.
    auto other = openWindow(flag(1, 1, 1), QStringLiteral("fmAnotherWindow"));
    EXPECT_FALSE(other->DBGridEhMain->isColumnHidden(3));
    EXPECT_NE(other->DBGridEhMain->columnWidth(1), 217);
    closeWindow(same);
    closeWindow(other);
}

TEST_P(BaseWinTest, TitleClickSortsByGridColumnsAndFindMovesTheRow) {
    auto w = openWindow(flag(1, 1, 1));
    DataGrid* g = w->DBGridEhMain;
    db::DataSet* ds = w->adoMain;
    const int no = ds->fieldIndex(QStringLiteral("DepartNO"));
    Q_EMIT g->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(ds->sort(), QStringLiteral("DepartNO ASC"));
    Q_EMIT g->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(ds->sort(), QStringLiteral("DepartNO DESC"));
    EXPECT_EQ(ds->value(0, no).toString(), QStringLiteral("003"));

    // while a row is edited the order stays
    w->btnEdit->click();
    // Sorting is refused while a row is being edited.
    EXPECT_FALSE(g->sortByColumn(0));
    w->btnCancel->click();

    ds->first();
    // Searching forward from the first row finds 002, and the grid's current row follows the data
    // set's record.
    EXPECT_TRUE(g->findNext(QStringLiteral("机电"), -1, true));
    EXPECT_EQ(ds->value(QStringLiteral("DepartNO")).toString(), QStringLiteral("002"));
    EXPECT_EQ(g->currentIndex().row(), ds->recNo());
    // Searching backward from 002 finds nothing, since 001 does not contain the text.
    EXPECT_FALSE(g->findNext(QStringLiteral("机电"), -1, false));
    EXPECT_FALSE(g->findNext(QStringLiteral("不存在"), -1, true));
    closeWindow(w);
}

TEST_P(BaseWinTest, HandlerErrorsAreShownAndGoNoFurther) {
    // With openData off the main data set stays closed, so New and Edit come up disabled.
    auto w = openWindow(flag(1, 1, 1), QStringLiteral("fmClosedData"), false);
    EXPECT_FALSE(w->adoMain->isOpen());
    EXPECT_FALSE(w->btnNew->isEnabled());
    EXPECT_FALSE(w->btnEdit->isEnabled());
    // The button is enabled by hand only to reach the handler's guard, which shows one error
    // prompt and goes no further.
    w->btnNew->setEnabled(true);
    w->btnNew->click();
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("Main DataSet 没还有执行Open,系统中止执行后续语句! "));
    EXPECT_EQ(prompts->shown().back().caption, kCaptionError);
    w->btnEdit->setEnabled(true);
    w->btnEdit->click(); // edit() of a closed data set throws: shown, not passed on
    EXPECT_EQ(prompts->shown().size(), 2u);
    closeWindow(w);
}

namespace {

class TreeWindow : public TMBFM_TreeBaseInfo {
public:
    TreeWindow() : TMBFM_TreeBaseInfo(QStringLiteral("fmTestTree"), QStringLiteral("班级信息")) {
        createMainGrid();
    }
    int changes = 0;
    void TreeView1Change(QTreeWidgetItem* node) override {
        ++changes;
        TMBFM_TreeBaseInfo::TreeView1Change(node);
    }
};

} // namespace

TEST_P(BaseWinTest, TreeIsLockedWhileARowIsEdited) {
    // No command text is set yet, so the first init leaves the main data set closed without a
    // prompt.
    auto* w = new TreeWindow;
    QPointer<TreeWindow> guard(w);
    w->setConnection(&conn());
    TmyUserFlag f;
    f.CanNew = f.CanEdit = 1;
    w->setUserFlag(f);
    // no command text: the window opens with a closed main data set and says nothing
    w->btnInitSet->click();
    w->btnSetBtns->click();
    EXPECT_FALSE(w->adoMain->isOpen());
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_EQ(w->TreeView1->objectName(), QStringLiteral("TreeView1"));
    // The grid sits two widget levels below the right band.
    EXPECT_EQ(w->DBGridEhMain->parentWidget()->parentWidget(), w->pnRight_Band);

    w->adoMain->setCommandText(QStringLiteral("select * from bs_Depart"));
    w->adoMain->setUpdateTable(QStringLiteral("bs_Depart"), {QStringLiteral("DepartNO")});
    w->btnInitSet->click();
    EXPECT_TRUE(w->adoMain->isOpen());
    // Selecting the second child of the top node fires TreeView1Change once.
    BuildDeptTree(w->TreeView1, &conn(), 1, QStringLiteral("所有科系"), false, 2);
    w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0)->child(1));
    EXPECT_EQ(w->changes, 1);
    EXPECT_TRUE(w->TreeView1->isEnabled());

    w->btnNew->click();
    // While a row is inserted the tree is disabled and painted with a base colour that differs
    // from the window's.
    EXPECT_FALSE(w->TreeView1->isEnabled());
    EXPECT_NE(w->TreeView1->palette().color(QPalette::Base), w->palette().color(QPalette::Base));
    w->btnCancel->click();
    EXPECT_TRUE(w->TreeView1->isEnabled());

    // a failing main query is reported with the window's text
    w->adoMain->setCommandText(QStringLiteral("select * from no_such_table"));
    // The bad table makes the main query fail, and the error prompt starts with the window's own
    // text.
    w->btnInitSet->click();
    ASSERT_FALSE(prompts->shown().empty());
    EXPECT_TRUE(prompts->lastText().startsWith(
        QStringLiteral("在MBFM_TreeBaseInfo中的btnInitSet.Click事件中出现错误！\n原因：\n")));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the suite against SQLite only.
INSTANTIATE_TEST_SUITE_P(Db, BaseWinTest, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);
