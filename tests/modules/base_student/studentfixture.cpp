/*
 * Sets up the fixture for tests of the students window. Each test gets a fresh database of the
 * parameterised kind, seeded with departments, classes and students, and opens the window by
 * looking up the "Load_Prandel" entry in a shared library with dlopen and dlsym. SetUp must run
 * before open(), because open() passes conn() and m_host to the entry. TearDown closes the window
 * before it drops the database, so the window is gone while its connection still exists. The
 * helpers find widgets by object name: choose() selects a tree node, moveTo() and type() edit the
 * current row of the editing grid, columnTexts() reads the browsing grid, and count() and text()
 * check stored rows with scalar queries. Per-user INI settings are removed in SetUp and can be
 * written by writeSetting before open().
 */
#include "tests/modules/base_student/studentfixture.h"

#include "common/helpers.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"
#include "schema/schema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace tavu::test {

namespace {

// The library handle is a function-local static, so dlopen runs once per process and the library
// stays loaded across tests. RTLD_NOW resolves every symbol at load time, so an unresolved
// dependency shows up here. If dlopen fails, the static stays null and every later call returns
// null without trying again. A missing "Load_Prandel" symbol also gives null, and open() reports
// dlerror() in both cases.
LoadPrandelFn entry() {
    static void* handle = dlopen(TAVU_PRANDEL_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return reinterpret_cast<LoadPrandelFn>(dlsym(handle, "Load_Prandel"));
}

} // namespace

void StudentWindowTest::SetUp() {
    // GetParam() is one of the database kinds from TAVU_DB_KINDS. The fixture owns the database so
    // that TearDown can destroy it after the window has closed.
    m_db = std::make_unique<TestDatabase>(GetParam());
    // The account-role schema has to exist before the deletes and inserts below, which assume
    // bs_Depart, bs_Class and bs_Student.
    schema::ensureSchema(conn(), schema::DbRole::Account);
    // Only the departments each test makes (a new database also has "000" for the public courses).
    conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
    // The code lists come with the code-list window; a database without them gets empty ones.
    if (!conn().hasTable(QStringLiteral("bs_League")))
        conn().exec(QStringLiteral(
            "create table bs_League (LeagueNO varchar(2) primary key, LeagueName varchar(30))"));
    if (!conn().hasTable(QStringLiteral("bs_OtherCode")))
        conn().exec(QStringLiteral(
            "create table bs_OtherCode (TypeID varchar(20), Code varchar(20), Name varchar(50))"));
    // Clearing the table first leaves exactly the two codes, whether the table was just created or
    // came with rows. A second '01' would clash with the primary key.
    conn().exec(QStringLiteral("delete from bs_League"));
    conn().exec(QStringLiteral("insert into bs_League (LeagueNO, LeagueName) values ('01', '共青团员')"));
    conn().exec(QStringLiteral("insert into bs_League (LeagueNO, LeagueName) values ('02', '群众')"));

    // C1 gets four students with SN_NO 1 to 4: C103 is transferred out and C104 is suspended, so
    // the default hide filter lists three of them. Class 'L2345678901234' has a 14-character code,
    // so a generated number (code plus a two-digit SN_NO) reaches 16 characters.
    for (const char* sql : {
             "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)",
             "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
             "('001', 'C1', '计算机1班', 2024, 3, 0)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
             "('001', 'C2', '计算机2班', 2024, 3, 0)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
             "('001', 'G1', '计算机毕业班', 2020, 3, 1)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
             "('002', 'D1', '数控1班', 2024, 3, 0)",
             "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) values "
             "('001', 'L2345678901234', '长代码班', 2024, 3, 0)",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) values "
             "('C101', '001', 'C1', 1, '张三', '男')",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) values "
             "('C102', '001', 'C1', 2, '李四', '女')",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, "
             "IsTurnSchoolOut) values "
             "('C103', '001', 'C1', 3, '王五', '男', 1)",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, IsSuspend) "
             "values "
             "('C104', '001', 'C1', 4, '赵六', '女', 1)",
             "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, WebPassWord) "
             "values "
             "('D101', '002', 'D1', 1, '钱七', '男', 'secret77')",
         })
        conn().exec(QString::fromUtf8(sql));

    // Every test starts without settings files of earlier tests.
    for (const char* user : {"admin", "clerk"})
        QDir(userFolderOf(QString::fromLatin1(user))).removeRecursively();
    // The window gets no main window or MDI area. Its messages go through tavu::prompter, and the
    // tests read them through `prompts`.
    m_host.mainWindow = nullptr;
    m_host.mdiArea = nullptr;
    m_host.prompter = &tavu::prompter;
}

// The window holds a pointer to conn(), so it is closed before m_db is released.
void StudentWindowTest::TearDown() {
    closeWindow();
    m_db.reset();
}

