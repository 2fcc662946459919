// The connection library: connection texts for each index and installation kind from "DBConFig.Ini".
#include "platform/connection/connlib.h"
#include "platform/db/dberror.h"
#include "schema/schema.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu;
using tavu::db::DbError;
using tavu::db::DbKind;

namespace {

// Each test gets its own temporary folder, holding the ini file and, for file installations, a
// Data subfolder beside it.
class ConnLibTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString ini() const { return tmp.path() + "/DBConFig.Ini"; }
    // The file is truncated on open, so a test can rewrite the ini several times and each
    // getConnStr sees only the latest text.
    void writeIni(const QByteArray& text) const {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Creates Data/name beside the ini, where the file installation looks for its databases.
    void touch(const QString& name) const {
        QDir().mkpath(tmp.path() + "/Data");
        QFile f(tmp.path() + "/Data/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3"); // not empty: an empty database file is refused
    }
};

TEST_F(ConnLibTest, FileInstallationNamesTheSQLiteFileOfEachIndex) {
    // IsSQLServer=0 makes this a file installation. The password under [SQLServer] must not reach
    // any connection text.
    writeIni("[DataBaseType]\nIsSQLServer=0\n[OtherDB]\nNormalDB=Main.DB\nSystemDB=Sys.DB\n"
             "[SQLServer]\nPassword=secret\n");
    // XJ_SchTest.DB and xj_tavutest.db have no ini key, so indexes 1 and 2 must fall back to their
    // default names.
    for (const char* f : {"Main.DB", "XJ_SchTest.DB", "xj_tavutest.db", "Sys.DB"})
        touch(QString::fromLatin1(f));
    struct Case {
        int index;
        QString file;
        QString dbName;
    } cases[] = {
        {0, "Main.DB", "标准数据库"},
        {1, "XJ_SchTest.DB", "历史数据库"},
        {2, "xj_tavutest.db", "系统演示数据库(系统自带测试数据)"}, // found without regard to case
        {-999, "Sys.DB", "系统公共数据库"},
    };
    for (const Case& c : cases) {
        // Each index resolves to a file under Data, with kind SQLite, DBType 128 and the display
        // name the case lists.
        const TmyDBInfo info = getConnStr(c.index, ini());
        EXPECT_TRUE(info.ErrText.isEmpty()) << c.index << info.ErrText.toStdString();
        EXPECT_EQ(info.DBType, 128);
        EXPECT_EQ(info.DBName, c.dbName);
        EXPECT_FALSE(info.ConnStr.contains("secret"));
        const db::ConnectionSpec spec = specFromConnStr(info.ConnStr);
        EXPECT_EQ(spec.kind, DbKind::SQLite);
        EXPECT_EQ(spec.database, tmp.path() + "/Data/" + c.file) << c.index;
    }
}

TEST_F(ConnLibTest, FileInstallationFailuresGiveAnEmptyTextAndAReason) {
    // There is no [DataBaseType] section, so the file installation defaults apply, including
    // XueJi.DB for index 0.
    writeIni("[OtherDB]\nSchoolTestDB=../Other.DB\nTAVUTestDB=sub/x.DB\n");
    struct Case {
        int index;
        const char* reasonPart;
    } cases[] = {
        {0, "XueJi.DB"},    // missing file (the defaults apply without [DataBaseType])
        {1, "../Other.DB"}, // a way out of the folder
        {2, "sub/x.DB"},    // a separator
        {7, "无效的数据库序号"},
    };
    for (const Case& c : cases) {
        const TmyDBInfo info = getConnStr(c.index, ini());
        // Every failure returns an empty connection text, and the reason names the file, value or
        // index that failed.
        EXPECT_TRUE(info.ConnStr.isEmpty()) << c.index;
        EXPECT_TRUE(info.ErrText.contains(QString::fromUtf8(c.reasonPart))) << info.ErrText.toStdString();
    }
    // Asking never makes the missing database.
    EXPECT_FALSE(QFile::exists(tmp.path() + "/Data/XueJi.DB"));
}

TEST_F(ConnLibTest, ServerInstallationNamesThePostgreSQLDatabaseWithoutPassword) {
    // IsSQLServer=1 selects the PostgreSQL installation. Host, port and user go into the text; the
    // password never does.
    writeIni("[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nHost=db.school.local\nPort=6543\nUser=tavu\n"
             "Password=secret\nNormalDB=xj_main\nSchoolTestDB=xj_hist\nTAVUTestDB=xj_demo\n");
    struct Case {
        int index;
        QString database;
    } cases[] = {{0, "xj_main"}, {1, "xj_hist"}, {2, "xj_demo"}, {-999, "TavuSystem"}};
    // Index -999 has no key here and falls back to the name TavuSystem.
    for (const Case& c : cases) {
        const TmyDBInfo info = getConnStr(c.index, ini());
        ASSERT_TRUE(info.ErrText.isEmpty()) << info.ErrText.toStdString();
        // Server installations report DBType 64, and the text holds neither the password value nor
        // a password item.
        EXPECT_EQ(info.DBType, 64);
        EXPECT_FALSE(info.ConnStr.contains("secret", Qt::CaseInsensitive));
        EXPECT_FALSE(info.ConnStr.contains("password", Qt::CaseInsensitive));
        const db::ConnectionSpec spec = specFromConnStr(info.ConnStr);
        EXPECT_EQ(spec.kind, DbKind::PostgreSQL);
        EXPECT_EQ(spec.database, c.database);
        EXPECT_EQ(spec.host, "db.school.local");
        EXPECT_EQ(spec.port, 6543);
        EXPECT_EQ(spec.user, "tavu");
    }

    // With only NormalDB given, host, port and user take their defaults: localhost, 5432 and
    // empty.
    writeIni("[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nNormalDB=xj_main\n");
    const db::ConnectionSpec spec = specFromConnStr(getConnStr(0, ini()).ConnStr);
    EXPECT_EQ(spec.host, "localhost");
    EXPECT_EQ(spec.port, 5432);
    EXPECT_TRUE(spec.user.isEmpty());
    // Index 1 has no SchoolTestDB key and no default here, so it fails with the key named in the
    // reason.
    const TmyDBInfo noName = getConnStr(1, ini());
    EXPECT_TRUE(noName.ConnStr.isEmpty());
    EXPECT_TRUE(noName.ErrText.contains("SchoolTestDB"));

    // A port that is not a number empties the whole text rather than falling back to 5432.
    writeIni("[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nNormalDB=xj_main\nPort=abc\n");
    EXPECT_TRUE(getConnStr(0, ini()).ConnStr.isEmpty());
}

TEST_F(ConnLibTest, ServerDatabaseNamesMustBePlainIdentifiers) {
    // 63 characters pass and 64 do not, which is PostgreSQL's identifier limit. The cases also
    // refuse a leading digit, spaces, hyphens, dots, quotes and non-ASCII letters.
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {"XueJi", true},
        {"_x1", true},
        {QString(63, 'a'), true},
        {QString(64, 'a'), false},
        {"xj\"; drop database postgres; --", false},
        {"xj main", false},
        {"1xj", false},
        {"xj-main", false},
        {"学籍", false},
        {"xj.main", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isPlainDatabaseName(c.name), c.plain);
        // The same names are written as NormalDB, so getConnStr must refuse exactly the names
        // isPlainDatabaseName rejects, and name the key in its reason.
        writeIni(("[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nNormalDB=" + c.name + "\n").toUtf8());
        const TmyDBInfo info = getConnStr(kDbStandard, ini());
        EXPECT_EQ(info.ConnStr.isEmpty(), !c.plain) << info.ErrText.toStdString();
        if (!c.plain) {
            EXPECT_TRUE(info.ErrText.contains("NormalDB") && info.ErrText.contains("不可用"))
                << info.ErrText.toStdString();
        }
    }
}

