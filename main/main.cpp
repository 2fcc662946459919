// Orbalis: the program. Shows the splash, prepares the databases on a first run, runs the login
// and then the main window.
#include "common/guardedapp.h"
#include "common/help.h"
#include "common/helpers.h"
#include "common/msg.h"
#include "common/windowkeys.h"
#include "main/datamod.h"
#include "main/face.h"
#include "main/login.h"
#include "main/mainwin.h"
#include "main/wipepassword.h"
#include "platform/db/dberror.h"
#include "platform/locale/qtchinese.h"
#include "platform/settings/paths.h"
#include "schema/setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QThread>
#include <cstring>

int main(int argc, char** argv) {
    // "Orbalis --set-wipe-password": an office sets the data wipe's special password of this
    // installation on the terminal; no window is shown.
    if (argc == 2 && std::strcmp(argv[1], tavu::kSetWipePasswordOption) == 0) {
        QCoreApplication console(argc, argv);
        return tavu::runSetWipePasswordCommand(tavu::programDir());
    }
    tavu::TGuardedApplication app(argc, argv);
    // The splash and the login close before the main window shows: that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(tavu::programIcon());
    // Qt's own buttons and dialogs (OK/Yes/No, file and print dialogs) in Chinese.
    tavu::installQtChinese(app);
    // A first run writes its settings files before the splash shows what they say.
    QStringList settingsErrors = tavu::schema::writeMissingSettingsFiles(tavu::programDir());
    QElapsedTimer shown;
    auto face = std::make_unique<tavu::TfmFace>();
    face->show();
    app.processEvents();
    shown.start();

    // First run: settings files and the file installation's databases, while the splash is up.
    QString setupError;
    QStringList setupNotices;
    try {
        setupNotices = tavu::schema::prepareFileInstallation(tavu::programDir());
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
    // The application name only: a display name would be appended to every window's and every
    // message box's title.
    QApplication::setApplicationName(tavu::productTitle());
    if (setupError.isEmpty() && !settingsErrors.isEmpty())
        setupError = settingsErrors.join(QLatin1Char('\n'));
    if (!setupError.isEmpty()) tavu::ErrMsg(setupError);
    for (const QString& notice : setupNotices)
        tavu::MsgBox(notice, tavu::kCaptionNotice, true);

    tavu::TfmMain mainWindow;
    tavu::TDataMod dataMod;
    tavu::TDllDataMod dllDataMod;
    tavu::installWindowKeys(&app);
    {
        tavu::TfmLogin login(&mainWindow);
        if (login.exec() != QDialog::Accepted) return 0; // a failed or abandoned login ends the program
    }
    mainWindow.FormShow();
    mainWindow.placeOnScreen();
    mainWindow.show();
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
