/*
 * Exercises the save path of a department maintenance window against each database kind the suite
 * is instantiated for. The fixture opens a DepartWindow on the fixture's connection with new, edit
 * and delete rights. Each test edits the window's main data set, then presses the save button,
 * calls SaveDS or closes the window. It then checks the prompts shown, the rows in bs_Depart, and
 * the state left in the data set, the connection and the buttons. TearDown closes the window and
 * flushes deferred deletes before the base fixture's own teardown runs, so no window outlives its
 * test.
 */
#include "basewinfixture.h"

#include <QFile>
#include <QPointer>

using namespace tavu;
using namespace tavu::test;

namespace {

class SaveTest : public BaseWinFixture {
protected:
    // The rights flags are set before btnInitSet is clicked, so the window's setup runs with new,
    // edit and delete allowed. Callers store the result in win so that TearDown can close it.
    QPointer<DepartWindow> openWindow() {
        auto* w = new DepartWindow;
        w->setConnection(&conn());
        TmyUserFlag f;
        f.CanNew = f.CanEdit = f.CanDelete = 1;
        w->setUserFlag(f);
        w->btnInitSet->click();
        return w;
    }
    // win may already be null if a test closed the window and it was deleted. Sending the posted
    // DeferredDelete events removes a deleteLater'd window now rather than during a later test.
    void TearDown() override {
        if (win) win->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BaseWinFixture::TearDown();
    }
    // QList::value(0) gives an empty QString when no row matches, so a missing department reads as
    // an empty name.
    QString nameOf(const QString& no) {
        return column(QStringLiteral("select DepartName from bs_Depart where DepartNO = :n"),
                      {{QStringLiteral("n"), no}})
            .value(0);
    }
    void appendDepart(db::DataSet* ds, const QString& no, const QString& name) {
        ds->append();
        fill(ds, no, name);
    }
    // Writes into the current row without posting it. appendDepart appends the row first, while
    // the tests that click btnNew let the window create the row.
    void fill(db::DataSet* ds, const QString& no, const QString& name) {
        ds->setValue(QStringLiteral("DepartNO"), no);
        ds->setValue(QStringLiteral("DepartName"), name);
        ds->setValue(QStringLiteral("HasMajor"), 0);
    }
    QPointer<DepartWindow> win;
};

// Only this prefix is matched with startsWith, because the database's reason that follows it
// differs between database kinds.
const QString kSaveFailed = QStringLiteral("保存Main表数据时失败！原因:\n");

} // namespace

TEST_P(SaveTest, SaveSendsEveryChangeInOneTransactionAndKeepsAnUndoCopy) {
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    // Row 1 is the department whose DepartNO the later check reads as 002.
    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("机电系"));
    ds->post();
    win->btnNew->click();
    // The new row is left unposted; the single save click has to post it and send it together with
    // the earlier edit.
    fill(ds, QStringLiteral("004"), QStringLiteral("外语系"));
    ASSERT_TRUE(win->btnSave->isEnabled());
    win->btnSave->click();

    ASSERT_EQ(prompts->shown().size(), 1u) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("保存"));
    EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电系"));
    EXPECT_EQ(nameOf(QStringLiteral("004")), QStringLiteral("外语系"));
    EXPECT_FALSE(ds->hasPendingChanges());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(QFile::exists(gUserPath + QStringLiteral("/Course.Dat")));
    EXPECT_TRUE(gCheckPassed);
    EXPECT_TRUE(win->btnNew->isEnabled());
    EXPECT_FALSE(win->btnSave->isEnabled());
}

