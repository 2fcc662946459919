/*
 * Sets the rules of the other-codes table and keeps the political-status list (TypeID LEAGUE)
 * mirrored in bs_League. When the LEAGUE list is saved, the whole mirror is rewritten from
 * bs_OtherCode, and deleting a LEAGUE row deletes its mirror row.
 */
#include "modules/base/othercode_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

namespace {

bool isLeague(const QString& type) {
    // Surrounding spaces and letter case are ignored, so " league " matches.
    return type.trimmed().compare(QLatin1String("LEAGUE"), Qt::CaseInsensitive) == 0;
}

} // namespace

void writeLeagueMirror(db::Connection& conn) {
    // The codes are read inside a block, so the reading command is gone before bs_League is
    // emptied; codes and names are trimmed.
    QVector<QPair<QString, QString>> rows;
    {
        db::Command list(conn, QStringLiteral("select Code, Name from bs_OtherCode where TypeID = :TypeID "
                                              "order by Code"));
        list.bind(QStringLiteral("TypeID"), QStringLiteral("LEAGUE"));
        list.exec();
        while (list.next())
            rows.append({list.value(0).toString().trimmed(), list.value(1).toString().trimmed()});
    }
    // The mirror is rebuilt in full each time, so codes removed from bs_OtherCode leave bs_League
    // too, and an empty list leaves it empty.
    conn.exec(QStringLiteral("Delete from bs_League"));
    db::Command ins(
        conn, QStringLiteral("Insert into bs_League(LeagueNO,LeagueName)  Values (:LeagueNO,:LeagueName )"));
    // One insert command is rebound and run for each code.
    for (const auto& r : rows) {
        ins.bind(QStringLiteral("LeagueNO"), r.first);
        ins.bind(QStringLiteral("LeagueName"), r.second);
        ins.exec();
    }
}

void applyOtherCodeRules(core::Maintenance& m, std::function<QString()> listType) {
    const QString code = QStringLiteral("Code");
    m.duplicateKeyField = code;
    m.duplicateKeyCaption = QStringLiteral("代码");
    m.requiredCheck = [code](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noCode = rowText(ds, row, code).isEmpty();
        if (noCode || rowText(ds, row, QStringLiteral("Name")).isEmpty())
            return core::refuse(QStringLiteral("代码、名称不可为空!"), row,
                                noCode ? code : QStringLiteral("Name"));
        return {};
    };
    // The political-status list is mirrored into bs_League with the same transaction, from the list as
    // the batch has left it (with what other offices saved since this window read it).
    m.extraWrites = [listType](db::Connection& conn) {
        // listType is asked at save time, so the mirror is written only while the list being
        // edited is LEAGUE; a null function writes nothing.
        if (listType && isLeague(listType())) writeLeagueMirror(conn);
    };
    // Both tables or neither.
    m.cascade = [code](db::Connection& conn, const db::DataSet& ds, int row) {
        // Only a deleted row of type LEAGUE touches bs_League, and only the row with the same code
        // is removed.
        if (!isLeague(rowText(ds, row, QStringLiteral("TypeID")))) return;
        conn.exec(QStringLiteral("Delete from bs_League Where LeagueNO=:LeagueNO"),
                  {{QStringLiteral("LeagueNO"), rowText(ds, row, code)}});
    };
}

} // namespace tavu::prandel
