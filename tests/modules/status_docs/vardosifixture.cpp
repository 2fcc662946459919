/*
 * Drives the windows of the library named by TAVU_VARDOSI_FILE from tests. SetUp builds a fresh
 * account database of the test's parameter kind and seeds two departments, three classes, four
 * students and the admin's real name. open() then hands that connection, with a host screen, to
 * the library's Load_Vardosi entry. The static helpers act on an opened window through child
 * object names, and each one also emits the signal a real user's action would. TearDown deletes
 * the module's top-level windows before the database, so no window outlives the connection it was
 * given.
 */
#include "tests/modules/status_docs/vardosifixture.h"

#include "schema/steps.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLibrary>
#include <QLineEdit>
#include <QPointer>

namespace tavu::test {

namespace {

// Resolves Load_Vardosi once per process. The function-local statics keep the library loaded for
// every later test, and a failed lookup stays cached as null, which SetUp then reports.
LoadModuleFn entry() {
    static LoadModuleFn fn = [] {
        static QLibrary lib(QStringLiteral(TAVU_VARDOSI_FILE));
        return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Vardosi"));
    }();
    return fn;
}

} // namespace

void VardosiTest::SetUp() {
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::applyTrack(m_db->conn(), schema::accountTrack());
    m_host.prompter = &tavu::prompter;
    // A fatal assertion here ends SetUp and gtest then skips the test body, so the later helpers
    // call entry() without a null check.
    ASSERT_NE(entry(), nullptr) << "Load_Vardosi not found in " << TAVU_VARDOSI_FILE;
    auto& c = conn();
    // Removes any department rows first, so D01 and D02 are the only departments a window can
    // list.
    c.exec(QStringLiteral("delete from bs_Depart"));
    c.exec(QStringLiteral(
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D01', '计算机系', 0)"));
    c.exec(
        QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D02', '机电系', 0)"));
    // Every seeded class gets the same entry year and ManNum 0. The names are read as UTF-8
    // because the literals hold non-ASCII text.
    const auto cls = [&](const char* d, const char* no, const char* name) {
        c.exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, ManNum) "
                              "values (:d, :c, :n, 2024, 0)"),
               {{QStringLiteral("d"), QString::fromUtf8(d)},
                {QStringLiteral("c"), QString::fromUtf8(no)},
                {QStringLiteral("n"), QString::fromUtf8(name)}});
    };
    cls("D01", "C01", "软件一班");
    cls("D01", "C02", "软件二班");
    cls("D02", "C09", "机电一班");
    // S1 to S3 go to C01 under the default department D01, while C02 is left with no students.
    for (const char* s : {"S1", "S2", "S3"})
        addStudent(QStringLiteral("C01"), QString::fromLatin1(s));
    addStudent(QStringLiteral("C09"), QStringLiteral("S9"), QStringLiteral("D02"));
    // Gives admin a real name. The update changes nothing if the schema track made no admin row.
    c.exec(QStringLiteral("update sy_Users set RealName='管理员' where UserID='admin'"));
}

void VardosiTest::TearDown() {
    // Windows are gathered into guarded pointers first. Deleting one window may delete another,
    // and QPointer then reads null, so delete is given null instead of a freed pointer.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("fmxj_"), Qt::CaseInsensitive)) windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // Reset only after the windows are gone, since open() passed them this connection.
    m_db.reset();
}

QWidget* VardosiTest::open(int code, const QString& user) {
    // u must outlive the call because only its data pointer is passed. The fifth argument is
    // always an empty string.
    const QByteArray u = user.toUtf8();
    return entry()(qApp, &m_host, code, u.constData(), "", &m_db->conn());
}

// A failed ASSERT here only returns from click, not from the calling test. The caller carries on,
// but the test is already marked failed.
void VardosiTest::click(QWidget* w, const char* button) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button << " is disabled";
    b->click();
}

// A missing button counts as disabled, so this helper cannot tell the two apart.
bool VardosiTest::enabled(QWidget* w, const char* button) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    return b && b->isEnabled();
}

QString VardosiTest::text(QWidget* w, const char* button) {
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    return b ? b->text() : QString();
}

// Setting the current index on column 0 moves the current row the way a click would. A row at or
// past rowCount fails before any index is made.
void VardosiTest::selectRow(QWidget* w, int row) {
    QTableView* g = grid(w);
    ASSERT_NE(g, nullptr);
    ASSERT_LT(row, g->model()->rowCount());
    g->setCurrentIndex(g->model()->index(row, 0));
}

