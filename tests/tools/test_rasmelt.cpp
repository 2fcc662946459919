#include "../support/scriptedprompter.h"
#include "../support/sheetfiles.h"
#include "platform/db/connection.h"
#include "platform/locale/qtchinese.h"
#include "platform/settings/workfiles.h"
#include "schema/schema.h"
#include "schema/setup.h"
#include "tools/backup/rasmelt_core.h"
#include "tools/backup/rasmelt_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace tavu;
using namespace tavu::rasmelt;
using tavu::test::PrompterScope;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// A program folder of its own for one test.
class ProgramFolder {
public:
    ProgramFolder() : m_old(qgetenv("TAVU_PROGRAM_DIR")) {
        qputenv("TAVU_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
    }
    ~ProgramFolder() { qputenv("TAVU_PROGRAM_DIR", m_old); }
    QString path(const QString& name = {}) const {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Runs statements on an SQLite file through its own connection.
void sqlite(const QString& file, const QStringList& statements,
            const QString& name = QStringLiteral("rasmelt_t")) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// An account database of this system with n rows in its own table t, made once and copied.
void accountDatabase(const QString& file, int n) {
    static QTemporaryDir made;
    static const QString fresh = [] {
        const QString path = made.filePath(QStringLiteral("fresh.DB"));
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = path;
        schema::ensureSchema(*db::Connection::open(spec), schema::DbRole::Account);
        return path;
    }();
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(fresh, file));
    QStringList statements{QStringLiteral("create table t (id integer)"), QStringLiteral("begin")};
    for (int i = 1; i <= n; ++i)
        statements << QStringLiteral("insert into t values (%1)").arg(i);
    sqlite(file, statements << QStringLiteral("commit"));
}

// A file installation in the program folder (folders Data and BackUp) whose standard database holds
// n rows in t; the database's path.
QString fileInstallation(const ProgramFolder& folder, int n) {
    writeAll(folder.path(QStringLiteral("DBConfig.ini")), "[DataBaseType]\nIsSQLServer=0\n");
    EXPECT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
    EXPECT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("BackUp")));
    const QString db = folder.path(QStringLiteral("Data/XueJi.DB"));
    accountDatabase(db, n);
    return db;
}

int rowCount(const QString& file) {
    int n = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rasmelt_count"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select count(*) from t"), db);
            if (q.next()) n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rasmelt_count"));
    return n;
}

// A backup of this program ("b.TAV", with its checksum) of an account database ("source.DB") with n
// rows in t, both made in the folder; the backup's path.
QString backupOf(const QString& folder, int n) {
    const QString source = QDir(folder).filePath(QStringLiteral("source.DB"));
    accountDatabase(source, n);
    const QString bak = QDir(folder).filePath(QStringLiteral("b.TAV"));
    EXPECT_TRUE(backupDatabase(source, bak).ok);
    return bak;
}

// The files of a folder, hidden ones too, in name order.
QStringList filesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// A backup's bytes as the database restored from it holds them: without the checksum's two fields.
QByteArray unsealed(QByteArray bytes) {
    bytes.replace(60, 4, QByteArray(4, '\0'));
    bytes.replace(68, 4, QByteArray(4, '\0'));
    return bytes;
}

// What a backup or restore said of its progress.
struct ProgressLog {
    struct Call {
        Stage stage;
        qint64 done, total;
    };
    std::vector<Call> calls;
    Progress progress() {
        return [this](Stage stage, qint64 done, qint64 total) { calls.push_back({stage, done, total}); };
    }
    // The copy, then the check: each step's count never goes back, and each ends at its last step.
    // Returns how many calls of the check came between its start and its end.
    int expectSteady() const {
        int between = 0;
        for (const Stage stage : {Stage::Copy, Stage::Check}) {
            std::vector<Call> of;
            std::copy_if(calls.begin(), calls.end(), std::back_inserter(of),
                         [&](const Call& c) { return c.stage == stage; });
            EXPECT_FALSE(of.empty());
            if (of.empty()) continue;
            for (size_t i = 1; i < of.size(); ++i) {
                EXPECT_GE(of[i].done, of[i - 1].done);
                EXPECT_EQ(of[i].total, of.back().total);
            }
            EXPECT_GT(of.back().total, 0);
            EXPECT_EQ(of.back().done, of.back().total);
            if (stage == Stage::Check)
                between = int(std::count_if(of.begin(), of.end(), [&](const Call& c) {
                    return c.done > 0 && c.done < of.back().total;
                }));
        }
        // The copy comes first, and the last word is the check's end.
        const auto firstCheck =
            std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.stage == Stage::Check; });
        EXPECT_TRUE(
            std::none_of(firstCheck, calls.end(), [](const Call& c) { return c.stage == Stage::Copy; }));
        return between;
    }
};

} // namespace

