#include "platform/db/filecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace tavu::db {

QString sqliteCodeText(int code) {
    if (code < 0) return QStringLiteral("数据库出错");
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("它不是数据库文件");
    case SQLITE_CANTOPEN:
        return QStringLiteral("文件无法打开");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用，请关闭主程序后再试");
    case SQLITE_IOERR:
        return QStringLiteral("读写文件出错");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入这个文件的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_INTERRUPT:
        return QStringLiteral("检查已中止");
    default:
        return QStringLiteral("数据库出错（错误代码 %1）").arg(code);
    }
}

QString tablesText(const QStringList& tables) {
    return QStringLiteral("数据表 ") + tables.join(QStringLiteral("、"));
}

namespace {

bool damagedCode(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

bool busyCode(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long writers must have left the file alone before a table's read starts: a little after any
// writer (a save is often followed by a few more writes), and the longer the more often that table
// gave way already, so that a large table is read in a pause of the office's work.
int quietBefore(int gaveWay) {
    if (gaveWay <= 0) return 100;
    return std::min(250 << std::min(gaveWay - 1, 5), 8000);
}

// A table name of the file as an identifier of the statement: in double quotes, quotes doubled.
QByteArray quotedName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + q + QLatin1Char('"')).toUtf8();
}

// Runs an integrity check statement: the problems it lists (SQLite gives them in rows, a row at
// times holding several line by line under the heading "*** in database main ***"; a sound file
// answers "ok"). Returns SQLite's code: SQLITE_DONE when the check ran to its end.
int runCheck(sqlite3* db, const QByteArray& sql, QStringList& problems, QString& detail) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) return sqlite3_extended_errcode(db);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString row = text ? QString::fromUtf8(text) : QString();
        if (row == QLatin1String("ok")) continue;
        for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("***"))) continue;
            // The log keeps the first problems of each check, enough to tell what happened.
            if (problems.size() < kCheckLimit) detail += line + QLatin1Char('\n');
            problems << line;
        }
    }
    if (rc != SQLITE_DONE) {
        rc = sqlite3_extended_errcode(db);
        detail += QString::fromUtf8(sqlite3_errmsg(db)) + QLatin1Char('\n');
    }
    sqlite3_finalize(st);
    return rc;
}

// The checks giving way to writers that run in this program, by the file they read.
struct RunningChecks {
    std::mutex lock;
    std::vector<std::pair<QString, FileChecker*>> checks;
};
RunningChecks& runningChecks() {
    static RunningChecks running;
    return running;
}

QString sameFileKey(const QString& file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

void tellChecks(const QString& file, bool wait) {
    RunningChecks& running = runningChecks();
    {
        std::lock_guard<std::mutex> hold(running.lock);
        if (running.checks.empty()) return;
    }
    const QString key = sameFileKey(file);
    std::lock_guard<std::mutex> hold(running.lock);
    for (const auto& [checked, checker] : running.checks)
        if (checked == key) checker->giveWay(wait);
}

void writerBegins(const QString& file) {
    tellChecks(file, false);
}

void writerCommits(const QString& file) {
    tellChecks(file, true);
}

FileChecker::FileChecker(QString file) : m_file(std::move(file)) {}

FileChecker::~FileChecker() {
    closeFile();
}

void FileChecker::cancel() {
    m_cancelled = true;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_db) sqlite3_interrupt(m_db);
}

bool FileChecker::openFile(FileCheck& out) {
    closeFile();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_cancelled) {
        out.reason = sqliteCodeText(SQLITE_INTERRUPT);
        return false;
    }
    if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        out.reason = sqliteCodeText(m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // While the program writes to the file the check waits for it (a minute at most), and gives up at
    // once when it is cancelled. A check that gives way to writers does not wait: it steps aside.
    sqlite3_busy_handler(
        m_db,
        [](void* self, int tries) -> int {
            auto* checker = static_cast<FileChecker*>(self);
            if (checker->m_cancelled || checker->m_givingWay) return 0;
            QThread::msleep(20);
            return tries < 3000 ? 1 : 0;
        },
        this);
    sqlite3_progress_handler(
        m_db, kTickSteps,
        [](void* self) -> int {
            auto* checker = static_cast<FileChecker*>(self);
            if (checker->m_tick) checker->m_tick();
            return checker->m_cancelled ? 1 : 0;
        },
        this);
    return true;
}

