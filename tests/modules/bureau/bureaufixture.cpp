/*
 * Builds the fixture for the bureau tests. Each test gets a new account database of its
 * parameter's kind, using the bureau column names, with two subordinate schools and edition 903
 * written to the program folder; the admin and clerk user folders are removed. Windows come from a
 * shared library reached through its Load_Zentaro entry. open records each window so that TearDown
 * can close it and flush deferred deletions before the database is dropped. writeReport fills a
 * separate school database from SQL statements and writes its report file into the fixture's
 * temporary folder.
 */
#include "tests/modules/bureau/bureaufixture.h"

#include "common/helpers.h"
#include "modules/bureau/schoolreport.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/settings/paths.h"
#include "schema/schema.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <dlfcn.h>

namespace tavu::test {

namespace {

// The handle is a function-local static, so dlopen runs once per process and the library stays
// loaded. If the open fails, or dlsym finds no entry, the result is null.
LoadModuleFn entry() {
    static void* handle = dlopen(TAVU_ZENTARO_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return reinterpret_cast<LoadModuleFn>(dlsym(handle, "Load_Zentaro"));
}

} // namespace

// G2101 is graduated and holds S05; S03 has IsDropOut 1; S01 has a WebPassWord. Department 002 has
// HasMajor 0, so H2401 has no MajorNO.
QStringList schoolA() {
    return {
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '初中部', 1)",
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '高中部', 0)",
        "insert into bs_Major (MajorNO, MajorName, DepartNO, StudyYears) values ('0010001', '普通班', '001', "
        "3)",
        "insert into bs_Class (DepartNO, MajorNO, ClassNO, ClassName, InDate, InYear, StudyYears, "
        "IsGraduated) "
        "values ('001', '0010001', 'C2401', '初一(1)班', '2024-09-01 00:00:00', 2024, 3, 0)",
        "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
        "values ('002', 'H2401', '高一(1)班', '2024-09-01 00:00:00', 2024, 3, 0)",
        "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
        "values ('001', 'G2101', '初三(1)班', '2021-09-01 00:00:00', 2021, 3, 1)",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, WebPassWord) "
        "values ('S01', '001', 'C2401', 1, '张一', '男', 'pw-secret')",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
        "values ('S02', '001', 'C2401', 2, '王二', '女')",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex, IsDropOut) "
        "values ('S03', '001', 'C2401', 3, '李三', '男', 1)",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
        "values ('S04', '002', 'H2401', 1, '赵四', '女')",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
        "values ('S05', '001', 'G2101', 1, '孙五', '男')",
    };
}

// S01 repeats a student number of school A, and department 001 repeats A's department code.
QStringList schoolB() {
    return {
        "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '机电系', 0)",
        "insert into bs_Class (DepartNO, ClassNO, ClassName, InDate, InYear, StudyYears, IsGraduated) "
        "values ('001', 'M2401', '数控1班', '2024-09-01 00:00:00', 2024, 3, 0)",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
        "values ('S01', '001', 'M2401', 1, '周一', '男')",
        "insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, Sex) "
        "values ('B02', '001', 'M2401', 2, '吴二', '女')",
    };
}

void BureauTest::SetUp() {
    m_db = std::make_unique<TestDatabase>(GetParam());
    // Account role with the bureau column names; the school rows below need the schema to exist
    // first.
    schema::ensureSchema(conn(), schema::DbRole::Account, db::ColumnNames::Bureau);
    conn().exec(QStringLiteral("insert into bs_EduSchool (SchoolNO, SchoolName) values ('A01', '青禾中学')"));
    conn().exec(QStringLiteral("insert into bs_EduSchool (SchoolNO, SchoolName) values ('B02', '临江职校')"));
    setEdition(903);
    // Removing the two user folders keeps files from an earlier test from carrying over.
    for (const char* user : {"admin", "clerk"})
        QDir(userFolderOf(QString::fromLatin1(user))).removeRecursively();
    m_host.prompter = &tavu::prompter;
}

// Windows are closed while the database still exists, the edition file is removed, and the
// database is dropped last.
void BureauTest::TearDown() {
    closeWindows();
    QFile::remove(programDir() + QStringLiteral("/SoftVerType.ini"));
    m_db.reset();
}

