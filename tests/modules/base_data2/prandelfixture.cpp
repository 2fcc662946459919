/*
 * Fixture for tests that load the module library at run time, open its windows by number through
 * the library's Load_Prandel entry, and drive those windows by their object names. SetUp builds a
 * fresh database of the parameter's kind, applies the account schema track and removes the "000"
 * department. TearDown deletes the module's top-level windows before it drops the database,
 * because every window was given a pointer to that connection. The static helpers work only on the
 * widgets they are given. The row helpers use the fixture's connection, so they are valid only
 * between SetUp and TearDown.
 */
#include "tests/modules/base_data2/prandelfixture.h"

#include "platform/db/command.h"
#include "schema/steps.h"

#include <QApplication>
#include <QLibrary>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

namespace tavu::test {

namespace {

// Resolves the entry once per process: the static lambda runs on the first call only, and every
// later call returns the cached pointer. A failed lookup is cached as well, so every later call
// also returns null. The QLibrary is a function-local static, so the library stays loaded while
// the pointer is in use.
LoadPrandelFn entry() {
    static LoadPrandelFn fn = [] {
        static QLibrary lib(QStringLiteral(TAVU_PRANDEL_FILE));
        return reinterpret_cast<LoadPrandelFn>(lib.resolve("Load_Prandel"));
    }();
    return fn;
}

} // namespace

void PrandelTest::SetUp() {
    // Each parameterised instance gets its own database of the kind chosen by GetParam(), so no
    // rows carry over between tests or between database kinds.
    m_db = std::make_unique<TestDatabase>(GetParam());
    // The schema must exist before the delete below, which needs the bs_Depart table.
    schema::applyTrack(m_db->conn(), schema::accountTrack());
    // Only the departments each test makes (a new database also has "000" for the public courses).
    m_db->conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
    // The host given to every opened window carries this prompter function.
    m_host.prompter = &tavu::prompter;
    // This check comes after the database is built. A fatal failure here skips the test body, but
    // TearDown still runs and frees the database.
    ASSERT_NE(entry(), nullptr) << "Load_Prandel not found in " << TAVU_PRANDEL_FILE;
}

void PrandelTest::TearDown() {
    // Freeing one window frees its menus too, which are top-level widgets of their own: take guarded
    // pointers of the windows first, then free what is still there.
    QList<QPointer<QWidget>> windows;
    // Only widgets whose name starts with "fmbs_", in any letter case, are collected; other
    // top-level widgets are left alone.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("fmbs_"), Qt::CaseInsensitive)) windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // The database goes only after the windows are gone, since each window was handed a pointer to
    // its connection.
    m_db.reset();
}

// The byte array must outlive the call, because constData() points into it. The entry is called
// without a null check, so this relies on SetUp's assertion having passed.
QWidget* PrandelTest::open(int code, const QString& user) {
    const QByteArray u = user.toUtf8();
    return entry()(qApp, &m_host, code, u.constData(), "", &m_db->conn(), "");
}

// A failed ASSERT here returns from this helper only; the calling test keeps running, so later
// steps may report follow-on failures.
void PrandelTest::click(QWidget* w, const char* button) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button << " is disabled";
    b->click();
}

// Returns null when no table view has that name; callers do not check.
QTableView* PrandelTest::grid(QWidget* w, const char* name) {
    return w->findChild<QTableView*>(QString::fromLatin1(name));
}

// Compares the horizontal header text exactly, so a title such as "教师代码**" must include its
// asterisks. The first matching column wins, and the result is -1 when none matches.
int PrandelTest::columnOf(QAbstractItemModel* m, const QString& title) {
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title) return c;
    return -1;
}

void PrandelTest::setCell(QTableView* g, int row, const QString& title, const QVariant& value) {
    const int col = columnOf(g->model(), title);
    ASSERT_GE(col, 0) << title.toStdString();
    // setData returning false, for example on a read-only cell, fails here with the title in the
    // message.
    ASSERT_TRUE(g->model()->setData(g->model()->index(row, col), value, Qt::EditRole)) << title.toStdString();
}

QString PrandelTest::cell(QTableView* g, int row, const QString& title) {
    const int col = columnOf(g->model(), title);
    // A missing column yields a marker text instead of an index at column -1, so the EXPECT that
    // compares it prints the missing title.
    if (col < 0) return QStringLiteral("<no column %1>").arg(title);
    return g->model()->data(g->model()->index(row, col), Qt::DisplayRole).toString();
}

// Only the direct children of the first top-level item are searched. A node matches when its text
// contains the code in square brackets; for example, code "001" matches any text holding "[001]".
void PrandelTest::chooseNode(QWidget* w, const QString& code) {
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    if (code.isEmpty()) {
        // Clearing first makes choosing the root a real change, even when the root was already
        // current.
        tree->setCurrentItem(nullptr);
        tree->setCurrentItem(root);
        return;
    }
    // The first matching child wins; a child deeper in the tree is never reached.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).contains(QLatin1Char('[') + code + QLatin1Char(']'))) {
            tree->setCurrentItem(root->child(i));
            return;
        }
    FAIL() << "no tree node " << code.toStdString();
}

// Every department made here has HasMajor 0.
void PrandelTest::addDepart(const QString& no, const QString& name) {
    conn().exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values (:n, :m, 0)"),
                {{QStringLiteral("n"), no}, {QStringLiteral("m"), name}});
}

// Every class gets the same fixed entry date, entry year 2024 and three study years. Only its
// department, number, name and graduated flag vary.
void PrandelTest::addClass(const QString& depart, const QString& classNo, const QString& name,
                           int graduated) {
    conn().exec(
        QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, "
                       "IsGraduated) values (:d, :c, :n, '2024-09-01 00:00:00', 2024, 3, :g)"),
        {{QStringLiteral("d"), depart},
         {QStringLiteral("c"), classNo},
         {QStringLiteral("n"), name},
         {QStringLiteral("g"), graduated}});
}

// The user name doubles as the real name. The user gets one rights row, granting every right, for
// the single window key. Each department in the list adds one access row, and an empty list adds
// none.
void PrandelTest::addUser(const QString& user, const QString& windowKey, const QStringList& departs) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:u, :u, 1)"),
                {{QStringLiteral("u"), user}});
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport) values (:u, :k, 1, 1, 1, 1, 1, 1, 1)"),
        {{QStringLiteral("u"), user}, {QStringLiteral("k"), windowKey}});
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:u, :d, 1)"),
                    {{QStringLiteral("u"), user}, {QStringLiteral("d"), d}});
}

QVariant PrandelTest::scalar(const QString& sql, const QVariantMap& params) {
    return conn().scalar(sql, params);
}

} // namespace tavu::test
