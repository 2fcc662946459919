// Orbalis: the program. Shows the splash, prepares the databases on a first run, runs the login
// and then the main window.
#include "main/face.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavu::TfmFace face;
    face.show();
    app.processEvents();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < tavu::splashMilliseconds()) {
        app.processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    face.close();
    QApplication::setApplicationName(tavu::productTitle());
    return 0;
}
