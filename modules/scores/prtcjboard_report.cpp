/*
 * Lays out the blank score book on the band-report engine and prepares its data. padScoreBook
 * rounds the student list up to whole pages. buildScoreBook defines the page header, the two-sided
 * column titles, the ruled detail rows and the footer on a two-column A4 page, and maps printed
 * rows back to list rows so each page reads down its left column first. safeFileNamePart is a
 * separate helper that turns a class name into part of a file name.
 */
#include "modules/scores/prtcjboard_report.h"

#include "common/report/bandreport.h"

#include <cmath>

namespace tavu::ovelti {

namespace {

constexpr double kHeaderMm = 27;
constexpr double kTitlesMm = 8;
constexpr double kFooterMm = 10;
constexpr double kPadMm = 0.8;
// Width shares of the five cells in one column (number, name, fourth column, 期末, 总评); they add up
// to 1, so the cells span the whole column width.
constexpr double kShares[] = {0.26, 0.24, 0.17, 0.17, 0.16};

report::FontSpec font(double size, bool bold = false) {
    report::FontSpec f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

} // namespace

QVector<ScoreBookLine> padScoreBook(QVector<ScoreBookLine> students) {
    // Example: 71 students leave a rest of 1, so 69 blank lines are added for 140, two full pages;
    // 70 or 0 students stay as they are.
    const qsizetype rest = students.size() % kBookRowsPerPage;
    if (rest != 0) students.resize(students.size() + kBookRowsPerPage - rest);
    return students;
}

QString safeFileNamePart(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f
                   ? QLatin1Char('_')
                   : c;
    // Repeated until no ".." is left, because a run of dots is replaced pair by pair: "...."
    // becomes "__", and "..." becomes "_." with no pair left.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    return out;
}

report::Document buildScoreBook(const ScoreBookInfo& info, const QVector<ScoreBookLine>& lines) {
    using namespace report;
    BandReport r;
    r.page = PageSetup::a4(QPageLayout::Portrait);
    r.title = QStringLiteral("成绩册");
    r.columns = 2;
    r.columnSpacingMm = 4;
    const double colW = r.columnWidthMm();
    // Left edge of cell i inside one column: the sum of the shares before it, times the column
    // width.
    const auto edge = [colW](int i) {
        double x = 0;
        for (int k = 0; k < i; ++k)
            x += kShares[k] * colW;
        return x;
    };

    r.pageHeader.heightMm = kHeaderMm;
    r.pageHeader.draw = [info](BandCanvas& c, const BandContext&) {
        const double w = c.width();
        c.addText({0, 0, w, 8}, info.schoolName, font(16, true), Qt::AlignCenter, TextFit::Shrink);
        c.addText({0, 9, w * 0.6, 8}, info.classTitle, font(14, true), Qt::AlignRight | Qt::AlignVCenter,
                  TextFit::Shrink);
        c.addText({w * 0.6 + 3, 9, w * 0.4 - 3, 8}, QStringLiteral("成绩册"), font(14, true));
        c.addText({0, 19, w * 0.6, 6}, QStringLiteral("课程名称：") + QStringLiteral("____________________"),
                  font(10));
        c.addText({w * 0.6, 19, w * 0.4, 6}, QStringLiteral("______年____月____日"), font(10),
                  Qt::AlignRight | Qt::AlignVCenter);
    };
    const QStringList heads{QStringLiteral("学号"), QStringLiteral("姓名"),
                            info.sign ? QStringLiteral("签名") : QStringLiteral("平时"),
                            QStringLiteral("期末"), QStringLiteral("总评")};
    r.columnHeader.heightMm = kTitlesMm;
    // The column header spans the whole page width, so it draws the five titles twice, the right
    // set shifted by one column width plus the spacing.
    r.columnHeader.draw = [=, spacing = r.columnSpacingMm](BandCanvas& c, const BandContext&) {
        for (int side = 0; side < 2; ++side) {
            const double left = side * (colW + spacing);
            for (int i = 0; i < 5; ++i) {
                c.addText({left + edge(i), 0, kShares[i] * colW, kTitlesMm}, heads[i], font(10, true),
                          Qt::AlignCenter);
                c.addRect({left + edge(i), 0, kShares[i] * colW, kTitlesMm});
            }
        }
    };
    // Row height is what is left of the printable height after header, titles and footer, split
    // into 35 rows and floored to tenths of a millimetre so 35 rows fit; for example 232 mm left
    // gives 6.628, floored to 6.6.
    const double rowMm = std::floor((r.page.printableRectMm().height() - kHeaderMm - kTitlesMm - kFooterMm) /
                                    kBookRowsPerColumn * 10) /
                         10;
    r.detail.heightMm = rowMm;
    r.detail.draw = [=](BandCanvas& c, const BandContext& ctx) {
        const QString no = ctx.text(QStringLiteral("StudentNO"));
        // Blank padding lines have an empty number and get only their ruled cells.
        if (!no.isEmpty()) {
            c.addText({edge(0) + kPadMm, 0, kShares[0] * colW - 2 * kPadMm, rowMm}, no, font(9),
                      Qt::AlignLeft | Qt::AlignVCenter, TextFit::Shrink);
            c.addText({edge(1) + kPadMm, 0, kShares[1] * colW - 2 * kPadMm, rowMm},
                      ctx.text(QStringLiteral("StudentName")), font(9), Qt::AlignLeft | Qt::AlignVCenter,
                      TextFit::Shrink);
        }
        for (int i = 0; i < 5; ++i)
            c.addRect({edge(i), 0, kShares[i] * colW, rowMm});
    };
    r.pageFooter.heightMm = kFooterMm;
    r.pageFooter.draw = [info](BandCanvas& c, const BandContext&) {
        c.addText({0, 2, c.width() / 2, 6}, QStringLiteral("总人数：") + QString::number(info.studentCount),
                  font(10));
        c.addText({c.width() / 2, 2, c.width() / 2, 6}, QStringLiteral("任课教师签名：__________"), font(10),
                  Qt::AlignRight | Qt::AlignVCenter);
    };

    // the engine fills a page across, then down; the book reads down the left column first
    const int count = int(lines.size());
    // Example: printed rows 0, 1, 2, 3 of a page are left row 0, right row 0, left row 1 and right
    // row 1. So printed 3 maps to list row 35 + 1 = 36, and printed 70 starts the next page at
    // list row 70.
    const auto sourceRow = [](int printed) {
        const int page = printed / kBookRowsPerPage;
        const int onPage = printed % kBookRowsPerPage;
        return page * kBookRowsPerPage + (onPage % 2) * kBookRowsPerColumn + onPage / 2;
    };
    CallbackRecordSource source([count] { return count; },
                                [&lines, count, sourceRow](int row, const QString& field) -> QVariant {
                                    const int at = sourceRow(row);
                                    if (at < 0 || at >= count) return QVariant();
                                    if (field == QLatin1String("StudentNO")) return lines[at].studentNo;
                                    if (field == QLatin1String("StudentName")) return lines[at].studentName;
                                    return QVariant();
                                });
    return r.build(source);
}

} // namespace tavu::ovelti
