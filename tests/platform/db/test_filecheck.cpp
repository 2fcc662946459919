// SQLite's integrity check of a database file, whole or table by table: kinds of damage made by hand
// in a small file, each told as damage in the tables it lies in, also damage that a read passes over
// without an error (a list then shows part of its rows). The check table by table gives way to
// writers of this program and of others, and still reaches every table.
#include "platform/db/command.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/filecheck.h"
#include "platform/db/transaction.h"
#include "tests/support/testdb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace tavu::test {
namespace {

constexpr int kPage = 4096;

// Two tables of 2000 rows each, one with an index; a third table dropped at the end leaves free pages.
QString makeFile(TestDatabase& file) {
    db::Connection& c = file.conn();
    EXPECT_EQ(c.scalar(QStringLiteral("pragma page_size")).toInt(), kPage);
    c.exec(QStringLiteral("create table tst_T (N integer primary key, V varchar(120))"));
    c.exec(QStringLiteral("create index tst_T_V on tst_T (V)"));
    c.exec(QStringLiteral("create table tst_U (N integer primary key, W varchar(120))"));
    c.exec(QStringLiteral("create table tst_Gone (N integer primary key, W varchar(120))"));
    db::Transaction tx(c);
    for (const QString& table :
         {QStringLiteral("tst_T"), QStringLiteral("tst_U"), QStringLiteral("tst_Gone")}) {
        db::Command ins(c, QStringLiteral("insert into %1 values (:N, :V)").arg(table));
        for (int i = 1; i <= 2000; ++i)
            ins.bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("V"), QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('0')))
                .exec();
    }
    tx.commit();
    c.exec(QStringLiteral("drop table tst_Gone"));
    return file.spec().database;
}

