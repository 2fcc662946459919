/*
 * Sets up the HulvaneTest fixture and its helpers. SetUp loads the module entry, builds a fresh
 * account database of the parameter's kind, fills it with the small school, installs the scripted
 * prompter and makes admin the current user. open then calls the entry with a function code as a
 * given user. The look-up helpers read the database, and the widget helpers find window parts by
 * object name and grid columns by header caption. TearDown closes the windows and runs their
 * deferred deletes, then drops the prompter and finally the database, so no window outlives the
 * connection it was given.
 */
#include "tests/modules/dormitory/hulvanefixture.h"
#include "tests/support/nextdialog.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "schema/schema.h"

#include <QApplication>
#include <QLibrary>
#include <QSqlRecord>
#include <QTimer>

namespace tavu::test {

namespace {

// The function-local static QLibrary loads the library on first use and is reused after that.
// Returns null when loading fails, and resolve gives null when "Load_Zentaro"'s counterpart
// "Load_Hulvane" is absent; SetUp stops on either.
LoadModuleFn loadEntry() {
    static QLibrary lib(QStringLiteral(TAVU_HULVANE_FILE));
    if (!lib.isLoaded() && !lib.load()) return nullptr;
    return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Hulvane"));
}

// Installed as the host's prompter callback, so the module's message boxes reach the process-wide
// prompter that the emplaced PrompterScope scripts.
Prompter& hostPrompter() {
    return prompter();
}

// The school every test starts from. Department 001 has two classes (one graduated), 002 one.
// Students: 6 boys and girls in 001's classes, 2 in 002's. Buildings A (rooms A101 boys, A102
// girls, A103 empty "T") and B (B201 "F", B202 without sex). Nobody lives anywhere yet.
const char* const kFixture[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
    "values ('001', 'C2401', '24级计算机1班', 2024, 3, 0)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
    "values ('001', 'C2001', '20级计算机1班', 2020, 3, 1)",
    "insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, IsGraduated) "
    "values ('002', 'M2501', '25级数控1班', 2025, 3, 0)",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S01', '张一', '男', "
    "'001', 'C2401')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S02', '王二', '男', "
    "'001', 'C2401')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S03', '李三', '女', "
    "'001', 'C2401')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S04', '赵四', '女', "
    "'001', 'C2401')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S05', '钱五', '男', "
    "'001', 'C2001')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S06', '孙六', '女', "
    "'001', 'C2001')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S07', '周七', '男', "
    "'002', 'M2501')",
    "insert into bs_Student (StudentNO, StudentName, Sex, DepartNO, ClassNO) values ('S08', '张一', '女', "
    "'002', 'M2501')",
    "insert into bs_RoomBuild (RoomBuildNO, RoomBuildName, ManagerName) values ('A', '一号楼', '刘管')",
    "insert into bs_RoomBuild (RoomBuildNO, RoomBuildName, ManagerName) values ('B', '二号楼', '陈管')",
    "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO, DepartNO) values ('A', "
    "'A101', '一零一', '男', 4, '8001', '001')",
    "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO, DepartNO) values ('A', "
    "'A102', '一零二', '女', 6, '8002', '001')",
    "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('A', 'A103', "
    "'一零三', 'T', 2, '8003')",
    "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('B', 'B201', "
    "'二零一', 'F', 8, '9001')",
    "insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, TelNO) values ('B', 'B202', "
    "'二零二', '', 4, '9002')",
};

} // namespace

void HulvaneTest::SetUp() {
    m_load = loadEntry();
    // A fatal failure in SetUp keeps the test body from running. Derived fixtures must check
    // HasFatalFailure before going on.
    ASSERT_NE(m_load, nullptr) << "libHulvane.so or its entry is missing";
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::ensureSchema(m_db->conn(), schema::DbRole::Account);
    // Deletes department 000 so the department list holds only the fixture's 001 and 002.
    m_db->conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
    for (const char* sql : kFixture)
        m_db->conn().exec(QString::fromUtf8(sql));
    // The prompter is emplaced only after the database is filled. TearDown resets it before the
    // database for the same pairing.
    m_prompter.emplace();
    m_host.prompter = &hostPrompter;
    // The global user is set before InitUserPaths, the same order open uses on each call.
    gUserID = QStringLiteral("admin");
    InitUserPaths();
}

void HulvaneTest::TearDownWindows() {
    // Closes every top-level widget, dialogs included. Sending the DeferredDelete events then runs
    // pending deleteLater calls, so the windows are really destroyed before the connection goes.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void HulvaneTest::TearDown() {
    TearDownWindows();
    // The order matters: windows first, then the prompter, then the database.
    m_prompter.reset();
    m_db.reset();
}

QWidget* HulvaneTest::open(int code, const QString& user) {
    gUserID = user;
    InitUserPaths();
    // The QByteArray keeps the UTF-8 bytes alive for the call, since constData points into it.
    const QByteArray u = user.toUtf8();
    QWidget* w = m_load(qApp, &m_host, code, u.constData(), "", &m_db->conn());
    // Lets work queued while the window was built run before the test inspects it.
    QCoreApplication::processEvents();
    return w;
}

void HulvaneTest::addUser(const QString& user, const QStringList& windowKeys, const QStringList& departs,
                          int canNew, int canEdit, int canDelete) {
    // The one :U value fills both UserID and RealName. NoLimitForDepart 'F' makes the department
    // rows below the user's only departments.
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values "
                               "(:U, :U, 1, 'F')"),
                {{QStringLiteral("U"), user}});
    // Writes one rights row per window key, with browse, seek, print and export fixed at 1. An
    // empty key list leaves the user with no window rights.
    for (const QString& key : windowKeys)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                        "CanBrowse, CanSeek, CanPrint, CanExport) values (:U, :K, :N, :E, :D, 1, 1, 1, 1)"),
                    {{QStringLiteral("U"), user},
                     {QStringLiteral("K"), key},
                     {QStringLiteral("N"), canNew},
                     {QStringLiteral("E"), canEdit},
                     {QStringLiteral("D"), canDelete}});
    // Writes one CanAccess row per department. An empty list gives the user no department.
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:U, :D, 1)"),
                    {{QStringLiteral("U"), user}, {QStringLiteral("D"), d}});
}

