// Stands in for libPrandel.so in the record-card tests: "Load_Prandel" records its arguments and what
// the connection it was given can see.
#include "common/moduleentry.h"
#include "platform/db/connection.h"

#include <string>

namespace {
// Holds only the latest call's record: each call to Load_Prandel overwrites it, and StandIn_Record
// hands back its characters, so a test sees what the last load was given.
std::string g_record;
}

TAVU_MODULE_ENTRY QWidget* Load_Prandel(QApplication* app, tavu::HostScreen* host, int code,
                                        const char* userCode, const char* windowKey,
                                        tavu::db::Connection* conn, const char* studentNo) {
    Q_UNUSED(host);
    QStringList r;
    r << QStringLiteral("app=%1").arg(app && app == qApp ? 1 : 0) << QStringLiteral("code=%1").arg(code)
      << QStringLiteral("user=") + tavu::entryText(userCode)
      << QStringLiteral("key=") + tavu::entryText(windowKey)
      << QStringLiteral("student=[%1]").arg(tavu::entryText(studentNo))
      << QStringLiteral("conn=%1").arg(QString::number(reinterpret_cast<quintptr>(conn), 16));
    // With a null connection only the six fields above are written; open, database and students
    // are then missing from the record.
    if (conn) {
        r << QStringLiteral("open=%1").arg(conn->isOpen() ? 1 : 0)
          << QStringLiteral("database=") + conn->spec().database
          << QStringLiteral("students=%1")
                 .arg(conn->scalar(QStringLiteral("select count(*) from bs_Student")).toInt());
    }
    // Each field is "name=value" and fields are joined by ';', the form the tests split apart.
    g_record = r.join(QLatin1Char(';')).toStdString();
    return nullptr;
}

TAVU_MODULE_ENTRY const char* StandIn_Record() {
    return g_record.c_str();
}

// Stops the build if this entry's signature no longer matches tavu::LoadPrandelFn.
static_assert(std::is_same_v<decltype(&Load_Prandel), tavu::LoadPrandelFn>);