TEST(Rasmelt, DatabaseFileFollowsTheConfiguration) {
    using S = DatabaseFile::Status;
    const struct {
        const char* name;
        const char* iniName; // nullptr: no configuration file
        const char* ini;
        int kind;
        bool withPath;
        S status;
        QString expected; // "<P>" stands for the program folder
        bool server;
    } cases[] = {
        {"no configuration file", nullptr, "", 0, true, S::ConfigMissing, "", false},
        {"defaults, any letter case", "dbconfig.INI", "[DataBaseType]\nIsSQLServer=0\n", 0, false, S::Ok,
         "XueJi.DB", false},
        {"default with path", "DBConFig.Ini", "[databasetype]\nisSQLserver= 0 \n", 1, true, S::Ok,
         "<P>/Data/XJ_SchTest.DB", false},
        {"third kind", "DBConFig.Ini", "[DataBaseType]\nIsSQLServer=0\n", 2, false, S::Ok, "XJ_TAVUTest.DB",
         false},
        {"named file, trimmed", "DBConFig.Ini",
         "[DataBaseType]\nIsSQLServer=0\n[OtherDB]\nNormalDB= School.DB \n", 0, true, S::Ok,
         "<P>/Data/School.DB", false},
        {"unsafe name", "DBConFig.Ini", "[DataBaseType]\nIsSQLServer=0\n[OtherDB]\nNormalDB=../x.DB\n", 0,
         true, S::UnsafeName, "", false},
        {"type missing", "DBConFig.Ini", "[OtherDB]\nNormalDB=a.DB\n", 0, true, S::UnknownType, "", false},
        {"type blank", "DBConFig.Ini", "[DataBaseType]\nIsSQLServer=  \n", 0, true, S::UnknownType, "",
         false},
        {"server database", "DBConFig.Ini",
         "[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nTAVUTestDB=XJ_Demo\n", 2, true, S::Ok, "XJ_Demo", true},
        {"server database unset", "DBConFig.Ini", "[DataBaseType]\nIsSQLServer=1\n", 0, false, S::Ok, "",
         true},
        {"other type", "DBConFig.Ini", "[DataBaseType]\nIsSQLServer=2\n", 0, true, S::Other, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        if (c.iniName) writeAll(folder.path(QString::fromLatin1(c.iniName)), c.ini);
        const DatabaseFile f = GetDatabaseFile(c.kind, c.withPath);
        EXPECT_EQ(f.status, c.status);
        QString expected = c.expected;
        expected.replace(QStringLiteral("<P>"), folder.path());
        EXPECT_EQ(f.name, expected);
        EXPECT_EQ(f.server, c.server);
        const bool hasMessage =
            c.status == S::ConfigMissing || c.status == S::UnknownType || c.status == S::UnsafeName;
        EXPECT_EQ(!f.message.isEmpty(), hasMessage);
    }
    ProgramFolder folder;
    EXPECT_EQ(GetDatabaseFile(0, true).message, QStringLiteral("Not found the Database configure file!"));
    writeAll(folder.path(QStringLiteral("DBConFig.Ini")), "[DataBaseType]\nIsSQLServer=\n");
    EXPECT_EQ(GetDatabaseFile(0, true).message,
              QStringLiteral("在系统配置文件中无法识别当前程序采用何种数据库！"));
    // The data folder is found in any letter case as well.
    writeAll(folder.path(QStringLiteral("DBConFig.Ini")), "[DataBaseType]\nIsSQLServer=0\n");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("data")));
    EXPECT_EQ(GetDatabaseFile(0, true).name, folder.path(QStringLiteral("data/XueJi.DB")));
}

TEST(Rasmelt, BackupNamesAndTheConfirmationWord) {
    const QDate d(2026, 3, 7);
    EXPECT_EQ(proposedBackupName(d, 0, false), QStringLiteral("20260307"));
    EXPECT_EQ(proposedBackupName(d, 0, true), QStringLiteral("20260307标准库"));
    EXPECT_EQ(proposedBackupName(d, 1, true), QStringLiteral("20260307本校测试库"));
    EXPECT_EQ(proposedBackupName(d, 2, true), QStringLiteral("20260307系统自带测试库"));

    // The dialog's answer, and then the text of "保存为：" (chosen or typed) as the file written.
    const struct {
        const char* chosen;
        bool backupFilter;
        const char* saved;  // what the box shows after the dialog
        const char* target; // the file written for that text; "<B>" is the folder "BackUp"
    } names[] = {
        {"/b/20260307", true, "/b/20260307.TAV", "/b/20260307.TAV"},
        {"/b/x.TAV", true, "/b/x.TAV", "/b/x.TAV"},
        {"/b/x.tav", true, "/b/x.tav", "/b/x.tav"},
        {"/b/x.TAV.bak", true, "/b/x.TAV.bak.TAV", "/b/x.TAV.bak.TAV"},
        {"/b/x.bak", false, "/b/x.bak", "/b/x.bak"},
        {"/b/x", false, "/b/x", "/b/x.TAV"},
        {"mine", false, "mine", "<B>/mine.TAV"},
        {"  mine.TAV ", false, "  mine.TAV ", "<B>/mine.TAV"},
        {"sub/../mine", false, "sub/../mine", "<B>/mine.TAV"},
        {"/other/place/x.TAV", false, "/other/place/x.TAV", "/other/place/x.TAV"},
        {"   ", false, "   ", ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.chosen);
        const QString saved = savedBackupName(QString::fromUtf8(n.chosen), n.backupFilter);
        EXPECT_EQ(saved, QString::fromUtf8(n.saved));
        EXPECT_EQ(backupTarget(saved, QStringLiteral("/p/BackUp")),
                  QString::fromUtf8(n.target).replace(QStringLiteral("<B>"), QStringLiteral("/p/BackUp")));
    }

    EXPECT_TRUE(confirmationAccepted(QStringLiteral("qx")));
    for (const char* word : {"", " qx", "qx ", "QX", "Qx", "qxqx", "在此输入\"qx\"才能还原(不含引号)!"})
        EXPECT_FALSE(confirmationAccepted(QString::fromUtf8(word))) << word;
    EXPECT_EQ(folderWithSlash(QStringLiteral("/d/Data")), QStringLiteral("/d/Data/"));
    EXPECT_EQ(folderWithSlash(QStringLiteral("/d/Data/")), QStringLiteral("/d/Data/"));
}

TEST(Rasmelt, BackupIsOneCommittedStateOfADatabaseInUse) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    const QString bak = dir.filePath(QStringLiteral("20260307.TAV"));
    writeAll(bak, "an older backup");
    accountDatabase(db, 0);
    {
        // A database in write-ahead-log mode whose last rows are still only in the log.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("pragma journal_mode=wal")));
        ASSERT_TRUE(q.exec(QStringLiteral("pragma wal_autocheckpoint=0")));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t (id) values (%1)").arg(i)));
        ASSERT_TRUE(QFile::exists(db + QStringLiteral("-wal")));

        ProgressLog log;
        const CopyResult r = backupDatabase(db, bak, log.progress());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        log.expectSteady();
        EXPECT_EQ(rowCount(bak), 300);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);

    // An empty database file holds nothing a restore could use: refused, as a missing file is, and
    // the earlier backup is kept.
    const QString empty = dir.filePath(QStringLiteral("empty.DB"));
    writeAll(empty, QByteArray());
    const QByteArray kept = readAll(bak);
    const CopyResult e = backupDatabase(empty, bak);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.error.contains(QStringLiteral("空的"))) << e.error.toStdString();
    EXPECT_TRUE(e.error.contains(QStringLiteral("原有的备份文件“%1”没有任何改动").arg(bak)))
        << e.error.toStdString();
    EXPECT_FALSE(backupDatabase(dir.filePath(QStringLiteral("none.DB")), bak).ok);
    EXPECT_FALSE(backupDatabase(dir.filePath(QStringLiteral("notes.txt")), bak).ok);
    EXPECT_EQ(readAll(bak), kept);
}

