/*
 * Builds, for each test, a program folder and a data folder, points the TAVU_PROGRAM_DIR and
 * TAVU_DATA_DIR variables at them, and fills them with an account and a system database of the
 * test's kind plus a "DBConFig.Ini" naming both. SetUp saves the variables' previous values, and
 * TearDown puts them back after releasing the connections. The helpers that insert users and
 * rights go through the account connection, so they need SetUp to have run first.
 */
#include "tests/main/programfixture.h"

#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/usercheck/password.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavu::test {

void ProgramFixture::SetUp() {
    m_oldProgram = qgetenv("TAVU_PROGRAM_DIR");
    m_oldData = qgetenv("TAVU_DATA_DIR");
    qputenv("TAVU_PROGRAM_DIR", m_program.path().toLocal8Bit());
    qputenv("TAVU_DATA_DIR", m_data.path().toLocal8Bit());
    // The login globals are cleared so that a login from an earlier test in the same process does
    // not carry over.
    gUserID.clear();
    gUserFlag = TmyUserFlag{};

    QString ini;
    // On SQLite both files sit in the program folder's Data folder, and the ini names them by file
    // name alone.
    if (kind() == db::DbKind::SQLite) {
        QDir().mkpath(m_program.path() + QStringLiteral("/Data"));
        db::ConnectionSpec a;
        a.kind = db::DbKind::SQLite;
        a.database = m_program.path() + QStringLiteral("/Data/Acc.DB");
        db::ConnectionSpec s = a;
        s.database = m_program.path() + QStringLiteral("/Data/Sys.DB");
        m_account = db::Connection::open(a);
        m_system = db::Connection::open(s);
        m_accountName = QStringLiteral("Acc.DB");
        ini =
            QStringLiteral("[DataBaseType]\nIsSQLServer=0\n[OtherDB]\nNormalDB=Acc.DB\nSchoolTestDB=Acc.DB\n"
                           "TAVUTestDB=Acc.DB\nSystemDB=Sys.DB\n");
    } else {
        // Every other kind gets two separate server databases, whose host, port, user and names go
        // into the ini.
        m_accountDb = std::make_unique<TestDatabase>(kind());
        m_systemDb = std::make_unique<TestDatabase>(kind());
        m_account = m_accountDb->connect();
        m_system = m_systemDb->connect();
        const db::ConnectionSpec a = m_accountDb->spec();
        m_accountName = a.database;
        ini = QStringLiteral(
                  "[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nHost=%1\nPort=%2\nUser=%3\nNormalDB=%4\n"
                  "SchoolTestDB=%4\nTAVUTestDB=%4\nSystemDB=%5\n")
                  .arg(a.host)
                  .arg(a.port)
                  .arg(a.user, a.database, m_systemDb->spec().database);
    }
    // The account schema takes its column names from accountNames(), which a derived fixture may
    // override.
    schema::ensureSchema(*m_account, schema::DbRole::Account, accountNames());
    schema::ensureSchema(*m_system, schema::DbRole::System);
    writeProgramFile(QStringLiteral("DBConFig.Ini"), ini);
    // The schema brings the administrator "admin" (系统管理员) with the empty initial password.
}

void ProgramFixture::TearDown() {
    // Connections are released before the TestDatabase objects that opened them.
    m_account.reset();
    m_system.reset();
    m_accountDb.reset();
    m_systemDb.reset();
    qputenv("TAVU_PROGRAM_DIR", m_oldProgram);
    qputenv("TAVU_DATA_DIR", m_oldData);
}

void ProgramFixture::addUser(const QString& code, const QString& realName, const QString& password,
                             bool enabled) {
    // The password is stored only as hashPassword's result, and NoLimitForDepart is always 'T'.
    m_account->exec(
        QStringLiteral("insert into sy_Users(UserID, RealName, Password, IsEnabled, NoLimitForDepart) "
                       "values (:UserID, :RealName, :Password, :IsEnabled, 'T')"),
        {{QStringLiteral("UserID"), code},
         {QStringLiteral("RealName"), realName},
         {QStringLiteral("Password"), hashPassword(password)},
         {QStringLiteral("IsEnabled"), enabled ? 1 : 0}});
}

void ProgramFixture::grantAll(const QString& code, const QString& windowKey) {
    m_account->exec(
        QStringLiteral("insert into sy_UsersFlagList(UserID, PrgModName_EN, CanNew, CanEdit, CanDelete, "
                       "CanBrowse, CanSeek, CanPrint, CanExport, CanCheck) values (:UserID, :Key, 1, 1, 1, "
                       "1, 1, 1, 1, 1)"),
        {{QStringLiteral("UserID"), code}, {QStringLiteral("Key"), windowKey.toUpper()}});
}

void ProgramFixture::writeProgramFile(const QString& name, const QString& text) {
    const QString path = m_program.path() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void ProgramFixture::installTestModule(const QString& fileName) {
    const QString target = m_program.path() + QLatin1Char('/') + fileName;
    // The old file is removed first because QFile::copy does not overwrite an existing target.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVU_TEST_MODULE_FILE), target));
}

QString ProgramFixture::readFile(const QString& path) const {
    QFile f(path);
    // A file that cannot be opened reads as an empty string, just like an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace tavu::test
