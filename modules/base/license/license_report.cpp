/*
 * Turns a class's students into student ID card pages. loadLicenseStudents reads the rows from
 * bs_Student, licenseReport builds a band report whose detail band draws one card from the
 * settings and the current record, and buildLicenseDocument hands the rows to that report. The
 * draw callback captures the settings by value, so a report already built keeps the settings it
 * was made with. Sizes in the settings are millimetres, except the card height and the photo
 * position, which are tenths of a millimetre and are scaled by 0.1 here.
 */
#include "modules/base/license/license_report.h"

#include "common/report/photo.h"
#include "modules/base/student/student_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"

#include <algorithm>

namespace tavu::prandel {

QString licenseSexText(const QVariant& sex) {
    // A null value gives an empty string, and other values come back trimmed, e.g. " m " gives
    // "m".
    const QString s = sex.isNull() ? QString() : sex.toString().trimmed();
    if (s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) return QStringLiteral("男");
    if (s.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) return QStringLiteral("女");
    return s;
}

std::vector<QVariantMap> loadLicenseStudents(db::Connection& conn, const QString& classNo, bool onlyOne,
                                             const QString& studentNo) {
    std::vector<QVariantMap> rows;
    // Asking for one student without a number returns no rows rather than querying for an empty
    // StudentNO.
    if (onlyOne && studentNo.trimmed().isEmpty()) return rows;
    // The class as the database names it (ClassNO_L in one made for the education-bureau edition).
    const QString cls = studentClassColumn(conn);
    // The class column's name is spliced into the text, since a column cannot be a bound
    // parameter, and is aliased to ClassNO so the rows carry the same field names whatever the
    // database calls it.
    QString sql = QStringLiteral("Select SN_NO, StudentNO, StudentName , Sex, ") + cls +
                  QStringLiteral(" as ClassNO, PhotoFileName From bs_Student ");
    // One student is found by number alone, whatever the class; a whole class comes out in SN_NO,
    // then StudentNO order.
    if (onlyOne)
        sql += QStringLiteral("Where StudentNO=:StudentNO ");
    else
        sql += QStringLiteral("Where ") + cls + QStringLiteral("=:ClassNO order by  SN_NO, StudentNO ");
    db::Command c(conn, sql);
    if (onlyOne)
        c.bind(QStringLiteral("StudentNO"), studentNo.trimmed());
    else
        c.bind(QStringLiteral("ClassNO"), classNo.trimmed());
    c.exec();
    // These names follow the select list's order because value(i) is read by position, so the two
    // must change together.
    const QStringList fields{QStringLiteral("SN_NO"),       QStringLiteral("StudentNO"),
                             QStringLiteral("StudentName"), QStringLiteral("Sex"),
                             QStringLiteral("ClassNO"),     QStringLiteral("PhotoFileName")};
    while (c.next()) {
        QVariantMap m;
        for (int i = 0; i < fields.size(); ++i)
            m.insert(fields[i], c.value(i));
        rows.push_back(m);
        // When one student is asked for, only the first match is kept, even if StudentNO repeats.
        if (onlyOne) break;
    }
    return rows;
}

report::BandReport licenseReport(const LicenseSettings& s) {
    using namespace tavu::report;
    BandReport r;
    r.title = QStringLiteral("学生证");
    r.page = PageSetup::a4();
    // QMarginsF takes left, top, right, bottom, which is not the order of the settings' fields.
    r.page.marginsMm = QMarginsF(s.leftMm, s.topMm, s.rightMm, s.bottomMm);
    // The column count is kept in 1..50, e.g. 0 prints one column and 80 prints 50, and a negative
    // spacing becomes 0.
    r.columns = std::clamp(s.columns, 1, 50);
    r.columnSpacingMm = std::max(0.0, s.columnSpaceMm);
    r.printIfEmpty = true;
    // The card height is held in tenths of a millimetre: the default 580 gives a 58 mm band.
    r.detail.heightMm = s.detailHeightUm * 0.1;
    r.detail.draw = [s](BandCanvas& c, const BandContext& ctx) {
        // The card's own area: the frame's place, whether the frame is printed or not.
        const double left = s.boxLeftMm, top = s.boxTopMm, width = s.boxWidthMm;
        // The frame is drawn only when asked for and when it has a positive size; the pen is 1 to
        // 10 times kDefaultPenMm, so a pen width of 0 draws at 1 and 15 draws at 10.
        if (s.printBox && s.boxWidthMm > 0 && s.boxHeightMm > 0)
            c.addRect(QRectF(left, top, s.boxWidthMm, s.boxHeightMm),
                      std::clamp(s.penWidth, 1, 10) * kDefaultPenMm);

        FontSpec school;
        school.pointSize = 12;
        school.bold = true;
        // The school name and the title keep 2 mm inside each side of the card (width - 4).
        c.addText(QRectF(left + 2, top + 2, width - 4, 7), s.schoolName, school, Qt::AlignCenter,
                  TextFit::Shrink);
        FontSpec title;
        title.pointSize = 15;
        title.bold = true;
        c.addText(QRectF(left + 2, top + 9, width - 4, 8), QStringLiteral("学生证"), title, Qt::AlignCenter);

        // With the defaults 500 and 65, the photo is placed at 50 mm across and 6.5 mm down.
        const double photoLeft = s.imageLeftUm * 0.1, photoTop = s.imageTopUm * 0.1;
        double textRight = left + width - 2;
        // The text stops 1 mm before the photo only when the photo is printed and lies more than 8
        // mm right of the card's left edge. With the defaults (left 2, width 82, photo at 50) the
        // text runs from 8 to 49 mm, and it is never narrower than 10 mm.
        if (s.printImage && photoLeft > left + 8) textRight = std::min(textRight, photoLeft - 1);
        const double textLeft = left + 6, textWidth = std::max(10.0, textRight - textLeft);
        FontSpec body;
        body.pointSize = 10;
        const QStringList lines{
            QStringLiteral("姓名：") + ctx.text(QStringLiteral("StudentName")).trimmed(),
            QStringLiteral("性别：") + licenseSexText(ctx.value(QStringLiteral("Sex"))),
            QStringLiteral("学号：") + ctx.text(QStringLiteral("StudentNO")).trimmed(),
            QStringLiteral("班级：") + s.className,
            QStringLiteral("发证日期：") + s.giveDate.toString(QStringLiteral("yyyy-MM-dd")),
        };
        // Five lines start 18 mm below the card top, 6.5 mm apart; with the default top of 2 the
        // last one ends at 52 mm, inside the 58 mm band.
        double y = top + 18;
        for (const QString& line : lines) {
            c.addText(QRectF(textLeft, y, textWidth, 6), line, body, Qt::AlignLeft | Qt::AlignVCenter,
                      TextFit::Shrink);
            y += 6.5;
        }

        if (s.printImage) {
            // The photo is looked up for each card from the department, the class and the row's
            // trimmed student number, and is always 25 by 32 mm, whatever the size of the frame.
            const QImage photo =
                loadStudentPhoto(s.departNo, s.classNo, ctx.text(QStringLiteral("StudentNO")).trimmed());
            c.addPicture(QRectF(photoLeft, photoTop, kLicensePhotoWidthMm, kLicensePhotoHeightMm), photo);
        }
    };
    return r;
}

report::Document buildLicenseDocument(const LicenseSettings& s, const std::vector<QVariantMap>& students) {
    // The student maps are the report's records; the detail band reads StudentName, Sex and
    // StudentNO from them.
    const report::MapRecordSource rows(students);
    return licenseReport(s).build(rows);
}

} // namespace tavu::prandel