// Every write of a restore that stops (a block of the copy, the cleared checksum, the copy of the
// replaced database where the folder keeps no hard links) is a failure: nothing replaced, nothing
// left, the old database's journal where it was.
TEST(Rasmelt, RestoreReplacesTheDatabaseOnlyWhenEveryByteWasWritten) {
    QTemporaryDir dir;
    const QString bak = backupOf(dir.path(), 2);
    const QString target = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(target, 1);
    const QByteArray old = readAll(target);
    writeAll(target + QStringLiteral("-journal"), "stale journal");
    const QStringList before = filesOf(dir.path());
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadOther | QFile::ReadUser |
                                      QFile::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(target, shared));

    const auto fileOf = [](QIODevice& f) { return static_cast<QFile&>(f).fileName(); };
    const struct {
        const char* name;
        bool noHardLinks;
        Writer writer;
    } faults[] = {
        {"a block of the copy one byte short", false,
         [](QIODevice& f, const char* data, qint64 n) { return f.write(data, n - 1); }},
        {"every write failing", false, [](QIODevice&, const char*, qint64) { return qint64(-1); }},
        {"the cleared checksum", false,
         [](QIODevice& f, const char* data, qint64 n) { return f.pos() == 60 ? -1 : f.write(data, n); }},
        {"the copy of the replaced database", true,
         [&](QIODevice& f, const char* data, qint64 n) {
             return fileOf(f).contains(QStringLiteral("restore-old")) ? -1 : f.write(data, n);
         }},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.name);
        const CopyResult r = restoreDatabase(bak, target, {}, c.writer, {c.noHardLinks, {}});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("原数据库没有任何改动"))) << r.error.toStdString();
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(filesOf(dir.path()), before);
    }

    // Whole, with a second name of the old database or, where the folder keeps no hard links, a copy:
    // the backup's content without its checksum, and neither a work file nor the old database left.
    for (const bool noHardLinks : {false, true}) {
        SCOPED_TRACE(noHardLinks ? "copied aside" : "second name");
        const CopyResult ok = restoreDatabase(bak, target, {}, {}, {noHardLinks, {}});
        ASSERT_TRUE(ok.ok) << ok.error.toStdString();
        EXPECT_EQ(readAll(target), unsealed(readAll(bak)));
        EXPECT_EQ(QFileInfo(target).permissions(), shared); // as the replaced database's
        EXPECT_EQ(rowCount(target), 2);
        EXPECT_EQ(filesOf(dir.path()), (QStringList{QStringLiteral("XueJi.DB"), QStringLiteral("b.TAV"),
                                                    QStringLiteral("source.DB")}));
    }
}

// A database larger than one step of the backup (4096 pages) is backed up and restored whole through
// the restore's blocks of a megabyte; a write that stops short in a later block replaces nothing.
TEST(Rasmelt, ADatabaseOfMoreThanOneStepAndBlockIsBackedUpAndRestoredWhole) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("big.DB"));
    const QString bak = dir.filePath(QStringLiteral("big.TAV"));
    const QString target = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(source, 3);
    sqlite(source,
           {QStringLiteral("create table b (id integer, data blob)"),
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 24) "
                           "insert into b select i, randomblob(1048576) from n")});
    const auto content = [](const QString& file) {
        QStringList out;
        const QString name = QStringLiteral("rasmelt_content");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(QStringLiteral("select id, data from b order by id"), db);
                while (q.next())
                    out << q.value(0).toString() + QLatin1Char(':') +
                               QString::fromLatin1(QCryptographicHash::hash(q.value(1).toByteArray(),
                                                                            QCryptographicHash::Sha1)
                                                       .toHex());
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    };
    const QStringList original = content(source);
    ASSERT_EQ(original.size(), 24);
    ASSERT_GT(QFileInfo(source).size(), qint64(4096) * 4096);

    const CopyResult backedUp = backupDatabase(source, bak);
    ASSERT_TRUE(backedUp.ok) << backedUp.error.toStdString();
    EXPECT_EQ(content(bak), original);

    accountDatabase(target, 1);
    const QByteArray old = readAll(target);
    int blocks = 0;
    const Writer shortInTheThird = [&](QIODevice& f, const char* data, qint64 n) {
        return f.write(data, ++blocks == 3 ? n - 1 : n);
    };
    EXPECT_FALSE(restoreDatabase(bak, target, {}, shortInTheThird).ok);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(readAll(target), old);

    ProgressLog log;
    const CopyResult restored = restoreDatabase(bak, target, log.progress());
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    log.expectSteady();
    EXPECT_EQ(log.calls.front().total, QFileInfo(bak).size()); // the copy counts the backup's bytes
    EXPECT_EQ(readAll(target), unsealed(readAll(bak)));
    EXPECT_EQ(content(target), original);
    EXPECT_EQ(rowCount(target), 3);
}

TEST(Rasmelt, DamagedOrForeignBackupsAreRefusedAndTheDatabaseIsKept) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.TAV"));
    accountDatabase(good, 400);
    const QByteArray whole = readAll(good);
    ASSERT_GT(whole.size(), 100 * 1024);
    EXPECT_EQ(backupRefusal(good), QString());

    const auto make = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeAll(path, bytes);
        return path;
    };
    const QString sheet = dir.filePath(QStringLiteral("名单.TAV"));
    ASSERT_TRUE(test::writeXlsx(sheet, {{test::XCell::t(QStringLiteral("学号"))}}));
    const QString otherDb = dir.filePath(QStringLiteral("other.TAV"));
    sqlite(otherDb, {QStringLiteral("create table t (id integer)")});
    const QString systemDb = dir.filePath(QStringLiteral("system.TAV"));
    {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = systemDb;
        schema::ensureSchema(*db::Connection::open(spec), schema::DbRole::System);
    }
    const QString newer = dir.filePath(QStringLiteral("newer.TAV"));
    accountDatabase(newer, 1);
    sqlite(newer,
           {QStringLiteral("update tavu_SchemaVersion set Version = Version + 1 where Track = 'account'")});

    // Whole and readable, but SQLite's integrity check lists rows its index lacks (the index's pages
    // swapped for those of an empty one): a few problems, or more than the check counts.
    const auto unindexed = [&](const char* name, int rows) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        accountDatabase(path, rows);
        sqlite(path,
               {QStringLiteral("create index t_id on t (id)"), QStringLiteral("create table u (id integer)"),
                QStringLiteral("create index u_id on u (id)"), QStringLiteral("pragma writable_schema = on"),
                QStringLiteral("update sqlite_master set rootpage = (select rootpage from sqlite_master "
                               "where name = 'u_id') where name = 't_id'")});
        return path;
    };

    const struct {
        QString file;
        const char* reason; // a part of the refusal
    } cases[] = {
        // two pages out of place, three rows missing, the count of the index wrong
        {unindexed("unindexed3.TAV", 3), "完整性检查发现 6 处问题"},
        {unindexed("unindexed40.TAV", 40), "完整性检查发现至少 10 处问题"},
        {make("cut10.TAV", whole.left(whole.size() / 10)), "不完整"},
        {make("cut50.TAV", whole.left(whole.size() / 2)), "不完整"},
        {make("cut99.TAV", whole.left(whole.size() * 99 / 100)), "不完整"},
        // A page of the tables cleared in place: whole in length, but no longer sound.
        {make("holed.TAV",
              whole.left(whole.size() / 2) + QByteArray(4096, '\0') + whole.mid(whole.size() / 2 + 4096)),
         "损坏"},
        {sheet, "不是数据库文件"},
        {make("empty.TAV", QByteArray()), "空的"},
        {otherDb, "不是本系统的数据库"},
        {systemDb, "不是本系统的账套数据库"},
        {newer, "高于本程序能识别的版本"},
    };
    const QString target = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(target, 7);
    const QByteArray old = readAll(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CopyResult r = restoreDatabase(c.file, target);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.file)) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("原数据库没有任何改动"))) << r.error.toStdString();
        // Told in the clerk's words: no English of SQLite's ("database disk image is malformed"), only
        // the names of the file and of the tables hit.
        EXPECT_FALSE(QString(r.error)
                         .remove(c.file)
                         .remove(QRegularExpression(QStringLiteral("数据表 [A-Za-z0-9_、]+")))
                         .contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}"))))
            << r.error.toStdString();
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(QDir(dir.path())
                      .entryList({QStringLiteral(".*.tmp"), QStringLiteral("*.restore-old")},
                                 QDir::Files | QDir::Hidden),
                  QStringList());
    }
    EXPECT_EQ(rowCount(target), 7);
    const CopyResult r = restoreDatabase(good, target);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rowCount(target), 400);
}

