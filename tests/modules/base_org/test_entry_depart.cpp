// The entry of the base data module and the departments window.

#include "tests/modules/base_org/basefixture.h"

#include "common/globals.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <memory>

namespace tavu::test {

namespace {

// The departments window's save message, which is longer than the "数据已成功保存！" checked for the other
// windows.
const QString kSaved = QStringLiteral("恭喜您！数据已成功保存！");

// Code 1051 shows the record card modally: it is closed as soon as it shows.
void closeRecordCardWhenShown() {
    // The timer has no parent; it deletes itself through deleteLater once it stops.
    auto* timer = new QTimer;
    // The counter is shared with the lambda, so it keeps its value from one timeout to the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries] {
        bool closed = false;
        // Each tick looks through all top-level widgets for a visible record card by object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fmbs_StdXJCard") && w->isVisible()) closed = w->close();
        // Polling stops once the card is closed or after 500 ticks, which is about five seconds at
        // 10 ms, so it cannot go on forever.
        if (closed || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    // The timer starts before the open call, so it fires from the event loop of the modal card,
    // which blocks that call until the card closes.
    timer->start(10);
}

} // namespace

using EntryTest = BaseOrgTest;

// Runs on the entry of the module and checks which function codes open a window.
TEST_P(EntryTest, CodesOpenTheirWindowOnceAndUnknownCodesNothing) {
    QWidget* w = open(101);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("fmbs_Depart"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("科系信息"));
    // A second call brings the same window forward.
    EXPECT_EQ(open(101), w);
    // Each other known code opens a window of its own.
    for (int code : {102, 103, 110}) {
        QWidget* other = open(code);
        ASSERT_NE(other, nullptr) << code;
        EXPECT_NE(other, w);
    }
    // Each of these codes gives no window; 1051 first shows a modal card, so the closer is armed
    // before that call.
    for (int code : {100, 111, 0, -1, 1051}) {
        if (code == 1051) closeRecordCardWhenShown();
        EXPECT_EQ(open(code), nullptr) << code;
    }
    // None of the codes above, known or not, showed a message.
    EXPECT_TRUE(msgs().texts().isEmpty()) << shown().toStdString();

    // A closed window is made anew by the next call.
    w->close();
    // Flushing deferred deletes destroys the closed window, so the next call has to build a new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* again = open(101);
    ASSERT_NE(again, nullptr);
    // The new window loads the 3 departments of a fresh database.
    EXPECT_EQ(grid(again)->model()->rowCount(), 3);
}

TEST_P(EntryTest, FailureWhileOpeningIsReportedWithoutConnectionText) {
    // A database without the tables: the window cannot open its list.
    TestDatabase empty(GetParam());
    // The connection of the database without tables is passed straight to the entry, in place of
    // the fixture's own.
    EXPECT_EQ(open(101, QStringLiteral("admin"), &empty.conn()), nullptr);
    // Exactly one message is shown for the failure.
    ASSERT_EQ(msgs().shown().size(), 1u);
    const QString msg = msgs().lastText();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("DLL返回信息:DLL窗体加载失败!原因:"))) << msg.toStdString();
    // The message must not carry the connection's description or any mention of a password.
    EXPECT_FALSE(msg.contains(empty.conn().describe())) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
}

using DepartTest = BaseOrgTest;