// Values holding ;, =, braces and surrounding spaces survive a round trip through connStrFromSpec
// and specFromConnStr unchanged.
TEST(ConnStr, ValuesCannotInjectItems) {
    db::ConnectionSpec s;
    s.kind = DbKind::PostgreSQL;
    s.database = "xj;Password=x";
    s.host = " {odd}=host ";
    s.user = "u}";
    s.port = 5433;
    const QString text = connStrFromSpec(s);
    const db::ConnectionSpec back = specFromConnStr(text);
    EXPECT_EQ(back.database, s.database);
    EXPECT_EQ(back.host, s.host);
    EXPECT_EQ(back.user, s.user);
    EXPECT_EQ(back.port, 5433);

    // Each text must throw DbError: password items, an options item, a repeated key, an unclosed
    // brace, an = inside a value, an unknown driver, no database, a newline, port 0, and a host
    // for SQLite.
    for (const char* bad :
         {"Driver=QPSQL;Database=x;Password=y", "Driver=QPSQL;Database=x;PWD=y",
          "Driver=QSQLITE;Database=a;Options=QSQLITE_OPEN_READONLY", "Driver=QPSQL;Database=a;Database=b",
          "Driver=QSQLITE;Database=a=b", "Driver=QPSQL;Database={a", "Driver=QODBC;Database=a",
          "Driver=QSQLITE", "Driver=QSQLITE;Database=a\nb", "Driver=QPSQL;Database=a;Port=0",
          "Driver=QSQLITE;Database=a;Host=h"})
        EXPECT_THROW(specFromConnStr(QString::fromLatin1(bad)), DbError) << bad;
}

