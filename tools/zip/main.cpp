// Yarvex: compresses files into ".YZip" files and expands them again.
#include "platform/locale/qtchinese.h"
#include "tools/zip/yarvex_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavu::installQtChinese(app);
    QApplication::setApplicationName(QStringLiteral("Yarvex"));
    tavu::yarvex::TfmMain window;
    window.show();
    return QApplication::exec();
}
