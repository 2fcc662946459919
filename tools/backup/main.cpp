// Rasmelt: backup and restore of the file databases of a single-machine installation.
#include "common/guardedapp.h"
#include "platform/locale/qtchinese.h"
#include "tools/backup/rasmelt_window.h"

int main(int argc, char** argv) {
    tavu::TGuardedApplication app(argc, argv);
    tavu::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Rasmelt"));
    tavu::rasmelt::TfmBoot boot;
    boot.exec();
    return 0;
}
