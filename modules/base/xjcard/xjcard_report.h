#pragma once

// The record card's printouts on A4, one student a page: the standard card (学生学籍表) and the
// special-project card with the project data, term totals and evaluation.

#include "common/report/bandreport.h"

#include <QString>
#include <QVariantMap>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

struct StudentWindowNames;

struct CardPrintOptions {
    bool onePerLine = false; // 奖惩记录每行只显示一条记录
    bool printPhoto = false; // 打印相片
    QString schoolName;
};

// The students printed with everything their page shows: the student's columns, the family ("F_"),
// education ("E_"), term totals ("S_") and evaluation ("Z_") columns, DepartName_CN, ClassName_CN,
// HistoryText, AwardText, PunishText and Photo (an image, when photos are printed). One student of
// the class when studentNo is given, else the whole class. Every award and punishment is printed,
// marked for the file or not.
std::vector<QVariantMap> loadCardPrintRecords(db::Connection& conn, const StudentWindowNames& n,
                                              const QString& classNo, const QString& studentNo,
                                              bool specialProject, const CardPrintOptions& options);

report::Document buildStdCardDocument(const std::vector<QVariantMap>& records,
                                      const CardPrintOptions& options);
report::Document buildCaseCardDocument(const std::vector<QVariantMap>& records,
                                       const CardPrintOptions& options);

// The standard card report (学籍卡打印, 学生学籍表) on the card's connection; one per card, kept while the
// card is open.
class Tqr_StdXJCard {
public:
    Tqr_StdXJCard(db::Connection& conn, const StudentWindowNames& names);
    virtual ~Tqr_StdXJCard() = default;
    // The photo switch is off until the card sets it.
    CardPrintOptions options;
    // One student of the class (no page for an empty number), or every student of the class.
    report::Document currentStudent(const QString& classNo, const QString& studentNo) const;
    report::Document wholeClass(const QString& classNo) const;

protected:
    virtual bool specialProject() const { return false; }
    report::Document build(const QString& classNo, const QString& studentNo) const;
    db::Connection& m_conn;
    const StudentWindowNames& m_names;
};

// The special-project card report with the project data, term totals and evaluation.
class Tqr_StdXJCard_Case1 : public Tqr_StdXJCard {
public:
    using Tqr_StdXJCard::Tqr_StdXJCard;

protected:
    bool specialProject() const override { return true; }
};

// Size and place of the photo on both layouts (mm from the printable area's top-left corner).
inline constexpr double kCardPhotoLeftMm = 160, kCardPhotoTopMm = 20, kCardPhotoWidthMm = 30,
                        kCardPhotoHeightMm = 40;

} // namespace tavu::prandel
