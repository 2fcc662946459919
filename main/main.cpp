// Orbalis: the program. Shows the splash, prepares the databases on a first run, runs the login
// and then the main window.
#include "common/helpers.h"
#include "common/msg.h"
#include "platform/settings/paths.h"
#include "main/datamod.h"
#include "main/face.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "platform/db/dberror.h"
#include "schema/setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The splash and the login close before the main window shows: that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QElapsedTimer shown;
    auto face = std::make_unique<tavu::TfmFace>();
    face->show();
    app.processEvents();
    shown.start();

    // First run: settings files and the file installation's databases, while the splash is up.
    QString setupError;
    try {
        tavu::schema::prepareFileInstallation(tavu::programDir());
    } catch (const tavu::db::DbError& e) {
        setupError = e.text();
    } catch (const std::exception& e) {
        setupError = QString::fromLocal8Bit(e.what());
    }
    // A first run has just written the version and school files: show what they say.
    face->lbVer->setText(QStringLiteral("版本号：") +
                         tavu::GetPrgVersion(tavu::programDir() + QStringLiteral("/ver.ini")));
    face->lbSchool->setText(tavu::GetSchoolName());
    app.processEvents();

    while (shown.elapsed() < tavu::splashMilliseconds()) {
        app.processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    face->close();
    face.reset();
    QApplication::setApplicationName(tavu::productTitle());
    QApplication::setApplicationDisplayName(tavu::productTitle());
    if (!setupError.isEmpty()) tavu::ErrMsg(setupError);

    tavu::TfmMain mainWindow;
    tavu::TDataMod dataMod;
    tavu::TDllDataMod dllDataMod;
    tavu::installTabHandler(&app);
    {
        tavu::TfmLogin login(&mainWindow);
        if (login.exec() != QDialog::Accepted) return 0; // a failed or abandoned login ends the program
    }
    mainWindow.FormShow();
    mainWindow.show();
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