int HulvaneTest::count(const QString& sql, const QVariantMap& params) {
    // A NULL result or no row converts to 0.
    return conn().scalar(sql, params).toInt();
}

QString HulvaneTest::text(const QString& sql, const QVariantMap& params) {
    const QVariant v = conn().scalar(sql, params);
    // NULL becomes an empty string, and other values are trimmed so padded fixed-width text
    // compares plainly.
    return v.isNull() ? QString() : v.toString().trimmed();
}

QStringList HulvaneTest::rows(const QString& sql, const QVariantMap& params) {
    return rowsOf(conn(), sql, params, QStringLiteral("~"));
}

QStringList HulvaneTest::roomManRows() {
    QStringList r = rows(
        QStringLiteral("select RoomBuildNO, RoomNO, StudentNO, StudentName, BedNO, ClassNO from rm_RoomMan"));
    // Sorted here because the query has no order by, which makes before and after comparisons
    // independent of storage order.
    r.sort();
    return r;
}

QStringList HulvaneTest::studentRoomRows() {
    return rows(
        QStringLiteral("select StudentNO, RoomNO, BedNO, RoomTelNO from bs_Student order by StudentNO"));
}

QStringList HulvaneTest::bedColumnRows() {
    QString cols;
    // Builds ", NO1, ..., NO20", all twenty bed columns after RoomNO.
    for (int k = 1; k <= 20; ++k)
        cols += QStringLiteral(", NO%1").arg(k);
    return rows(QStringLiteral("select RoomNO") + cols + QStringLiteral(" from bs_Room order by RoomNO"));
}

QToolButton* HulvaneTest::button(QWidget* w, const char* name) {
    // A null window or a missing child gives null and records a non-fatal failure naming the
    // button.
    auto* b = w ? w->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(b, nullptr) << name;
    return b;
}

void HulvaneTest::press(QWidget* w, const char* name) {
    auto* b = w ? w->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    // ASSERT here returns only from press and not from the calling test. The caller goes on after
    // a missing or disabled button.
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
    // Runs the events the click queued, such as dialogs or refreshes, before returning.
    QCoreApplication::processEvents();
}

QTableView* HulvaneTest::grid(QWidget* w, const char* name) {
    auto* g = w ? w->findChild<QTableView*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(g, nullptr) << name;
    return g;
}

int HulvaneTest::column(QTableView* g, const QString& title) {
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->model()->headerData(c, Qt::Horizontal).toString() == title) return c;
    ADD_FAILURE() << "no column " << title.toStdString();
    return -1;
}

QString HulvaneTest::cell(QTableView* g, int row, const QString& title) {
    return g->model()->index(row, column(g, title)).data().toString();
}

bool HulvaneTest::type(QTableView* g, int row, const QString& title, const QVariant& value) {
    const QModelIndex i = g->model()->index(row, column(g, title));
    // Moves the view's current index to the edited cell first, as a user's edit would, before
    // writing through the model. The return value is setData's.
    g->setCurrentIndex(i);
    return g->model()->setData(i, value, Qt::EditRole);
}

int HulvaneTest::rowOf(QTableView* g, const QString& title, const QString& value) {
    const int c = column(g, title);
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, c).data().toString().trimmed() == value) return r;
    return -1;
}

void HulvaneTest::chooseNode(QWidget* w, int depth, const QString& code) {
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* target = depth == 0 ? root : nullptr;
    // Breadth-first search from the root at depth 0. A node matches only when its column-0
    // UserRole data equals the code at exactly the requested depth, and the search stops at the
    // first match.
    QList<QPair<QTreeWidgetItem*, int>> todo{{root, 0}};
    while (!target && !todo.isEmpty()) {
        const auto [item, d] = todo.takeFirst();
        if (d == depth && item->data(0, Qt::UserRole).toString() == code) target = item;
        for (int i = 0; i < item->childCount(); ++i)
            todo.append({item->child(i), d + 1});
    }
    ASSERT_NE(target, nullptr) << "no node " << code.toStdString();
    // Clearing the current item before setting it makes the selection change fire even when the
    // target was already current.
    tree->setCurrentItem(nullptr);
    tree->setCurrentItem(target);
    QCoreApplication::processEvents();
}

} // namespace tavu::test
