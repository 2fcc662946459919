// Users and rights: saving a user with module rights and department grants, the refusals, the
// password kept as a salted hash, deleting, and what the saved user is then allowed.
#include "common/depttree.h"
#include "modules/system/userflagset.h"
#include "platform/rights/rights.h"
#include "platform/usercheck/usercheck.h"
#include "tests/modules/system/sidranefixture.h"
#include "tests/support/celltyping.h"

#include <QCheckBox>
#include <QHeaderView>

namespace tavu::test {
namespace {

// Builds on the fixture's window host and prompt recorder; the helpers below drive the users
// window through its named child widgets, the way a person would.
class Users : public SidraneFixture {
protected:
    // Opens window 801 as the given user. A null result is recorded as a failure but still
    // returned, so callers that need the window assert on it themselves.
    QWidget* openUsers(const QString& user = QStringLiteral("admin")) {
        QWidget* w = load(801, user);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Finds the row by its code in column 0 and makes it current. The check on edtUserID proves
    // the edit boxes followed the grid before the test goes on.
    void selectUser(QWidget* w, const QString& code) {
        auto* g = child<QTableView>(w, "DBGridEhUserList");
        const int r = gridRow(g, 0, code);
        ASSERT_GE(r, 0) << code.toStdString();
        g->setCurrentIndex(g->model()->index(r, 0));
        ASSERT_EQ(child<QLineEdit>(w, "edtUserID")->text(), code);
    }
    // The handler is registered before the click because the click is what opens the password
    // dialog; the handler fills both entries and presses OK.
    void typePassword(QWidget* w, const QString& first, const QString& second) {
        onNextDialog([&](QDialog* d) {
            child<QLineEdit>(d, "edtPassWord")->setText(first);
            child<QLineEdit>(d, "edtPassWord2")->setText(second);
            click(d, "btnOK");
        });
        click(w, "edtEditPassWord");
    }
    // Builds the department filter the program applies for this user and returns, sorted, the
    // department numbers it lets through.
    QStringList deptsOf(const QString& user) {
        const DeptRightsFilter f = DepartRightsSQL(false, user);
        return rows(QStringLiteral("select DepartNO from bs_Depart where DepartNO in ") + f.sql +
                        QStringLiteral(" order by DepartNO"),
                    f.params);
    }
};

// Both rights grids show their title rows with every right's title, wide enough to read.
TEST_P(Users, RightsGridsShowTheirColumnTitles) {
    // The window is sized and shown so the headers are laid out before their section sizes and
    // size hints are measured.
    QWidget* w = openUsers();
    w->window()->resize(1000, 700);
    w->window()->show();
    QCoreApplication::processEvents();
    const struct {
        const char* grid;
        QStringList titles;
    } grids[] = {
        {"GridFlag",
         {QStringLiteral("功能名称"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
          QStringLiteral("查找"), QStringLiteral("打印"), QStringLiteral("导出"), QStringLiteral("审核")}},
        {"DBGridEhDepart",
         {QStringLiteral("允许访问"), QStringLiteral("科系代码"), QStringLiteral("科系名称")}},
    };
    // Hidden sections are skipped, so only the titles a user sees are compared, in order. Each
    // visible section must be at least as wide as its title's text.
    for (const auto& g : grids) {
        SCOPED_TRACE(g.grid);
        auto* view = child<QTableView>(w, g.grid);
        QHeaderView* h = view->horizontalHeader();
        EXPECT_FALSE(h->isHidden());
        EXPECT_GE(h->sizeHint().height(), h->fontMetrics().height());
        QStringList shown;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c)) continue;
            const QString t = view->model()->headerData(c, Qt::Horizontal).toString();
            shown << t;
            EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(t)) << t.toStdString();
        }
        EXPECT_EQ(shown, g.titles);
    }
}

