/*
 * Fixture for the organisation tests: it loads the module library, then builds a database of the
 * parameter's kind with the account schema and a fixed set of departments, majors and classes.
 * open() sets the current user before calling the library's entry, so the per-user paths follow
 * the user. Every action pumps the event queue afterwards. TearDown closes every top-level widget
 * and flushes deferred deletions before it frees the prompter scope and the database. Unlike the
 * base_data2 fixture, the lookup helpers record a non-fatal failure and return null or -1 instead
 * of stopping the test.
 */
#include "tests/modules/base_org/basefixture.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "schema/schema.h"

#include <QApplication>
#include <QLibrary>

namespace tavu::test {

namespace {

// The library object is created once; later calls load it only if it is not yet loaded. A failed
// load gives null, and the symbol is looked up again on each call.
LoadPrandelFn loadEntry() {
    static QLibrary lib(QStringLiteral(TAVU_PRANDEL_FILE));
    if (!lib.isLoaded() && !lib.load()) return nullptr;
    return reinterpret_cast<LoadPrandelFn>(lib.resolve("Load_Prandel"));
}

// A plain function to store in the host; it forwards to prompter().
Prompter& hostPrompter() {
    return prompter();
}

// The organisation every test starts from: three departments (003 without majors), majors and
// classes of 001 and 002 (one graduated).
const char* const kFixture[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 1)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 1)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('003', '基础部', 0)",
    "insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values ('00101', '计算机应用', '001', "
    "3)",
    "insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values ('00201', '数控技术', '002', 3)",
    "insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('001', '00101', '2024001010101', '24级计算机1班', '2024-09-01 00:00:00', 2024, 3, 0)",
    "insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('001', '00101', '2020001010101', '20级计算机1班', '2020-09-01 00:00:00', 2020, 3, 1)",
    "insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
    "values ('002', '00201', '2025002010101', '25级数控1班', '2025-09-01 00:00:00', 2025, 3, 0)",
};

} // namespace

void BaseOrgTest::SetUp() {
    // The entry is checked first, so a missing library stops SetUp before any database is built.
    m_load = loadEntry();
    ASSERT_NE(m_load, nullptr) << "libPrandel.so or its entry is missing";
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::ensureSchema(m_db->conn(), schema::DbRole::Account);
    // Only the departments each test makes (a new database also has "000" for the public courses).
    m_db->conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
    // The rows go in array order: departments before the majors and classes that refer to them.
    for (const char* sql : kFixture)
        m_db->conn().exec(QString::fromUtf8(sql));
    // A fresh prompter scope per test; TearDown resets it before the database.
    m_prompter.emplace();
    m_host.prompter = &hostPrompter;
    // Sets the default user and its paths before any window opens.
    gUserID = QStringLiteral("admin");
    InitUserPaths();
}

void BaseOrgTest::TearDown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_db.reset();
}

// With c null, the fixture's own connection is used. processEvents lets work that the window
// queued while opening run before the test inspects it.
QWidget* BaseOrgTest::open(int code, const QString& user, db::Connection* c) {
    gUserID = user;
    InitUserPaths();
    const QByteArray u = user.toUtf8();
    QWidget* w = m_load(qApp, &m_host, code, u.constData(), "", c ? c : &m_db->conn(), "");
    QCoreApplication::processEvents();
    return w;
}

// The user gets one rights row per window key, each granting every right, and one access row per
// department.
void BaseOrgTest::addUser(const QString& user, const QStringList& windowKeys, const QStringList& departs) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:U, :U, 1)"),
                {{QStringLiteral("U"), user}});
    for (const QString& key : windowKeys)
        conn().exec(
            QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                           "CanBrowse, CanSeek, CanPrint, CanExport) values (:U, :K, 1, 1, 1, 1, 1, 1, 1)"),
            {{QStringLiteral("U"), user}, {QStringLiteral("K"), key}});
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:U, :D, 1)"),
                    {{QStringLiteral("U"), user}, {QStringLiteral("D"), d}});
}

int BaseOrgTest::count(const QString& sql, const QVariantMap& params) {
    return conn().scalar(sql, params).toInt();
}

QString BaseOrgTest::text(const QString& sql, const QVariantMap& params) {
    const QVariant v = conn().scalar(sql, params);
    // A null result becomes an empty string; any other result is trimmed, so surrounding spaces in
    // stored text do not affect comparisons.
    return v.isNull() ? QString() : v.toString().trimmed();
}

QToolButton* BaseOrgTest::button(QWidget* w, const char* name) {
    auto* b = w ? w->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
    // Non-fatal: the test continues and the caller receives null.
    EXPECT_NE(b, nullptr) << name;
    return b;
}

void BaseOrgTest::press(QWidget* w, const char* name) {
    QToolButton* b = button(w, name);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
    // Lets the click's queued effects finish before the next step.
    QCoreApplication::processEvents();
}

QTableView* BaseOrgTest::grid(QWidget* w, const char* name) {
    auto* g = w ? w->findChild<QTableView*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(g, nullptr) << name;
    return g;
}

// Exact header match; the first matching column wins. A missing title is recorded as a failure,
// and -1 is returned.
int BaseOrgTest::column(QTableView* g, const QString& title) {
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
    ADD_FAILURE() << "no column " << title.toStdString();
    return -1;
}

QString BaseOrgTest::cell(QTableView* g, int row, const QString& title) {
    return g->model()->index(row, column(g, title)).data().toString();
}

bool BaseOrgTest::type(QTableView* g, int row, const QString& title, const QVariant& value) {
    const QModelIndex i = g->model()->index(row, column(g, title));
    // A bool is set as a check state, true as Checked and false as Unchecked; any other value is
    // typed in through the edit role. Returns whether the model accepted it.
    if (value.typeId() == QMetaType::Bool)
        return g->model()->setData(i, value.toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return g->model()->setData(i, value, Qt::EditRole);
}

// Compares each cell in the column after trimming; the first matching row wins, and -1 means none.
int BaseOrgTest::rowOf(QTableView* g, const QString& title, const QString& value) {
    const int c = column(g, title);
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, c).data().toString().trimmed() == value) return r;
    return -1;
}

void BaseOrgTest::chooseNode(QWidget* w, const QString& code) {
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* target = code.isEmpty() ? root : nullptr;
    for (int i = 0; !target && i < root->childCount(); ++i)
        if (root->child(i)->text(0).endsWith(QLatin1Char('[') + code + QLatin1Char(']')))
            target = root->child(i);
    ASSERT_NE(target, nullptr) << "no node " << code.toStdString();
    // Moving away first makes the choice a change even when the node was already current.
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(target);
    // Lets the reaction to the new node, such as reloading the grid, finish before the test reads
    // it.
    QCoreApplication::processEvents();
}

} // namespace tavu::test
