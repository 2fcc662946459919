// First run of a file installation: settings files and SQLite databases made once, never overwritten.
#include "platform/connection/connlib.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/settings/ini.h"
#include "schema/schema.h"
#include "schema/setup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu;
using namespace tavu::schema;
using tavu::db::DbError;

namespace {

// Each test gets its own empty temporary folder as the program folder; QTemporaryDir removes it
// and everything in it when the fixture is destroyed.
class SetupTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }
    QString file(const QString& name) const { return dir() + "/" + name; }

    // Writes the bytes to a file under the folder, making its parent folders first, so names with
    // subfolders such as Data/ work.
    void put(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(file(name)).absolutePath());
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every file below the program folder with a digest of its bytes.
    QMap<QString, QByteArray> snapshot() const {
        // Keys are paths with the folder prefix cut off, so they start with "/"
        // ("/Data/XueJi.DB"); comparing two snapshots finds added, removed and changed files, but
        // not a file rewritten with the same bytes.
        QMap<QString, QByteArray> out;
        QDirIterator it(dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            out.insert(p.mid(dir().size()),
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        }
        return out;
    }
    // Each call makes a new connection to a file under the folder, closed when the returned
    // pointer goes out of scope.
    std::unique_ptr<db::Connection> open(const QString& name) const {
        db::ConnectionSpec s;
        s.database = file(name);
        return db::Connection::open(s);
    }
    // Returns the text of the DbError the run throws, or an empty string when it throws none.
    static QString errorOf(const QString& programDir) {
        try {
            prepareFileInstallation(programDir);
        } catch (const DbError& e) {
            return e.text();
        }
        return {};
    }
};

// The edition of the installation names the class and term columns of the new standard and history
// databases; the demonstration database keeps the school's names with its school's data.
TEST_F(SetupTest, TheBureauEditionsFirstRunMakesItsDatabasesWithTheBureausNames) {
    // An edition set before the first run is kept: on a fresh folder the run writes 901, as the
    // next test checks.
    put("SoftVerType.ini", "[Style]\nVerType=903\n");
    prepareFileInstallation(dir());
    for (const char* name : {"Data/XueJi.DB", "Data/XJ_SchTest.DB"})
        EXPECT_EQ(storedColumnNames(*open(QString::fromLatin1(name))), db::ColumnNames::Bureau) << name;
    auto demo = open("Data/XJ_TAVUTest.DB");
    EXPECT_EQ(storedColumnNames(*demo), db::ColumnNames::School);
    EXPECT_GT(demo->scalar("select count(*) from bs_Student").toInt(), 0);
}

