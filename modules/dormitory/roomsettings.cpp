/*
 * Reads and writes the dormitory settings, rows of sy_IniConfig keyed by file, section and name,
 * and turns the three room settings into a RoomSettings. A write replaces the row inside a
 * transaction; readRoomSettings reads three settings in turn, falling back to the defaults and
 * holding the numbers within their ranges.
 */
#include "modules/dormitory/roomsettings.h"

#include "common/msg.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <algorithm>

namespace tavu::hulvane {

namespace {

// Each key part is trimmed, so " Room " and "Room" find the same row.
QVariantMap keyParams(const QString& iniFile, const QString& section, const QString& ident) {
    return {{QStringLiteral("IniFile"), iniFile.trimmed()},
            {QStringLiteral("TheSection"), section.trimmed()},
            {QStringLiteral("TheIdent"), ident.trimmed()}};
}

} // namespace

QString ReadIniStrFromDB(db::Connection& conn, const QString& iniFile, const QString& section,
                         const QString& ident, const QString& def) {
    try {
        db::Command c(conn, QStringLiteral("Select TheValue from sy_IniConfig where IniFile=:IniFile and "
                                           "TheSection=:TheSection and TheIdent=:TheIdent "));
        const QVariantMap p = keyParams(iniFile, section, ident);
        for (auto it = p.begin(); it != p.end(); ++it)
            c.bind(it.key(), it.value());
        c.exec();
        // A missing row gives def; a failing read gives the empty text instead (below).
        if (!c.next()) return def;
        return c.value(0).toString();
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("在读取数据库配置文件时出错！原因：\n") + e.text());
        return QString();
    }
}

bool WriteIniStrToDB(db::Connection& conn, const QString& iniFile, const QString& section,
                     const QString& ident, const QString& value) {
    try {
        const QVariantMap p = keyParams(iniFile, section, ident);
        // Delete, then insert: with no old row the delete affects nothing, and the insert adds the
        // setting.
        db::Transaction tx(conn);
        conn.exec(
            QStringLiteral("delete  from sy_IniConfig where IniFile=:IniFile and TheSection=:TheSection "
                           "and TheIdent=:TheIdent "),
            p);
        QVariantMap ins = p;
        ins.insert(QStringLiteral("TheValue"), value);
        conn.exec(QStringLiteral("Insert into sy_IniConfig (IniFile, TheSection,TheIdent, TheValue ) "
                                 "values ( :IniFile, :TheSection, :TheIdent, :TheValue  )"),
                  ins);
        tx.commit();
        return true;
    } catch (const db::DbError& e) {
        ErrMsg(QStringLiteral("在保存配置文件到数据库时失败！原因：\n") + e.text());
        return false;
    }
}

bool settingToInt(const QString& text, int& out) {
    bool ok = false;
    // Trimmed before parsing, so " 20 " gives 20; "20.0" or an empty text fails, and out keeps its
    // old value.
    const int v = text.trimmed().toInt(&ok);
    if (ok) out = v;
    return ok;
}

RoomSettings readRoomSettings(db::Connection& conn) {
    RoomSettings s;
    int n = 0;
    // The default is passed as text, so a missing row parses as the default, while a failing
    // read's empty text stops the reading with every default kept.
    if (!settingToInt(ReadIniStrFromDB(conn, kRoomIniFile, kRoomSection, kMaxBedNumIdent,
                                       QString::number(RoomSettings::kDefaultMaxBedNum)),
                      n))
        return s;
    // Out-of-range numbers are held at the nearest bound: 35 becomes 20, and 0 becomes 1.
    s.maxBedNum = std::clamp(n, 1, 20);
    // A read error gives the empty text: the reading ends there.
    const QString text = ReadIniStrFromDB(conn, kRoomIniFile, kRoomSection, kUnAbledBedIdent, s.unabledBed);
    // The stored text is cut to its first kMaxInvalidBedText characters, the same limit the
    // settings dialog allows.
    s.unabledBed = text.left(RoomSettings::kMaxInvalidBedText);
    if (!settingToInt(ReadIniStrFromDB(conn, kRoomIniFile, kRoomSection, kBedNOFieldWidthIdent,
                                       QString::number(RoomSettings::kDefaultBedFieldWidth)),
                      n))
        return s;
    // Held within 1 to 500, the range of the width boxes.
    s.bedFieldWidth = std::clamp(n, 1, 500);
    return s;
}

} // namespace tavu::hulvane