TEST(Rasmelt, WindowsBackUpAndRestoreWithTheirMessages) {
    ProgramFolder folder;
    PrompterScope prompts;
    const QString db = fileInstallation(folder, 1);

    TfmMain backup(TfmMain::BackupPage);
    backup.saveAs();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择要备份的数据库!"));
    backup.startBackup();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择数据保存地点!"));
    backup.chooseKind(0);
    EXPECT_EQ(backup.backupDatabaseBox()->text(), db);
    const QString bak = folder.path(QStringLiteral("BackUp/20260307"));
    backup.saveAsChosen(bak, true);
    EXPECT_EQ(backup.saveAsBox()->text(), bak + QStringLiteral(".TAV"));
    backup.startBackup();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据库备份/还原成功！"));
    EXPECT_EQ(rowCount(bak + QStringLiteral(".TAV")), 1);

    sqlite(db, {QStringLiteral("insert into t values (2)")});
    TfmMain restore(TfmMain::RestorePage);
    EXPECT_EQ(restore.restoreFolderBox()->text(), folder.path(QStringLiteral("Data/")));
    restore.startRestore();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择数据来源文件和数据库还原地点!"));
    restore.chooseKind(0);
    EXPECT_EQ(restore.restoreDatabaseBox()->text(), QStringLiteral("XueJi.DB"));
    restore.sourceChosen(bak + QStringLiteral(".TAV"));
    restore.confirmBox()->setText(QStringLiteral("QX"));
    restore.startRestore();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请在验证文本框中输入\"qx\" !"));
    EXPECT_EQ(rowCount(db), 2);
    restore.confirmBox()->setText(QStringLiteral("qx"));
    restore.startRestore();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据库备份/还原成功！"));
    EXPECT_EQ(rowCount(db), 1);

    // A source that cannot be read, or one cut short: the failure message, never the success one.
    restore.sourceChosen(folder.path(QStringLiteral("BackUp/none.TAV")));
    restore.startRestore();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份/还原失败!原因:\r")));
    const QByteArray backupBytes = readAll(bak + QStringLiteral(".TAV"));
    writeAll(folder.path(QStringLiteral("BackUp/cut.TAV")), backupBytes.left(backupBytes.size() / 2));
    restore.sourceChosen(folder.path(QStringLiteral("BackUp/cut.TAV")));
    restore.startRestore();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份/还原失败!原因:\r")));
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("cut.TAV")));
    EXPECT_EQ(rowCount(db), 1);

    // A server installation has no file to copy.
    writeAll(folder.path(QStringLiteral("DBConfig.ini")),
             "[DataBaseType]\nIsSQLServer=1\n[SQLServer]\nNormalDB=XueJi\n");
    TfmMain server(TfmMain::BackupPage);
    server.chooseKind(0);
    EXPECT_EQ(server.backupDatabaseBox()->text(), QStringLiteral("XueJi"));
    server.saveAsChosen(folder.path(QStringLiteral("BackUp/s")), true);
    server.startBackup();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份/还原失败!原因:\r")));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("BackUp/s.TAV"))));

    // No configuration file: the message, and the program ends.
    QFile::remove(folder.path(QStringLiteral("DBConfig.ini")));
    TfmMain missing(TfmMain::BackupPage);
    missing.chooseKind(1);
    EXPECT_EQ(prompts->lastText(), QStringLiteral("Not found the Database configure file!"));
    EXPECT_TRUE(missing.ending());
}

// A backup in write-ahead-log mode, restored or refused: no journal of the temporary copy or of the
// restored database is left in the data folder.
TEST(Rasmelt, WalModeBackupsLeaveNoJournalFiles) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.TAV"));
    accountDatabase(good, 3);
    sqlite(good, {QStringLiteral("pragma journal_mode=wal")});
    const QString foreign = dir.filePath(QStringLiteral("foreign.TAV"));
    sqlite(foreign,
           {QStringLiteral("pragma journal_mode=wal"), QStringLiteral("create table t (id integer)")});
    for (const QString& f : {good, foreign})
        ASSERT_EQ(readAll(f).at(18), 2) << f.toStdString(); // the header says: write-ahead log

    const QString target = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(target, 7);
    const auto files = [&] {
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        return left;
    };
    const QStringList before = files();
    const CopyResult refused = restoreDatabase(foreign, target);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(rowCount(target), 7);

    const CopyResult restored = restoreDatabase(good, target);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(files(), before);
    EXPECT_EQ(rowCount(target), 3);
}

