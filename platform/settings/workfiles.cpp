/*
 * Looks after the hidden work files and set-aside databases that backups and restores leave beside
 * a database. A WorkFileHold keeps an exclusive flock on a work file while it lives.
 * removeLeftovers tries a non-blocking lock on each matching file and removes only the files no
 * one holds, then the journals left without their work file. putBackSetAside undoes a restore
 * stopped part-way, and setAsideNotice reports afterwards a replaced database still kept.
 */
#include "platform/settings/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavu {

namespace {

// The file is opened only to carry the lock. With wait the call blocks until another holder lets
// go; without it, -1 comes back at once when the file is locked or cannot be opened.
int lockedHandle(const QString& path, bool wait) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether two paths name one file (one of them a hard link of the other).
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    // Equal device and inode means two names of one file; false when either stat fails.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool renamed(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// A missing file leaves m_fd at -1, so held() is false.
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
        // The file is removed while this lock is held, so no run can take it between the check and
        // the removal.
        const bool gone = QFile::remove(path);
        ::close(fd);
        if (gone) removed << name;
        // The journals go whether or not the work file did: ".x.a1B2c3.tmp" also takes
        // ".x.a1B2c3.tmp-wal".
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = path + QLatin1String(suffix);
            if (QFileInfo::exists(journal) && QFile::remove(journal)) removed << name + QLatin1String(suffix);
        }
    }
    // Journals whose work file has gone before them.
    for (const QString& name : names) {
        for (const char* suffix : kJournalSuffixes) {
            if (!name.endsWith(QLatin1String(suffix))) continue;
            // ".x.a1B2c3.tmp-wal" gives the base ".x.a1B2c3.tmp".
            const QString base = name.chopped(int(qstrlen(suffix)));
            if (!base.startsWith(QLatin1Char('.')) || !pattern.match(base).hasMatch()) continue;
            // names was listed before the first pass, so the exists() check skips journals that
            // pass already removed.
            if (!QFileInfo::exists(dir.filePath(base)) && QFileInfo::exists(dir.filePath(name)) &&
                QFile::remove(dir.filePath(name)))
                removed << name;
        }
    }
    return removed;
}

QRegularExpression workFilesOf(const QString& fileName) {
    QStringList journals;
    for (const char* suffix : kJournalSuffixes)
        journals << QRegularExpression::escape(QLatin1String(suffix));
    // For "XueJi.DB" this matches ".XueJi.DB.a1B2c3.tmp" and
    // ".XueJi.DB.restore-old-wal.a1B2c3.tmp"; the escaping keeps the name's "." literal.
    return QRegularExpression(QStringLiteral("^\\.%1(%2(%3)?)?\\.[A-Za-z0-9]{6}\\.tmp$")
                                  .arg(QRegularExpression::escape(fileName),
                                       QRegularExpression::escape(QLatin1String(kSetAsideSuffix)),
                                       journals.join(QLatin1Char('|'))));
}

QString setAsideNotice(const QString& database) {
    const QString kept = database + QLatin1String(kSetAsideSuffix);
    // A set-aside name that is only a second name of the database is putBackSetAside's case, not a
    // kept database.
    if (!QFileInfo::exists(kept) || !QFileInfo::exists(database) || sameFile(database, kept)) return {};
    return QStringLiteral(
               "上次还原数据库时程序中途停止：还原后的数据库“%1”已经可以使用，被替换的原数据库还保留在"
               "它旁边，名为“%2”。请先检查还原后的数据：无误后可以删除“%2”（下次还原时也会删除它）；"
               "如果要改用原数据库，请关闭程序，把“%2”改名为“%3”（替换现有的文件）后再启动程序。")
        .arg(database, QFileInfo(kept).fileName(), QFileInfo(database).fileName());
}

QString putBackSetAside(const QString& database) {
    const QString kept = database + QLatin1String(kSetAsideSuffix);
    if (!QFileInfo::exists(kept)) return {};
    if (QFileInfo::exists(database)) {
        // Set aside but not yet replaced: the database is still the one under its name.
        if (sameFile(database, kept)) {
            // A set-aside journal goes back unless the database already has its own journal of
            // that suffix or the rename fails; in either case the set-aside copy is deleted.
            for (const char* suffix : kJournalSuffixes) {
                const QString from = kept + QLatin1String(suffix);
                const QString to = database + QLatin1String(suffix);
                if (QFileInfo::exists(from) && (QFileInfo::exists(to) || !renamed(from, to)))
                    QFile::remove(from);
            }
            QFile::remove(kept);
        }
        // Otherwise the new database has taken the name: the old one stays set aside.
        return {};
    }
    // The journals first, the database last: a start stopped in between finishes the rest. A journal
    // that was not set aside is still the database's own, beside its name.
    const auto refused = [&] {
        // errno is read when this runs, straight after the rename that failed.
        return QStringLiteral("数据库文件“%1”不在了，还原时留下的原数据库是“%2”，但无法把它改回原名（%3）："
                              "请关闭程序，把“%2”改名为“%4”（它的日志文件“%2-journal”、“%2-wal”如有，也同样"
                              "改名）后再启动程序。")
            .arg(database, kept, QString::fromLocal8Bit(std::strerror(errno)),
                 QFileInfo(database).fileName());
    };
    // Should a rename fail, the database stays set aside, so the next start tries again.
    for (const char* suffix : kJournalSuffixes) {
        const QString from = kept + QLatin1String(suffix);
        if (QFileInfo::exists(from) && !renamed(from, database + QLatin1String(suffix))) return refused();
    }
    if (!renamed(kept, database)) return refused();
    return {};
}

} // namespace tavu
