#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavu {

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

} // namespace tavu
