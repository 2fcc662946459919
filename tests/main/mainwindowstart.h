#pragma once

#include "common/windowkeys.h"
#include "main/login.h"
#include "main/mainwin.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>

namespace tavu::test {

// The module libraries of the build linked into a program folder, as an installation has them.
inline void linkModules(const QString& programDir) {
    const QDir modules(QStringLiteral(TAVU_MODULE_DIR));
    for (const QString& lib : modules.entryList({QStringLiteral("lib*.so")}, QDir::Files))
        QFile::link(modules.absoluteFilePath(lib), programDir + QLatin1Char('/') + lib);
}

// The main window after the administrator's login (on the login list's database at dbIndex, or the
// list's first choice when negative), shown at 1024×768 as the active window.
inline std::unique_ptr<TfmMain> loggedInMainWindow(int dbIndex = -1) {
    auto main = std::make_unique<TfmMain>();
    TfmLogin login(main.get());
    if (dbIndex >= 0) login.edtDB->setCurrentIndex(dbIndex);
    login.edtUserID->setText(QStringLiteral("admin"));
    login.btnLoginClick();
    main->FormShow();
    main->setWindowState(Qt::WindowNoState);
    main->setGeometry(0, 0, 1024, 768);
    main->show();
    QApplication::setActiveWindow(main.get());
    QCoreApplication::processEvents();
    return main;
}

} // namespace tavu::test
