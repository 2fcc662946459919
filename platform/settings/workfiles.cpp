#include "platform/settings/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavu {

namespace {

int lockedHandle(const QString& path, bool wait) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr const char* kJournals[] = {"-journal", "-wal", "-shm"};

} // namespace

WorkFileHold::WorkFileHold(const QString& path) : m_fd(lockedHandle(path, true)) {}

WorkFileHold::~WorkFileHold() {
    if (m_fd >= 0) ::close(m_fd);
}

QStringList removeLeftovers(const QString& folder, const QRegularExpression& pattern) {
    QStringList removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')) || !pattern.match(name).hasMatch()) continue;
        const QString path = dir.filePath(name);
        // Held by a run going on now: not a leftover.
        const int fd = lockedHandle(path, false);
        if (fd < 0) continue;
        const bool gone = QFile::remove(path);
        ::close(fd);
        if (gone) removed << name;
        for (const char* suffix : kJournals) {
            const QString journal = path + QLatin1String(suffix);
            if (QFileInfo::exists(journal) && QFile::remove(journal)) removed << name + QLatin1String(suffix);
        }
    }
    // Journals whose work file has gone before them.
    for (const QString& name : names) {
        for (const char* suffix : kJournals) {
            if (!name.endsWith(QLatin1String(suffix))) continue;
            const QString base = name.chopped(int(qstrlen(suffix)));
            if (!base.startsWith(QLatin1Char('.')) || !pattern.match(base).hasMatch()) continue;
            if (!QFileInfo::exists(dir.filePath(base)) && QFileInfo::exists(dir.filePath(name)) &&
                QFile::remove(dir.filePath(name)))
                removed << name;
        }
    }
    return removed;
}

} // namespace tavu
