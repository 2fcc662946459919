/*
 * Drives DataGrid through the paths a user takes and checks what reaches the dataset and the
 * table. SetUp inserts one class row, opens a bs_Class dataset that can be saved by ClassNO, and
 * shows it in four columns: code, name, a date and a T/F lookup. Editor tests create the
 * delegate's editor, load it with setEditorData, write it back with setModelData, then post and
 * save to read the stored value. Other tests cover frozen columns, the find dialog, width fitting
 * and saved layouts, column order across reloads, Ctrl+F, window logging and the masked editor.
 */
#include "basewinfixture.h"

#include "common/grid/datagrid.h"
#include "common/grid/gridfind.h"
#include "platform/settings/paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

using namespace tavu;
using namespace tavu::test;

namespace {

class GridTest : public BaseWinFixture {
protected:
    void SetUp() override {
        BaseWinFixture::SetUp();
        conn().exec(QStringLiteral(
            "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, NewCLassID, IsGraduated) "
            "values ('001', 'C1', '软件1班', '2006-09-01 00:00:00', 'T', 0)"));
        ds = std::make_unique<db::DataSet>(&conn());
        ds->setCommandText(QStringLiteral("select * from bs_Class"));
        // The update table and its key ClassNO let SaveDS write edited rows back to bs_Class.
        ds->setUpdateTable(QStringLiteral("bs_Class"), {QStringLiteral("ClassNO")});
        ds->open();
        db::ColumnSpec no;
        no.field = QStringLiteral("ClassNO");
        no.title = QStringLiteral("班级代码");
        db::ColumnSpec name;
        name.field = QStringLiteral("ClassName");
        name.title = QStringLiteral("班级名称");
        db::ColumnSpec in;
        in.field = QStringLiteral("InDate");
        in.title = QStringLiteral("入校时间");
        in.kind = db::ColumnSpec::Kind::Date;
        db::ColumnSpec enrol;
        enrol.field = QStringLiteral("NewCLassID");
        enrol.title = QStringLiteral("正在招生");
        enrol.kind = db::ColumnSpec::Kind::LookUp;
        // The lookup stores T or F and shows the paired text; the text for F begins with a space,
        // and the combo test expects it as it stands.
        enrol.lookUp = {{QStringLiteral("T"), QStringLiteral("是")},
                        {QStringLiteral("F"), QStringLiteral(" 否")}};
        grid = std::make_unique<DataGrid>();
        grid->setDataSet(ds.get(), {no, name, in, enrol});
    }
    void TearDown() override {
        // grid is released first because it holds a plain pointer to ds.
        grid.reset();
        ds.reset();
        BaseWinFixture::TearDown();
    }
    // Edits one cell through the grid's own editor as a user would.
    template <class Editor> Editor* openEditor(int column, QWidget* parent) {
        const QModelIndex idx = grid->model()->index(0, column);
        QWidget* w = grid->itemDelegate()->createEditor(parent, QStyleOptionViewItem(), idx);
        grid->itemDelegate()->setEditorData(w, idx);
        return qobject_cast<Editor*>(w);
    }
    std::unique_ptr<db::DataSet> ds;
    std::unique_ptr<DataGrid> grid;
};

} // namespace

TEST_P(GridTest, DateAndLookUpEditorsWriteTheStoredValue) {
    QWidget parent;
    auto* date = openEditor<QDateTimeEdit>(2, &parent);
    ASSERT_NE(date, nullptr);
    // The editor opens at the stored date with the time part dropped, and its accessible name is
    // the column title.
    EXPECT_EQ(date->date(), QDate(2006, 9, 1));
    EXPECT_EQ(date->accessibleName(), QStringLiteral("入校时间"));
    date->setDate(QDate(2007, 3, 1));
    grid->itemDelegate()->setModelData(date, grid->model(), grid->model()->index(0, 2));
    EXPECT_EQ(ds->value(QStringLiteral("InDate")).toDate(), QDate(2007, 3, 1));

    auto* combo = openEditor<QComboBox>(3, &parent);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("是"));
    // Index 1 is F, the second lookup pair; the dataset stores the code while the grid shows its
    // text.
    combo->setCurrentIndex(1);
    grid->itemDelegate()->setModelData(combo, grid->model(), grid->model()->index(0, 3));
    EXPECT_EQ(ds->value(QStringLiteral("NewCLassID")).toString(), QStringLiteral("F"));
    EXPECT_EQ(grid->dataModel()->displayText(0, 3), QStringLiteral(" 否"));

    ds->post();
    // post ends the edit and SaveDS writes it; the select then reads the table, not the dataset.
    ASSERT_TRUE(SaveDS(ds.get()));
    EXPECT_EQ(column(QStringLiteral("select NewCLassID from bs_Class")), QStringList{"F"});
}

