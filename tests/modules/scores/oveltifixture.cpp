/*
 * Sets up each scores test on a fresh database of the parameter's kind, loads the module library
 * once, and opens its windows through the Load_Ovelti entry. The windows are then driven by object
 * name. SetUp builds the schema, clears the departments and exam types, and refills them with
 * known rows, classes, courses and three students. TearDown deletes the module's top-level windows
 * before the database goes, so no window outlives the connection it was handed. The helpers find
 * buttons, combo items and grid columns by name or header title, and add students, class course
 * plans and users with their rights rows.
 */
#include "tests/modules/scores/oveltifixture.h"

#include "platform/db/command.h"
#include "schema/steps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLibrary>
#include <QPointer>
#include <QSpinBox>

namespace tavu::test {

namespace {

LoadModuleFn entry() {
    // The library and the resolved pointer are function-local statics. The library is loaded and
    // resolved once per process and stays loaded for every later test. A failed resolve stays
    // null, and each SetUp then stops at the assertion below.
    static LoadModuleFn fn = [] {
        static QLibrary lib(QStringLiteral(TAVU_OVELTI_FILE));
        return reinterpret_cast<LoadModuleFn>(lib.resolve("Load_Ovelti"));
    }();
    return fn;
}

} // namespace

void OveltiTest::SetUp() {
    m_db = std::make_unique<TestDatabase>(GetParam());
    schema::applyTrack(m_db->conn(), schema::accountTrack());
    // Clearing bs_Depart first makes D01 and D02 the only departments, whatever the schema steps
    // inserted. The department-list tests count those entries.
    m_db->conn().exec(QStringLiteral("delete from bs_Depart"));
    m_host.prompter = &tavu::prompter;
    // An ASSERT in SetUp only returns from SetUp, so derived fixtures check HasFatalFailure before
    // they go on.
    ASSERT_NE(entry(), nullptr) << "Load_Ovelti not found in " << TAVU_OVELTI_FILE;
    auto& c = conn();
    c.exec(QStringLiteral(
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D01', '计算机系', 0)"));
    c.exec(
        QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('D02', '机电系', 0)"));
    // Every class gets in-year 2024. C03 is the only class with graduated set to 1, which the
    // graduation filter tests look for.
    const auto cls = [&](const char* d, const char* no, const char* name, int graduated) {
        c.exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, IsGraduated) "
                              "values (:d, :c, :n, 2024, :g)"),
               {{QStringLiteral("d"), QString::fromUtf8(d)},
                {QStringLiteral("c"), QString::fromUtf8(no)},
                {QStringLiteral("n"), QString::fromUtf8(name)},
                {QStringLiteral("g"), graduated}});
    };
    cls("D01", "C01", "软件一班", 0);
    cls("D01", "C02", "软件二班", 0);
    cls("D01", "C03", "老班", 1);
    cls("D02", "C09", "机电一班", 0);
    // The fixed "K0" prefix gives K01..K05; it would only give two-digit numbers while i stays
    // below 10.
    for (int i = 1; i <= 5; ++i)
        c.exec(QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:c, :n)"),
               {{QStringLiteral("c"), QStringLiteral("K0%1").arg(i)},
                {QStringLiteral("n"), QStringLiteral("课程%1").arg(i)}});
    // Like the departments, the exam types are cleared so that E1 and E2 are the only ones the
    // look-up lists can show.
    c.exec(QStringLiteral("delete from bs_ExamType"));
    c.exec(QStringLiteral(
        "insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex) values ('E1', '期中考试', 1)"));
    c.exec(QStringLiteral(
        "insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex) values ('E2', '期末考试', 2)"));
    // S1..S3 go into C01 with SN 1..3 under the default department D01.
    addStudent(QStringLiteral("C01"), QStringLiteral("S1"), 1);
    addStudent(QStringLiteral("C01"), QStringLiteral("S2"), 2);
    addStudent(QStringLiteral("C01"), QStringLiteral("S3"), 3);
}

void OveltiTest::TearDown() {
    // The pointers are QPointers because deleting one window can delete another listed window
    // parented to it. That pointer then reads null, and deleting null does nothing.
    QList<QPointer<QWidget>> windows;
    // The match ignores case because the module's names mix fmcj_, fmCJ_ and fmKS_.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("fmcj_"), Qt::CaseInsensitive) ||
            w->objectName().startsWith(QLatin1String("fmKS_"), Qt::CaseInsensitive))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // The database is dropped only after the windows, which hold the connection passed to them by
    // open.
    m_db.reset();
}

QWidget* OveltiTest::open(int code, const QString& user) {
    const QByteArray u = user.toUtf8();
    // The UTF-8 bytes in u live until the call returns. The entry gets the application, the host
    // screen with the scripted prompter, the code, the user, an empty string and the connection,
    // and returns null when no window opens.
    return entry()(qApp, &m_host, code, u.constData(), "", &m_db->conn());
}

