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

// Size and place of the photo on both layouts (mm from the printable area's top-left corner).
inline constexpr double kCardPhotoLeftMm = 160, kCardPhotoTopMm = 20, kCardPhotoWidthMm = 30,
                        kCardPhotoHeightMm = 40;

} // namespace tavu::prandel
