/*
 * Works out the program and data folders and file paths inside them. The two folder functions take
 * an environment variable when it is set and a Qt default otherwise, then strip trailing slashes.
 * findFileNoCase walks a relative name one part at a time; programFile runs it under programDir().
 * isSafeFileNamePart screens text before it goes into a file name.
 */
#include "platform/settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavu {

QString programDir() {
    const QString env = qEnvironmentVariable("TAVU_PROGRAM_DIR");
    QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
    // The size check keeps a lone "/": "/" stays "/", while "/opt/tavu//" becomes "/opt/tavu",
    // ready for "/" + name.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString commonDataDir() {
    QString dir = qEnvironmentVariable("TAVU_DATA_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString findFileNoCase(const QString& folder, const QString& name) {
    QString path = folder;
    // Backslashes count as separators and empty parts are dropped, so "Sys\Config.ini" and
    // "/Sys//Config.ini/" both give "Sys" and "Config.ini".
    const QStringList parts = QString(name)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString exact = path + QLatin1Char('/') + part;
        // An exact match needs no folder listing.
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        QString found;
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        // Without a match the part is appended as written; later parts then look into a missing
        // folder, whose listing is empty, so they are also kept as given.
        path += QLatin1Char('/') + (found.isEmpty() ? part : found);
    }
    return path;
}

QString programFile(const QString& name) {
    return findFileNoCase(programDir(), name);
}

bool isSafeFileNamePart(const QString& code) {
    const QString t = code.trimmed();
    // ".." is refused anywhere in the text, "a..b" too.
    if (t.isEmpty() || t == QLatin1String(".") || t.contains(QLatin1String(".."))) return false;
    for (const QChar c : t) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace tavu
