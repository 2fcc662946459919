/*
 * Builds the three printed make-up lists as band reports over a record source: a plain list, a
 * list grouped by class and student, and a two-column list grouped by course. buildListReport
 * picks a builder by layout. Each builder starts from baseReport, sets band heights, and installs
 * draw lambdas that read the current row through text() and format FirstScore through
 * printedScore. Grouping happens inside the detail band: a row whose class or course code differs,
 * ignoring case, from the previous row's first draws a group line, and stretch lets the band grow
 * to hold it. Title and footer bands take the entry count from the band context.
 */
#include "modules/scores/makeup_reports.h"

#include "modules/scores/makeup_list.h"

namespace tavu::ovelti::makeup {

namespace {

using report::BandCanvas;
using report::BandContext;
using report::FontSpec;

const FontSpec kSchoolFont{report::kSansFamily, 14, true};
const FontSpec kTitleFont{report::kSansFamily, 16, true};
const FontSpec kHeadFont{report::kSansFamily, 10, true};
const FontSpec kBodyFont{report::kSansFamily, 10};
const FontSpec kGroupFont{report::kSansFamily, 10.5, true};

constexpr double kRowMm = 6.5;   // one entry
constexpr double kGroupMm = 7.5; // the class or course line above the first entry of a group

// A missing source or a row outside it gives an empty string, so asking for row - 1 on the first
// row is harmless. Values are trimmed, so codes padded with blanks still compare equal.
QString text(const BandContext& ctx, int row, const char* field) {
    if (row < 0 || !ctx.source || row >= ctx.source->count()) return QString();
    return ctx.source->value(row, QString::fromLatin1(field)).toString().trimmed();
}

// Example: spanTitle "2025年第1学期--2026年第2学期" gives "2025年第1学期--2026年第2学期 补考学生名单".
QString titleText(const ReportInfo& info) {
    return info.spanTitle + QStringLiteral(" 补考学生名单");
}

QString departText(const ReportInfo& info) {
    return QStringLiteral("科系：%1(%2)").arg(info.departName, info.departNo);
}

// School, title, department, exam and (optionally) the entry count, centred over the page width.
double drawTitle(BandCanvas& c, const ReportInfo& info, int count, bool withCount) {
    const double w = c.width();
    c.addText({0, 0, w, 8}, info.schoolName, kSchoolFont, Qt::AlignCenter);
    c.addText({0, 9, w, 9}, titleText(info), kTitleFont, Qt::AlignCenter);
    // The third line is split 45/35/20 percent of the width. On a 180 mm canvas that gives
    // department 0–81 mm, exam 81–144 mm and the count 144–180 mm, right-aligned.
    c.addText({0, 20, w * 0.45, 6}, departText(info), kBodyFont);
    c.addText({w * 0.45, 20, w * 0.35, 6}, QStringLiteral("考试名称：") + info.examName, kBodyFont);
    if (withCount)
        c.addText({w * 0.8, 20, w * 0.2, 6}, QStringLiteral("总人数：%1").arg(count), kBodyFont,
                  Qt::AlignRight | Qt::AlignVCenter);
    // The last line ends at 20 + 6 = 26 mm. 28 is the height given to the title bands, and the
    // offset where the course header puts its course line.
    return 28;
}

// x and w are millimetres inside the band; alignment defaults to left and vertically centred.
struct Col {
    double x;
    double w;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

// Heads and cols are paired by index, so cols needs at least heads.size() entries. The course
// layout passes three heads with four columns. The rule sits at y + kRowMm, which is why header
// bands are kRowMm + 1 tall.
void drawHeads(BandCanvas& c, double y, const QStringList& heads, const QVector<Col>& cols) {
    for (int i = 0; i < heads.size(); ++i)
        c.addText({cols[i].x, y, cols[i].w, kRowMm}, heads[i], kHeadFont, cols[i].align);
    c.addLine({0, y + kRowMm}, {c.width(), y + kRowMm});
}

// The report library's page-number and page-count fields go into the text. With a count of 57 it
// reads 第…页(共…页，记录数：57); without a count it ends after 页).
QString footerText(bool withCount, int count) {
    QString t = QStringLiteral("第%1页(共%2").arg(report::kPageNumberField, report::kPageCountField);
    if (withCount) return t + QStringLiteral("页，记录数：%1)").arg(count);
    return t + QStringLiteral("页)");
}

report::BandReport baseReport(const QString& title) {
    report::BandReport r;
    r.page = report::PageSetup::a4();
    r.title = title;
    r.pageFooter.heightMm = 8;
    return r;
}

// Columns: class code 0–30 mm, student 30–62, name 62–92, score 92–114 right-aligned, course
// 120–190. The footer carries no count.
report::Document plainReport(const report::RecordSource& rows, const ReportInfo& info) {
    report::BandReport r = baseReport(QStringLiteral("补考学生名单"));
    const QVector<Col> cols = {
        {0, 30}, {30, 32}, {62, 30}, {92, 22, Qt::AlignRight | Qt::AlignVCenter}, {120, 70}};
    r.titleBand.heightMm = 28;
    r.titleBand.draw = [info](BandCanvas& c, const BandContext& ctx) {
        drawTitle(c, info, ctx.recordCount, true);
    };
    r.columnHeader.heightMm = kRowMm + 1;
    r.columnHeader.draw = [cols](BandCanvas& c, const BandContext&) {
        drawHeads(c, 0,
                  {QStringLiteral("班级代码"), QStringLiteral("学号"), QStringLiteral("姓名"),
                   QStringLiteral("原成绩"), QStringLiteral("课程名称")},
                  cols);
    };
    r.detail.heightMm = kRowMm;
    r.detail.draw = [cols](BandCanvas& c, const BandContext& ctx) {
        const QStringList values = {
            text(ctx, ctx.row, "ClassNO"), text(ctx, ctx.row, "StudentNO"), text(ctx, ctx.row, "StudentName"),
            printedScore(ctx.value(QStringLiteral("FirstScore"))), text(ctx, ctx.row, "CourseName")};
        for (int i = 0; i < values.size(); ++i)
            c.addText({cols[i].x, 0, cols[i].w, kRowMm}, values[i], kBodyFont, cols[i].align);
    };
    r.pageFooter.draw = [](BandCanvas& c, const BandContext&) {
        c.addText({0, 1, c.width(), 6}, footerText(false, 0), kBodyFont, Qt::AlignCenter);
    };
    return r.build(rows);
}

report::Document classReport(const report::RecordSource& rows, const ReportInfo& info) {
    report::BandReport r = baseReport(QStringLiteral("补考学生名单(分组方式)"));
    // Columns start at 10 mm, so entries sit indented under the class line, which begins at 0.
    const QVector<Col> cols = {{10, 32}, {42, 32}, {74, 22, Qt::AlignRight | Qt::AlignVCenter}, {104, 86}};
    r.titleBand.heightMm = 28;
    r.titleBand.draw = [info](BandCanvas& c, const BandContext& ctx) {
        drawTitle(c, info, ctx.recordCount, true);
    };
    r.columnHeader.heightMm = kRowMm + 1;
    r.columnHeader.draw = [cols](BandCanvas& c, const BandContext&) {
        drawHeads(c, 0,
                  {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("原成绩"),
                   QStringLiteral("课程名称")},
                  cols);
    };
    r.detail.heightMm = kRowMm;
    r.detail.stretch = true;
    r.detail.draw = [cols](BandCanvas& c, const BandContext& ctx) {
        const int row = ctx.row;
        double y = 0;
        const QString cls = text(ctx, row, "ClassNO");
        // Rows A01/S1, A01/S1, A01/S2, B02/S3 print as follows. Row 0 draws the class line, then
        // S1 at y = 7.5, so the band is 7.5 + 6.5 = 14 mm. Row 1 blanks student and name. Row 2
        // prints S2. Row 3 opens class B02. Only adjacent rows are compared, so the groups follow
        // the order of the source.
        if (row == 0 || cls.compare(text(ctx, row - 1, "ClassNO"), Qt::CaseInsensitive) != 0) {
            // the class line travels with the class's first entry, on whatever page that falls
            c.addText({0, 0, c.width(), kGroupMm},
                      QStringLiteral("班级：%1(%2)").arg(cls, text(ctx, row, "ClassName")), kGroupFont);
            y = kGroupMm;
        }
        const QString student = text(ctx, row, "StudentNO");
        const bool repeat =
            row > 0 && student.compare(text(ctx, row - 1, "StudentNO"), Qt::CaseInsensitive) == 0;
        const QStringList values = {
            repeat ? QString() : student, repeat ? QString() : text(ctx, row, "StudentName"),
            printedScore(ctx.value(QStringLiteral("FirstScore"))), text(ctx, row, "CourseName")};
        // blanks are left out, but the last column is always placed: it gives the row its height
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isEmpty() || i == values.size() - 1)
                c.addText({cols[i].x, y, cols[i].w, kRowMm}, values[i], kBodyFont, cols[i].align);
    };
    r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText({0, 1, c.width(), 6}, footerText(true, ctx.recordCount), kBodyFont, Qt::AlignCenter);
    };
    return r.build(rows);
}

report::Document courseReport(const report::RecordSource& rows, const ReportInfo& info) {
    report::BandReport r = baseReport(QStringLiteral("补考学生名单(分组方式)"));
    r.columns = 2;
    r.columnSpacingMm = 6;
    // columnWidthMm is read after columns and spacing are set, so the column offsets below use the
    // width of one of the two columns. With a 92 mm column, for example, the class name gets 92 -
    // 62 = 30 mm.
    const double colW = r.columnWidthMm();
    const QVector<Col> cols = {
        {0, 24}, {24, 22}, {46, 14, Qt::AlignRight | Qt::AlignVCenter}, {62, colW - 62}};
    // 43.5 mm in all: the 28 mm title, the course line at 28–35, heads at 36, and the rule at 36 +
    // 6.5 = 42.5.
    r.pageHeader.heightMm = 36 + kRowMm + 1;
    r.pageHeader.draw = [info, cols, colW, spacing = r.columnSpacingMm](BandCanvas& c,
                                                                        const BandContext& ctx) {
        drawTitle(c, info, 0, false);
        c.addText({0, 28, c.width(), 7},
                  QStringLiteral("课程名称：%1 (%2)")
                      .arg(text(ctx, ctx.row, "CourseName"), text(ctx, ctx.row, "CourseNO")),
                  kGroupFont);
        const QStringList heads = {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("原成绩")};
        // The three heads are drawn once per column side, the second shifted by one column width
        // plus the spacing.
        for (int side = 0; side < 2; ++side) {
            const double x0 = side * (colW + spacing);
            for (int i = 0; i < heads.size(); ++i)
                c.addText({x0 + cols[i].x, 36, cols[i].w, kRowMm}, heads[i], kHeadFont, cols[i].align);
        }
        c.addLine({0, 36 + kRowMm}, {c.width(), 36 + kRowMm});
    };
    r.detail.heightMm = kRowMm;
    r.detail.stretch = true;
    r.detail.draw = [cols](BandCanvas& c, const BandContext& ctx) {
        const int row = ctx.row;
        double y = 0;
        const QString course = text(ctx, row, "CourseNO");
        if (row == 0 || course.compare(text(ctx, row - 1, "CourseNO"), Qt::CaseInsensitive) != 0) {
            c.addText({0, 0, c.width(), kGroupMm},
                      QStringLiteral("课程代码：%1 ( %2 )").arg(course, text(ctx, row, "CourseName")),
                      kGroupFont);
            y = kGroupMm;
        }
        const QStringList values = {text(ctx, row, "StudentNO"), text(ctx, row, "StudentName"),
                                    printedScore(ctx.value(QStringLiteral("FirstScore"))),
                                    text(ctx, row, "ClassName")};
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isEmpty() || i == values.size() - 1)
                c.addText({cols[i].x, y, cols[i].w, kRowMm}, values[i], kBodyFont, cols[i].align,
                          i == values.size() - 1 ? report::TextFit::Shrink : report::TextFit::None);
    };
    r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText({0, 1, c.width() * 0.7, 6}, footerText(true, ctx.recordCount), kBodyFont,
                  Qt::AlignRight | Qt::AlignVCenter);
        // The count takes the left 70 percent right-aligned, and the grouping note starts at 72
        // percent.
        c.addText({c.width() * 0.72, 1, c.width() * 0.28, 6}, QStringLiteral("(按课程分组)"), kBodyFont);
    };
    return r.build(rows);
}

} // namespace

// Null, invalid or blank values print as nothing. Numeric text goes through scoreText, so " 85 "
// is printed as scoreText(85).
QString printedScore(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return QString();
    const QString raw = stored.toString().trimmed();
    if (raw.isEmpty()) return QString();
    bool ok = false;
    const double v = raw.toDouble(&ok);
    if (!ok) return raw; // no number: counts 0, which is no special value, so it prints as it stands
    return scoreText(v);
}

// The layout values 11, 22 and 33 are the print menu's tags. Plain, and any other value cast into
// the enum, fall out of the switch to the plain list.
report::Document buildListReport(ReportLayout layout, const report::RecordSource& rows,
                                 const ReportInfo& info) {
    switch (layout) {
    case ReportLayout::ByClass:
        return classReport(rows, info);
    case ReportLayout::ByCourse:
        return courseReport(rows, info);
    case ReportLayout::Plain:
        break;
    }
    return plainReport(rows, info);
}

} // namespace tavu::ovelti::makeup