void FileChecker::closeFile() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

bool FileChecker::listTables(QStringList& tables, int& code) {
    sqlite3_stmt* st = nullptr;
    // Virtual tables (no page of their own) hold nothing to check.
    code = sqlite3_prepare_v2(m_db,
                              "select name from sqlite_master where type = 'table' and rootpage > 0 "
                              "order by name",
                              -1, &st, nullptr);
    if (code != SQLITE_OK) {
        code = sqlite3_extended_errcode(m_db);
        return false;
    }
    while ((code = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (code != SQLITE_DONE) code = sqlite3_extended_errcode(m_db);
    sqlite3_finalize(st);
    return code == SQLITE_DONE;
}

bool FileChecker::tableExists(const QString& table) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "select 1 from sqlite_master where type = 'table' and name = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        return true;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc != SQLITE_DONE; // a row, or not known
}

bool FileChecker::beginRead(int quiet) {
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_givingWay && !m_cancelled && (m_writer || (m_lastWriter != 0 && nowMs() - m_lastWriter < quiet)))
        m_readEnded.wait_for(hold, std::chrono::milliseconds(5));
    if (m_cancelled) return false;
    m_reading = true;
    m_interrupted = false;
    return true;
}

int FileChecker::endRead(int rc) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reading = false;
    m_readEnded.notify_all();
    // Broken off for a writer: the file was wanted, as if it had been busy.
    if ((rc & 0xff) == SQLITE_INTERRUPT && m_interrupted && !m_cancelled) return SQLITE_BUSY;
    return rc;
}

void FileChecker::giveWay(bool wait) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_lastWriter = nowMs();
    if (!m_reading || !m_db) return;
    // The read lets go of the file within a moment (the engine looks for an interrupt at every page).
    m_interrupted = true;
    sqlite3_interrupt(m_db);
    if (!wait) return;
    // Said again while waiting: an interrupt that came just before the statement started is not kept.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (m_reading && std::chrono::steady_clock::now() < until) {
        m_readEnded.wait_for(hold, std::chrono::milliseconds(1));
        if (m_reading) sqlite3_interrupt(m_db);
    }
}

void FileChecker::watchWriters() {
    // A connection of the watch's own, which never reads: through its file SQLite tells whether any
    // connection, of this program or of another, holds the reserved lock that a writer takes before
    // it changes the file (and keeps until its transaction ends).
    sqlite3* watch = nullptr;
    sqlite3_file* file = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &watch, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK)
        sqlite3_file_control(watch, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    std::unique_lock<std::mutex> hold(m_lock);
    while (m_watching) {
        hold.unlock();
        int reserved = 0;
        if (file && file->pMethods && file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK &&
            reserved) {
            hold.lock();
            m_writer = true;
            hold.unlock();
            giveWay(false);
            hold.lock();
        } else {
            hold.lock();
            m_writer = false;
        }
        m_watchWake.wait_for(hold, m_watchEvery, [this] { return !m_watching; });
    }
    hold.unlock();
    sqlite3_close(watch);
}

