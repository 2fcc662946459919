/*
 * Collects small program-wide helpers: database type and server time, per-user folder paths,
 * config and version INI files, key-click sounds, string padding and bracket parts, and a
 * block-wise file copy. File names go through existingOrAsGiven, so an existing file is found
 * whatever its letter case. InitUserPaths fills the globals gUserPath, gMyConfigFile and gPrgPath
 * from gUserID, so it must run after gUserID is set. EnsureConfigFile and CopyFileBlocks report
 * failures through ErrMsg; the other helpers return fallback values instead.
 */
#include "common/helpers.h"
#include "common/keysound.h"

#include "common/globals.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/settings/ini.h"
#include "platform/settings/paths.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace tavu {

namespace {

// A file inside its folder, its name matched without regard to letter case when it exists so.
QString existingOrAsGiven(const QString& fileName) {
    // An empty name stays empty, and a name that exists exactly is kept. Otherwise the folder is
    // searched without regard to letter case. If nothing is found, the name is returned as given,
    // so the caller's own existence check fails on it.
    if (fileName.isEmpty()) return fileName;
    const QFileInfo fi(fileName);
    if (fi.exists()) return fileName;
    const QString found = findFileNoCase(fi.absolutePath(), fi.fileName());
    return QFileInfo::exists(found) ? found : fileName;
}

bool isExistingFile(const QString& fileName) {
    return !fileName.isEmpty() && QFileInfo(existingOrAsGiven(fileName)).isFile();
}

void copyFailed(const QString& reason) {
    ErrMsg(QStringLiteral("文件复制失败！原因:") + QLatin1Char('\n') + reason);
}

// The longest a key sound may keep its player before it is released in any case.
constexpr int kSoundLifetimeMs = 30000;

} // namespace

int GetDBType() {
    const int v = ReadIniInt(programDir() + QStringLiteral("/DBConfig.Ini"), QStringLiteral("DataBaseType"),
                             QStringLiteral("IsSQLServer"), 0);
    // Maps the INI value to the type code: 1 gives 64, and 0 (also the default when the key is
    // missing) gives 128. Any other value gives 0.
    if (v == 1) return 64;
    if (v == 0) return 128;
    return 0;
}

QDateTime GetServerNow(db::Connection* conn) {
    const QDateTime fallback = QDateTime::currentDateTime();
    const int kind = GetDBType();
    // Only those two type codes ask the server. Any other type, a null or closed connection, an
    // invalid server time or a thrown error all return the local clock read at entry.
    if (kind != 64 && kind != 128) return fallback;
    if (conn == nullptr || !conn->isOpen()) return fallback;
    try {
        const QDateTime t = conn->serverNow();
        return t.isValid() ? t : fallback;
    } catch (...) {
        return fallback;
    }
}

QString userFolderOf(const QString& userCode) {
    // The user code becomes part of a folder name: one that could lead out of "TavuXJ" gets none.
    if (!userCode.isEmpty() && !isSafeFileNamePart(userCode)) return {};
    return commonDataDir() + QStringLiteral("/TavuXJ/") + userCode + QStringLiteral("@TAVU");
}

void InitUserPaths() {
    gUserPath = userFolderOf(gUserID);
    // With no user folder, the config file name stays empty rather than becoming "/MyConFig.Ini".
    gMyConfigFile = gUserPath.isEmpty() ? QString() : gUserPath + QStringLiteral("/MyConFig.Ini");
    gPrgPath = programDir();
}

QString SpecialFolder(int csidl) {
    constexpr int kCommonAppData = 35;
    // Only this value maps to the common data folder; every other value gives the home folder.
    if (csidl == kCommonAppData) return commonDataDir();
    return QDir::homePath();
}

QString GetSchoolName() {
    const QString file = programFile(QStringLiteral("SysConFig/School.Ini"));
    // A missing file and a blank name return different texts, so the user can tell which is at
    // fault.
    if (!QFileInfo(file).isFile()) return QStringLiteral("(未登记学校名称[未找到配置文件])");
    const QString name = ReadIniStr(file, QStringLiteral("School"), QStringLiteral("Name"), QString());
    if (name.trimmed().isEmpty()) return QStringLiteral("([未登记学校名])");
    return name;
}

QString GetPrgVersion(const QString& versionFile) {
    QString file = versionFile;
    // When the given file is missing, Ver.Ini in the program folder is used instead. A missing
    // file or a blank "ver" value both return the lost-file text.
    if (!isExistingFile(file)) file = programFile(QStringLiteral("Ver.Ini"));
    const QString lost = QStringLiteral("版本文件丢失！");
    if (!isExistingFile(file)) return lost;
    const QString ver = ReadIniStr(file, QStringLiteral("ver"), QStringLiteral("ver"), QString());
    return ver.trimmed().isEmpty() ? lost : ver;
}

