#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavu {

// The files SQLite keeps beside a database: its rollback journal, its write-ahead log and the log's
// shared index.
inline constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// A restore keeps the database it replaces under this name beside it ("XueJi.DB.restore-old"),
// with its journal files, until the new database has opened.
inline constexpr const char* kSetAsideSuffix = ".restore-old";

// Holds an advisory lock on a program's work file while the object lives, so that the clean-up of
// another run (removeLeftovers) leaves a file still in use alone. The lock stays with the file when
// it is renamed.
class WorkFileHold {
public:
    WorkFileHold() = default;
    explicit WorkFileHold(const QString& path);
    ~WorkFileHold();
    WorkFileHold(const WorkFileHold&) = delete;
    WorkFileHold& operator=(const WorkFileHold&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Removes from a folder the work files that earlier runs of a program left behind when they were
// killed or the machine stopped: the hidden files whose names match the program's own pattern, with
// the journal files SQLite made beside them ("-journal", "-wal", "-shm"), unless a running program
// still holds them. Every other file stays. Returns the names removed.
QStringList removeLeftovers(const QString& folder, const QRegularExpression& pattern);

// The hidden work files a backup or restore writes beside a file of this name while it runs
// (".<name>.XXXXXX.tmp", and ".<name>.restore-old.XXXXXX.tmp" with those of its journals for the
// copy of a replaced database where the folder keeps no hard links), for removeLeftovers().
QRegularExpression workFilesOf(const QString& fileName);

// What a restore stopped part-way (killed, the machine off) left of a database file, made whole
// before the database is opened. Without a file under the database's name, the database the
// restore set aside ("<name>.restore-old") takes its name again with its journal files. When the
// set-aside name is only a second name of the database itself (the restore stopped before the new
// database took the name), the journal files go back to the database and the second name goes.
// Returns why the set-aside database could not be put back, with what to do (Chinese); empty when
// nothing was left or all is back in place.
QString putBackSetAside(const QString& database);

// After putBackSetAside(): the database a restore replaced, still kept as "<name>.restore-old" beside
// the restored one because the restore stopped before it was removed. Returns what the clerk is told
// (Chinese: which files, and what to do); empty when there is none. Nothing is removed: it may hold
// the school's only good data.
QString setAsideNotice(const QString& database);

} // namespace tavu
