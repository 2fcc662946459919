/*
 * Opens the spreadsheet import window of an external shared library. It checks that the library
 * file exists in the program folder, loads it with dlopen, looks up the entry point and makes sure
 * the user's settings file exists. It then calls the entry with UTF-8 copies of the arguments.
 * Each step stops at its first failure with a numbered error message and returns false, and
 * exceptions thrown by the call are shown under #4.
 */
#include "modules/scores/externalcj_launch.h"

#include "common/globals.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "libs/examscores/noxtel_api.h"
#include "platform/db/dberror.h"
#include "platform/settings/paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <exception>

namespace tavu::scores {

namespace {

// The common prefix of every #4 message. It ends with a line break so the reason follows on its
// own line.
QString failure4() {
    return QStringLiteral("引用DLL中的函数或过程时出错#4！原因：") + QLatin1Char('\n');
}

// The logged-in user's settings file, made empty when it is missing; empty text when that fails.
QString ensureSettingsFile() {
    // The user paths are set up only when the settings path is not yet known.
    if (gMyConfigFile.isEmpty()) InitUserPaths();
    const QString file = gMyConfigFile;
    if (file.isEmpty()) return {};
    if (QFileInfo(file).isFile()) return file;
    // Parent folders are made, then an empty file, and the file is checked again. Any failure
    // gives empty text, which the caller reports.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !CreateEmptyFile(file) || !QFileInfo(file).isFile())
        return {};
    return file;
}

} // namespace

bool launchExternalCJ(HostScreen* host, db::Connection* conn, const QString& functionName,
                      const QString& ksno, const QString& scoreField, const QString& courseName) {
    const QString path = programDir() + QLatin1Char('/') + QLatin1String(examscores::kLibraryFile);
    if (!QFileInfo(path).isFile()) {
        ErrMsg(QStringLiteral("加载 DLL 文件失败#1！DLL文件名是 ") + path + QLatin1Char('\n') +
               QStringLiteral("出错原因：DLL 文件不存在！"));
        return false;
    }
    // Loaded once by its absolute path; never unloaded (its windows may still be open).
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        qWarning("library %s: %s", qPrintable(path), why ? why : "");
        ErrMsg(QStringLiteral("加载 DLL 文件失败#2！DLL文件名是 ") + path + QLatin1Char('\n') +
               QStringLiteral("可能是此DLL文件不存在！"));
        return false;
    }
    // Clears any error left from earlier calls before dlsym is used.
    dlerror();
    auto load = reinterpret_cast<examscores::LoadExternalCJFn>(dlsym(handle, examscores::kLoadExternalCJ));
    if (!load) {
        ErrMsg(QStringLiteral("加载DLL文件失败#3！因为其返回值为 Nil ！") + QLatin1Char('\n') +
               QStringLiteral("原因：") + QLatin1Char('\n') +
               QStringLiteral("可能是DLL文件损坏或函数不存在或程序调用时未区分大小写！") + QLatin1Char('\n') +
               QStringLiteral("调用时的函数名为：") + QLatin1String(examscores::kLoadExternalCJ));
        return false;
    }

    // The import keeps its column layout in the user's settings file: it must exist first.
    const QString settings = ensureSettingsFile();
    if (settings.isEmpty()) {
        ErrMsg(failure4() + QStringLiteral("无法创建个人配置文件：") + gMyConfigFile);
        return false;
    }

    // The byte arrays outlive the call, so every constData pointer passed to the library stays
    // valid until load returns.
    const QByteArray user = gUserID.toUtf8();
    const QByteArray fn = functionName.toUtf8();
    const QByteArray field = scoreField.toUtf8();
    const QByteArray course = courseName.toUtf8();
    const QByteArray sheet = ksno.toUtf8();
    const QByteArray file = settings.toUtf8();
    // qobject_cast gives null when the running application is not a QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    try {
        load(app, host, user.constData(), fn.constData(), field.constData(), course.constData(),
             sheet.constData(), conn, file.constData());
    } catch (const db::DbError& e) {
        ErrMsg(failure4() + e.text());
        return false;
    } catch (const std::exception& e) {
        ErrMsg(failure4() + QString::fromLocal8Bit(e.what()));
        return false;
    } catch (...) {
        ErrMsg(failure4() + QStringLiteral("未知错误"));
        return false;
    }
    return true;
}

} // namespace tavu::scores
