#include "modules/status/recordcard.h"

#include "common/globals.h"
#include "common/moduleentry.h"
#include "common/msg.h"
#include "modules/status/vardosi_windows.h"
#include "platform/db/connection.h"
#include "platform/settings/paths.h"

#include <QFile>
#include <QHash>
#include <dlfcn.h>

namespace tavu::vardosi {

namespace {

// The base data module library by its absolute path in the program folder, loaded once and kept
// until the program ends; null while it cannot be loaded (the next call tries again).
void* prandelLibrary() {
    static QHash<QString, void*> loaded;
    const QString path = programDir() + QStringLiteral("/libPrandel.so");
    void* handle = loaded.value(path, nullptr);
    if (!handle) {
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle) loaded.insert(path, handle);
    }
    return handle;
}

} // namespace

void openRecordCard(db::Connection& listConnection, std::unique_ptr<db::Connection>& cardConnection,
                    const QString& studentNo) {
    cardConnection.reset();
    cardConnection = db::Connection::open(listConnection.spec());
    void* lib = prandelLibrary();
    auto load = lib ? reinterpret_cast<LoadPrandelFn>(dlsym(lib, "Load_Prandel")) : nullptr;
    if (!load) {
        ErrMsg(QStringLiteral("DLL加载失败！因为加载DLL时返回值为Nil！"));
        return;
    }
    const QByteArray user = gUserID.toUtf8();
    const QByteArray student = studentNo.trimmed().toUtf8();
    load(qApp, moduleHost(), 1051, user.constData(), "baseinfo", cardConnection.get(), student.constData());
}

} // namespace tavu::vardosi