// Qt's own texts of every program (message box buttons, file dialogs) come in Chinese.
TEST(Rasmelt, QtTextsAreChinese) {
    ASSERT_TRUE(installQtChinese(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tavu软件提示"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

// A name typed into "保存为：" is written in the folder "BackUp" with the backup extension; a refused
// restore leaves the bar empty.
TEST(Rasmelt, TypedBackupNameAndARefusedRestore) {
    ProgramFolder folder;
    PrompterScope prompts;
    fileInstallation(folder, 4);

    TfmMain backup(TfmMain::BackupPage);
    backup.show();
    backup.chooseKind(0);
    backup.saveAsBox()->setFocus();
    QApplication::setActiveWindow(&backup);
    ASSERT_EQ(QApplication::focusWidget(), backup.saveAsBox());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("friday"));
    backup.startBackup();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("数据库备份/还原成功！"));
    EXPECT_EQ(rowCount(folder.path(QStringLiteral("BackUp/friday.TAV"))), 4);
    EXPECT_EQ(backup.saveAsBox()->text(), folder.path(QStringLiteral("BackUp/friday.TAV")));

    backup.saveAsBox()->setText(folder.path(QStringLiteral("nowhere/x")));
    backup.startBackup();
    EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("不存在"))) << prompts->lastText().toStdString();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("nowhere/x.TAV"))));

    writeAll(folder.path(QStringLiteral("BackUp/bad.TAV")), QByteArray(8192, 'x'));
    TfmMain restore(TfmMain::RestorePage);
    restore.chooseKind(0);
    restore.sourceChosen(folder.path(QStringLiteral("BackUp/bad.TAV")));
    restore.confirmBox()->setText(QStringLiteral("qx"));
    restore.startRestore();
    EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份/还原失败!原因:\r")));
    EXPECT_EQ(restore.progressBar()->value(), 0);
    EXPECT_EQ(rowCount(folder.path(QStringLiteral("Data/XueJi.DB"))), 4);
}

namespace {

// The hidden files of a folder: the work files of a run, or what a killed run left.
QStringList hiddenFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return !n.startsWith(QLatin1Char('.')); }),
                names.end());
    return names;
}

// Where the middle leaf page of a table's rows starts in the file.
qint64 middleLeaf(const QString& file, const QString& table) {
    QVector<int> leaves;
    qint64 pageSize = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rasmelt_pages"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("pragma page_size")) && q.next()) pageSize = q.value(0).toLongLong();
            q.prepare(QStringLiteral(
                "select pageno from dbstat where name = ? and pagetype = 'leaf' order by pageno"));
            q.addBindValue(table);
            if (q.exec())
                while (q.next())
                    leaves << q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rasmelt_pages"));
    EXPECT_GT(leaves.size(), 2);
    return leaves.isEmpty() ? 0 : (leaves[leaves.size() / 2] - 1) * pageSize;
}

void patch(const QString& file, qint64 at, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A copy of bytes with the first `what` after `after` replaced by `with` (of the same length).
QByteArray replacedAfter(QByteArray bytes, const QByteArray& after, const QByteArray& what,
                         const QByteArray& with) {
    const qsizetype from = bytes.indexOf(after);
    const qsizetype at = from < 0 ? -1 : bytes.indexOf(what, from);
    EXPECT_GE(at, 0) << what.toStdString();
    if (at >= 0) bytes.replace(at, with.size(), with);
    return bytes;
}

} // namespace

// A damaged database is not backed up over the last good backup: the failure names the damaged
// table and says what to do, also when SQLite reads past the damage without an error.
TEST(Rasmelt, ADamagedDatabaseIsNotBackedUpOverTheLastGoodBackup) {
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"the head of a page of rows zeroed",
         [](const QString& file) {
             patch(file, middleLeaf(file, QStringLiteral("t")), QByteArray(1024, '\0'));
         }},
        // the page's count of rows made 2: SQLite reads the table without an error, less those rows
        {"rows of a page passed over without an error",
         [](const QString& file) {
             patch(file, middleLeaf(file, QStringLiteral("t")) + 3, QByteArray("\0\2", 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        PrompterScope prompts;
        const QString db = fileInstallation(folder, 3000);
        const QString bak = folder.path(QStringLiteral("BackUp/friday.TAV"));
        ASSERT_TRUE(backupDatabase(db, bak).ok);
        const QByteArray good = readAll(bak);
        c.damage(db);

        const CopyResult r = backupDatabase(db, bak);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("数据库“XueJi.DB”不能备份：数据库已损坏（数据表 t）")))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("请从以前的备份还原数据库"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("原有的备份文件“%1”没有任何改动").arg(bak)))
            << r.error.toStdString();
        EXPECT_FALSE(QString(r.error)
                         .remove(bak)
                         .remove(QStringLiteral("XueJi.DB"))
                         .contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}"))))
            << r.error.toStdString();
        EXPECT_EQ(readAll(bak), good);
        EXPECT_EQ(hiddenFiles(folder.path(QStringLiteral("BackUp"))), QStringList());

        // The same from the window: the failure message, never the success one.
        TfmMain w(TfmMain::BackupPage);
        w.chooseKind(0);
        w.saveAsChosen(bak, true);
        w.startBackup();
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据库备份/还原失败!原因:\r")))
            << prompts->lastText().toStdString();
        EXPECT_TRUE(prompts->lastText().contains(QStringLiteral("数据表 t")));
        EXPECT_FALSE(prompts->texts().contains(QStringLiteral("数据库备份/还原成功！")));
        EXPECT_EQ(readAll(bak), good);
        EXPECT_EQ(restoreDatabase(bak, db).ok, true);
        EXPECT_EQ(rowCount(db), 3000);
    }
}