QWidget* BureauTest::open(int code, const QString& user) {
    LoadModuleFn load = entry();
    if (!load) {
        ADD_FAILURE() << "libZentaro.so not loaded: " << dlerror();
        return nullptr;
    }
    const QByteArray u = user.toUtf8();
    // The user is passed as UTF-8 through a pointer into u, which lives until the call returns;
    // the fourth text argument is empty.
    QWidget* w = load(qApp, &m_host, code, u.constData(), "", &conn());
    if (w) m_windows << w;
    return w;
}

void BureauTest::closeWindows() {
    // A QPointer turns null for a window already deleted, so that window is skipped.
    for (const QPointer<QWidget>& w : m_windows)
        if (w) w->close();
    // Sends the posted deferred deletions now, so that closed windows are deleted before the list
    // is cleared and the database is dropped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    m_windows.clear();
}

void BureauTest::setEdition(int edition) {
    QFile f(programDir() + QStringLiteral("/SoftVerType.ini"));
    // ASSERT_TRUE in a void function only returns from it: a failed open ends setEdition and fails
    // the test, but the test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[Style]\nVerType=%1\n").arg(edition).toUtf8());
}

// Adds the user to sy_Users only once, then one rights row per call. The letters N, E and D set
// new, edit and delete; B sets browse, seek, print and export together; CanCheck is always 0. For
// example, "NB" gives CanNew 1, CanEdit 0, CanDelete 0 and the four browse flags 1.
void BureauTest::addUser(const QString& user, const QString& windowKey, const QString& rights,
                         const QStringList& departs) {
    if (count(QStringLiteral("select count(*) from sy_Users where UserID=:U"),
              {{QStringLiteral("U"), user}}) == 0)
        conn().exec(
            QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled, NoLimitForDepart) values "
                           "(:U, '录入员', 1, 'F')"),
            {{QStringLiteral("U"), user}});
    const auto flag = [&](const char* f) { return rights.contains(QLatin1String(f)) ? 1 : 0; };
    conn().exec(
        QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport, CanCheck) values (:U, :W, :N, :E, :D, "
                       ":B, :B, :B, :B, 0)"),
        {{QStringLiteral("U"), user},
         {QStringLiteral("W"), windowKey},
         {QStringLiteral("N"), flag("N")},
         {QStringLiteral("E"), flag("E")},
         {QStringLiteral("D"), flag("D")},
         {QStringLiteral("B"), flag("B")}});
    // One access row per department given; with none, the user is given no department rows.
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:U, :D, 1)"),
                    {{QStringLiteral("U"), user}, {QStringLiteral("D"), d}});
}

QString BureauTest::writeReport(const QStringList& schoolSql, const QString& sender) {
    // A separate database of the same kind as the bureau's.
    TestDatabase school(GetParam());
    schema::ensureSchema(school.conn(), schema::DbRole::Account);
    // Only the departments each school makes (a new database also has "000" for the public courses).
    school.conn().exec(QStringLiteral("delete from bs_Depart where DepartNO = '000'"));
    for (const QString& sql : schoolSql)
        school.conn().exec(sql);
    // File names count up within the test, report1.dat, report2.dat and so on, all in the
    // fixture's temporary folder.
    const QString name = m_files.filePath(QStringLiteral("report%1.dat").arg(++m_reports));
    zentaro::ReportFeedback fb;
    QStringList errors;
    // Errors are collected and expected to be none, but the path is returned either way.
    fb.error = [&](const QString& s) { errors << s; };
    EXPECT_TRUE(zentaro::writeReportFile(
        school.conn(), name, zentaro::reportTables(school.conn(), {}),
        zentaro::reportRemark(sender, QStringLiteral("admin"), QDateTime::currentDateTime()), fb));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    return name;
}

int BureauTest::count(const QString& sql, const QVariantMap& params) {
    // The first value of the result as an int; a null value gives 0.
    return conn().scalar(sql, params).toInt();
}

QStringList BureauTest::column(const QString& sql, const QVariantMap& params) {
    // Binds each parameter by name and returns the first column of each row, trimmed; no rows
    // gives an empty list.
    db::Command c(conn(), sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        c.bind(it.key(), it.value());
    c.exec();
    QStringList out;
    while (c.next())
        out << c.value(0).toString().trimmed();
    return out;
}

} // namespace tavu::test
