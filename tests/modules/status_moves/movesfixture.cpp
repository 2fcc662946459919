/*
 * Sets up each status-moves test on a fresh account database of the parameter's kind. Class entry
 * years are counted back from the server's current year, so each class's age relative to that year
 * is the same on every run. open() reaches the windows through the same Load_Vardosi entry, and
 * the add helpers insert users and students with bound values. refuseRows() and dropRefusals()
 * share the m_refused list, in which each refusal is recorded by table and name so it can be taken
 * away again.
 */
#include "tests/modules/status_moves/movesfixture.h"

#include "common/helpers.h"
#include "schema/steps.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLibrary>
#include <QPointer>

namespace tavu::test {

namespace {

// Looked up once and cached, a null result included. The static QLibrary keeps the library loaded
// for the rest of the run.
LoadModuleFn entry() {
    static LoadModuleFn fn = [] {
        static QLibrary lib(QStringLiteral(TAVU_VARDOSI_FILE));
        return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Vardosi"));
    }();
    return fn;
}

} // namespace

void MovesTest::SetUp() {
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::applyTrack(m_db->conn(), schema::accountTrack());
    m_host.prompter = &tavu::prompter;
    ASSERT_NE(entry(), nullptr) << "Load_Vardosi not found in " << TAVU_VARDOSI_FILE;
    auto& c = conn();
    // Read from the database server, not the local clock. It is read before any class is made
    // because every entry year below is counted from it.
    m_year = GetServerNow(&c).date().year();
    c.exec(QStringLiteral("delete from bs_Depart"));
    c.exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('D01', '计算机系')"));
    c.exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('D02', '机电系')"));
    // InDate is September 1 of the entry year. For example, C01 with entered Y-3 gets InYear Y-3,
    // an InDate of September 1 of Y-3, and 3 study years.
    const auto cls = [&](const char* d, const QString& no, const char* name, int entered, int years, int men,
                         int graduated) {
        c.exec(
            QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, "
                           "MasterName, ManNum, IsGraduated) values (:d, :c, :n, :i, :y, :s, :m, :k, :g)"),
            {{QStringLiteral("d"), QString::fromUtf8(d)},
             {QStringLiteral("c"), no},
             {QStringLiteral("n"), QString::fromUtf8(name)},
             {QStringLiteral("i"), QDate(entered, 9, 1)},
             {QStringLiteral("y"), entered},
             {QStringLiteral("s"), years},
             {QStringLiteral("m"), QStringLiteral("王老师")},
             {QStringLiteral("k"), men},
             {QStringLiteral("g"), graduated}});
    };
    cls("D01", QStringLiteral("C01"), "软件一班", m_year - 3, 3, 30, 0);
    cls("D01", QStringLiteral("C02"), "软件二班", m_year - 2, 3, 25, 0);
    // C08 is the only class stored with IsGraduated 1.
    cls("D01", QStringLiteral("C08"), "老班", m_year - 3, 3, 20, 1);
    // C'Q carries a single quote, so any SQL built by pasting class codes into its text breaks on
    // it.
    cls("D02", QStringLiteral("C'Q"), "机电一班", m_year - 4, 4, 12, 0);
    cls("D02", QStringLiteral("C09"), "机电二班", m_year - 5, 3, 40, 0);
    addStudent(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S1"), QStringLiteral("张三"));
    addStudent(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S2"), QStringLiteral("李四"));
    addStudent(QStringLiteral("D02"), QStringLiteral("C'Q"), QStringLiteral("S3"), QStringLiteral("王五"));
}

// The module's windows, found by the fmxj_ prefix in any case and guarded by QPointer, are deleted
// before the database they were handed.
void MovesTest::TearDown() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("fmxj_"), Qt::CaseInsensitive)) windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    m_db.reset();
}

QWidget* MovesTest::open(int code, const QString& user) {
    const QByteArray u = user.toUtf8();
    // u keeps the UTF-8 user name alive for the whole call.
    return entry()(qApp, &m_host, code, u.constData(), "", &m_db->conn());
}

