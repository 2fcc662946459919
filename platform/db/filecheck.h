#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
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

    bool damaged() const { return result == Result::Damaged; }
    bool sound() const { return result == Result::Sound; }
};

inline constexpr int kCheckLimit = 10;
// A check's tick comes after this many steps of SQLite's program.
inline constexpr int kTickSteps = 100000;

// "数据表 bs_Class、xj_DropOut": the tables of a check, for messages.
QString tablesText(const QStringList& tables);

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
    // Each table with its indexes in a read of its own, so that a program writing to the file waits
    // for one table's check at most. Pages no table holds are not looked at.
    FileCheck tableByTable();
    // From any thread: a running check ends at once (NotChecked), and so does every later one.
    void cancel();
    // Called now and then while a check runs, on its thread (a window keeps painting).
    void setTick(std::function<void()> tick) { m_tick = std::move(tick); }

private:
    bool openFile(FileCheck& out);
    void closeFile();
    // The tables of the file; false when the file's list of tables cannot be read.
    bool listTables(QStringList& tables, int& code);
    // Checks the tables one by one, adding the ones with problems to out.tables; false when the
    // check broke off for another reason than damage (out then says why).
    bool checkEachTable(FileCheck& out);

    QString m_file;
    std::mutex m_lock; // guards m_db against cancel() from another thread
    sqlite3* m_db = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_tick;
};

} // namespace tavu::db
