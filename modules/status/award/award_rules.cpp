/*
 * Builds the statements of the awards and punishments window and checks its records, with no
 * widgets involved. awardSearchQuery adds one bound condition to a base select for each ticked
 * criterion, then always appends the user's department restriction and orders the rows;
 * awardListQuery uses that restriction alone. The flag helpers convert between the stored T/F code
 * and the shown Chinese word. awardMissingField serves the save button, and applyAwardRules
 * installs the department, class and student check on a Maintenance object.
 */
#include "modules/status/award/award_rules.h"

#include "common/core/maintenance.h"
#include "platform/db/dataset.h"

namespace tavu::vardosi {

namespace {

// A field the dataset lacks gives an empty string, so an absent column counts as blank in the
// checks below.
QString cell(const db::DataSet& ds, int row, const QString& field) {
    const int col = ds.fieldIndex(field);
    return col < 0 ? QString() : ds.value(row, col).toString().trimmed();
}

} // namespace

AwardQuery awardSearchQuery(const AwardCriteria& c, const DeptRightsFilter& rights) {
    QString sql = QStringLiteral("Select * from xj_Award_Punish where 1=1");
    QVariantMap p;
    if (c.byDepart) {
        sql += QStringLiteral(" and DepartNO=:SeekDepartNO");
        // Typed values are trimmed before binding, so stray spaces from the panel do not make a
        // search miss.
        p.insert(QStringLiteral("SeekDepartNO"), c.departNo.trimmed());
    }
    if (c.byClass) {
        sql += QStringLiteral(" and ClassNO=:SeekClassNO");
        p.insert(QStringLiteral("SeekClassNO"), c.classNo.trimmed());
    }
    if (c.byStudent) {
        sql += QStringLiteral(" and StudentNO=:SeekStudentNO");
        p.insert(QStringLiteral("SeekStudentNO"), c.studentNo.trimmed());
    }
    if (c.byName) {
        sql += QStringLiteral(" and StudentName=:SeekName");
        p.insert(QStringLiteral("SeekName"), c.name.trimmed());
    }
    if (c.byDate) {
        // a decision stored with a time of day on the last day is found too
        sql += QStringLiteral(" and OrderDate>=:SeekFrom and OrderDate<:SeekTo");
        p.insert(QStringLiteral("SeekFrom"), c.from);
        // The upper bound is exclusive and one day past the chosen last day. With a last day D, a
        // row stamped at D 23:59 is still below midnight of D+1 and matches.
        p.insert(QStringLiteral("SeekTo"), c.to.addDays(1));
    }
    if (c.onlyAwards) {
        // Both cases are bound because the flag may be stored as upper or lower case.
        sql += QStringLiteral(" and (Award_Punish_ID=:AwardUpper or Award_Punish_ID=:AwardLower)");
        p.insert(QStringLiteral("AwardUpper"), QStringLiteral("T"));
        p.insert(QStringLiteral("AwardLower"), QStringLiteral("t"));
    }
    if (c.onlyPunishments) {
        sql += QStringLiteral(" and (Award_Punish_ID=:PunishUpper or Award_Punish_ID=:PunishLower)");
        p.insert(QStringLiteral("PunishUpper"), QStringLiteral("F"));
        p.insert(QStringLiteral("PunishLower"), QStringLiteral("f"));
    }
    // The department restriction is added whatever was ticked, so no search reaches other
    // departments. The returned parameters are rights.merged(p), the fragment's own bindings
    // together with those above.
    sql += QStringLiteral(" and DepartNO in ") + rights.sql +
           QStringLiteral(" order by DepartNO, ClassNO, OrderDate");
    return {sql, rights.merged(p)};
}

AwardQuery awardListQuery(const DeptRightsFilter& rights) {
    return {QStringLiteral("Select * from xj_Award_Punish where DepartNO in ") + rights.sql +
                QStringLiteral(" order by OrderDate"),
            rights.params};
}

AwardQuery awardLevelsQuery(const QString& flag) {
    // The flag is trimmed and upper-cased first, so "t" or " f " selects a single type; the
    // Chinese words pass through toUpper unchanged.
    const QString f = flag.trimmed().toUpper();
    QString type;
    if (f == QLatin1String("T") || f == QStringLiteral("奖励")) type = QStringLiteral("AWARD");
    if (f == QLatin1String("F") || f == QStringLiteral("处分")) type = QStringLiteral("PUNISH");
    if (!type.isEmpty())
        return {QStringLiteral("select * from bs_OtherCode where TypeID=:TypeID order by TypeID, Code"),
                {{QStringLiteral("TypeID"), type}}};
    // An empty or unknown flag offers the AWARD and PUNISH codes together, ordered by type and
    // then by code.
    return {QStringLiteral(
                "select * from bs_OtherCode where TypeID=:Award or TypeID=:Punish order by TypeID, Code"),
            {{QStringLiteral("Award"), QStringLiteral("AWARD")},
             {QStringLiteral("Punish"), QStringLiteral("PUNISH")}}};
}

QString awardFlagText(const QString& stored) {
    const QString s = stored.trimmed();
    // The comparison ignores case, so a stored 't' also shows as 奖励; any other value, even a blank
    // one, comes back exactly as stored, without trimming.
    if (s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("奖励");
    if (s.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("处分");
    return stored;
}

QString awardFlagValue(const QString& shown) {
    const QString s = shown.trimmed();
    // This is the inverse of awardFlagText for the two words; other text comes back trimmed but
    // otherwise unchanged, so a typed "t" stays "t".
    if (s == QStringLiteral("奖励")) return QStringLiteral("T");
    if (s == QStringLiteral("处分")) return QStringLiteral("F");
    return s;
}

QString awardMissingField(const db::DataSet& ds, int row) {
    // The order of this list decides which field is reported when several are blank, with DepartNO
    // first.
    for (const char* f :
         {"DepartNO", "ClassNO", "StudentNO", "Award_Punish_ID", "TheLevel", "ShowItInStdDangAnID"})
        if (cell(ds, row, QString::fromLatin1(f)).isEmpty()) return QString::fromLatin1(f);
    return {};
}

void applyAwardRules(core::Maintenance& m) {
    m.duplicateKeyField.clear(); // many records per student
    // The bool argument is ignored, so the same check runs in every case, and the first blank
    // among department, class and student is refused with kAwardNoKey.
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        for (const char* f : {"DepartNO", "ClassNO", "StudentNO"})
            if (cell(ds, row, QString::fromLatin1(f)).isEmpty())
                return core::refuse(kAwardNoKey, row, QString::fromLatin1(f));
        return {};
    };
}

} // namespace tavu::vardosi
