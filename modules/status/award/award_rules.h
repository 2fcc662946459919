#pragma once

// The rules of the awards and punishments window ("学生奖励/处分"), apart from its widgets: the
// search panel's statement and the checks of a record.

#include "common/depttree.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace tavu::core {
class Maintenance;
}
namespace tavu::db {
class DataSet;
}

namespace tavu::vardosi {

// The ticked boxes of the search panel and their values.
struct AwardCriteria {
    bool byDepart = false;
    QString departNo;
    bool byClass = false;
    QString classNo;
    bool byStudent = false;
    QString studentNo;
    bool byName = false;
    QString name;
    bool byDate = false;
    QDate from, to;
    bool onlyAwards = false;
    bool onlyPunishments = false;
};

struct AwardQuery {
    QString sql;
    QVariantMap params;
};

// The list: every record of the user's departments that meets the ticked conditions, ordered by
// department, class and decision date. Every typed value is bound; the decision date counts from
// the first day to the end of the last.
AwardQuery awardSearchQuery(const AwardCriteria& c, const DeptRightsFilter& rights);
// The list as the window opens it: every record of the user's departments by decision date.
AwardQuery awardListQuery(const DeptRightsFilter& rights);

// The levels offered for a flag value: AWARD for "T"/"奖励", PUNISH for "F"/"处分", both otherwise.
AwardQuery awardLevelsQuery(const QString& flag);

// The flag as shown: "奖励" for 'T' or 't', "处分" for 'F' or 'f', the stored text otherwise.
QString awardFlagText(const QString& stored);
// The stored flag of a shown text ("奖励" → "T", "处分" → "F"; "T"/"F" in any case as they are).
QString awardFlagValue(const QString& shown);

inline const QString kAwardIncomplete =
    QStringLiteral("您输入的数据不完整！以下字段必段输入：\n[科系代码]、[班级代码]、[学号]、[奖惩标志]、"
                   "[奖惩级别]、[在学籍档案里显示否]。");
inline const QString kAwardNoKey = QStringLiteral("系/学部代码、班级代码、学号不可为空！");

// The check of the save button: the six fields a record needs (kAwardIncomplete, the first missing
// field as the column); empty when complete.
QString awardMissingField(const db::DataSet& ds, int row);

// Department, class and student are required (kAwardNoKey) whenever a record is posted or saved.
void applyAwardRules(core::Maintenance& m);

} // namespace tavu::vardosi