// A copy that stops part-way (a full disk, a write error) is a failure, told as such, and the earlier
// backup stays as it was.
TEST(Rasmelt, ABackupThatStopsPartWayKeepsTheEarlierOne) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(db, 4000);
    const qint64 size = QFileInfo(db).size();
    const QString bak = dir.filePath(QStringLiteral("b.TAV"));
    accountDatabase(bak, 2);
    const QByteArray earlier = readAll(bak);
    const struct {
        const char* name;
        WriteFault fault;
        const char* said;
    } cases[] = {
        {"the disk full half-way",
         [size](qint64 at, qint64 n) {
             return at + n > size / 2 ? WriteFailure::DiskFull : WriteFailure::None;
         },
         "磁盘空间已满"},
        {"the first write fails", [](qint64, qint64) { return WriteFailure::WriteError; }, "读写文件出错"},
        {"the checksum cannot be written",
         [](qint64 at, qint64 n) { return at == 60 && n == 4 ? WriteFailure::DiskFull : WriteFailure::None; },
         "磁盘空间已满"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyResult r = backupDatabase(db, bak, {}, c.fault);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("备份没有完成："))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.said))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("原有的备份文件“%1”没有任何改动").arg(bak)))
            << r.error.toStdString();
        EXPECT_EQ(readAll(bak), earlier);
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
    }
    // Through the same hook, a disk that lets every write through: the backup is whole.
    qint64 writes = 0;
    const CopyResult r = backupDatabase(db, bak, {}, [&](qint64, qint64) {
        ++writes;
        return WriteFailure::None;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(writes, 2);
    EXPECT_EQ(rowCount(bak), 4000);
    EXPECT_EQ(backupSeal(bak), BackupSeal::Whole);
}

// A backup of this program carries the checksum of its content: damage that SQLite's own check
// passes (a column renamed in the schema, 4 bytes of a row changed) refuses its restore. A backup
// without one (of an earlier version) goes by the other checks, as before.
TEST(Rasmelt, TheRestoreChecksTheChecksumABackupCarries) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(db, 5);
    sqlite(db, {QStringLiteral("insert into bs_Class (ClassNO, ClassName, MasterName) "
                               "values ('C26A', '高一三班', 'MasterWang')")});
    const QString bak = dir.filePath(QStringLiteral("sealed.TAV"));
    ASSERT_TRUE(backupDatabase(db, bak).ok);
    EXPECT_EQ(backupSeal(bak), BackupSeal::Whole);
    const QString plain = dir.filePath(QStringLiteral("plain.TAV")); // as earlier versions wrote it
    ASSERT_TRUE(QFile::copy(db, plain));
    EXPECT_EQ(backupSeal(plain), BackupSeal::None);
    EXPECT_EQ(backupRefusal(plain), QString());

    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
    } damages[] = {
        {"a column renamed in the schema",
         [](const QByteArray& b) {
             return replacedAfter(b, "CREATE TABLE bs_Class (", "ClassName", "ClassMame");
         }},
        {"4 bytes of a class row",
         [](const QByteArray& b) { return replacedAfter(b, "MasterWang", "Wang", "Zhao"); }},
    };
    const QString target = dir.filePath(QStringLiteral("target.DB"));
    accountDatabase(target, 7);
    const QByteArray old = readAll(target);
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        const QString sealed = dir.filePath(QStringLiteral("damaged-sealed.TAV"));
        writeAll(sealed, d.damage(readAll(bak)));
        EXPECT_EQ(backupSeal(sealed), BackupSeal::Broken);
        const CopyResult r = restoreDatabase(sealed, target);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("校验和不符"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("原数据库没有任何改动"))) << r.error.toStdString();
        EXPECT_EQ(readAll(target), old);
        // Without a checksum the same damage passes the other checks.
        const QString unsealed = dir.filePath(QStringLiteral("damaged-plain.TAV"));
        writeAll(unsealed, d.damage(readAll(plain)));
        EXPECT_EQ(backupRefusal(unsealed), QString());
    }
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());

    // The restored database carries no checksum: used, and copied by hand, it restores as a backup of
    // an earlier version does.
    ASSERT_TRUE(restoreDatabase(bak, target).ok);
    EXPECT_EQ(backupSeal(target), BackupSeal::None);
    sqlite(target, {QStringLiteral("insert into t values (6)")});
    EXPECT_EQ(backupSeal(target), BackupSeal::None);
    const QString byHand = dir.filePath(QStringLiteral("byhand.TAV"));
    ASSERT_TRUE(QFile::copy(target, byHand));
    const CopyResult again = restoreDatabase(byHand, db);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(rowCount(db), 6);
}

// The checksum's mark is part of what it guards: any one damaged byte of it (the mark "TV", the copy
// of the change counter, the change counter itself), or both letters of the mark, is a broken
// checksum, never a backup without one; with a damaged row byte besides ('中专' read as '中丒'), the
// restore is refused and the database stays as it was.
TEST(Rasmelt, ADamagedMarkDoesNotSwitchTheChecksumOff) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(db, 5);
    sqlite(db, {QStringLiteral("insert into bs_Class (ClassNO, ClassName) values ('Z01', '中专一班')")});
    const QString bak = dir.filePath(QStringLiteral("sealed.TAV"));
    ASSERT_TRUE(backupDatabase(db, bak).ok);
    const QByteArray whole = readAll(bak);
    ASSERT_EQ(whole.mid(68, 2), QByteArray("TV"));

    const QString damaged = dir.filePath(QStringLiteral("damaged.TAV"));
    writeAll(damaged, whole);
    for (const int at : {26, 27, 68, 69, 70, 71}) {
        for (int value = 0; value < 256; ++value) {
            if (char(value) == whole[at]) continue;
            patch(damaged, at, QByteArray(1, char(value)));
            ASSERT_EQ(backupSeal(damaged), BackupSeal::Broken) << "byte " << at << " made " << value;
        }
        patch(damaged, at, whole.mid(at, 1));
    }
    EXPECT_EQ(backupSeal(damaged), BackupSeal::Whole);

    const QString target = dir.filePath(QStringLiteral("target.DB"));
    accountDatabase(target, 7);
    const QByteArray old = readAll(target);
    const QByteArray row = replacedAfter(whole, "Z01", "中专", "中丒");
    writeAll(damaged, unsealed(row));
    ASSERT_EQ(backupRefusal(damaged), QString()); // only the checksum can tell
    for (const int at : {26, 27, 68, 69, 70, 71}) {
        SCOPED_TRACE(at);
        QByteArray bytes = row;
        bytes[at] = char(bytes[at] ^ 0x01);
        writeAll(damaged, bytes);
        const CopyResult r = restoreDatabase(damaged, target);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("校验和不符"))) << r.error.toStdString();
        EXPECT_EQ(readAll(target), old);
    }

    // Both letters of the mark damaged: the rest of the seal (the checksum, the copy of the change
    // counter) still tells a backup of this program, never one of an earlier version.
    for (const QByteArray& letters :
         {QByteArray("\0\0", 2), QByteArray("XY"), QByteArray("\xff\xff"), QByteArray("UW")}) {
        SCOPED_TRACE(letters.toHex().toStdString());
        QByteArray bytes = whole;
        bytes.replace(68, 2, letters);
        writeAll(damaged, bytes);
        EXPECT_EQ(backupSeal(damaged), BackupSeal::Broken);
        bytes = row;
        bytes.replace(68, 2, letters);
        writeAll(damaged, bytes);
        const CopyResult r = restoreDatabase(damaged, target);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("校验和不符"))) << r.error.toStdString();
        EXPECT_EQ(readAll(target), old);
    }
}