TEST_P(GridTest, EditorsLeftUntouchedKeepAnEmptyDateAndACodeOutsideTheList) {
    // Sets a null date and a code outside the lookup list, and reopens the dataset to see them.
    conn().exec(QStringLiteral("update bs_Class set InDate = null, NewCLassID = 'X'"));
    ds->open();
    QWidget parent;
    auto* date = openEditor<QDateTimeEdit>(2, &parent);
    ASSERT_NE(date, nullptr);
    // Writing back untouched editors must not turn the null into a date or X into a listed code.
    grid->itemDelegate()->setModelData(date, grid->model(), grid->model()->index(0, 2));
    auto* combo = openEditor<QComboBox>(3, &parent);
    ASSERT_NE(combo, nullptr);
    grid->itemDelegate()->setModelData(combo, grid->model(), grid->model()->index(0, 3));
    ds->post();
    EXPECT_TRUE(ds->value(QStringLiteral("InDate")).isNull());
    EXPECT_EQ(ds->value(QStringLiteral("NewCLassID")).toString(), QStringLiteral("X"));
    // There are no pending changes, so the unchanged editors recorded nothing to save.
    EXPECT_FALSE(ds->hasPendingChanges());

    // a date the user does pick is written
    date = openEditor<QDateTimeEdit>(2, &parent);
    date->setDate(QDate(2008, 9, 1));
    grid->itemDelegate()->setModelData(date, grid->model(), grid->model()->index(0, 2));
    EXPECT_EQ(ds->value(QStringLiteral("InDate")).toDate(), QDate(2008, 9, 1));
}

TEST_P(GridTest, RowThatItsCheckRefusesKeepsTheCursor) {
    // beforePost refuses a row without a class name by throwing AbortPost.
    ds->beforePost = [](db::DataSet& d) {
        if (d.value(QStringLiteral("ClassName")).toString().isEmpty()) throw db::AbortPost();
    };
    // The appended row is record 1, after C1; moving the grid to row 0 tries to post it.
    ds->append();
    ds->setValue(QStringLiteral("ClassNO"), QStringLiteral("C2"));
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // The refused post leaves the dataset on the new row in insert state and the grid on row 1,
    // with no message shown.
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(prompts->shown().empty());
}

// A column typed as a teacher types scores: each value replaces the cell, Enter keeps it and goes
// to the next row; what was typed reaches the rows and the table.
TEST_P(GridTest, TypedValuesReplaceTheCellAndEnterGoesToTheNextRow) {
    // This second row gives Enter a next row to move to.
    conn().exec(
        QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, NewCLassID, IsGraduated) "
                       "values ('001', 'C2', '软件2班', '2006-09-01 00:00:00', 'T', 0)"));
    ds->setCommandText(QStringLiteral("select * from bs_Class order by ClassNO"));
    ds->open();
    grid->show();
    // The grid must be the active window and hold focus for the typed keys to reach it.
    QApplication::setActiveWindow(grid.get());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Typing replaces the name in row 0, and Enter moves to row 1. There the second name replaces
    // the old one, and Enter stays on the last row.
    typeKeys(grid.get(), QStringLiteral("Net⏎Web⏎"));
    EXPECT_EQ(grid->currentIndex().row(), 1); // the last row: Enter keeps the cursor there
    EXPECT_EQ(QApplication::focusWidget(), grid.get());
    ds->post();
    ASSERT_TRUE(SaveDS(ds.get()));
    // Both typed names reached the table, read here in ClassNO order.
    EXPECT_EQ(column(QStringLiteral("select ClassName from bs_Class order by ClassNO")),
              (QStringList{"Net", "Web"}));
}

TEST_P(GridTest, FrozenColumnsFollowTheScreenOrder) {
    grid->resize(300, 200);
    grid->setFrozenColumns(2);
    // FrozenColumns is the child view that holds the first two columns shown on screen.
    auto* frozen = grid->findChild<QTableView*>(QStringLiteral("FrozenColumns"));
    ASSERT_NE(frozen, nullptr);
    // Lists the frozen view's visible columns by logical index, in screen order.
    const auto shown = [&] {
        QList<int> out;
        for (int v = 0; v < frozen->horizontalHeader()->count(); ++v) {
            const int c = frozen->horizontalHeader()->logicalIndex(v);
            if (!frozen->isColumnHidden(c)) out << c;
        }
        return out;
    };
    EXPECT_EQ(shown(), (QList<int>{0, 1}));
    // Hiding column 0 brings columns 1 and 2 into the frozen part.
    grid->setColumnShown(0, false);
    EXPECT_EQ(shown(), (QList<int>{1, 2}));
    grid->setColumnShown(0, true);
    // Moving column 3 to the first screen place makes 3 and 0 the frozen pair, and the frozen view
    // is exactly as wide as those two.
    grid->horizontalHeader()->moveSection(3, 0);
    EXPECT_EQ(shown(), (QList<int>{3, 0}));
    EXPECT_EQ(frozen->width(), grid->columnWidth(3) + grid->columnWidth(0));
}