// Any earlier window is closed first, so only one window is live per fixture.
QWidget* StudentWindowTest::open(const QString& user) {
    closeWindow();
    LoadPrandelFn load = entry();
    if (!load) {
        ADD_FAILURE() << "libPrandel.so not loaded: " << dlerror();
        return nullptr;
    }
    // The QByteArray keeps the UTF-8 bytes alive for the call, because constData() points into it.
    const QByteArray u = user.toUtf8();
    // 105 is the window's function code, and "fmbs_Student" is the same module name that
    // addLimitedUser grants rights on.
    m_window = load(qApp, &m_host, 105, u.constData(), "fmbs_Student", &conn(), "");
    return m_window;
}

void StudentWindowTest::closeWindow() {
    if (m_window) {
        m_window->close();
        // close() may only schedule deletion. Sending the DeferredDelete events destroys the
        // window now, and processEvents flushes the rest, so a following open() starts after the
        // old window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // m_window is a QPointer and goes null by itself once deleted. The explicit reset also covers
    // a window that close() only hid.
    m_window = nullptr;
}

// NoLimitForDepart 'F' limits the user to the departments listed in sy_UsersFlagInDepart. The
// rights row grants everything on fmbs_Student except CanCheck. An empty departs list leaves the
// user with no department.
void StudentWindowTest::addLimitedUser(const QString& user, const QStringList& departs) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values "
                               "(:U, '录入员', 1, 'F')"),
                {{QStringLiteral("U"), user}});
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport, CanCheck) values (:U, 'fmbs_Student', 1, 1, "
                       "1, 1, 1, 1, 1, 0)"),
        {{QStringLiteral("U"), user}});
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:U, :D, 1)"),
                    {{QStringLiteral("U"), user}, {QStringLiteral("D"), d}});
}

void StudentWindowTest::writeSetting(const QString& user, const QString& section, const QString& key,
                                     const QString& value) {
    const QString file = userFolderOf(user) + QStringLiteral("/MyConFig.Ini");
    // SetUp removed the user folder, so it is recreated here. The file is created only when
    // missing, so several calls add their keys to one file.
    QDir().mkpath(userFolderOf(user));
    if (!QFile::exists(file)) CreateEmptyFile(file);
    // A fatal assertion inside a void helper returns only from the helper; the calling test keeps
    // running.
    ASSERT_TRUE(WriteIniStr(file, section, key, value));
}

void StudentWindowTest::click(const char* button) {
    auto* b = child<QAbstractButton>(button);
    // The button's object name is streamed into the failure message so the missing widget can be
    // identified.
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

void StudentWindowTest::choose(const QString& code) {
    QTreeWidget* t = tree();
    ASSERT_NE(t, nullptr);
    // An empty code selects the first top-level item, the root node, and skips the search.
    QTreeWidgetItem* found = code.isEmpty() ? t->topLevelItem(0) : nullptr;
    for (QTreeWidgetItemIterator it(t); *it && !found; ++it)
        if ((*it)->text(0).endsWith(QLatin1Char('[') + code + QLatin1Char(']'))) found = *it;
    ASSERT_NE(found, nullptr) << code.toStdString();
    // Clearing the current item first means setCurrentItem reports a change even when the node is
    // already current, so the window re-reads its list each time.
    t->setCurrentItem(nullptr);
    t->setCurrentItem(found);
}

// Compares the header's display text exactly and returns the first matching column. Callers must
// handle -1: moveTo asserts on it, and columnTexts returns an empty list.
int StudentWindowTest::column(QTableView* grid, const QString& title) {
    QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title) return c;
    return -1;
}

QStringList StudentWindowTest::columnTexts(const QString& title) const {
    QStringList out;
    QTableView* g = browseGrid();
    const int c = column(g, title);
    if (c < 0) return out;
    // Rows are read in model order. An unknown title gives an empty list, so a comparison with an
    // expected list fails instead of crashing.
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, c).data().toString();
    return out;
}

void StudentWindowTest::moveTo(const QString& title) {
    QTableView* g = editGrid();
    const int c = column(g, title);
    ASSERT_GE(c, 0) << title.toStdString();
    // Without a valid current cell, the last row is used, which after btnNew is the appended row.
    // With no rows this gives -1, and index() then returns an invalid index.
    const int r = g->currentIndex().isValid() ? g->currentIndex().row() : g->model()->rowCount() - 1;
    g->setCurrentIndex(g->model()->index(r, c));
}

void StudentWindowTest::type(const QString& title, const QVariant& value) {
    moveTo(title);
    QTableView* g = editGrid();
    // The value goes in through the model with EditRole rather than through an editor widget.
    // moveTo runs first so the window sees the cursor on that cell, as it would when a user types
    // there.
    g->model()->setData(g->currentIndex(), value, Qt::EditRole);
}

int StudentWindowTest::count(const QString& sql) {
    // Takes the first column of the first result row, converted to int.
    return conn().scalar(sql).toInt();
}

QString StudentWindowTest::text(const QString& sql) {
    // Trimmed so that padding in fixed-width columns does not affect comparisons.
    return conn().scalar(sql).toString().trimmed();
}

} // namespace tavu::test