// The real name is 用户 plus the user id. Browse, seek, print and export are always granted, edit,
// new and delete follow the flags, and the CanCheck column is left out.
void MovesTest::addUser(const QString& user, const QString& windowKey, const QStringList& departs,
                        bool canEdit, bool canNew, bool canDelete) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:u, :n, 1)"),
                {{QStringLiteral("u"), user}, {QStringLiteral("n"), QStringLiteral("用户") + user}});
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport) values (:u, :k, :n, :e, :d, 1, 1, 1, 1)"),
        {{QStringLiteral("u"), user},
         {QStringLiteral("k"), windowKey},
         {QStringLiteral("n"), canNew ? 1 : 0},
         {QStringLiteral("e"), canEdit ? 1 : 0},
         {QStringLiteral("d"), canDelete ? 1 : 0}});
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:u, :d, 1)"),
                    {{QStringLiteral("u"), user}, {QStringLiteral("d"), d}});
}

void MovesTest::addStudent(const QString& departNo, const QString& classNo, const QString& studentNo,
                           const QString& name) {
    conn().exec(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, StudentName, Sex) "
                               "values (:s, :d, :c, :n, '男')"),
                {{QStringLiteral("s"), studentNo},
                 {QStringLiteral("d"), departNo},
                 {QStringLiteral("c"), classNo},
                 {QStringLiteral("n"), name}});
}

void MovesTest::refuseRows(const QString& table, const QString& condition) {
    // The pre-increment yields refused_1, refused_2 and so on, so each refusal in a test gets its
    // own name.
    const QString name = QStringLiteral("refused_%1").arg(++m_refusals);
    // On PostgreSQL, a check constraint added as not valid skips the rows already there and checks
    // only new or changed ones. The %1 in the condition is filled with nothing, so "%1ItemName =
    // ..." becomes "ItemName = ...".
    if (conn().kind() == db::DbKind::PostgreSQL) {
        conn().exec(QStringLiteral("alter table %1 add constraint %2 check (not (%3)) not valid")
                        .arg(table, name, condition.arg(QString())));
        m_refused.append({table, name});
        return;
    }
    // Otherwise two triggers, name_insert and name_update, abort the statement when the incoming
    // row meets the condition. Here %1 becomes "new." so the condition addresses that row.
    for (const char* when : {"insert", "update"})
        conn().exec(QStringLiteral("create trigger %1_%2 before %2 on %3 when %4 begin "
                                   "select raise(abort, 'row refused'); end")
                        .arg(name, QString::fromLatin1(when), table, condition.arg(QStringLiteral("new."))));
    m_refused.append({table, name});
}

void MovesTest::dropRefusals() {
    // Each refusal is dropped the same way it was made. The list is then cleared, so a second call
    // does nothing.
    for (const auto& [table, name] : m_refused) {
        if (conn().kind() == db::DbKind::PostgreSQL)
            conn().exec(QStringLiteral("alter table %1 drop constraint %2").arg(table, name));
        else
            for (const char* when : {"insert", "update"})
                conn().exec(QStringLiteral("drop trigger %1_%2").arg(name, QString::fromLatin1(when)));
    }
    m_refused.clear();
}

// A missing or disabled button fails the test, but the ASSERT only returns from this helper.
void MovesTest::click(QWidget* w, const char* button) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button << " is disabled";
    b->click();
}

// Matches by text or by data, ignoring case, and the first match wins. activated is emitted by
// hand because setCurrentIndex does not emit it.
bool MovesTest::choose(QWidget* w, const char* combo, const QString& code) {
    auto* box = child<QComboBox>(w, combo);
    if (!box) return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(code, Qt::CaseInsensitive) == 0 ||
            (!code.isEmpty() && box->itemData(i).toString().compare(code, Qt::CaseInsensitive) == 0)) {
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            return true;
        }
    return false;
}

QStringList MovesTest::items(QWidget* w, const char* combo) {
    QStringList out;
    auto* box = child<QComboBox>(w, combo);
    // A missing combo yields the one-item list <no combo> instead of an empty list. A test
    // expecting no items then still fails, and the message shows why.
    if (!box) return {QStringLiteral("<no combo>")};
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace tavu::test