TEST_F(SetupTest, FirstRunWritesSettingsAndCreatesTheFourDatabases) {
    prepareFileInstallation(dir());

    const QString ini = file("DBConFig.Ini");
    // "?" as default makes a missing key fail the comparison rather than match.
    EXPECT_EQ(ReadIniStr(ini, "DataBaseType", "IsSQLServer", "?"), "0");
    EXPECT_EQ(ReadIniStr(ini, "OtherDB", "NormalDB", "?"), "XueJi.DB");
    EXPECT_EQ(ReadIniStr(ini, "OtherDB", "SchoolTestDB", "?"), "XJ_SchTest.DB");
    EXPECT_EQ(ReadIniStr(ini, "OtherDB", "TAVUTestDB", "?"), "XJ_TAVUTest.DB");
    EXPECT_EQ(ReadIniStr(ini, "OtherDB", "SystemDB", "?"), "TavuSystem.DB");
    EXPECT_EQ(ReadIniStr(ini, "OtherPara", "DBIndex", "?"), "2");
    // Passes only when no Password key is written.
    EXPECT_TRUE(ReadIniStr(ini, "SQLServer", "Password", "none") == "none");
    EXPECT_FALSE(ReadIniStr(file("Ver.ini"), "ver", "ver", "").trimmed().isEmpty());
    EXPECT_EQ(ReadIniStr(file("SoftVerType.ini"), "Style", "VerType", "?"), "901");
    // MaxRec is 8 and a tip keyed "8" exists, so the count matches the last tip.
    EXPECT_EQ(ReadIniInt(file("Help/Tips.txt"), "ConFig", "MaxRec", 0), 8);
    EXPECT_FALSE(ReadIniStr(file("Help/Tips.txt"), "Tips", "8", "").isEmpty());
    EXPECT_EQ(ReadIniStr(file("SysConFig/School.Ini"), "School", "Name", ""),
              QString::fromUtf8(kDemoSchoolName));

    {
        auto c = open("Data/XueJi.DB");
        EXPECT_EQ(storedVersion(*c, DbRole::Account), currentVersion(DbRole::Account));
        EXPECT_EQ(c->scalar("select count(*) from sy_Users where UserID = 'admin'").toInt(), 1);
        // A fresh database has only the department of the public courses and the assessment modes.
        EXPECT_EQ(c->scalar("select count(*) from bs_Depart").toInt(), 1);
        EXPECT_EQ(c->scalar("select DepartName from bs_Depart where DepartNO = '000'").toString(),
                  "公共课程");
        EXPECT_EQ(c->scalar("select count(*) from bs_OtherCode where TypeID = 'KHFS'").toInt(), 2);
        // The standard database carries demonstration version 0, while the demonstration database
        // below carries the current one.
        EXPECT_EQ(storedDemoVersion(*c), 0);
    }
    {
        auto c = open("Data/XJ_SchTest.DB");
        EXPECT_EQ(storedVersion(*c, DbRole::Account), currentVersion(DbRole::Account));
        // The history database gets the schema but no classes.
        EXPECT_EQ(c->scalar("select count(*) from bs_Class").toInt(), 0);
    }
    {
        auto c = open("Data/XJ_TAVUTest.DB");
        EXPECT_EQ(storedDemoVersion(*c), currentDemoVersion());
        EXPECT_GT(c->scalar("select count(*) from bs_Class").toInt(), 0);
    }
    {
        auto c = open("Data/TavuSystem.DB");
        EXPECT_EQ(storedVersion(*c, DbRole::System), currentVersion(DbRole::System));
        // The system database's account sets refer to the databases by file name only.
        EXPECT_EQ(c->scalar("select DBName from bs_AccInfo where AccCode = 'ACC001'").toString(), "XueJi.DB");
        EXPECT_EQ(c->scalar("select DBName from bs_AccInfo where AccCode = 'ACCDEMO'").toString(),
                  "XJ_TAVUTest.DB");
    }
    // Nothing half-made is left behind.
    EXPECT_EQ(QDir(file("Data")).entryList(QDir::Files).size(), 4);
}

TEST_F(SetupTest, SecondRunOverwritesNothing) {
    prepareFileInstallation(dir());
    // The edited school settings and the added department give the second run two changes of its
    // own it must keep.
    put("SysConFig/School.Ini", "[School]\nName=第一中学\n");
    {
        auto c = open("Data/XueJi.DB");
        c->exec("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '初中部', 0)");
    }
    const auto before = snapshot();
    prepareFileInstallation(dir());
    // Equal snapshots mean the second run added, removed and changed no file.
    EXPECT_EQ(snapshot(), before);
    auto c = open("Data/XueJi.DB");
    EXPECT_EQ(c->scalar("select DepartName from bs_Depart where DepartNO = '001'").toString(), "初中部");
}