// Picks the first item whose text, or whose data read as a string, equals item ignoring case. An
// empty item matches only an empty text, never empty data. activated is emitted by hand because
// setCurrentIndex alone does not emit it, and handlers tied to user picks would otherwise not run.
bool VardosiTest::choose(QWidget* w, const char* combo, const QString& item) {
    auto* box = child<QComboBox>(w, combo);
    if (!box) return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(item, Qt::CaseInsensitive) == 0 ||
            (!item.isEmpty() && box->itemData(i).toString().compare(item, Qt::CaseInsensitive) == 0)) {
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            return true;
        }
    return false;
}

// Asks the combo's delegate for an invokable listText(int). When there is no delegate or it has no
// such method, the plain item text is returned, and a null box gives an empty string.
QString VardosiTest::listText(QComboBox* box, int index) {
    QString text;
    QAbstractItemDelegate* painter = box ? box->itemDelegate() : nullptr;
    if (!painter || !QMetaObject::invokeMethod(painter, "listText", Qt::DirectConnection,
                                               Q_RETURN_ARG(QString, text), Q_ARG(int, index)))
        return box ? box->itemText(index) : QString();
    return text;
}

// setText emits textChanged but not textEdited, so the edit signal is raised by hand, as typing
// would raise it.
void VardosiTest::type(QWidget* w, const char* edit, const QString& text) {
    auto* e = child<QLineEdit>(w, edit);
    ASSERT_NE(e, nullptr) << edit;
    e->setText(text);
    Q_EMIT e->textEdited(text);
}

void VardosiTest::addStudent(const QString& classNo, const QString& studentNo, const QString& depart,
                             const QString& flags) {
    conn().exec(
        QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, StudentName, Sex, JiGuan) "
                       "values (:s, :d, :c, :n, '男', '广东')"),
        {{QStringLiteral("s"), studentNo},
         {QStringLiteral("d"), depart},
         {QStringLiteral("c"), classNo},
         {QStringLiteral("n"), QStringLiteral("学生") + studentNo}});
    // flags names a column that is put into the SQL text unbound and set to 1. An empty flags
    // skips the update.
    if (!flags.isEmpty())
        conn().exec(QStringLiteral("update bs_Student set %1=1 where StudentNO=:s").arg(flags),
                    {{QStringLiteral("s"), studentNo}});
}

void VardosiTest::addUser(const QString& user, const QString& realName, const QString& windowKey,
                          const Rights& r, const QStringList& departs) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:u, :n, 1)"),
                {{QStringLiteral("u"), user}, {QStringLiteral("n"), realName}});
    // CanSeek, CanPrint and CanExport are always granted. The other five rights come from r, whose
    // fields all default to true.
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport, CanCheck) "
                       "values (:u, :k, :n, :e, :d, :b, 1, 1, 1, :c)"),
        {{QStringLiteral("u"), user},
         {QStringLiteral("k"), windowKey},
         {QStringLiteral("n"), r.canNew ? 1 : 0},
         {QStringLiteral("e"), r.canEdit ? 1 : 0},
         {QStringLiteral("d"), r.canDelete ? 1 : 0},
         {QStringLiteral("b"), r.canBrowse ? 1 : 0},
         {QStringLiteral("c"), r.canCheck ? 1 : 0}});
    // Writes one access row per listed department. With the default list the user reaches both D01
    // and D02, and an empty list gives none.
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:u, :d, 1)"),
                    {{QStringLiteral("u"), user}, {QStringLiteral("d"), d}});
}

void VardosiTest::addDocument(const QString& table, const QVariantMap& values) {
    // Defaults are set first, then the caller's values replace same-named keys. For example,
    // values {ClassNO: C02} gives D01, C02, today's date and CheckID F.
    QVariantMap v{{QStringLiteral("DepartNO"), QStringLiteral("D01")},
                  {QStringLiteral("ClassNO"), QStringLiteral("C01")},
                  {QStringLiteral("OPDate"), QDate::currentDate()},
                  {QStringLiteral("CheckID"), QStringLiteral("F")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    // QVariantMap iterates in key order, so cols and marks line up, and each :key placeholder is
    // bound from v by name. The table and keys are spliced into the SQL text; only the values are
    // bound.
    QStringList cols, marks;
    for (auto it = v.begin(); it != v.end(); ++it) {
        cols << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    conn().exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(','), marks.join(',')),
                v);
}

// Passes straight through to the connection. count() in the header turns its result into an int.
QVariant VardosiTest::scalar(const QString& sql, const QVariantMap& params) {
    return conn().scalar(sql, params);
}

} // namespace tavu::test
