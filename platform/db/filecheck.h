#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

struct sqlite3;

namespace tavu::db {

// SQLite's result code told in the clerk's words ("数据库文件已损坏", "磁盘空间已满" ...).
QString sqliteCodeText(int code);

// What SQLite's integrity check found in a database file.
struct FileCheck {
    enum class Result { Sound, Damaged, NotChecked };
    Result result = Result::NotChecked;
    // Problems the check listed; it stops listing at kCheckLimit (atLimit), and lists none when it
    // breaks off at a page it cannot read at all.
    int problems = 0;
    bool atLimit = false;
    // The tables (with their indexes) whose own check found problems, names as the file stores them.
    // Damage outside every table (pages no table holds) names none.
    QStringList tables;
    QString reason; // NotChecked: why, in Chinese
    QString detail; // SQLite's own words, for the log only
    // Table by table: how often a table's read was broken off to let a writer go first (that table
    // was checked again later).
    int gaveWay = 0;

    bool damaged() const { return result == Result::Damaged; }
    bool sound() const { return result == Result::Sound; }
};

inline constexpr int kCheckLimit = 10;
// A check's tick comes after this many steps of SQLite's program.
inline constexpr int kTickSteps = 100000;

// "数据表 bs_Class、xj_DropOut": the tables of a check, for messages.
QString tablesText(const QStringList& tables);

// Said by a connection of this program that writes into a database file (its path as given, compared
// as the file it names), so that a table-by-table check of that file running here lets go of it:
// when the writer's transaction begins, the check's read is broken off and the writer goes on at
// once; before it commits, the writer waits until the read has let go (by then it mostly has), so
// that the commit never waits for the check. Writers of other programs are seen by the check's own
// watch.
void writerBegins(const QString& file);
void writerCommits(const QString& file);

// SQLite's integrity check of one database file, opened read-only. A check that runs on another
// thread can be cancelled from this one.
class FileChecker {
public:
    explicit FileChecker(QString file);
    ~FileChecker();
    FileChecker(const FileChecker&) = delete;
    FileChecker& operator=(const FileChecker&) = delete;

    // The whole file in one read: every table and index, and the pages no table holds. When it finds
    // damage, each table is checked on its own to name the ones hit.
    FileCheck wholeFile();
    // Each table with its indexes in a read of its own, giving way to writers: while a connection of
    // this program or of another one is changing the file, no table's read holds it. A writer that
    // comes while a table is read breaks that read off at once; the table goes to the end of the
    // list and is read again when writers have left the file alone for a while (the longer, the
    // more often it gave way), so that in the end every table is checked. Pages no table holds are
    // not looked at.
    FileCheck tableByTable();
    // From any thread: a running check ends at once (NotChecked), and so does every later one.
    void cancel();
    // Called now and then while a check runs, on its thread (a window keeps painting).
    void setTick(std::function<void()> tick) { m_tick = std::move(tick); }
    // How often the check giving way looks for writers of other programs (tests set it long, so that
    // only this program's own word lets the check go). Set before the check starts.
    void setWatchEvery(std::chrono::milliseconds every) { m_watchEvery = every; }

private:
    bool openFile(FileCheck& out);
    void closeFile();
    // The tables of the file; false when the file's list of tables cannot be read.
    bool listTables(QStringList& tables, int& code);
    // Checks the tables one by one, adding the ones with problems to out.tables; false when the
    // check broke off for another reason than damage (out then says why).
    bool checkEachTable(FileCheck& out);
    // A read of the file (a table's check, the list of tables) begins: when giving way, once no writer
    // has come for `quiet` milliseconds. False when cancelled.
    bool beginRead(int quiet);
    // ... and ends with SQLite's code, SQLITE_BUSY when it was broken off for a writer.
    int endRead(int rc);
    // Giving way to writers (see tableByTable()): the watch of the file's writers, on a thread of its
    // own while the check runs.
    void watchWriters();
    // A writer is there: a read running is broken off; with `wait` the call returns once it has let
    // go of the file. From any thread.
    void giveWay(bool wait);
    friend void tellChecks(const QString& file, bool wait);
    // Whether a table still exists in the file (one dropped while the check waited is passed over).
    bool tableExists(const QString& table);

    QString m_file;
    std::mutex m_lock; // guards m_db against cancel() and writers from other threads
    sqlite3* m_db = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_tick;

    // Giving way to writers (see tableByTable()): set on the check's thread before it starts.
    bool m_givingWay = false;
    // A writer of another program waits about this long before the watch breaks a read off.
    std::chrono::milliseconds m_watchEvery{20};
    // Guarded by m_lock:
    bool m_watching = false;       // the watch runs
    bool m_reading = false;        // a read of the file is running on m_db
    bool m_interrupted = false;    // ... and was broken off for a writer
    bool m_writer = false;         // a writer holds the file now
    std::int64_t m_lastWriter = 0; // when one was last seen (steady clock, ms); 0: never
    std::condition_variable m_watchWake;
    std::condition_variable m_readEnded;
};

} // namespace tavu::db
