/*
 * Opens a student's record card through the base data library. It rebuilds the card's own
 * connection from the list connection's settings, then finds Load_Prandel in libPrandel.so in the
 * program folder and calls it with code 1051, the user code, "baseinfo", that connection and the
 * trimmed student number.
 */
#include "modules/status/record_card.h"

#include "common/globals.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/connection.h"
#include "platform/settings/paths.h"

#include <QFile>
#include <dlfcn.h>

namespace tavu::vardosi {

namespace {

// Loaded once by absolute path; the loader hands back the same library to every caller.
void* baseDataLibrary() {
    static void* handle = nullptr;
    // A failed dlopen leaves the handle null, so the next call tries to load the library again.
    if (!handle) {
        const QString path = programDir() + QStringLiteral("/libPrandel.so");
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return handle;
}

} // namespace

void openStudentCard(db::Connection& listConn, std::unique_ptr<db::Connection>& cardConn,
                     const QString& studentNo) {
    // The previous card connection is dropped before the new one opens, so the caller's slot holds
    // at most one card connection.
    cardConn.reset();
    cardConn = db::Connection::open(listConn.spec());
    void* lib = baseDataLibrary();
    auto load = lib ? reinterpret_cast<LoadPrandelFn>(dlsym(lib, "Load_Prandel")) : nullptr;
    if (!load) {
        ErrMsg(QStringLiteral("DLL加载失败！因为加载DLL时返回值为Nil！"));
        return;
    }
    const QByteArray user = gUserID.toUtf8();
    const QByteArray student = studentNo.trimmed().toUtf8();
    load(qApp, moduleHost(), 1051, user.constData(), "baseinfo", cardConn.get(), student.constData());
}

} // namespace tavu::vardosi