// Runs on the departments window (code 101).
TEST_P(DepartTest, CreateEditAndDelete) {
    QWidget* w = open(101);
    QTableView* g = grid(w);
    press(w, "btnNew");
    const int row = g->model()->rowCount() - 1;
    // The code is typed with spaces around it; the checks below look it up as 007.
    ASSERT_TRUE(type(g, row, QStringLiteral("代码"), QStringLiteral(" 007 ")));
    ASSERT_TRUE(type(g, row, QStringLiteral("名称"), QStringLiteral("旅游服务系")));
    press(w, "btnSave");
    ASSERT_EQ(msgs().lastText(), kSaved) << shown().toStdString();
    // The caption of the save message is checked as well as its text.
    EXPECT_EQ(msgs().shown().back().caption, QStringLiteral("保存"));
    // The code is stored trimmed, a new department has no majors.
    EXPECT_EQ(text(QStringLiteral("select DepartName from bs_Depart where DepartNO='007'")),
              QStringLiteral("旅游服务系"));
    // count reads the HasMajor value here, and 0 means no majors.
    EXPECT_EQ(count(QStringLiteral("select HasMajor from bs_Depart where DepartNO='007'")), 0);
    // A save also writes Depart.Dat in the user's folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(gUserPath).filePath(QStringLiteral("Depart.Dat"))));

    // Edit: the name and the majors box.
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QStringLiteral("007")), 0));
    press(w, "btnEdit");
    // The row is looked up again by code after the save instead of reusing the old index.
    const int r = rowOf(g, QStringLiteral("代码"), QStringLiteral("007"));
    ASSERT_TRUE(type(g, r, QStringLiteral("名称"), QStringLiteral("旅游系")));
    // The majors column is a check box; typing true stores 1.
    ASSERT_TRUE(type(g, r, QStringLiteral("是否有专业设置"), true));
    press(w, "btnSave");
    EXPECT_EQ(text(QStringLiteral("select DepartName from bs_Depart where DepartNO='007'")),
              QStringLiteral("旅游系"));
    EXPECT_EQ(count(QStringLiteral("select HasMajor from bs_Depart where DepartNO='007'")), 1);

    // Delete after the question.
    msgs().clear();
    // Clears old messages and queues a yes, so front() below is the delete question.
    msgs().answer(true);
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QStringLiteral("007")), 0));
    press(w, "btnDelete");
    EXPECT_EQ(msgs().shown().front().text, QStringLiteral("确认删除吗？"));
    EXPECT_EQ(msgs().shown().front().caption, QStringLiteral("删除"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Depart where DepartNO='007'")), 0);
    // The list is back to the 3 departments of a fresh database.
    EXPECT_EQ(g->model()->rowCount(), 3);
}

// Runs the departments window through refused saves; the database must keep its 3 departments
// after each one.
TEST_P(DepartTest, BadInputIsRefusedAndNothingWritten) {
    struct Case {
        QString code, name, message;
    };
    // The cases are a duplicate code, a missing name, a missing code, a slash, "..", a tab, and a
    // code of 4 characters against a limit of 3.
    const Case cases[] = {
        {QStringLiteral("001"), QStringLiteral("重复系"),
         QStringLiteral("当前科系代码已经存在！\n重复的代码:001")},
        {QStringLiteral("008"), QString(), QStringLiteral("代码和名称不可为空！")},
        {QString(), QStringLiteral("无代码系"), QStringLiteral("代码和名称不可为空！")},
        {QStringLiteral("a/b"), QStringLiteral("斜杠系"),
         QStringLiteral("[代码]中不可含有“/”、“\\”、“..”或控制字符！")},
        {QStringLiteral(".."), QStringLiteral("点系"),
         QStringLiteral("[代码]中不可含有“/”、“\\”、“..”或控制字符！")},
        {QStringLiteral("0\t9"), QStringLiteral("控制符系"),
         QStringLiteral("[代码]中不可含有“/”、“\\”、“..”或控制字符！")},
        {QStringLiteral("1234"), QStringLiteral("长代码系"), QStringLiteral("[代码]最长只能有3个字符！")},
    };
    QWidget* w = open(101);
    QTableView* g = grid(w);
    for (const Case& c : cases) {
        msgs().clear();
        press(w, "btnNew");
        const int row = g->model()->rowCount() - 1;
        // An empty field is left untyped, so the cell stays as New made it.
        if (!c.code.isEmpty()) type(g, row, QStringLiteral("代码"), c.code);
        if (!c.name.isEmpty()) type(g, row, QStringLiteral("名称"), c.name);
        press(w, "btnSave");
        // The save has to show some message; a silent refusal fails here.
        ASSERT_FALSE(msgs().shown().empty()) << c.code.toStdString();
        EXPECT_TRUE(msgs().lastText().startsWith(c.message)) << msgs().lastText().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Depart")), 3) << c.code.toStdString();
        // Cancel drops the refused row before the next case.
        press(w, "btnCancel");
    }

    // Another department's code given to an edited row: caught among the loaded rows.
    msgs().clear();
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QStringLiteral("002")), 0));
    press(w, "btnEdit");
    // The row is looked up again by code, since pressing Edit may have changed the current row.
    type(g, rowOf(g, QStringLiteral("代码"), QStringLiteral("002")), QStringLiteral("代码"),
         QStringLiteral("001"));
    press(w, "btnSave");
    // The edited row's new code clashes with a loaded row, and the message differs from the one
    // given for a new row.
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("字段名[科系代码] 是主键")))
        << shown().toStdString();
    // 002 is still stored, since the edit was never written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Depart where DepartNO='002'")), 1);
}