// A backup or restore killed part-way leaves its hidden work file (a whole database copy at times)
// with SQLite's journals beside it: the next run in that folder removes them, and nothing else.
TEST(Rasmelt, TheNextRunRemovesTheWorkFilesOfAKilledOne) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(db, 50);
    const QString bak = dir.filePath(QStringLiteral("20260307.TAV"));

    // The names a run makes, seen while it runs.
    QStringList seen;
    const Progress look = [&](Stage, qint64, qint64) { seen << hiddenFiles(dir.path()); };
    ASSERT_TRUE(backupDatabase(db, bak, look).ok);
    ASSERT_TRUE(restoreDatabase(bak, db, look).ok);
    seen.removeDuplicates();
    ASSERT_GE(seen.size(), 2) << seen.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : seen)
        ASSERT_TRUE(name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".tmp-journal")))
            << name.toStdString();

    const QStringList clerks{QStringLiteral("notes.tmp"),
                             QStringLiteral(".notes.tmp"),
                             QStringLiteral(".20260307.TAV.abc.tmp"),
                             QStringLiteral("20260307.TAV.a1B2c3.tmp"),
                             QStringLiteral(".20260307.TAV.a1B2c3.tmp.bak"),
                             QStringLiteral(".keep.TAV")};
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "restore");
        for (const QString& name : seen + clerks)
            writeAll(dir.filePath(name), "left behind");
        writeAll(dir.filePath(QStringLiteral(".XueJi.DB.Zz9Yy8.tmp-wal")), "a journal without its file");
        // A run going on now holds its work file.
        const QString running = dir.filePath(QStringLiteral(".other.TAV.Hh7Hh7.tmp"));
        writeAll(running, "in use");
        const WorkFileHold hold(running);
        ASSERT_TRUE(hold.held());

        ASSERT_TRUE(backup ? backupDatabase(db, bak).ok : restoreDatabase(bak, db).ok);
        QStringList left = hiddenFiles(dir.path());
        QStringList expected{QStringLiteral(".other.TAV.Hh7Hh7.tmp")};
        for (const QString& name : clerks)
            if (name.startsWith(QLatin1Char('.'))) expected << name;
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        for (const QString& name : clerks)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
        QFile::remove(running);
    }
}

namespace {

// The count and sum of t, read as the program would (a journal left beside the file is applied).
QString rowsOf(const QString& file) {
    QString out = QStringLiteral("<unreadable>");
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rasmelt_rows"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*), coalesce(sum(id), 0) from t")) && q.next())
                out = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
            if (q.exec(QStringLiteral("pragma integrity_check")) && q.next() && q.value(0).toString() != "ok")
                out += QStringLiteral(" damaged");
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rasmelt_rows"));
    return out;
}

// A database of n rows in t as a program that stopped in the middle of a transaction leaves it: some
// pages of the change already in the file, the rows before it in its rollback journal ("-journal"),
// which SQLite plays back when the file is next opened. Or (wal) a database whose last n committed
// rows are only in its write-ahead log ("-wal", "-shm").
void stoppedMidWay(const QString& file, int n, bool wal) {
    const QString made = file + QStringLiteral(".made");
    accountDatabase(made, 0);
    QFile::remove(file);
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(file + QLatin1String(suffix));
    const QString name = QStringLiteral("rasmelt_midway");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(made);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        const auto fill =
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into t select i from n")
                .arg(n);
        if (wal) {
            ASSERT_TRUE(q.exec(QStringLiteral("pragma journal_mode=wal")));
            ASSERT_TRUE(q.exec(QStringLiteral("pragma wal_autocheckpoint=0")));
            ASSERT_TRUE(q.exec(fill));
        } else {
            ASSERT_TRUE(q.exec(fill));
            ASSERT_TRUE(q.exec(QStringLiteral("pragma cache_size=2")));
            ASSERT_TRUE(q.exec(QStringLiteral("begin")));
            ASSERT_TRUE(q.exec(QStringLiteral("update t set id = id + 1000000")));
        }
        for (const QString& suffix :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo::exists(made + suffix)) {
                ASSERT_TRUE(QFile::copy(made + suffix, file + suffix));
            }
        if (!wal) {
            ASSERT_TRUE(q.exec(QStringLiteral("rollback")));
        }
    }
    QSqlDatabase::removeDatabase(name);
    QFile::remove(made);
    ASSERT_TRUE(QFileInfo(file + (wal ? QStringLiteral("-wal") : QStringLiteral("-journal"))).size() > 0);
}

} // namespace

// Old journal files beside the database a restore replaces (a rollback journal that SQLite would
// play back, a write-ahead log it would apply) go with the old database and never meet the new one:
// the restored database holds the backup's rows, sound. While the restore runs, the old database
// with its journals is whole under its second name. Journals of another database left beside a
// missing one are removed before the restored database takes the name.
TEST(Rasmelt, OldJournalsNeverMeetTheRestoredDatabase) {
    QTemporaryDir dir;
    const QString bak = backupOf(dir.path(), 3);
    const QString target = dir.filePath(QStringLiteral("XueJi.DB"));
    const QString probe = dir.filePath(QStringLiteral("probe.DB"));
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
        stoppedMidWay(target, 20000, wal);
        const QString oldRows = QStringLiteral("20000/200010000");
        QString keptRows;
        const RestoreHooks hooks{
            false, [&](const char* moment) {
                if (qstrcmp(moment, "aside") != 0) return;
                // A copy of what is set aside, read as the program would read it.
                for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                              QStringLiteral("-shm")}) {
                    QFile::remove(probe + suffix);
                    QFile::copy(target + QStringLiteral(".restore-old") + suffix, probe + suffix);
                }
                keptRows = rowsOf(probe);
            }};
        const CopyResult r = restoreDatabase(bak, target, {}, {}, hooks);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(keptRows, oldRows);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(QFile::exists(target + QLatin1String(suffix))) << suffix;
        EXPECT_EQ(rowsOf(target), QStringLiteral("3/6"));
        EXPECT_EQ(readAll(target), unsealed(readAll(bak)));
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".restore-old")));
    }

    // No database under the name, but the journal files of another database left beside it (a hot
    // rollback journal, a write-ahead log with its index): they never meet the restored one.
    const QString other = dir.filePath(QStringLiteral("other.DB"));
    for (const bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "a stray write-ahead log" : "a stray rollback journal");
        stoppedMidWay(other, 20000, wal);
        QFile::remove(target);
        for (const char* suffix : kJournalSuffixes) {
            QFile::remove(target + QLatin1String(suffix));
            if (QFileInfo::exists(other + QLatin1String(suffix))) {
                ASSERT_TRUE(QFile::rename(other + QLatin1String(suffix), target + QLatin1String(suffix)));
            }
        }
        ASSERT_TRUE(QFile::exists(target + (wal ? QStringLiteral("-wal") : QStringLiteral("-journal"))));
        const CopyResult r = restoreDatabase(bak, target);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (const char* suffix : kJournalSuffixes)
            EXPECT_FALSE(QFile::exists(target + QLatin1String(suffix))) << suffix;
        EXPECT_EQ(rowsOf(target), QStringLiteral("3/6")); // read as the program reads it, and checked
        EXPECT_EQ(readAll(target), unsealed(readAll(bak)));
        QFile::remove(other);
    }
}

