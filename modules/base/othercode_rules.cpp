#include "modules/base/othercode_rules.h"

#include "common/core/maintenance.h"
#include "modules/base/basedata_common.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace tavu::prandel {

namespace {

bool isLeague(const QString& type) {
    return type.trimmed().compare(QLatin1String("LEAGUE"), Qt::CaseInsensitive) == 0;
}

} // namespace

void writeLeagueMirror(db::Connection& conn, const QVector<QPair<QString, QString>>& rows) {
    conn.exec(QStringLiteral("Delete from bs_League"));
    db::Command ins(
        conn, QStringLiteral("Insert into bs_League(LeagueNO,LeagueName)  Values (:LeagueNO,:LeagueName )"));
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
    // The political-status list is mirrored into bs_League with the same transaction.
    m.extraWrites = [code, listType, &ds = m.dataSet()](db::Connection& conn) {
        if (!listType || !isLeague(listType())) return;
        QVector<QPair<QString, QString>> rows;
        for (int r = 0; r < ds.rowCount(); ++r)
            rows.append({rowText(ds, r, code), rowText(ds, r, QStringLiteral("Name"))});
        writeLeagueMirror(conn, rows);
    };
    // Both tables or neither.
    m.cascade = [code](db::Connection& conn, const db::DataSet& ds, int row) {
        if (!isLeague(rowText(ds, row, QStringLiteral("TypeID")))) return;
        conn.exec(QStringLiteral("Delete from bs_League Where LeagueNO=:LeagueNO"),
                  {{QStringLiteral("LeagueNO"), rowText(ds, row, code)}});
    };
}

} // namespace tavu::prandel