// The key 009 is inserted through a second connection after the window has read its rows, so only
// the database itself can refuse the new row.
TEST_P(SaveTest, RefusedInsertLeavesDatabaseAndGridAsTheyWereOnTheLastRow) {
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    // another user takes the code 009 after the window loaded its rows
    auto other = db->connect();
    other->exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('009', '别人的系')"));

    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("改名"));
    ds->post();
    // The cursor is moved to row 0 before the insert; after the refused save it must stand on row
    // 3, the appended row, and not on the row it was on before btnNew.
    ds->setRecNo(0);
    win->btnNew->click();
    fill(ds, QStringLiteral("009"), QStringLiteral("新系"));
    win->btnSave->click();

    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(kSaveFailed)) << prompts->lastText().toStdString();
    EXPECT_EQ(prompts->shown().back().caption, kCaptionError);
    EXPECT_FALSE(conn().inTransaction());
    // the database: untouched
    EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("机电工程系"));
    EXPECT_EQ(nameOf(QStringLiteral("009")), QStringLiteral("别人的系"));
    // the grid: every edit still there, pending, on the last row
    ASSERT_EQ(ds->rowCount(), 4);
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_EQ(ds->value(1, ds->fieldIndex(QStringLiteral("DepartName"))).toString(), QStringLiteral("改名"));
    EXPECT_EQ(ds->rowState(1), db::RowState::Changed);
    EXPECT_EQ(ds->rowState(3), db::RowState::New);
    EXPECT_EQ(win->DBGridEhMain->model()->rowCount(), 4);

    // corrected, the same edits save
    ASSERT_TRUE(win->btnSave->isEnabled());
    // Changing only the key to 010 and saving again sends both pending edits. This shows the
    // failure left them pending rather than half applied.
    ds->setRecNo(3);
    ds->edit();
    ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("010"));
    prompts->clear();
    win->btnSave->click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(nameOf(QStringLiteral("002")), QStringLiteral("改名"));
    EXPECT_EQ(nameOf(QStringLiteral("010")), QStringLiteral("新系"));
}

// Row 2 (003) is changed by another connection before the window edits its stale copy, so saving
// that row fails. Row 1 gets an unposted Remark edit, and the cursor is left on it when SaveDS
// runs.
TEST_P(SaveTest, ConflictWithAnotherUserReturnsToTheRememberedRow) {
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    auto other = db->connect();
    other->exec(QStringLiteral("update bs_Depart set DepartName = '别人改的' where DepartNO = '003'"));
    ds->setRecNo(2);
    ds->edit();
    ds->setValue(QStringLiteral("DepartName"), QStringLiteral("我改的"));
    ds->post();
    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("Remark"), QStringLiteral("备注"));
    EXPECT_FALSE(SaveDS(ds));
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(prompts->lastText().startsWith(kSaveFailed));
    EXPECT_EQ(nameOf(QStringLiteral("003")), QStringLiteral("别人改的"));
    // The Remark of 002 is still empty, so the whole batch was undone and not just the conflicting
    // row.
    EXPECT_EQ(column(QStringLiteral("select Remark from bs_Depart where DepartNO = '002'")).value(0),
              QString());
    // After the failure the cursor is back on row 1, the row that was current when SaveDS was
    // called.
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->rowState(1), db::RowState::Changed);
    EXPECT_EQ(ds->value(2, ds->fieldIndex(QStringLiteral("DepartName"))).toString(),
              QStringLiteral("我改的"));
}

// The beforePost hook shows its own message and throws db::AbortPost. The save then stops with
// that one prompt, sends nothing and leaves the new row still being inserted.
TEST_P(SaveTest, RecordCheckThatRefusesStopsTheSaveWithItsOwnMessage) {
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    ds->beforePost = [](db::DataSet& d) {
        if (d.value(QStringLiteral("DepartName")).toString().trimmed().isEmpty()) {
            gCheckPassed = false;
            gCheckFailed = gErrShown = true;
            ErrMsg(QStringLiteral("代码和名称不可为空！"));
            throw db::AbortPost();
        }
    };
    appendDepart(ds, QStringLiteral("005"), QString());
    EXPECT_FALSE(SaveDS(ds));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("代码和名称不可为空！")});
    EXPECT_TRUE(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = '005'")).isEmpty());
    EXPECT_EQ(ds->state(), db::DataSetState::Insert);
}

