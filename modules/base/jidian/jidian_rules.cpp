/*
 * Supplies the logic of the 绩点定义 window. It provides the captions and SQL statements of the three
 * preset grade-point styles, and rebuilds bs_ScoreJiDian with one row per score. It runs a style's
 * statements inside one transaction and limits typed saves to the JiDian column. It also checks
 * the rights each action needs. The window calls initJiDianTable to create the score rows, and the
 * preset statements then fill the grade points of those rows.
 */
#include "modules/base/jidian/jidian_rules.h"

#include "common/core/maintenance.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

namespace tavu::prandel {

QString jiDianStyleCaption(JiDianStyle style) {
    switch (style) {
    case JiDianStyle::One:
        return QStringLiteral("风格一:  分分对应绩点法 ");
    case JiDianStyle::Two:
        return QStringLiteral("风格二:  跳跃式绩点法1 ");
    case JiDianStyle::Three:
        return QStringLiteral("风格三:  跳跃式绩点法2");
    case JiDianStyle::Custom:
        return QStringLiteral("自定义绩点 ");
    case JiDianStyle::None:
        break;
    }
    // None has no caption.
    return {};
}

QStringList jiDianStyleStatements(JiDianStyle style) {
    switch (style) {
    case JiDianStyle::One:
        // The score ranges of each preset do not overlap, so each row gets exactly one grade
        // point. For example, style one gives 94 the value 4 and 95 the value 5.
        return {
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=5 where Score >=95 and Score<=100"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=4 where Score >=90 and Score< 95"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=3.5 where Score >=85 and Score< 90"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=3 where Score >=80 and Score< 85"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=2.5 where Score >=75 and Score< 80"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=2 where Score >=70 and Score< 75"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=1 where Score >=60 and Score< 70"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=0 where Score < 60"),
        };
    case JiDianStyle::Two:
        // Style two gives 95 the value 3.7, since it lies in 90..96; 55 gets 0.7 and 54 gets 0.
        return {
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=4 where Score >=96 and Score<=100"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=3.7 where Score >=90 and Score< 96"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=3.1 where Score >=85 and Score< 90"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=2.3 where Score >=75 and Score< 85"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=1.5 where Score >=65 and Score< 75"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=1 where Score >=60 and Score< 65"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=0.7 where Score >=55 and Score< 60"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian=0 where Score < 55"),
        };
    case JiDianStyle::Three:
        return {
            QStringLiteral(
                "Update bs_ScoreJiDian  Set JiDian= (Score / 10)-5 where Score>=60 and Score <=100"),
            QStringLiteral("Update bs_ScoreJiDian  Set JiDian= 0 where Score<60 "),
        };
    case JiDianStyle::None:
    case JiDianStyle::Custom:
        break;
    }
    // None and Custom have no statements; the grade points of Custom are typed in the grid.
    return {};
}

void initJiDianTable(db::Connection& conn) {
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("Delete from  bs_ScoreJiDian "));
    db::Command ins(conn, QStringLiteral(" Insert into bs_ScoreJiDian(Score) values (:i)"));
    // Writes 101 rows, from 100 down to 0, with the score bound as a double. The insert names only
    // Score, so JiDian gets no value here.
    for (int i = 100; i >= 0; --i) {
        ins.bind(QStringLiteral("i"), double(i));
        ins.exec();
    }
    tx.commit();
}

void runJiDianStatements(db::Connection& conn, const QStringList& statements) {
    db::Transaction tx(conn);
    for (const QString& sql : statements)
        conn.exec(sql);
    tx.commit();
}

void applyJiDianRules(core::Maintenance& m) {
    m.dataSet().setUpdateColumns({QStringLiteral("JiDian")});
}

core::Refusal checkJiDianStyleRights(const core::RowRights& rights) {
    // The style statements only update existing rows, so the edit right is the only one checked.
    if (!rights.canEdit) return core::refuse(core::kNoEditRight);
    return {};
}

core::Refusal checkJiDianInitRights(const core::RowRights& rights) {
    // When both rights are missing, the delete refusal is the one reported.
    if (!rights.canDelete) return core::refuse(core::kNoDeleteRight);
    if (!rights.canNew) return core::refuse(core::kNoNewRight);
    return {};
}

} // namespace tavu::prandel