bool FileChecker::checkEachTable(FileCheck& out) {
    const auto interrupted = [&] {
        out.result = FileCheck::Result::NotChecked;
        out.reason = sqliteCodeText(SQLITE_INTERRUPT);
        return false;
    };
    // Steps aside for a writer that holds the file (the watch may not have seen it yet).
    const auto stepAside = [&] {
        ++out.gaveWay;
        std::lock_guard<std::mutex> hold(m_lock);
        m_lastWriter = nowMs();
    };
    QStringList tables;
    int code = SQLITE_OK;
    for (;;) {
        if (!beginRead(quietBefore(0))) return interrupted();
        tables.clear();
        const bool listed = listTables(tables, code);
        code = endRead(code);
        if (listed) break;
        if (m_givingWay && busyCode(code) && !m_cancelled) {
            stepAside();
            continue;
        }
        if (damagedCode(code)) { // the file's own list of tables is hit: no table can be named
            out.result = FileCheck::Result::Damaged;
            out.detail += QString::fromUtf8(sqlite3_errmsg(m_db)) + QLatin1Char('\n');
            return true;
        }
        out.result = FileCheck::Result::NotChecked;
        out.reason = sqliteCodeText(code);
        return false;
    }
    struct Turn {
        QString table;
        int gaveWay = 0;
    };
    std::deque<Turn> turns;
    for (const QString& table : tables)
        turns.push_back({table});
    int problems = 0;
    QStringList hit;
    while (!turns.empty()) {
        Turn turn = std::move(turns.front());
        turns.pop_front();
        if (!beginRead(quietBefore(turn.gaveWay))) return interrupted();
        QStringList found;
        QString detail;
        const int rc =
            endRead(runCheck(m_db, "pragma integrity_check(" + quotedName(turn.table) + ")", found, detail));
        if (m_givingWay && busyCode(rc) && !m_cancelled) {
            // Read again after the others, once writers have left the file alone.
            stepAside();
            ++turn.gaveWay;
            turns.push_back(std::move(turn));
            continue;
        }
        if ((rc & 0xff) == SQLITE_ERROR && !tableExists(turn.table)) continue; // dropped meanwhile
        if (rc != SQLITE_DONE && !damagedCode(rc)) {
            out.result = FileCheck::Result::NotChecked;
            out.reason = sqliteCodeText(m_cancelled ? SQLITE_INTERRUPT : rc);
            return false;
        }
        problems += int(found.size());
        if (!found.isEmpty() || rc != SQLITE_DONE) {
            hit << turn.table;
            out.detail += turn.table + QStringLiteral(": ") + detail;
        }
    }
    hit.sort(); // in the order of the file's list, whichever gave way
    out.tables << hit;
    if (out.result != FileCheck::Result::Damaged) {
        // Checked table by table: the count is the tables' own.
        out.result = out.tables.isEmpty() ? FileCheck::Result::Sound : FileCheck::Result::Damaged;
        out.problems = problems;
    }
    return true;
}

FileCheck FileChecker::wholeFile() {
    FileCheck out;
    if (!openFile(out)) return out;
    QStringList problems;
    const int rc = runCheck(m_db, "pragma integrity_check(" + QByteArray::number(kCheckLimit) + ")", problems,
                            out.detail);
    if (rc == SQLITE_DONE && problems.isEmpty()) {
        out.result = FileCheck::Result::Sound;
    } else if (rc != SQLITE_DONE && !damagedCode(rc)) {
        out.reason = sqliteCodeText(rc);
    } else {
        out.result = FileCheck::Result::Damaged;
        out.problems = int(problems.size());
        out.atLimit = out.problems >= kCheckLimit;
        // Which tables: each on its own. Damage found only there (pages no table holds) names none.
        checkEachTable(out);
        out.result = FileCheck::Result::Damaged;
        if (m_cancelled) {
            out.result = FileCheck::Result::NotChecked;
            out.reason = sqliteCodeText(SQLITE_INTERRUPT);
        }
    }
    closeFile();
    if (out.damaged())
        qWarning("integrity check of %s:\n%s", qPrintable(m_file), qPrintable(out.detail.trimmed()));
    return out;
}

FileCheck FileChecker::tableByTable() {
    FileCheck out;
    if (!openFile(out)) return out;
    m_givingWay = true;
    m_watching = true; // no other thread knows of this check yet
    {
        std::thread watch([this] { watchWriters(); });
        RunningChecks& running = runningChecks();
        {
            std::lock_guard<std::mutex> hold(running.lock);
            running.checks.emplace_back(sameFileKey(m_file), this);
        }
        struct Leave {
            FileChecker* checker;
            std::thread& watch;
            RunningChecks& running;
            ~Leave() {
                {
                    std::lock_guard<std::mutex> hold(running.lock);
                    std::erase_if(running.checks, [this](const auto& c) { return c.second == checker; });
                }
                {
                    std::lock_guard<std::mutex> hold(checker->m_lock);
                    checker->m_watching = false;
                    checker->m_watchWake.notify_all();
                }
                watch.join();
            }
        } leave{this, watch, running};
        checkEachTable(out);
    }
    m_givingWay = false;
    closeFile();
    if (out.damaged())
        qWarning("integrity check of %s:\n%s", qPrintable(m_file), qPrintable(out.detail.trimmed()));
    return out;
}

} // namespace tavu::db
