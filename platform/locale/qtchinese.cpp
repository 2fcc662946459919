/*
 * Makes one translator owned by the application for each of "qtbase" and "qt" and loads its zh_CN
 * catalogue from Qt's translations folder. A translator that loads is installed and one that fails
 * is deleted. Returns true when at least one is installed.
 */
#include "platform/locale/qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavu {

bool installQtChinese(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* name : {"qtbase", "qt"}) {
        auto* tr = new QTranslator(&app);
        if (tr->load(QLocale(QLocale::Chinese, QLocale::China), QString::fromLatin1(name),
                     QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(tr);
            any = true;
        } else {
            delete tr;
        }
    }
    return any;
}

} // namespace tavu
