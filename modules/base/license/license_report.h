#pragma once

// The student ID card (学生证): one card per student, laid out in columns on the page, with the
// school name, the title, name, sex, student number, class, issue date, an optional photo and an
// optional frame.

#include "common/report/bandreport.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace tavu::db {
class Connection;
}

namespace tavu::prandel {

struct LicenseSettings {
    double topMm = 5, bottomMm = 0, leftMm = 5, rightMm = 0; // page margins
    int columns = 1;
    double columnSpaceMm = 0;
    bool printBox = true;
    double boxWidthMm = 82, boxHeightMm = 52, boxTopMm = 2, boxLeftMm = 2;
    int penWidth = 1;         // frame line strength, 1 to 10
    int detailHeightUm = 580; // card height in tenths of a millimetre
    bool printImage = false;
    int imageLeftUm = 500, imageTopUm = 65; // photo position in tenths of a millimetre
    QString schoolName;
    QDate giveDate = QDate::currentDate();
    QString departNo, classNo, className; // the class printed; department and class select the photos
};

// Size of the photo on the card.
inline constexpr double kLicensePhotoWidthMm = 25;
inline constexpr double kLicensePhotoHeightMm = 32;

// "男" for "T", "女" for "F" (either case); other values as stored.
QString licenseSexText(const QVariant& sex);

// The students of a card run: the one student (onlyOne; none when the number is empty) or every
// student of the class, ordered by SN_NO, StudentNO. Fields: SN_NO, StudentNO, StudentName, Sex,
// ClassNO, PhotoFileName. Throws DbError.
std::vector<QVariantMap> loadLicenseStudents(db::Connection& conn, const QString& classNo, bool onlyOne,
                                             const QString& studentNo);

// The report laid out for the settings (photos looked up when printImage is set).
report::BandReport licenseReport(const LicenseSettings& s);
report::Document buildLicenseDocument(const LicenseSettings& s, const std::vector<QVariantMap>& students);

} // namespace tavu::prandel