QVector<int> pages(db::Connection& c, const QString& table, const QString& type) {
    QVector<int> out;
    db::Command q(
        c, QStringLiteral("select pageno from dbstat where name = :T and pagetype = :P order by pageno"));
    q.bind(QStringLiteral("T"), table).bind(QStringLiteral("P"), type).exec();
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

void patch(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The cell count of a b-tree page (bytes 3 and 4 of its header) set to a smaller number: the cells
// left out are passed over by every read, without an error.
void fewerCells(const QString& path, int page, int cells) {
    QByteArray n(2, '\0');
    qToBigEndian<quint16>(quint16(cells), n.data());
    patch(path, qint64(page - 1) * kPage + 3, n);
}

TEST(FileCheck, DamageIsNamedByTheTableItLiesIn) {
    const struct Case {
        const char* name;
        std::function<void(db::Connection&, const QString&)> damage;
        QStringList wholeTables; // the tables the whole-file check names
        QStringList tableTables; // the tables the table-by-table check names
        bool wholeDamaged;
    } cases[] = {
        {"sound", [](db::Connection&, const QString&) {}, {}, {}, false},
        {"a page of rows zeroed",
         [](db::Connection& c, const QString& path) {
             const QVector<int> leaves = pages(c, QStringLiteral("tst_U"), QStringLiteral("leaf"));
             patch(path, qint64(leaves[leaves.size() / 2] - 1) * kPage, QByteArray(kPage, '\0'));
         },
         {QStringLiteral("tst_U")},
         {QStringLiteral("tst_U")},
         true},
        {"half the rows of a page passed over",
         [](db::Connection& c, const QString& path) {
             const QVector<int> leaves = pages(c, QStringLiteral("tst_U"), QStringLiteral("leaf"));
             fewerCells(path, leaves[leaves.size() / 2], 5);
         },
         {QStringLiteral("tst_U")},
         {QStringLiteral("tst_U")},
         true},
        {"most pages of a table passed over from its root",
         [](db::Connection& c, const QString& path) {
             fewerCells(path, pages(c, QStringLiteral("tst_T"), QStringLiteral("internal")).first(), 1);
         },
         {QStringLiteral("tst_T")},
         {QStringLiteral("tst_T")},
         true},
        {"an index that lacks rows of its table",
         [](db::Connection& c, const QString&) {
             c.exec(QStringLiteral("create table tst_V (N integer)"));
             c.exec(QStringLiteral("create index tst_V_N on tst_V (N)"));
             c.exec(QStringLiteral("pragma writable_schema = on"));
             c.exec(QStringLiteral("update sqlite_master set rootpage = (select rootpage from sqlite_master "
                                   "where name = 'tst_V_N') where name = 'tst_T_V'"));
         },
         {QStringLiteral("tst_T")},
         {QStringLiteral("tst_T")},
         true},
        {"the list of free pages, outside every table",
         [](db::Connection& c, const QString& path) {
             ASSERT_GT(c.scalar(QStringLiteral("pragma freelist_count")).toInt(), 0);
             // The header's first free page points past the end of the file.
             QByteArray far(4, '\0');
             qToBigEndian<quint32>(0x7fffff, far.data());
             patch(path, 32, far);
         },
         {},
         {},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase file(db::DbKind::SQLite);
        const QString path = makeFile(file);
        k.damage(file.conn(), path);
        const db::FileCheck whole = db::FileChecker(path).wholeFile();
        EXPECT_EQ(whole.damaged(), k.wholeDamaged) << whole.detail.toStdString();
        EXPECT_EQ(whole.sound(), !k.wholeDamaged);
        EXPECT_EQ(whole.tables, k.wholeTables) << whole.detail.toStdString();
        EXPECT_EQ(whole.detail.isEmpty(), !k.wholeDamaged);
        const db::FileCheck each = db::FileChecker(path).tableByTable();
        EXPECT_EQ(each.damaged(), !k.tableTables.isEmpty()) << each.detail.toStdString();
        EXPECT_EQ(each.tables, k.tableTables) << each.detail.toStdString();
    }
}

TEST(FileCheck, ACancelledOrUnreadableCheckTellsNothingAsSound) {
    TestDatabase file(db::DbKind::SQLite);
    const QString path = makeFile(file);
    db::FileChecker cancelled(path);
    cancelled.cancel();
    const db::FileCheck c = cancelled.tableByTable();
    EXPECT_FALSE(c.sound());
    EXPECT_FALSE(c.damaged());
    EXPECT_FALSE(c.reason.isEmpty());

    const db::FileCheck missing = db::FileChecker(file.dir() + QStringLiteral("/none.db")).wholeFile();
    EXPECT_FALSE(missing.sound());
    EXPECT_FALSE(missing.damaged());
    EXPECT_EQ(missing.reason, QStringLiteral("文件无法打开"));
}

// A file whose first table takes its check seconds (300,000 rows with two indexes), followed by a
// small table and one that writers write into; made once, each case works on a copy.
const QString& largeTemplate() {
    static QTemporaryDir* dir = new QTemporaryDir;
    static const QString path = [] {
        db::ConnectionSpec spec;
        spec.database = dir->filePath(QStringLiteral("large.db"));
        auto c = db::Connection::open(spec);
        c->exec(QStringLiteral("pragma cache_size = -100000"));
        c->exec(QStringLiteral("create table tst_Big (N integer primary key, V varchar(40), W varchar(40))"));
        c->exec(QStringLiteral("create index tst_Big_V on tst_Big (V)"));
        c->exec(QStringLiteral("create index tst_Big_W on tst_Big (W, V)"));
        c->exec(QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k where i < :N) "
                               "insert into tst_Big select i, printf('%012d-%d', i * 7919 % :N, i), "
                               "printf('w%08d', i % 1000) from k"),
                {{QStringLiteral("N"), 300000}});
        c->exec(QStringLiteral("create table tst_U (N integer primary key, W varchar(120))"));
        c->exec(
            QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k where i < 2000) "
                           "insert into tst_U select i, printf('%0100d', i) from k"));
        c->exec(QStringLiteral("create table tst_W (N integer primary key, Who varchar(20))"));
        return spec.database;
    }();
    return path;
}

// A copy of the large file; writers on it wait one second for the file at most.
struct LargeFile {
    QTemporaryDir dir;
    db::ConnectionSpec spec;
    LargeFile() {
        spec.database = dir.filePath(QStringLiteral("large.db"));
        spec.busyTimeoutSeconds = 1;
        EXPECT_TRUE(QFile::copy(largeTemplate(), spec.database));
    }
    QString path() const { return spec.database; }
};

// The check of a file table by table on a thread of its own, as the program runs it after the login.
class RunningCheck {
public:
    // watchEvery: how often the check looks for writers of other programs.
    explicit RunningCheck(const QString& file,
                          std::chrono::milliseconds watchEvery = std::chrono::milliseconds(20))
        : m_checker(file) {
        m_checker.setTick([this] { m_reading = true; });
        m_checker.setWatchEvery(watchEvery);
        m_thread = std::thread([this] { m_result = m_checker.tableByTable(); });
    }
    ~RunningCheck() {
        if (m_thread.joinable()) {
            m_checker.cancel();
            m_thread.join();
        }
    }
    // Waits until the check is well inside a table's read (its first progress).
    bool reading() {
        QDeadlineTimer deadline(60000);
        while (!m_reading && !deadline.hasExpired())
            QThread::msleep(2);
        return m_reading;
    }
    db::FileCheck result() {
        m_thread.join();
        return m_result;
    }

private:
    db::FileChecker m_checker;
    std::atomic<bool> m_reading{false};
    db::FileCheck m_result;
    std::thread m_thread;
};