// A01 and a01 are refused as one key, reported as A01. The caller's open transaction and its T01
// row must survive the refusal and vanish only on the caller's rollback.
TEST_P(SaveTest, DuplicateKeysAreRefusedBeforeAnythingIsSent) {
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    appendDepart(ds, QStringLiteral("A01"), QStringLiteral("甲"));
    ds->post();
    win->btnSetBtns->click();
    win->btnNew->click();
    fill(ds, QStringLiteral("a01"), QStringLiteral("乙"));
    conn().begin();
    conn().exec(
        QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('T01', 'in transaction')"));
    win->btnSave->click();

    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral("字段名[科系代码] 是主键，系统依靠它区分记录的唯一性！\n"
                             "但您刚才输入的数据发生主键值重复，以下是重复的主键值，请更改！\nA01"));
    EXPECT_EQ(prompts->shown().back().caption, kCaptionError);
    // nothing of the batch was sent; the caller's own transaction is still open with its own work
    EXPECT_TRUE(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = 'A01'")).isEmpty());
    ASSERT_TRUE(conn().inTransaction());
    EXPECT_EQ(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = 'T01'")),
              QStringList{QStringLiteral("T01")});
    conn().rollback();
    EXPECT_TRUE(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = 'T01'")).isEmpty());
    // Five rows are the three loaded plus A01 and a01, all still pending.
    EXPECT_EQ(ds->rowCount(), 5);
    EXPECT_TRUE(ds->hasPendingChanges());

    // a single row is never compared (not even its key field is looked up)
    db::DataSet one(&conn());
    one.setCommandText(QStringLiteral("select * from bs_Depart where DepartNO = '001'"));
    one.open();
    prompts->clear();
    EXPECT_TRUE(CheckKeyDup(&one, QStringLiteral("NoSuchField"), QStringLiteral("代码")));
    EXPECT_TRUE(prompts->shown().empty());
}

// The scripted answer picks the choice by index. As the comments below state, 0 is 保存, 1 is 不保存
// and 2 is 取消.
TEST_P(SaveTest, ClosingWithChangesWaitingAsksWhetherToSaveThem) {
    const QString question = QStringLiteral("数据已修改，是否保存？");
    // 取消: the window stays, the rows still wait
    win = openWindow();
    db::DataSet* ds = win->adoMain;
    appendDepart(ds, QStringLiteral("005"), QStringLiteral("新系"));
    prompts->answerChoice(2);
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(prompts->lastText().endsWith(question)) << prompts->lastText().toStdString();
    EXPECT_TRUE(prompts->lastText().contains(win->windowTitle())) << prompts->lastText().toStdString();
    EXPECT_TRUE(ds->isEditing() || ds->hasPendingChanges());

    // 保存 with a save that is refused: the window stays with the rows
    ds->post();
    appendDepart(ds, QStringLiteral("005"), QStringLiteral("重复"));
    prompts->clear();
    prompts->answerChoice(0);
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("是主键")));
    EXPECT_TRUE(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = '005'")).isEmpty());

    // 保存: written, the window goes
    ds->setRecNo(ds->rowCount() - 1);
    ds->edit();
    ds->setValue(QStringLiteral("DepartNO"), QStringLiteral("006"));
    prompts->clear();
    prompts->answerChoice(0);
    EXPECT_TRUE(win->close());
    EXPECT_EQ(nameOf(QStringLiteral("005")), QStringLiteral("新系"));
    EXPECT_EQ(nameOf(QStringLiteral("006")), QStringLiteral("重复"));
    // Flushes the deletion of the closed window before a new one is opened into win.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 不保存: nothing written, the window goes; without changes nothing is asked
    win = openWindow();
    appendDepart(win->adoMain, QStringLiteral("007"), QStringLiteral("不要的"));
    prompts->clear();
    prompts->answerChoice(1);
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(column(QStringLiteral("select DepartNO from bs_Depart where DepartNO = '007'")).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A freshly opened window with no edits closes without asking anything.
    win = openWindow();
    prompts->clear();
    EXPECT_TRUE(win->close());
    EXPECT_TRUE(prompts->shown().empty());
}

// Instantiates every test once per database kind in TAVU_DB_KINDS, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, SaveTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