TEST_F(SetupTest, WhatAKilledRunLeftIsCompletedByTheNext) {
    prepareFileInstallation(dir());
    // A run killed while it made the demonstration database left its unfinished file with a journal;
    // the system database has no account sets.
    ASSERT_TRUE(QFile::remove(file("Data/XJ_TAVUTest.DB")));
    // Only the text a SQLite file starts with, beside a journal of 2048 repeated bytes: what an
    // interrupted creation leaves.
    put("Data/XJ_TAVUTest.DB.tavu-new", "SQLite format 3");
    put("Data/XJ_TAVUTest.DB.tavu-new-journal", QByteArray(2048, '\x5a'));
    // Emptying bs_AccInfo checks that the next run restores the account sets even though the
    // system database file exists.
    open("Data/TavuSystem.DB")->exec("delete from bs_AccInfo");

    prepareFileInstallation(dir());
    EXPECT_EQ(storedDemoVersion(*open("Data/XJ_TAVUTest.DB")), currentDemoVersion());
    auto sys = open("Data/TavuSystem.DB");
    // All three account sets are back, including ACCHistory for the history database.
    EXPECT_EQ(sys->scalar("select count(*) from bs_AccInfo").toInt(), 3);
    EXPECT_EQ(sys->scalar("select DBName from bs_AccInfo where AccCode = 'ACCHistory'").toString(),
              "XJ_SchTest.DB");
    // Still four files: the .tavu-new file and its journal are gone.
    EXPECT_EQ(QDir(file("Data")).entryList(QDir::Files).size(), 4);
}

TEST_F(SetupTest, SettingsFoundInAnyLetterCaseAndTheirFileNamesUsed) {
    // Settings files in other letter cases; the run reads these rather than writing new ones in
    // the default case.
    put("dbconfig.ini", "[OtherDB]\nNormalDB=Mine.DB\n");
    put("ver.INI", "[ver]\nver=9.9\n");
    prepareFileInstallation(dir());
    EXPECT_FALSE(QFile::exists(file("DBConFig.Ini")));
    EXPECT_FALSE(QFile::exists(file("Ver.ini")));
    // NormalDB from the found file names the standard database; keys it does not set keep their
    // defaults.
    EXPECT_TRUE(QFile::exists(file("Data/Mine.DB")));
    EXPECT_FALSE(QFile::exists(file("Data/XueJi.DB")));
    EXPECT_TRUE(QFile::exists(file("Data/XJ_TAVUTest.DB")));
}