// Writes one row into tst_W through a data set's save on a connection of this program; the error
// text, empty when written.
QString thisProgramSaves(const db::ConnectionSpec& spec, int n) {
    try {
        auto conn = db::Connection::open(spec);
        db::DataSet rows(conn.get());
        rows.setCommandText(QStringLiteral("select N, Who from tst_W where 1 = 0"));
        rows.setUpdateTable(QStringLiteral("tst_W"), {QStringLiteral("N")});
        rows.open();
        rows.append();
        rows.setValue(QStringLiteral("N"), n);
        rows.setValue(QStringLiteral("Who"), QStringLiteral("this"));
        rows.post();
        db::Transaction tx(*conn);
        rows.applyUpdates();
        tx.commit();
        return {};
    } catch (const db::DbError& e) {
        return e.text();
    }
}

// Writes one row into tst_W from another program; its error text, empty when written.
QString otherProgramWrites(const QString& file, int n) {
    QProcess p;
    p.start(QStringLiteral(TAVU_OTHER_WRITER),
            {file, QStringLiteral("1000"), QStringLiteral("insert into tst_W values (%1, 'other')").arg(n)});
    if (!p.waitForFinished(60000)) return QStringLiteral("the other program did not end");
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(p.exitCode());
}

// A save of this program and a write of another one while the check reads a table that takes it
// seconds: each is written well within its one second of waiting, and the check ends sound. This
// program's save does not wait for the check's watch of other programs' writers (set to look only
// once a minute): it tells the check itself.
TEST(FileCheckGivesWay, WritersAreNotHeldUpByTheCheckOfALargeTable) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        milliseconds watchEvery;
        std::function<QString(const db::ConnectionSpec&)> write;
    } writers[] = {
        {"a save of this program", milliseconds(60000),
         [](const db::ConnectionSpec& spec) { return thisProgramSaves(spec, 1); }},
        {"a write of another program", milliseconds(20),
         [](const db::ConnectionSpec& spec) { return otherProgramWrites(spec.database, 1); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        LargeFile file;
        RunningCheck check(file.path(), w.watchEvery);
        ASSERT_TRUE(check.reading());
        const QString failure = w.write(file.spec);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        const db::FileCheck result = check.result();
        EXPECT_TRUE(result.sound()) << result.reason.toStdString() << result.detail.toStdString();
        EXPECT_GE(result.gaveWay, 1) << "the write came while the large table was read";
        EXPECT_EQ(
            db::Connection::open(file.spec)->scalar(QStringLiteral("select count(*) from tst_W")).toInt(), 1);
    }
}

// Writers that come again and again while the check reads: the large table gives way each time and
// is read again later, and the damage in it and in a table read after it is still told.
TEST(FileCheckGivesWay, ACheckThatGaveWayStillReachesEveryTableAndTellsDamage) {
    LargeFile file;
    {
        auto c = db::Connection::open(file.spec);
        const QVector<int> big = pages(*c, QStringLiteral("tst_Big"), QStringLiteral("leaf"));
        const QVector<int> small = pages(*c, QStringLiteral("tst_U"), QStringLiteral("leaf"));
        c.reset();
        fewerCells(file.path(), big[big.size() / 2], 3);
        fewerCells(file.path(), small[small.size() / 2], 5);
    }
    RunningCheck check(file.path());
    ASSERT_TRUE(check.reading());
    QStringList failures;
    for (int n = 1; n <= 5; ++n) {
        const QString why = n % 2 ? otherProgramWrites(file.path(), n) : thisProgramSaves(file.spec, n);
        if (!why.isEmpty()) failures << why;
        QThread::msleep(300);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    const db::FileCheck result = check.result();
    EXPECT_TRUE(result.damaged()) << result.reason.toStdString();
    EXPECT_EQ(result.tables.join(QLatin1Char(',')).toStdString(), "tst_Big,tst_U")
        << result.detail.toStdString();
    EXPECT_GE(result.gaveWay, 2);
}

} // namespace
} // namespace tavu::test