TEST_P(GridTest, FindDialogSearchesTheChosenColumn) {
    GridFindDialog dlg(grid.get());
    dlg.edtFindText->setText(QStringLiteral("软件"));
    dlg.cbFindColumn->setCurrentIndex(1); // 班级代码
    // With the code column chosen the name text is not found, and the prompt quotes it; with the
    // name column chosen it is found.
    EXPECT_FALSE(dlg.findNext());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("没有找到“软件”！"));
    dlg.cbFindColumn->setCurrentIndex(2); // 班级名称
    EXPECT_TRUE(dlg.findNext());
}

// On first open each column fits its title and its longest text (within the cap); a column the
// window gave a width keeps it, and the widths the user arranged are restored over the fitted ones.
TEST_P(GridTest, ColumnsFitTheirTitlesAndContentsAndTheUsersWidthsWin) {
    conn().exec(QStringLiteral(
        "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, NewCLassID, IsGraduated) values "
        "('001', '2021001010101', '2021级计算机应用技术专业（中外合作办学）一班', '2021-09-01 00:00:00', "
        "'T', 0)"));
    // Adds a 13-digit code and a long name to fit, while MasterName has a fixed width of 77.
    db::DataSet d(&conn());
    d.setCommandText(QStringLiteral("select ClassNO, ClassName, MasterName from bs_Class order by ClassNO"));
    db::ColumnSpec fixed;
    fixed.field = QStringLiteral("MasterName");
    fixed.title = QStringLiteral("班主任");
    fixed.width = 77;
    db::ColumnSpec no;
    no.field = QStringLiteral("ClassNO");
    no.title = QStringLiteral("班级代码");
    db::ColumnSpec name;
    name.field = QStringLiteral("ClassName");
    name.title = QStringLiteral("班级名称");
    DataGrid g;
    g.setDataSet(&d, {no, name, fixed});
    // The dataset is opened after setDataSet so fitting happens on the grid's first data.
    d.open(); // the first data the grid sees
    const QFontMetrics fm(g.font());
    EXPECT_GE(g.columnWidth(0), fm.horizontalAdvance(QStringLiteral("2021001010101")));
    EXPECT_LT(g.columnWidth(0), 200);
    const int nameWidth =
        fm.horizontalAdvance(QStringLiteral("2021级计算机应用技术专业（中外合作办学）一班"));
    // The name column reaches its text width unless that passes kMaxFittedWidth, and it never
    // exceeds the cap.
    EXPECT_GE(g.columnWidth(1), std::min(nameWidth, DataGrid::kMaxFittedWidth));
    EXPECT_LE(g.columnWidth(1), DataGrid::kMaxFittedWidth);
    EXPECT_EQ(g.columnWidth(2), 77);

    // The user's own widths, remembered per user, are put back over the fitted ones; a reopen
    // keeps them.
    const QString ini = QDir(userDir.path()).filePath(QStringLiteral("layout.ini"));
    // Only column 0 gets a width from the user; saveLayout stores it under the key classno.
    g.setColumnWidth(0, 55);
    g.saveLayout(ini, QStringLiteral("fmTest"));
    // Only the width the user set is kept: the fitted ones are fitted again to the next data.
    EXPECT_EQ(readGridLayout(ini, QStringLiteral("fmTest")).widths.keys(),
              QList<QString>{QStringLiteral("classno")});
    DataGrid again;
    again.setDataSet(&d, {no, name, fixed});
    again.restoreLayout(ini, QStringLiteral("fmTest"));
    EXPECT_EQ(again.columnWidth(0), 55);
    d.close();
    // The restored 55 survives a close and reopen, when the fitted widths are worked out again.
    d.open();
    EXPECT_EQ(again.columnWidth(0), 55);
}

TEST_P(GridTest, AReloadKeepsTheOrderOfTwoColumnsOfOneField) {
    // A code and its name shown from one field, as the fee windows show items and students.
    db::ColumnSpec code;
    code.field = QStringLiteral("ClassNO");
    code.title = QStringLiteral("班级代码");
    // shown copies code, so both columns read ClassNO and differ only in title and in a display
    // function that prefixes a fixed text.
    db::ColumnSpec shown = code;
    shown.title = QStringLiteral("班级");
    shown.display = [](const QVariant& v) -> QVariant { return QStringLiteral("班") + v.toString(); };
    db::ColumnSpec name;
    name.field = QStringLiteral("ClassName");
    name.title = QStringLiteral("班级名称");
    DataGrid g;
    g.setDataSet(ds.get(), {code, shown, name});
    const auto titles = [&] {
        QStringList out;
        for (int c : g.columnsInScreenOrder())
            out << g.columnTitle(c);
        return out;
    };
    const QStringList before = titles();
    ASSERT_EQ(before,
              (QStringList{QStringLiteral("班级代码"), QStringLiteral("班级"), QStringLiteral("班级名称")}));
    // Reopening three times must leave the screen order of the two ClassNO columns as it was.
    for (int i = 0; i < 3; ++i)
        ds->reopen();
    EXPECT_EQ(titles(), before);
}

