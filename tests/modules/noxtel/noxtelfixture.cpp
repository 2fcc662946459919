/*
 * Builds a fresh account database of the parameterised kind for each test and fills it with the
 * fixed departments, sheets, notes and students. SetUp then arranges the scripted prompter, points
 * TAVU_DATA_DIR and TAVU_PROGRAM_DIR at per-test temporary folders, and logs in as admin. TearDown
 * closes every top-level window and flushes deferred deletions before dropping the prompter and
 * the database. The remaining helpers add users with rights, read single values, and read score
 * cells as number text.
 */
#include "tests/modules/noxtel/noxtelfixture.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/db/connection.h"
#include "schema/schema.h"

#include <QApplication>
#include <QFile>

namespace tavu::test {

namespace {

// Returns prompter() at each call instead of one captured at setup, so the host screen asks
// whichever prompter is current at that moment.
Prompter& hostPrompter() {
    return prompter();
}

// Sheet KS001 of department 001: Score1 carries C01, Score2 the audited C02, Score3 C03 (graded
// in 150 marks), Score4 is free. Sheet KS002 belongs to department 002.
const char* const kFixture[] = {
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)",
    "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('002', '机电工程系', 0)",
    "insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, TheJiDu, ExamTypeNO, ExamName, "
    "Score1, "
    "Score2, Score3) values ('KS001', 'C24', '001', 2026, 1, '秋', '01', '期末', 'C01', 'C02', 'C03')",
    "insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, TheJiDu, ExamTypeNO, ExamName, "
    "Score1) "
    "values ('KS002', 'D24', '002', 2026, 1, '秋', '01', '期末', 'C01')",
    "insert into ks_CJNote (KSNO, CourseNO, CHK_ID) values ('KS001', 'C01', 'F')",
    "insert into ks_CJNote (KSNO, CourseNO, CHK_ID) values ('KS001', 'C02', 'T')",
    "insert into ks_CJNote (KSNO, CourseNO, CHK_ID, JiFenZhi_ID) values ('KS001', 'C03', 'F', 'C')",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1, Score2, "
    "Score3) "
    "values ('KS001', '001', 'C24', 1, 'S001', '张三', 90, -901, null)",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1, Score2, "
    "Score3) "
    "values ('KS001', '001', 'C24', 2, 'S002', '李四', 100, 150, null)",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1, Score2, "
    "Score3) "
    "values ('KS001', '001', 'C24', 3, 'S003', '王五', 200, 50, null)",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1, Score2, "
    "Score3) "
    "values ('KS001', '001', 'C24', 4, 'S004', '赵六', 240, null, null)",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1, FailedNums, "
    "ZongHeCPScore) values ('KS001', '001', 'C24', 5, 'S005', '钱七', 77, 1, 66.5)",
    "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, StudentName, Score1) "
    "values ('KS002', '002', 'D24', 1, 'T001', '孙八', 50)",
};

} // namespace

void NoxtelTest::SetUp() {
    // GetParam() selects the database kind, so each instantiation runs every test against its own
    // new database.
    m_db = std::make_unique<TestDatabase>(GetParam());
    // The schema must exist before the fixture inserts run.
    schema::ensureSchema(m_db->conn(), schema::DbRole::Account);
    // Statements run in array order, so the departments are inserted before the sheets and details
    // that name them.
    for (const char* sql : kFixture)
        m_db->conn().exec(QString::fromUtf8(sql));
    m_prompter.emplace();
    m_host.prompter = &hostPrompter;
    // The data folder is a temporary directory owned by the fixture and is set before login.
    qputenv("TAVU_DATA_DIR", m_dataDir.path().toLocal8Bit());
    // true links the library into the program folder, so windows can be launched by default.
    useProgramDir(true);
    login(QStringLiteral("admin"));
}

void NoxtelTest::TearDown() {
    // Closing windows and then delivering the DeferredDelete events lets the closed widgets be
    // deleted while the prompter and database they may use still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    m_prompter.reset();
    m_db.reset();
}

void NoxtelTest::login(const QString& user) {
    // The global user ID is set first; InitUserPaths takes no argument.
    gUserID = user;
    InitUserPaths();
}

void NoxtelTest::addUser(const QString& user, int canNew, int canEdit, const QStringList& departs) {
    conn().exec(QStringLiteral("insert into sy_Users (UserID, RealName, IsEnabled) values (:U, :U, 1)"),
                {{QStringLiteral("U"), user}});
    // Grants the given CanNew and CanEdit on both score windows, with delete off and browse, seek,
    // print and export on.
    for (const QString& key : {QStringLiteral("fmcj_OneScore"), QStringLiteral("fmCJ_ZHScore")})
        conn().exec(
            QStringLiteral("insert into sy_UsersFlagList (UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                           "CanBrowse, CanSeek, CanPrint, CanExport) values (:U, :K, :N, :E, 0, 1, 1, 1, 1)"),
            {{QStringLiteral("U"), user},
             {QStringLiteral("K"), key},
             {QStringLiteral("N"), canNew},
             {QStringLiteral("E"), canEdit}});
    // One access row per listed department; an empty list grants none.
    for (const QString& d : departs)
        conn().exec(QStringLiteral(
                        "insert into sy_UsersFlagInDepart (UserID, DepartNO, CanAccess) values (:U, :D, 1)"),
                    {{QStringLiteral("U"), user}, {QStringLiteral("D"), d}});
}

QVariant NoxtelTest::value(const QString& sql, const QVariantMap& params) {
    return conn().scalar(sql, params);
}

QString NoxtelTest::score(const QString& ksno, const QString& student, const QString& column) {
    const QVariant v =
        conn().scalar(QStringLiteral("select ") + column +
                          QStringLiteral(" from ks_CJDetail where KSNO = :K and StudentNO = :S"),
                      {{QStringLiteral("K"), ksno}, {QStringLiteral("S"), student}});
    // A NULL cell gives "", which keeps an empty slot in joined lists such as "90,100,200,240,".
    if (v.isNull()) return {};
    // Formatting with 'g' and 10 digits drops trailing zeros: a stored 85.50 gives "85.5", 90.0
    // gives "90" and -901 gives "-901".
    return QString::number(v.toString().toDouble(), 'g', 10);
}

void NoxtelTest::useProgramDir(bool withLibrary) {
    const QString dir = withLibrary ? m_programDir.path() : m_emptyDir.path();
    const QString lib = m_programDir.filePath(QStringLiteral("libNoxtel.so"));
    // The existence check links the library from TAVU_NOXTEL_FILE only once, so later calls reuse
    // it; false points at the empty folder instead, so the library cannot be found.
    if (withLibrary && !QFile::exists(lib)) QFile::link(QStringLiteral(TAVU_NOXTEL_FILE), lib);
    qputenv("TAVU_PROGRAM_DIR", dir.toLocal8Bit());
}

} // namespace tavu::test