TEST_F(SetupTest, RefusedDatabasesAreLeftUntouchedAndTheOthersStillMade) {
    // Text with no SQLite header, refused as not a valid database.
    put("Data/XueJi.DB", "这不是数据库 this is not a database at all, only some text\n");
    {
        // A system database file that a newer program made.
        QDir().mkpath(file("Data"));
        auto c = open("Data/TavuSystem.DB");
        ensureSchema(*c, DbRole::System);
        // A schema version above the one this program knows, refused as made by a higher version.
        c->exec("update tavu_SchemaVersion set Version = 99");
    }
    // An empty file made into a SQLite database holding only a foreign table, refused as not
    // belonging to this system.
    put("Data/XJ_SchTest.DB", QByteArray());
    {
        auto c = open("Data/XJ_SchTest.DB");
        c->exec("create table Orders (No integer)");
    }
    const auto before = snapshot();

    // A single error text names all three databases with their reasons, so the run goes on after
    // the first refusal.
    const QString err = errorOf(dir());
    EXPECT_TRUE(err.contains("XueJi.DB")) << err.toStdString();
    EXPECT_TRUE(err.contains("不是有效的数据库")) << err.toStdString();
    EXPECT_TRUE(err.contains("TavuSystem.DB")) << err.toStdString();
    EXPECT_TRUE(err.contains("高于")) << err.toStdString();
    EXPECT_TRUE(err.contains("XJ_SchTest.DB")) << err.toStdString();
    EXPECT_TRUE(err.contains("不属于本系统")) << err.toStdString();
    const auto after = snapshot();
    // Keys carry the leading "/" that snapshot keeps; equal digests mean the refused files were
    // not written.
    for (const char* name : {"/Data/XueJi.DB", "/Data/TavuSystem.DB", "/Data/XJ_SchTest.DB"})
        EXPECT_EQ(after.value(QString::fromLatin1(name)), before.value(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(QFile::exists(file("Data/XJ_TAVUTest.DB")));
}

// A 0-byte database file (a failed copy, a truncated disk) is refused by name at start-up and at
// the login, and never filled: filling it would leave no account sets and no administrator.
TEST_F(SetupTest, EmptyDatabaseFilesAreRefusedByNameAndNeverWritten) {
    // Each case runs in its own folder, so an empty system database and an empty standard database
    // are tested apart.
    for (const char* empty : {"Data/TavuSystem.DB", "Data/XueJi.DB"}) {
        SCOPED_TRACE(empty);
        QTemporaryDir other;
        const QString root = other.path();
        QDir().mkpath(root + "/Data");
        {
            // Opening for writing and closing at the end of the scope leaves a 0-byte file.
            QFile f(root + "/" + QString::fromLatin1(empty));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QString err;
        try {
            prepareFileInstallation(root);
        } catch (const DbError& e) {
            err = e.text();
        }
        const QString name = QFileInfo(QString::fromLatin1(empty)).fileName();
        EXPECT_TRUE(err.contains(name)) << err.toStdString();
        EXPECT_TRUE(err.contains("空文件")) << err.toStdString();
        // Still 0 bytes after the run.
        EXPECT_EQ(QFileInfo(root + "/" + QString::fromLatin1(empty)).size(), 0);
        // The login is refused with the same message, before anything opens the file.
        const int index = QString::fromLatin1(empty).contains("System") ? -999 : 0;
        const TmyDBInfo info = getConnStr(index, root + "/DBConFig.Ini");
        EXPECT_TRUE(info.ConnStr.isEmpty());
        EXPECT_TRUE(info.ErrText.contains(name)) << info.ErrText.toStdString();
        db::ConnectionSpec spec;
        spec.database = root + "/" + QString::fromLatin1(empty);
        // Opening the file directly through a connection string also throws, and the size check
        // after it shows nothing was written.
        EXPECT_THROW(openConnStr(connStrFromSpec(spec)), DbError);
        EXPECT_EQ(QFileInfo(root + "/" + QString::fromLatin1(empty)).size(), 0);
        // The other databases are still made.
        EXPECT_GT(QFileInfo(root + "/Data/XJ_TAVUTest.DB").size(), 0);
    }
}

TEST_F(SetupTest, UnsafeFileNamesAndTheServerInstallation) {
    // NormalDB climbs out of Data and SystemDB names a subfolder; both are refused by name.
    put("DBConFig.Ini", "[DataBaseType]\nIsSQLServer=0\n[OtherDB]\nNormalDB=../Evil.DB\nSystemDB=a/b.DB\n");
    const QString err = errorOf(dir());
    EXPECT_TRUE(err.contains("../Evil.DB")) << err.toStdString();
    EXPECT_TRUE(err.contains("a/b.DB")) << err.toStdString();
    // Nothing is made outside Data or in a subfolder of it, while the other databases are still
    // made.
    EXPECT_FALSE(QFile::exists(file("Evil.DB")));
    EXPECT_FALSE(QFile::exists(file("Data/a")));
    EXPECT_TRUE(QFile::exists(file("Data/XJ_SchTest.DB")));

    // A second folder whose settings mark a server installation.
    QTemporaryDir server;
    QFile f(server.path() + "/DBConFig.Ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[DataBaseType]\nIsSQLServer=1\n");
    f.close();
    // A server installation makes no database file; with no database names set, its start-up says so.
    try {
        prepareFileInstallation(server.path());
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("NormalDB")) << e.text().toStdString();
    }
    // No database file is made for a server installation, yet SoftVerType.ini is still written.
    EXPECT_TRUE(QDir(server.path() + "/Data").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(server.path() + "/SoftVerType.ini"));
}

} // namespace