TEST_P(GridTest, TitlesShowWhenEveryColumnHasItsWidth) {
    db::DataSet d(&conn());
    d.setCommandText(QStringLiteral("select ClassNO, ClassName from bs_Class"));
    db::ColumnSpec no;
    no.field = QStringLiteral("ClassNO");
    no.title = QStringLiteral("班级代码");
    no.width = 90;
    // name copies no, so both columns have a fixed width of 90.
    db::ColumnSpec name = no;
    name.field = QStringLiteral("ClassName");
    name.title = QStringLiteral("班级名称");
    DataGrid g;
    g.setDataSet(&d, {no, name});
    d.open();
    EXPECT_EQ(g.columnWidth(0), 90);
    // The header is at least one text line tall, so the titles stay visible when every width is
    // given.
    EXPECT_GE(g.horizontalHeader()->sizeHint().height(), QFontMetrics(g.font()).height());
}

// Ctrl+F on a grid opens its find dialog.
TEST_P(GridTest, CtrlFOpensTheFindDialog) {
    grid->show();
    grid->activateWindow();
    grid->setFocus();
    // A shortcut reaches only an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    bool seen = false;
    // The dialog runs modally inside keyClick, so this zero-delay timer fires within its event
    // loop. It records whether the modal widget is the find dialog and rejects the dialog so
    // keyClick can return.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<GridFindDialog*>(QApplication::activeModalWidget());
        seen = dlg != nullptr;
        if (dlg) dlg->reject();
    });
    QTest::keyClick(grid.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(seen);
}

TEST_P(GridTest, ServerInstallationWritesTheUserLogWithoutStoppingTheWindow) {
    const QString cfg = programDir() + QStringLiteral("/DBConFig.Ini");
    QFile f(cfg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A configuration with IsSQLServer=1 in the program directory makes the next window set up its
    // user and data logs.
    f.write("[DataBaseType]\nIsSQLServer=1\n");
    f.close();
    auto* w = new DepartWindow(QStringLiteral("fmLogged"));
    QPointer<DepartWindow> guard(w);
    // The file is removed right after construction, so the logs are set up when the window is
    // made.
    QFile::remove(cfg);
    ASSERT_TRUE(w->myUserLog);
    ASSERT_TRUE(w->myDataLog);
    EXPECT_EQ(w->myUserLog->MouldNO, QStringLiteral("fmLogged"));
    EXPECT_EQ(w->myUserLog->MouldName, QStringLiteral("科系/学部资料"));
    EXPECT_EQ(w->myDataLog->MouldNO, QStringLiteral("fmLogged"));
    w->close();
    // Closing deletes the window through a deferred delete, which sendPostedEvents runs; after
    // that the guard reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(prompts->shown().empty()); // an unreachable log database says nothing

    auto* plain = new DepartWindow(QStringLiteral("fmPlain"));
    // Without the configuration file, the window gets no user log.
    EXPECT_FALSE(plain->myUserLog);
    plain->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(GridTest, MaskedEditorKeepsTheSecretUnlessSomethingIsTyped) {
    db::ColumnSpec secret;
    secret.field = QStringLiteral("ClassName");
    secret.title = QStringLiteral("密码");
    secret.kind = db::ColumnSpec::Kind::Masked;
    grid->setDataSet(ds.get(), {secret});
    QWidget parent;
    auto* edit = openEditor<QLineEdit>(0, &parent);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().isEmpty()); // the stored value is never shown
    // Writing back the empty editor without a user change keeps the stored name.
    grid->itemDelegate()->setModelData(edit, grid->model(), grid->model()->index(0, 0));
    EXPECT_EQ(ds->value(QStringLiteral("ClassName")).toString(), QStringLiteral("软件1班"));

    edit = openEditor<QLineEdit>(0, &parent);
    edit->setText(QStringLiteral("new-secret"));
    // setText alone leaves the line edit unmodified, so the flag is set as typing would set it;
    // only then is the new text written.
    edit->setModified(true);
    grid->itemDelegate()->setModelData(edit, grid->model(), grid->model()->index(0, 0));
    EXPECT_EQ(ds->value(QStringLiteral("ClassName")).toString(), QStringLiteral("new-secret"));
}

// Runs each test of the suite once, with SQLite as the only database kind.
INSTANTIATE_TEST_SUITE_P(Db, GridTest, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);