// The entered code has spaces on both sides; the stored and shown code is the trimmed "teacher1".
TEST_P(Users, NewUserGetsExactlyTheGrantedRightsAndDepartments) {
    QWidget* w = openUsers();
    click(w, "btnNew");
    child<QLineEdit>(w, "edtUserID")->setText(QStringLiteral("  teacher1 "));
    child<QLineEdit>(w, "edtRealName")->setText(QStringLiteral("张老师"));
    // The box is unticked, so the department grants alone decide which departments the user may
    // see.
    child<QCheckBox>(w, "cbNoLimitForDepart")->setChecked(false);
    typePassword(w, QStringLiteral("s3cret"), QStringLiteral("s3cret"));

    auto* flags = child<QTableView>(w, "GridFlag");
    const int one = gridRow(flags, 0, QStringLiteral("单科成绩"));
    ASSERT_GE(one, 0);
    // Column 1 is the first right column, and typing "1" shows a tick there, as checked below.
    EXPECT_TRUE(setCell(flags, one, 1, QStringLiteral("1"))); // 新增
    const int other = gridRow(flags, 0, QStringLiteral("学生基本资料"));
    // Typing 0 leaves that module's row with no right set, so the save writes no rights row for
    // it.
    EXPECT_TRUE(setCell(flags, other, 2, QStringLiteral("0"))); // all zeros: not stored
    auto* depts = child<QTableView>(w, "DBGridEhDepart");
    // Department rows are found by the code in column 1 and granted through column 0. The 0 typed
    // for 003 must not be stored.
    EXPECT_TRUE(setCell(depts, gridRow(depts, 1, QStringLiteral("002")), 0, QStringLiteral("1")));
    EXPECT_TRUE(setCell(depts, gridRow(depts, 1, QStringLiteral("003")), 0, QStringLiteral("0")));
    EXPECT_EQ(cell(flags, one, 1), QStringLiteral("√"));
    EXPECT_EQ(cell(flags, one, 2), QString());

    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("保存"));

    EXPECT_EQ(rows(QStringLiteral("select UserID, RealName, IsEnabled, NoLimitForDepart from sy_Users "
                                  "where UserID='teacher1'")),
              QStringList{QStringLiteral("teacher1|张老师|1|F")});
    EXPECT_EQ(
        rows(QStringLiteral("select UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, CanSeek, CanPrint, "
                            "CanExport, CanCheck from sy_UsersFlagList where UserID<>'admin'")),
        QStringList{QStringLiteral("teacher1|FMCJ_ONESCORE|1|0|0|0|0|0|0")});
    EXPECT_EQ(rows(QStringLiteral("select UserID, DepartNO, CanAccess from sy_UsersFlagInDepart")),
              QStringList{QStringLiteral("teacher1|002|1")});

    // The password is a salted hash that the login accepts.
    const QString stored =
        scalar(QStringLiteral("select Password from sy_Users where UserID='teacher1'")).toString();
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(verifyPassword(QStringLiteral("s3cret"), stored));
    const QString connStr = connStrFromSpec(db->spec());
    // The login check is given a different letter case of the code and still accepts the password,
    // while a wrong password gets IsOK 0.
    EXPECT_EQ(myWendrakInfo(connStr, QStringLiteral("Teacher1"), QStringLiteral("s3cret")).IsOK, 1);
    EXPECT_EQ(myWendrakInfo(connStr, QStringLiteral("teacher1"), QStringLiteral("wrong")).IsOK, 0);

    // Logged in, the user has exactly that right and that department.
    const TmyUserFlag f = myGetThisUserFlag(QStringLiteral("teacher1"), QStringLiteral("fmcj_OneScore"),
                                            QStringLiteral("D002"), 1, &conn());
    // The rights lookup for the granted module reports a right with CanNew only; the other six
    // flags added together must be 0.
    EXPECT_EQ(f.NoRight, 0);
    EXPECT_EQ(f.CanNew, 1);
    EXPECT_EQ(f.CanEdit + f.CanDelete + f.CanSeek + f.CanPrint + f.CanExport + f.CanCheck, 0);
    // The module whose row was all zeros was not stored, so the lookup reports no right at all.
    EXPECT_EQ(
        myGetThisUserFlag(QStringLiteral("teacher1"), QStringLiteral("fmbs_Student"), QString(), 1, &conn())
            .NoRight,
        1);
    // With NoLimitForDepart stored as F, the filter passes only the granted 002 and not 003.
    EXPECT_EQ(deptsOf(QStringLiteral("teacher1")), QStringList{QStringLiteral("002")});

    // The window shows the saved user with his rights.
    EXPECT_EQ(child<QLineEdit>(w, "edtUserID")->text(), QStringLiteral("teacher1"));
    EXPECT_EQ(cell(flags, gridRow(flags, 0, QStringLiteral("单科成绩")), 1), QStringLiteral("√"));
}

