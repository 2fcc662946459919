/*
 * Produces the bed-card SQL for a criterion and lays the resulting records out as cards.
 * bedCardSql appends one condition on the bound :Code to a fixed join of residents, students and
 * buildings. buildBedCards sets up a two-column A4 band report whose detail band draws one framed
 * card per record from the options.
 */
#include "modules/dormitory/bedcard/bedcard_report.h"

#include "common/report/photo.h"

namespace tavu::hulvane {

// Room, for example, gives "… Where 1=1  and a.RoomNO=:Code  order by a.RoomNO,a.BedNO". The LEFT
// JOIN keeps beds without a bs_Student row, but department and class then match nothing. The INNER
// JOIN drops rows whose building is missing from bs_RoomBuild.
QString bedCardSql(BedCardCriterion criterion) {
    QString cond;
    switch (criterion) {
    case BedCardCriterion::All:
        cond = QStringLiteral(" and 1=1 ");
        break;
    case BedCardCriterion::Building:
        cond = QStringLiteral(" and a.RoomBuildNO=:Code");
        break;
    case BedCardCriterion::Room:
        cond = QStringLiteral(" and a.RoomNO=:Code");
        break;
    case BedCardCriterion::Department:
        cond = QStringLiteral(" and b.DepartNO=:Code");
        break;
    case BedCardCriterion::Class:
        cond = QStringLiteral(" and b.ClassNO=:Code");
        break;
    case BedCardCriterion::Student:
        cond = QStringLiteral(" and a.StudentNO=:Code");
        break;
    }
    return QStringLiteral(
               " SELECT a.RoomBuildNO, a.RoomNO, a.StudentNO, a.BedNO, b.ClassNO , b.StudentName, b.Sex, "
               "b.PhotoFileName, b.DepartNO, c.RoomBuildName  FROM (rm_RoomMan AS a LEFT JOIN bs_Student "
               "AS b ON a.StudentNO = b.StudentNO) INNER JOIN bs_RoomBuild AS c ON a.RoomBuildNO = "
               "c.RoomBuildNO  Where 1=1 ") +
           cond + QStringLiteral("  order by a.RoomNO,a.BedNO");
}

report::Document buildBedCards(const report::RecordSource& records, const BedCardOptions& options) {
    report::BandReport r;
    r.title = QStringLiteral("床位卡");
    r.page = report::PageSetup::a4();
    r.page.marginsMm = {10, 10, 10, 10};
    // With 10 mm margins, two 95 mm cards with no spacing fill exactly the 190 mm between the
    // margins of a 210 mm wide page.
    r.columns = 2;
    r.columnSpacingMm = 0;
    r.printIfEmpty = false;
    r.detail.heightMm = kBedCardHeightMm;
    // options is captured by value, so the drawing function keeps its own copy of the school name
    // and flags.
    r.detail.draw = [options](report::BandCanvas& c, const report::BandContext& ctx) {
        c.addRect({0, 0, kBedCardWidthMm, kBedCardHeightMm});
        report::FontSpec title;
        title.pointSize = 16;
        title.bold = true;
        c.addText({0, 2, kBedCardWidthMm, 8}, QStringLiteral("床位卡"), title, Qt::AlignCenter);
        report::FontSpec school;
        school.pointSize = 11;
        c.addText({4, 10, kBedCardWidthMm - 8, 7}, options.schoolName, school,
                  (options.schoolLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                  report::TextFit::Shrink);
        report::FontSpec caption;
        caption.pointSize = 10;
        caption.bold = true;
        report::FontSpec data;
        data.pointSize = 10;
        // The label takes the first 13 mm; the value fills the rest and shrinks to fit. For
        // field(4, top, 38) the label spans 4–17 mm and the value 17–42 mm, where the sex field
        // begins.
        const auto field = [&](double x, double y, double w, const char* label, const char* name) {
            const QString l = QString::fromUtf8(label);
            c.addText({x, y, 13, 6}, l, caption);
            c.addText({x + 13, y, w - 13, 6}, ctx.text(QString::fromLatin1(name)).trimmed(), data,
                      Qt::AlignLeft | Qt::AlignVCenter, report::TextFit::Shrink);
        };
        // The five rows sit at 19, 26, 33, 40 and 47 mm; the last ends at 53 mm, inside the 59 mm
        // card.
        const double top = 19, step = 7;
        field(4, top, 38, "姓名", "StudentName");
        field(42, top, 24, "性别", "Sex");
        field(4, top + step, 62, "学号", "StudentNO");
        field(4, top + 2 * step, 62, "班级", "ClassNO");
        field(4, top + 3 * step, 62, "宿舍楼", "RoomBuildName");
        field(4, top + 4 * step, 38, "房间号", "RoomNO");
        field(42, top + 4 * step, 24, "床号", "BedNO");
        // The box spans 68–91 mm across and 19–51 mm down. It is framed even without photos, and a
        // picture is inset by 0.5 mm so the frame stays visible.
        const QRectF photoBox(68, 19, 23, 32);
        c.addRect(photoBox);
        if (options.photos)
            c.addPicture(photoBox.adjusted(0.5, 0.5, -0.5, -0.5),
                         report::loadStudentPhoto(ctx.text(QStringLiteral("DepartNO")),
                                                  ctx.text(QStringLiteral("ClassNO")),
                                                  ctx.text(QStringLiteral("StudentNO"))));
    };
    return r.build(records);
}

} // namespace tavu::hulvane