void OveltiTest::click(QWidget* w, const char* button) {
    // ASSERTs inside this void helper only leave the helper, so the calling test goes on unless it
    // checks for a fatal failure.
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    // A disabled button ignores click(), so an unexpectedly missing right would otherwise pass
    // unnoticed.
    ASSERT_TRUE(b->isEnabled()) << button << " is disabled";
    b->click();
}

int OveltiTest::columnOf(QAbstractItemModel* m, const QString& title) {
    // Titles must match the horizontal header text exactly. The first match wins, and -1 means no
    // column has that title.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title) return c;
    return -1;
}

QString OveltiTest::cell(QTableView* g, int row, const QString& title) {
    const int col = columnOf(g->model(), title);
    // A marker text instead of a failure lets an EXPECT_EQ on a misspelt title show the missing
    // column in its message.
    if (col < 0) return QStringLiteral("<no column %1>").arg(title);
    return g->model()->data(g->model()->index(row, col), Qt::DisplayRole).toString();
}

bool OveltiTest::setCell(QTableView* g, int row, const QString& title, const QVariant& value) {
    const int col = columnOf(g->model(), title);
    if (col < 0) return false;
    // The result is the model's own answer, so a read-only column gives false.
    return g->model()->setData(g->model()->index(row, col), value, Qt::EditRole);
}

bool OveltiTest::choose(QWidget* w, const char* combo, const QString& code) {
    auto* box = child<QComboBox>(w, combo);
    if (!box) return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString().compare(code, Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            // Qt emits activated only for user picks, not for setCurrentIndex, so it is emitted by
            // hand for windows that react to it.
            Q_EMIT box->activated(i);
            return true;
        }
    return false;
}

void OveltiTest::pick(QWidget* w, const QString& depart, const QString& classNo, int year, int term,
                      const QString& examType) {
    // The department goes first because the class list is filled from the picked department.
    ASSERT_TRUE(choose(w, "edtDepartNO", depart)) << depart.toStdString();
    ASSERT_TRUE(choose(w, "edtClassNO", classNo)) << classNo.toStdString();
    child<QSpinBox>(w, "edtTheYear")->setValue(year);
    // Index 0 holds term 1, so term n maps to index n - 1.
    child<QComboBox>(w, "edtTheTerm")->setCurrentIndex(term - 1);
    ASSERT_TRUE(choose(w, "edtExamTypeNO", examType)) << examType.toStdString();
}

void OveltiTest::addStudent(const QString& classNo, const QString& studentNo, int sn, const QString& depart) {
    // The student name is "学生" plus the number, which the grid and sheet tests compare against.
    conn().exec(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                               "values (:s, :d, :c, :n, :m)"),
                {{QStringLiteral("s"), studentNo},
                 {QStringLiteral("d"), depart},
                 {QStringLiteral("c"), classNo},
                 {QStringLiteral("n"), sn},
                 {QStringLiteral("m"), QStringLiteral("学生") + studentNo}});
}

void OveltiTest::addPlan(const QString& classNo, int year, int term, const QString& courseNo,
                         const QString& depart) {
    conn().exec(
        QStringLiteral("insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO, XueFen, "
                       "CourseTypeID, KHFS_ID) values (:d, :c, :y, :t, :k, 2, 'A', 'T')"),
        {{QStringLiteral("d"), depart},
         {QStringLiteral("c"), classNo},
         {QStringLiteral("y"), year},
         {QStringLiteral("t"), term},
         {QStringLiteral("k"), courseNo}});
}

void OveltiTest::addUser(const QString& user, const QString& windowKey, const QStringList& departs,
                         bool canNew, bool canEdit) {
    // The user is enabled. Delete, browse, seek, print and export are always granted in the flag
    // row for windowKey, while the new and edit rights follow the arguments.
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:u, :n, 1)"),
                {{QStringLiteral("u"), user}, {QStringLiteral("n"), QStringLiteral("用户") + user}});
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport) values (:u, :k, :n, :e, 1, 1, 1, 1, 1)"),
        {{QStringLiteral("u"), user},
         {QStringLiteral("k"), windowKey},
         {QStringLiteral("n"), canNew ? 1 : 0},
         {QStringLiteral("e"), canEdit ? 1 : 0}});
    // One grant row is added for each department, so an empty list gives the user no department.
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:u, :d, 1)"),
                    {{QStringLiteral("u"), user}, {QStringLiteral("d"), d}});
}

QVariant OveltiTest::scalar(const QString& sql, const QVariantMap& params) {
    return conn().scalar(sql, params);
}

} // namespace tavu::test