TEST_P(Users, RefusalsWriteNothing) {
    // Renaming admin to Admin makes "ADMIN" a case-only match against a stored code that differs
    // from both spellings.
    addUser(QStringLiteral("u1"));
    conn().exec(QStringLiteral("update sy_Users set UserID='Admin' where UserID='admin'"));
    QWidget* w = openUsers();
    // Counted once before the loop; each refused save must leave this count unchanged.
    const int usersBefore = count(QStringLiteral("select count(*) from sy_Users"));
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"   ", "用户登录代码不可为空！"},
        {"ADMIN", "当前用户代码已经存在！"},
        {" U1 ", "当前用户代码已经存在！"},
        {"a/b", "用户代码中不能含有“/”、“\\”、“..”或控制字符！"},
        {"..x", "用户代码中不能含有“/”、“\\”、“..”或控制字符！"},
    };
    // Every case ticks a right before saving, so a refusal that still wrote rights would leave
    // rows behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        click(w, "btnNew");
        child<QLineEdit>(w, "edtUserID")->setText(QString::fromUtf8(c.code));
        auto* flags = child<QTableView>(w, "GridFlag");
        setCell(flags, 0, 1, QStringLiteral("1"));
        click(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.message));
        // The save button stays enabled after a refusal because the row is still being entered;
        // Cancel then drops it before the next case.
        EXPECT_TRUE(child<QAbstractButton>(w, "btnSave")->isEnabled()); // still being entered
        click(w, "btnCancel");
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_Users")), usersBefore);
    // The expected 0 covers every user, so any rights row a refused save wrote would show here.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagList")), 0);
    // u1's stored password still verifies as "pw", so no refused save touched his hash.
    EXPECT_TRUE(
        verifyPassword(QStringLiteral("pw"),
                       scalar(QStringLiteral("select Password from sy_Users where UserID='u1'")).toString()));

    // The administrator cannot be deleted, in any letter case.
    selectUser(w, QStringLiteral("Admin"));
    // Delete is refused with the administrator message even though the stored code is Admin, not
    // admin.
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("此用户是系统管理员!不能删除!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_Users where UserID='admin'")), 1);
}

