#pragma once

// The bed cards: one framed card of 95 × 59 mm per resident, two side by side on A4 portrait.

#include "common/report/bandreport.h"

#include <QString>
#include <QVariantMap>

namespace tavu::hulvane {

enum class BedCardCriterion { All, Building, Room, Department, Class, Student };

struct BedCardOptions {
    QString schoolName;
    bool schoolLeft = false; // "靠左"; centred otherwise
    bool photos = false;     // "打印相片"
};

constexpr double kBedCardWidthMm = 95;
constexpr double kBedCardHeightMm = 59;

// The statement of the cards' records; the criterion's code is the bound parameter ":Code".
QString bedCardSql(BedCardCriterion criterion);

// The card of each record (fields RoomBuildNO, RoomNO, StudentNO, BedNO, ClassNO, StudentName, Sex,
// DepartNO, RoomBuildName), across then down. With photos, each card shows the student's photo
// (stdimages/<department>/<class>/<student>) when there is one; the photo box stays empty otherwise.
report::Document buildBedCards(const report::RecordSource& records, const BedCardOptions& options);

} // namespace tavu::hulvane