// openConnStr must throw for a file that does not exist and leave no file behind.
TEST(ConnStr, OpeningNeverCreatesAMissingFile) {
    QTemporaryDir tmp;
    db::ConnectionSpec s;
    s.database = tmp.path() + "/Missing.DB";
    EXPECT_THROW(openConnStr(connStrFromSpec(s)), DbError);
    EXPECT_FALSE(QFile::exists(s.database));
}

class ConnOpenTest : public ::testing::TestWithParam<DbKind> {};

TEST_P(ConnOpenTest, ATextFromGetConnStrOpensTheDatabase) {
    // Opens a test database of the kind in the parameter with the System schema, then writes an
    // ini that leads getConnStr to it.
    test::TestDatabase tdb(GetParam());
    schema::ensureSchema(tdb.conn(), schema::DbRole::System);
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/DBConFig.Ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (GetParam() == DbKind::SQLite) {
        QDir().mkpath(tmp.path() + "/Data");
        // The database is copied to Data/TavuSystem.DB and the ini names no SystemDB, so the file
        // default for the system index must find it.
        ASSERT_TRUE(QFile::copy(tdb.spec().database, tmp.path() + "/Data/TavuSystem.DB"));
        f.write("[DataBaseType]\nIsSQLServer=0\n");
    } else {
        const db::ConnectionSpec s = tdb.spec();
        // %3 and %4 are filled by one arg call with user and database; no password is written.
        f.write(QStringLiteral(
                    "[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nHost=%1\nPort=%2\nUser=%3\nSystemDB=%4\n")
                    .arg(s.host)
                    .arg(s.port)
                    .arg(s.user, s.database)
                    .toUtf8());
    }
    // The file is closed before getConnStr reads it, so the written text is flushed.
    f.close();
    const TmyDBInfo info = getConnStr(kDbSystem, f.fileName());
    ASSERT_FALSE(info.ConnStr.isEmpty()) << info.ErrText.toStdString();
    // The text opens a real connection, and the system table sy_DataLog is found through it.
    auto conn = openConnStr(info.ConnStr);
    EXPECT_TRUE(conn->hasTable("sy_DataLog"));
}

// One instance per database kind.
INSTANTIATE_TEST_SUITE_P(Db, ConnOpenTest, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);

} // namespace