TEST_P(Users, DeletingAUserRemovesHisRowsOfAllThreeTables) {
    for (const char* u : {"u1", "u2"}) {
        addUser(QString::fromLatin1(u));
        grant(QString::fromLatin1(u), QStringLiteral("FMBS_CLASS"));
        grantDepart(QString::fromLatin1(u), QStringLiteral("001"));
    }
    QWidget* w = openUsers();
    selectUser(w, QStringLiteral("u1"));
    // The first confirmation is answered No and the user stays; the second is answered Yes.
    prompts->answer(false);
    click(w, "btnDelete");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("确认删除当前用户吗？"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_Users where UserID='u1'")), 1);
    prompts->answer(true);
    click(w, "btnDelete");
    const QVariantMap u1{{QStringLiteral("u"), QStringLiteral("u1")}};
    // u1's rows are gone from all three tables, while u2's right and grant, made the same way,
    // remain.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_Users where UserID=:u"), u1), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagList where UserID=:u"), u1), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagInDepart where UserID=:u"), u1), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagList where UserID='u2'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sy_UsersFlagInDepart where UserID='u2'")), 1);
}

// Each case makes one new user through the window, then compares the box with the stored
// NoLimitForDepart and with the departments the filter allows.
TEST_P(Users, TheDepartmentBoxShownIsTheOneStoredAndUsed) {
    // Ticked (the default of a new user): every department, with or without grants. Unticked: the
    // granted departments only.
    const struct {
        const char* code;
        bool untick;
        const char* stored;
        QStringList departs;
    } cases[] = {
        {"free1", false, "T", {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}},
        {"bound1", true, "F", {QStringLiteral("002")}},
    };
    QWidget* w = openUsers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        click(w, "btnNew");
        auto* box = child<QCheckBox>(w, "cbNoLimitForDepart");
        // A new user starts with the box ticked and editable.
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());
        if (c.untick) box->setChecked(false);
        child<QLineEdit>(w, "edtUserID")->setText(QString::fromUtf8(c.code));
        auto* depts = child<QTableView>(w, "DBGridEhDepart");
        // 002 is granted in both cases, so only the box decides whether 001 and 003 are also
        // allowed.
        EXPECT_TRUE(setCell(depts, gridRow(depts, 1, QStringLiteral("002")), 0, QStringLiteral("1")));
        click(w, "btnSave");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
        const QVariantMap who{{QStringLiteral("u"), QString::fromUtf8(c.code)}};
        // The value is trimmed so a padded value from a fixed-width column still compares as the
        // single letter.
        EXPECT_EQ(scalar(QStringLiteral("select NoLimitForDepart from sy_Users where UserID=:u"), who)
                      .toString()
                      .trimmed(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(deptsOf(QString::fromUtf8(c.code)), c.departs);
        // Shown again as stored.
        selectUser(w, QString::fromUtf8(c.code));
        // Selecting the saved user again must show the box as stored: ticked for T, unticked for
        // F.
        EXPECT_EQ(box->isChecked(), !c.untick);
    }
}

TEST_P(Users, EditingKeepsTheStoredPasswordHashUnlessANewOneIsTyped) {
    // u1 is made with password "old". His hash is read before the window opens so it can be
    // compared after a save without a typed password.
    addUser(QStringLiteral("u1"), QStringLiteral("old"));
    grant(QStringLiteral("u1"), QStringLiteral("FMBS_CLASS"));
    const QString before =
        scalar(QStringLiteral("select Password from sy_Users where UserID='u1'")).toString();
    QWidget* w = openUsers();
    selectUser(w, QStringLiteral("u1"));
    click(w, "btnEdit");
    // A stored user's code cannot be changed while editing; only the other fields are edited.
    EXPECT_TRUE(child<QLineEdit>(w, "edtUserID")->isReadOnly()); // a stored user keeps his code
    child<QLineEdit>(w, "edtRealName")->setText(QStringLiteral("新名字"));
    click(w, "btnSave");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));
    EXPECT_EQ(scalar(QStringLiteral("select Password from sy_Users where UserID='u1'")).toString(), before);
    EXPECT_EQ(scalar(QStringLiteral("select RealName from sy_Users where UserID='u1'")).toString(),
              QStringLiteral("新名字"));
    // The rights row written by grant comes back unchanged after a save that only edited the name.
    EXPECT_EQ(
        rows(QStringLiteral("select PrgModName_EN, CanNew, CanSeek from sy_UsersFlagList where UserID='u1'")),
        QStringList{QStringLiteral("FMBS_CLASS|1|1")});

    // Two different entries are refused; the same entry twice becomes the new hash.
    click(w, "btnEdit");
    // Two different entries bring up the mismatch prompt and leave the password as it was; the
    // matching pair that follows replaces it.
    typePassword(w, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_TRUE(prompts->anyContains(QStringLiteral("口令前后输入不一致！请重新输入！")));
    typePassword(w, QStringLiteral("new"), QStringLiteral("new"));
    click(w, "btnSave");
    const QString after =
        scalar(QStringLiteral("select Password from sy_Users where UserID='u1'")).toString();
    // The new hash verifies "new" and no longer verifies "old".
    EXPECT_TRUE(verifyPassword(QStringLiteral("new"), after));
    EXPECT_FALSE(verifyPassword(QStringLiteral("old"), after));
}

