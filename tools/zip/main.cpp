// Yarvex: compresses files into ".YZip" files and expands them again.
#include "tools/zip/yarvex_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yarvex"));
    tavu::yarvex::TfmMain window;
    window.show();
    return QApplication::exec();
}