// A restore stopped (killed, the machine off) at any moment leaves a database under its name; the
// next start of the program goes on with it, and never makes an empty database beside a set-aside
// one. Stopped before the new database took the name, the old one is there with its journal (a
// transaction it was in the middle of is rolled back as SQLite does). An earlier version left the
// old database set aside without one under its name: the start puts it back. The hidden copy the
// killed restore wrote goes at the start (a run going on now keeps its own, the clerk's files stay);
// an old database kept beside the restored one stays and is told, naming both files.
TEST(Rasmelt, ARestoreStoppedAtAnyMomentLeavesADatabaseUnderItsName) {
    struct Killed {};
    const struct {
        const char* name;
        const char* moment; // nullptr: the earlier version's two renames, stopped between them
        const char* rows;   // under the database's name after the next start
        bool keptAfterStart;
    } cases[] = {
        {"the old database set aside", "aside", "20000/200010000", false},
        {"the new database in place", "replaced", "3/6", true},
        {"an earlier version's set-aside database", nullptr, "20000/200010000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        const QString db = fileInstallation(folder, 0);
        const QString bak = backupOf(folder.path(QStringLiteral("BackUp")), 3);
        QFile::remove(db);
        stoppedMidWay(db, 20000, false);
        const QString kept = db + QStringLiteral(".restore-old");

        const QString data = QFileInfo(db).absolutePath();
        // What a kill leaves: the hidden files of the moment, as they were (no clean-up ran).
        QHash<QString, QByteArray> left;
        if (c.moment) {
            const RestoreHooks hooks{false, [&](const char* moment) {
                                         if (qstrcmp(moment, c.moment) != 0) return;
                                         for (const QString& name : hiddenFiles(data))
                                             left.insert(name, readAll(QDir(data).filePath(name)));
                                         throw Killed{};
                                     }};
            EXPECT_THROW(restoreDatabase(bak, db, {}, {}, hooks), Killed);
            EXPECT_TRUE(QFile::exists(db));
            EXPECT_TRUE(QFile::exists(kept));
        } else {
            for (const QString& suffix : {QString(), QStringLiteral("-journal")})
                ASSERT_TRUE(QFile::rename(db + suffix, kept + suffix));
            left.insert(QStringLiteral(".XueJi.DB.a1B2c3.tmp"), readAll(bak)); // the copy it was checking
        }
        for (auto it = left.constBegin(); it != left.constEnd(); ++it)
            writeAll(QDir(data).filePath(it.key()), it.value());
        if (qstrcmp(c.moment, "aside") == 0) {
            ASSERT_EQ(hiddenFiles(data).size(), 1) << hiddenFiles(data).join(' ').toStdString();
            EXPECT_EQ(unsealed(readAll(QDir(data).filePath(hiddenFiles(data).first()))),
                      unsealed(readAll(bak)));
        }
        // A restore of the history database running now, and a hidden file of the clerk's own.
        const QString running = QDir(data).filePath(QStringLiteral(".XJ_SchTest.DB.Hh7Hh7.tmp"));
        writeAll(running, "in use");
        const WorkFileHold hold(running);
        writeAll(QDir(data).filePath(QStringLiteral(".XueJi.DB.notes")), "the clerk's");

        const QStringList notices = schema::prepareFileInstallation(folder.path());
        EXPECT_EQ(rowsOf(db), QString::fromLatin1(c.rows));
        EXPECT_EQ(QFile::exists(kept), c.keptAfterStart);
        EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));
        EXPECT_EQ(hiddenFiles(data), (QStringList{QStringLiteral(".XJ_SchTest.DB.Hh7Hh7.tmp"),
                                                  QStringLiteral(".XueJi.DB.notes")}));
        if (c.keptAfterStart) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices.first().contains(QStringLiteral("还原后的数据库“%1”").arg(db)))
                << notices.first().toStdString();
            EXPECT_TRUE(notices.first().contains(QStringLiteral("名为“XueJi.DB.restore-old”")));
            EXPECT_TRUE(notices.first().contains(QStringLiteral("改名为“XueJi.DB”")));
            // Told at every start while it is there; never removed by the start.
            EXPECT_EQ(schema::prepareFileInstallation(folder.path()), notices);
            EXPECT_TRUE(QFile::exists(kept));
        } else {
            EXPECT_EQ(notices, QStringList());
        }
    }
}

// A long backup or restore tells how far it has come while it copies and while it checks the copy:
// the check's count moves between its start and its end, which it reaches once the check has passed.
TEST(Rasmelt, LongBackupsAndRestoresTellHowFarTheyHaveCome) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("XueJi.DB"));
    accountDatabase(db, 0);
    sqlite(db,
           {QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400000) "
                           "insert into t select i from n")});
    const QString bak = dir.filePath(QStringLiteral("b.TAV"));
    ProgressLog backup;
    ASSERT_TRUE(backupDatabase(db, bak, backup.progress()).ok);
    EXPECT_GE(backup.expectSteady(), 3);
    ProgressLog restore;
    ASSERT_TRUE(restoreDatabase(bak, db, restore.progress()).ok);
    EXPECT_GE(restore.expectSteady(), 3);

    // A refused backup never stands at the check's end.
    patch(bak, middleLeaf(bak, QStringLiteral("t")), QByteArray(64, '\0'));
    ProgressLog refused;
    EXPECT_FALSE(restoreDatabase(bak, db, refused.progress()).ok);
    EXPECT_TRUE(std::none_of(refused.calls.begin(), refused.calls.end(), [](const ProgressLog::Call& c) {
        return c.stage == Stage::Check && c.done == c.total;
    }));
}