TEST_P(Users, AdministratorShowsEveryCellTickedAndOthersTheirOwn) {
    addUser(QStringLiteral("u1"));
    // On FMBS_CLASS, u1 gets the first right column set and the second clear.
    grant(QStringLiteral("u1"), QStringLiteral("FMBS_CLASS"), 1, 0);
    QWidget* w = openUsers();
    selectUser(w, QStringLiteral("admin"));
    auto* flags = child<QTableView>(w, "GridFlag");
    auto* depts = child<QTableView>(w, "DBGridEhDepart");
    // Columns 1 to 7 are the seven right columns, and the administrator shows every one of them
    // ticked on every module row.
    for (int r = 0; r < flags->model()->rowCount(); ++r)
        for (int c = 1; c < 8; ++c)
            ASSERT_EQ(cell(flags, r, c), QStringLiteral("√"));
    // The administrator also shows the first department ticked, although no grant row was made for
    // him here.
    EXPECT_EQ(cell(depts, 0, 0), QStringLiteral("√"));
    selectUser(w, QStringLiteral("u1"));
    const int row = gridRow(flags, 0, QStringLiteral("班级资料"));
    EXPECT_EQ(cell(flags, row, 1), QStringLiteral("√"));
    EXPECT_EQ(cell(flags, row, 2), QString());
    // u1 has no department grant, so his first department row shows no tick.
    EXPECT_EQ(cell(depts, 0, 0), QString());

    // My rights: the same grids, read-only, for the logged-in user.
    QWidget* mine = load(8012, QStringLiteral("u1"));
    ASSERT_NE(mine, nullptr);
    auto* myFlags = child<QTableView>(mine, "GridFlag");
    EXPECT_EQ(cell(myFlags, gridRow(myFlags, 0, QStringLiteral("班级资料")), 1), QStringLiteral("√"));
    EXPECT_EQ(cell(myFlags, gridRow(myFlags, 0, QStringLiteral("单科成绩")), 1), QString());
    // The name box shows u1's own stored name.
    EXPECT_EQ(child<QLineEdit>(mine, "edtRealName")->text(), QStringLiteral("u1名"));
}