TEST_P(DepartTest, DepartmentWithClassesIsNotDeleted) {
    QWidget* w = open(101);
    QTableView* g = grid(w);
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QStringLiteral("001")), 0));
    // No answer is queued; the refusal comes before any question, so just one message is shown.
    press(w, "btnDelete");
    ASSERT_EQ(msgs().shown().size(), 1u) << "no question before the refusal";
    EXPECT_EQ(msgs().lastText(), QStringLiteral("该科系已经建立了班级，请先删除相关班级后再删除此科系！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Depart where DepartNO='001'")), 1);

    // Without classes it goes at once.
    msgs().answer(true);
    g->setCurrentIndex(g->model()->index(rowOf(g, QStringLiteral("代码"), QStringLiteral("003")), 0));
    press(w, "btnDelete");
    EXPECT_EQ(count(QStringLiteral("select count(*) from bs_Depart where DepartNO='003'")), 0);
}

// Runs a save on the departments window that the database refuses, and checks that the user's edit
// stays in the grid.
TEST_P(DepartTest, RefusedSaveRestoresTheEditsFromTheUndoCopy) {
    QWidget* w = open(101);
    QTableView* g = grid(w);
    // The row of 002 is kept and made current before Edit.
    const int row = rowOf(g, QStringLiteral("代码"), QStringLiteral("002"));
    g->setCurrentIndex(g->model()->index(row, 0));
    press(w, "btnEdit");
    type(g, row, QStringLiteral("名称"), QStringLiteral("机电系"));
    // Someone else changes the row meanwhile: the batch finds a conflict and nothing is written.
    auto other = database().connect();
    // The other connection writes a new name for 002 before the window saves its edit.
    other->exec(QStringLiteral("update bs_Depart set DepartName='机械系' where DepartNO='002'"));
    press(w, "btnSave");
    ASSERT_FALSE(msgs().shown().empty());
    EXPECT_TRUE(msgs().lastText().startsWith(QStringLiteral("保存数据时失败!原因:\n")))
        << shown().toStdString();
    // The stored name is the other connection's, not the window's.
    EXPECT_EQ(text(QStringLiteral("select DepartName from bs_Depart where DepartNO='002'")),
              QStringLiteral("机械系"));
    // The user's edit is still there, on the row it was made.
    EXPECT_EQ(cell(g, rowOf(g, QStringLiteral("代码"), QStringLiteral("002")), QStringLiteral("名称")),
              QStringLiteral("机电系"));
}

// Runs the departments window as a clerk limited to department 002.
TEST_P(DepartTest, UserSeesOnlyGrantedDepartments) {
    addUser(QStringLiteral("clerk"), {QStringLiteral("FMBS_DEPART")}, {QStringLiteral("002")});
    QWidget* w = open(101, QStringLiteral("clerk"));
    QTableView* g = grid(w);
    // The clerk sees one department, the granted 002.
    ASSERT_EQ(g->model()->rowCount(), 1);
    EXPECT_EQ(cell(g, 0, QStringLiteral("代码")), QStringLiteral("002"));

    // A user without any right on the window is told so and gets no data.
    addUser(QStringLiteral("guest"), {}, {QStringLiteral("001")});
    // The clerk's window is closed and destroyed, so the next open builds a new window for the
    // guest.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    msgs().clear();
    // A user with no rights still gets a window, not a null one.
    QWidget* none = open(101, QStringLiteral("guest"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(msgs().lastText(), QStringLiteral("对不起,在当前模块中您没有任何执行权限！"));
    // That window lists no rows and has New off.
    EXPECT_EQ(grid(none)->model()->rowCount(), 0);
    EXPECT_FALSE(button(none, "btnNew")->isEnabled());
}

// Both suites run once for every database kind, as the suites of the other test file do.
INSTANTIATE_TEST_SUITE_P(Db, EntryTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
INSTANTIATE_TEST_SUITE_P(Db, DepartTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace tavu::test
