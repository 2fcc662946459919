// Kestrane: the database manager of a server installation (account sets, new databases, backup,
// restore and free SQL on a PostgreSQL server).
#include "common/guardedapp.h"
#include "platform/locale/qtchinese.h"
#include "tools/database/kestrane_window.h"

int main(int argc, char** argv) {
    tavu::TGuardedApplication app(argc, argv);
    tavu::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Kestrane"));
    tavu::kestrane::TfmMain window;
    window.show();
    return QApplication::exec();
}