bool EnsureConfigFile(const QString& fileName, bool create) {
    // An existing file, matched in any letter case, succeeds without being touched. With create
    // false, a missing file returns false and shows no message.
    if (isExistingFile(fileName)) return true;
    if (!create) return false;

    QString reason;
    const QFileInfo fi(fileName);
    if (fileName.isEmpty()) {
        reason = QStringLiteral("文件名为空");
    } else if (!QDir().mkpath(fi.absolutePath())) {
        reason = QStringLiteral("无法建立文件夹 ") + QDir::toNativeSeparators(fi.absolutePath());
    } else {
        QFile f(fileName);
        const QByteArray header =
            (QStringLiteral("#此文件由Tavu软件自动建立。时间：") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\n'))
                .toUtf8();
        // NewOnly makes the open fail if the file has appeared meanwhile, so an existing file is
        // never overwritten. A short write or a failed flush also counts as a failure.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(header) == header.size() &&
            f.flush())
            return true;
        reason = f.errorString();
        // The file is removed only if this call opened it. When the open itself failed, the file
        // there belongs to someone else and is left alone.
        if (f.isOpen()) {
            f.close();
            f.remove();
        }
    }
    ErrMsg(QStringLiteral("新建立系统配置文件失败!") + QLatin1Char('\n') +
           QStringLiteral("试图建立的文件名为：") + fileName + QLatin1Char('\n') + QStringLiteral("原因：") +
           QLatin1Char('\n') + reason);
    return false;
}

bool CreateEmptyFile(const QString& fileName) {
    if (fileName.isEmpty()) return false;
    // An existing file, matched in any letter case, is truncated to zero bytes; otherwise a new
    // file is made under the given name. The result is false when the open fails.
    QFile f(existingOrAsGiven(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

int GetThisYear() {
    return QDate::currentDate().year();
}

QString KeySoundFile(QChar ch, const QString& folder) {
    // One character names one file of the sound folder; characters that could name anything else
    // have no sound.
    if (ch.isNull() || ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 ||
        ch.category() == QChar::Other_Control || ch.isSurrogate())
        return {};
    QString dir = folder.isEmpty() ? programDir() + QStringLiteral("/Sound/") : folder;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing slashes are trimmed, but a lone "/" is kept. For example, "C:\Snd\" becomes
    // "C:/Snd".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString name =
        ch == QLatin1Char('.') ? QStringLiteral("point.wav") : QString(ch) + QStringLiteral(".wav");
    const QString file = findFileNoCase(dir, name);
    return QFileInfo(file).isFile() ? file : QString();
}

void PlayWav(QChar ch, const QString& folder) {
    // The sound effect needs the application object as its parent and needs the event loop to
    // play.
    if (QCoreApplication::instance() == nullptr) return;
    const QString file = KeySoundFile(ch, folder);
    if (file.isEmpty()) return;
    // Without a sound device a player would only wait for nothing.
    if (QMediaDevices::audioOutputs().isEmpty()) return;

    // The player lives on its own until the sound has played (or failed), then releases itself.
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    // The player is released by whichever comes first: an error status, the end of playing, or the
    // 30-second timer. The timer uses effect as its context, so it does not fire once effect has
    // been deleted.
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying()) effect->deleteLater();
    });
    QTimer::singleShot(kSoundLifetimeMs, effect, [effect] { effect->deleteLater(); });
    // The connections are made before setSource and play, so an early error or a quick end still
    // releases the player.
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
}

QString PadStr(const QString& text, int width, int mode) {
    // The text is never cut. A text as long as width, or longer, comes back unchanged. Mode 1 pads
    // on the left, every other mode on the right; for example, PadStr("ab", 5, 1) gives "   ab".
    if (text.size() >= width) return text;
    return mode == 1 ? text.rightJustified(width, QLatin1Char(' '))
                     : text.leftJustified(width, QLatin1Char(' '));
}

QString BracketPart(const QString& text, int mode) {
    // Mode 1 returns the text between the first '[' and the first ']', so "计算机[01]" gives "01";
    // the result is empty when that ']' is missing or comes before the '['. Mode 2 returns the
    // text before the '[', here "计算机". With no '[', or with any other mode, the result is empty.
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0) return {};
    if (mode == 1) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close <= open) return {};
        return text.mid(open + 1, close - open - 1);
    }
    if (mode == 2) return text.left(open);
    return {};
}

bool CopyFileBlocks(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        copyFailed(in.errorString());
        return false;
    }
    // Opening the target would empty the source itself.
    const QFileInfo si(source), ti(target);
    // The comparison runs only when the target exists, because canonicalFilePath is empty for a
    // file that does not exist.
    if (ti.exists() && si.canonicalFilePath() == ti.canonicalFilePath()) {
        copyFailed(QStringLiteral("源文件与目标文件是同一个文件"));
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        copyFailed(out.errorString());
        return false;
    }
    // The file is copied in 2048-byte blocks. read returns 0 at the end of the source and a
    // negative value on an error.
    char block[2048];
    for (;;) {
        const qint64 got = in.read(block, sizeof block);
        if (got < 0) {
            copyFailed(in.errorString());
            return false;
        }
        if (got == 0) break;
        const qint64 put = out.write(block, got);
        // A short write counts as a failure. The message is the file's own error text, or
        // "写入的字节数不足" when the file recorded no error.
        if (put != got) {
            copyFailed(put < 0 || out.error() != QFileDevice::NoError ? out.errorString()
                                                                      : QStringLiteral("写入的字节数不足"));
            return false;
        }
    }
    // Errors found while closing the target also fail the copy.
    out.close();
    if (out.error() != QFileDevice::NoError) {
        copyFailed(out.errorString());
        return false;
    }
    return true;
}

} // namespace tavu