TEST_P(Users, WindowOpensOnceAndOnlyWithRights) {
    QWidget* first = openUsers();
    // A second open returns the same window rather than a new one, and the MDI area still has one
    // subwindow.
    EXPECT_EQ(load(801), first);
    EXPECT_EQ(mdi->subWindowList().size(), 1);
    // Loading 999 or 805 gives no window and, per the check below, no prompt either.
    EXPECT_EQ(load(999), nullptr);
    EXPECT_EQ(load(805), nullptr);
    EXPECT_TRUE(prompts->shown().empty());

    mdi->closeAllSubWindows();
    addUser(QStringLiteral("u1"));
    // u1 has no right on this window, so loading it is refused with a prompt and nothing opens.
    EXPECT_EQ(load(801, QStringLiteral("u1")), nullptr);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("对不起!在当前模块中您没有任何执行权限!"));
    EXPECT_EQ(mdi->subWindowList().size(), 0);

    // With the "edit" right only, a user can change users but not add them.
    grant(QStringLiteral("u1"), QStringLiteral("FMSY_USERFLAGSET"), 0, 1);
    // With FMSY_USERFLAGSET granted 0 for new and 1 for edit, the window opens and its buttons
    // follow those rights: new and copy disabled, edit and update-mould enabled.
    QWidget* w = load(801, QStringLiteral("u1"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(child<QAbstractButton>(w, "btnNew")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(w, "btnEdit")->isEnabled());
    EXPECT_TRUE(child<QAbstractButton>(w, "btnUpdateMould")->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(w, "btnCopyFlag")->isEnabled());
}

// Two offices 修改 the same user, each window opened before either save: B gives him a department and
// saves; A's save of a right typed into its module grid is refused, the user keeps B's rights, and A's
// grid keeps the right typed.
TEST_P(Users, TheLaterOfTwoOfficesSavingOneUsersRightsIsRefused) {
    addUser(QStringLiteral("u1"));
    grant(QStringLiteral("u1"), QStringLiteral("FMCJ_ONESCORE"));
    gUserID = QStringLiteral("admin");
    QWidget* a = openUsers();
    ASSERT_NE(a, nullptr);
    a->window()->show();
    // B runs on its own second connection, so B's save and A's are separate sessions against the
    // same database.
    auto otherConn = db::Connection::open(conn().spec());
    Tfmsy_UserFlagSet b;
    b.setConnection(otherConn.get());
    b.initSet();
    b.show();
    const auto typeInto = [](QWidget* w, const char* gridName, int row, int column, const QString& text) {
        auto* g = child<QTableView>(w, gridName);
        typeIntoCell(g, g->model()->index(row, column), text);
    };
    // Both windows select u1 and enter edit mode before either saves, so each holds the rights as
    // they were before B's change.
    for (QWidget* w : {a, static_cast<QWidget*>(&b)}) {
        selectUser(w, QStringLiteral("u1"));
        click(w, "btnEdit");
    }
    auto* bDepts = child<QTableView>(&b, "DBGridEhDepart");
    typeInto(&b, "DBGridEhDepart", gridRow(bDepts, 1, QStringLiteral("002")), 0, QStringLiteral("1"));
    // B's save of the 002 grant goes first and succeeds.
    click(&b, "btnSave");
    ASSERT_EQ(prompts->lastText(), QStringLiteral("数据已成功保存！"));

    auto* aFlags = child<QTableView>(a, "GridFlag");
    const int row = gridRow(aFlags, 0, QStringLiteral("学生基本资料"));
    ASSERT_GE(row, 0);
    // Column 3 is the delete right on the module grid; A changes only this grid.
    typeInto(a, "GridFlag", row, 3, QStringLiteral("1")); // 删除
    EXPECT_EQ(cell(aFlags, row, 3), QStringLiteral("√"));
    // A's save is refused with the stale-data message. It names the department-rights table, the
    // one B changed, even though A edited only the module grid.
    click(a, "btnSave");
    EXPECT_EQ(prompts->lastText(),
              QStringLiteral(
                  "数据已被其他用户修改或删除（表 用户科系权限，关键字 用户代码=u1），请重新打开后再修改！"));
    // The database keeps B's state: no delete right from A, and B's 002 grant.
    EXPECT_EQ(
        rows(QStringLiteral("select PrgModName_EN, CanDelete from sy_UsersFlagList where UserID = 'u1'")),
        QStringList{QStringLiteral("FMCJ_ONESCORE|0")});
    EXPECT_EQ(rows(QStringLiteral("select DepartNO from sy_UsersFlagInDepart where UserID = 'u1'")),
              QStringList{QStringLiteral("002")});
    // A keeps the typed tick and its save button stays enabled, so the refusal loses nothing that
    // was typed.
    EXPECT_EQ(cell(aFlags, row, 3), QStringLiteral("√"));
    EXPECT_TRUE(child<QAbstractButton>(a, "btnSave")->isEnabled());
}

// One instance per database kind, as in the rules tests.
INSTANTIATE_TEST_SUITE_P(Db, Users, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
} // namespace tavu::test
