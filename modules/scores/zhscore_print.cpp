/*
 * Reads and writes the score-report print settings in an INI section and lays out two printed
 * reports from a record source. buildZHScoreReport draws a course-by-course table itself: it
 * splits students into row bands by page height and courses into groups by page width, and emits
 * one page per band and group, with groups varying fastest. buildZHSumReport instead configures a
 * two-column band report of totals and ranks. It feeds that report a source whose rows are
 * reordered and padded with filler rows, so each printed page reads down the left list and then
 * the right. The helpers turn values into printed text (rounded numbers, score display, wrapped
 * course headings) and map the alignment setting.
 */
#include "modules/scores/zhscore_print.h"

#include "common/core/scorerules.h"
#include "platform/settings/ini.h"

#include <algorithm>
#include <cmath>

namespace tavu::ovelti {

namespace {

// Layout in millimetres: each body row of the course table is 6 mm, the footer 8 mm, and cell text
// is inset 0.8 mm on each side. A course heading is at most three lines.
constexpr double kRowMm = 6;
constexpr double kFooterMm = 8;
constexpr double kPadMm = 0.8;
constexpr int kMaxHeadingLines = 3;

const QString kSection = QString::fromLatin1(kPrintSection);

// A missing key reads def as text and so is clamped. A value that is not an integer falls back to
// def without clamping. STDNoBlank=50 reads as 20.
int readNumber(const IniFile& ini, const char* key, int def, int lo, int hi) {
    bool ok = false;
    const int v = ini.read(kSection, QString::fromLatin1(key), QString::number(def)).trimmed().toInt(&ok);
    return ok ? std::clamp(v, lo, hi) : def;
}

QString pageText(int page, int pages) {
    return QStringLiteral("第") + QString::number(page) + QStringLiteral("页(共") + QString::number(pages) +
           QStringLiteral("页)");
}

QString classText(const ZHReportInfo& info) {
    return QStringLiteral("班级：(") + info.classNo + QStringLiteral(")") + info.className;
}

report::FontSpec font(double size, bool bold = false) {
    report::FontSpec f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// Adds a laid-out text; an empty text adds nothing.
void put(report::Page& page, const QRectF& box, const QString& text, const report::FontSpec& f,
         Qt::Alignment align, report::TextFit fit = report::TextFit::Shrink) {
    if (text.isEmpty()) return;
    report::TextItem t;
    t.box = box;
    t.text = text;
    t.font = f;
    t.align = align;
    t.fit = fit;
    report::layoutText(t);
    page.items.emplace_back(std::move(t));
}

// Invalid, null or blank gives empty, and non-numeric text prints trimmed. A number is rounded to
// two decimals and printed with up to 12 significant digits, so 87.456 gives 87.46 and 90.0 gives
// 90.
QString numberText(const QVariant& v) {
    if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty()) return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return v.toString().trimmed();
    return QString::number(std::round(d * 100) / 100, 'g', 12);
}

// A blank line of a padded list: its student number begins with "*.*".
bool isFiller(const QString& studentNo) {
    return studentNo.startsWith(QLatin1String("*.*"));
}

} // namespace

// Each value falls back to the matching field of d. The three numbers are clamped to their ranges;
// the two texts are only trimmed.
ZHPrintSettings readZHPrintSettings(const QString& iniFile, const ZHPrintSettings& d) {
    const IniFile ini(iniFile);
    ZHPrintSettings s;
    s.stdNoBlank = readNumber(ini, "STDNoBlank", d.stdNoBlank, 1, 20);
    s.fontSize = readNumber(ini, "CourseName_FontSize", d.fontSize, 3, 20);
    s.charsPerLine = readNumber(ini, "CourseName_GBHZNum", d.charsPerLine, 2, 10);
    s.width = ini.read(kSection, QStringLiteral("Width"), d.width).trimmed();
    s.scoreAlign = ini.read(kSection, QStringLiteral("ScoreAlign"), d.scoreAlign).trimmed();
    return s;
}

// Writes the values as given, without the clamping that readZHPrintSettings applies, and returns
// what save reports.
bool writeZHPrintSettings(const QString& iniFile, const ZHPrintSettings& s) {
    IniFile ini(iniFile);
    ini.write(kSection, QStringLiteral("STDNoBlank"), QString::number(s.stdNoBlank));
    ini.write(kSection, QStringLiteral("CourseName_FontSize"), QString::number(s.fontSize));
    ini.write(kSection, QStringLiteral("CourseName_GBHZNum"), QString::number(s.charsPerLine));
    ini.write(kSection, QStringLiteral("Width"), s.width);
    ini.write(kSection, QStringLiteral("ScoreAlign"), s.scoreAlign);
    return ini.save();
}

// "1" is left, "3" is right, and anything else, including empty, is centred; every case is centred
// vertically.
Qt::Alignment scoreAlignment(const QString& scoreAlign) {
    const QString a = scoreAlign.trimmed();
    if (a == QLatin1String("1")) return Qt::AlignLeft | Qt::AlignVCenter;
    if (a == QLatin1String("3")) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignHCenter | Qt::AlignVCenter;
}

// Line breaks in the name are dropped first. An ASCII character counts one unit and any other
// character or surrogate pair two, against charsPerLine*2 units, so with charsPerLine 4 a line
// holds four CJK characters or eight ASCII ones.
QStringList courseHeadingLines(const QString& name, int charsPerLine) {
    QString text = name;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    const int room = std::max(1, charsPerLine) * 2; // in single-byte widths
    QStringList lines;
    QString line;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) ch += text[++i];
        const int w = ch.size() == 1 && ch[0].unicode() < 0x80 ? 1 : 2;
        // A line breaks only when it already holds something, so an over-wide character still gets
        // a line of its own. After the third line the rest of the name is cut off without a
        // marker.
        if (used + w > room && !line.isEmpty()) {
            lines << line;
            if (lines.size() == kMaxHeadingLines) return lines;
            line.clear();
            used = 0;
        }
        line += ch;
        used += w;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

QString zhScorePrintText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    // Only a string that does not parse as a number bypasses displayScore; numeric strings and
    // numbers all go through it.
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        value.toString().trimmed().toDouble(&ok);
        if (!ok) return value.toString(); // a text that is no number prints as it is
    }
    return core::scores::displayScore(value);
}

report::Document buildZHScoreReport(const ZHReportInfo& info, const QVector<ZHCourseColumn>& courses,
                                    const report::RecordSource& rows, const ZHPrintSettings& s) {
    using namespace report;
    Document doc;
    doc.title = QStringLiteral("学生成绩表");
    doc.setup = PageSetup::a4(s.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRectF area = doc.setup.printableRectMm();
    const FontSpec data = font(9);
    const FontSpec bold = font(9, true);
    const FontSpec heading = font(s.fontSize);
    const int n = rows.count();

    // column widths: the numbers and names as long as the longest, a course as wide as a heading
    // line, so that the eighteen courses of a page fit a landscape sheet
    double noW = 12, nameW = 12;
    // The number and name columns grow from 12 mm to the widest measured text over all rows, not
    // just those of one page.
    for (int r = 0; r < n; ++r) {
        noW = std::max(noW, measureLine(rows.value(r, QStringLiteral("StudentNO")).toString(), data).width());
        nameW = std::max(nameW,
                         measureLine(rows.value(r, QStringLiteral("StudentName")).toString(), data).width());
    }
    // The number column gets the stdNoBlank indent plus 1 mm; the name column gets 2 mm and is
    // capped at 24 mm.
    noW += s.stdNoBlank + 1;
    nameW = std::min(nameW + 2, 24.0);
    const double sumW = 11, rankW = 8;
    // em converts the heading point size to millimetres (a point is 1/72 inch). A course column
    // holds charsPerLine ems plus 1 mm, and is at least 9 mm.
    const double em = s.fontSize * kMmPerInch / 72.0;
    const double courseW = std::max(9.0, s.charsPerLine * em + 1);
    const double room = area.width() - noW - nameW - sumW - rankW;
    // Courses per page is the width left after the fixed columns divided by the course width,
    // clamped to 1..kCoursesPerPage; 180 mm left with 10 mm courses gives 18.
    const int perPage = std::clamp(int(std::floor(room / courseW)), 1, kCoursesPerPage);
    QVector<QVector<int>> groups;
    for (int c = 0; c < courses.size(); c += perPage) {
        QVector<int> g;
        for (int i = c; i < std::min<int>(int(courses.size()), c + perPage); ++i)
            g << i;
        groups << g;
    }
    // With no courses, one empty group still prints number, name, total and rank pages.
    if (groups.isEmpty()) groups << QVector<int>();

    // Matches the y steps below: 8 mm and 7 mm for the two titles, then 7 mm for the term line (6
    // plus a 1 mm gap).
    const double headerH = 8 + 7 + 6 + 1;
    // Reserves three heading lines plus padding, at least 8 mm, whatever the actual headings need.
    const double headingH = std::max(8.0, kMaxHeadingLines * lineHeightMm(heading) + 2 * kPadMm);
    // Rows per page come from what remains of the printable height, with at least 1.
    const int rowsPerPage =
        std::max(1, int(std::floor((area.height() - headerH - headingH - kFooterMm) / kRowMm)));
    QVector<QPair<int, int>> bands;
    for (int first = 0; first < n; first += rowsPerPage)
        bands << qMakePair(first, std::min(rowsPerPage, n - first));
    // With no students, one band of zero rows still prints the header and headings for each group.
    if (bands.isEmpty()) bands << qMakePair(0, 0);

    const Qt::Alignment align = scoreAlignment(s.scoreAlign);
    // The page total is known before layout, so each footer shows its page number (doc.pages so
    // far plus one) out of this total.
    const int pages = int(bands.size() * groups.size());
    const QString title =
        QStringLiteral("学生成绩表") +
        (info.examName.isEmpty() ? QString() : QStringLiteral("(") + info.examName + QStringLiteral(")"));
    for (const auto& band : bands) {
        for (const QVector<int>& group : groups) {
            Page page;
            const double x0 = area.left();
            double y = area.top();
            put(page, {x0, y, area.width(), 8}, info.schoolName, font(16, true), Qt::AlignCenter);
            y += 8;
            put(page, {x0, y, area.width(), 7}, title, font(14, true), Qt::AlignCenter);
            y += 7;
            put(page, {x0, y, area.width() / 2, 6}, QStringLiteral("学期：") + info.termText, font(10),
                Qt::AlignLeft | Qt::AlignVCenter);
            put(page, {x0 + area.width() / 2, y, area.width() / 2, 6}, classText(info), font(10),
                Qt::AlignLeft | Qt::AlignVCenter);
            y += 7;

            // the columns of this page: number, name, its courses, total, rank
            struct Col {
                double w;
                QString title;
                QString field;
                bool course;
            };
            QVector<Col> cols;
            cols << Col{noW, QStringLiteral("学号"), QStringLiteral("StudentNO"), false}
                 << Col{nameW, QStringLiteral("姓名"), QStringLiteral("StudentName"), false};
            for (int c : group)
                cols << Col{courseW,
                            courseHeadingLines(courses[c].name, s.charsPerLine).join(QLatin1Char('\n')),
                            courses[c].field, true};
            cols << Col{sumW, QStringLiteral("总分"), QStringLiteral("SumScore"), false}
                 << Col{rankW, QStringLiteral("名次"), QStringLiteral("ZMingCi"), false};

            const double top = y, bodyTop = y + headingH, bottom = bodyTop + band.second * kRowMm;
            double x = x0;
            for (const Col& c : cols) {
                put(page, {x + kPadMm, top + kPadMm, c.w - 2 * kPadMm, headingH - 2 * kPadMm}, c.title,
                    c.course ? heading : bold, Qt::AlignCenter);
                x += c.w;
            }
            for (int i = 0; i < band.second; ++i) {
                const int r = band.first + i;
                const double ry = bodyTop + i * kRowMm;
                x = x0;
                for (const Col& c : cols) {
                    const QVariant v = rows.value(r, c.field);
                    QRectF box(x + kPadMm, ry, c.w - 2 * kPadMm, kRowMm);
                    // The number cell starts stdNoBlank mm into its column instead of at the
                    // padding.
                    if (c.field == QLatin1String("StudentNO")) box.setLeft(x + s.stdNoBlank);
                    const QString text =
                        c.course ? zhScorePrintText(v)
                        : c.field == QLatin1String("StudentNO") || c.field == QLatin1String("StudentName")
                            ? v.toString().trimmed()
                            : numberText(v);
                    put(page, box, text, data,
                        c.course ? align
                                 : (c.field == QLatin1String("StudentName") ||
                                            c.field == QLatin1String("StudentNO")
                                        ? Qt::AlignLeft | Qt::AlignVCenter
                                        : Qt::AlignRight | Qt::AlignVCenter));
                    x += c.w;
                }
            }
            double tableW = 0;
            for (const Col& c : cols)
                tableW += c.w;
            // Outer frame and the line under the headings use kDefaultPenMm; the lines between
            // rows and between columns are drawn with pen width 0.
            page.items.emplace_back(RectItem{QRectF(x0, top, tableW, bottom - top), kDefaultPenMm});
            page.items.emplace_back(LineItem{{x0, bodyTop}, {x0 + tableW, bodyTop}, kDefaultPenMm});
            for (int i = 1; i < band.second; ++i)
                page.items.emplace_back(
                    LineItem{{x0, bodyTop + i * kRowMm}, {x0 + tableW, bodyTop + i * kRowMm}, 0});
            x = x0;
            for (int i = 0; i + 1 < cols.size(); ++i) {
                x += cols[i].w;
                page.items.emplace_back(LineItem{{x, top}, {x, bottom}, 0});
            }
            // TextFit::None places the footer without shrinking it.
            put(page, {x0, area.bottom() - kFooterMm, area.width(), kFooterMm},
                pageText(int(doc.pages.size()) + 1, pages), font(9), Qt::AlignCenter, TextFit::None);
            doc.pages.push_back(std::move(page));
        }
    }
    return doc;
}

report::Document buildZHSumReport(const ZHReportInfo& info, const report::RecordSource& rows, bool evaluation,
                                  const ZHPrintSettings& s) {
    using namespace report;
    const QString title =
        evaluation ? QStringLiteral("学生综合素质测评成绩统计总表") : QStringLiteral("学生学习成绩统计总表");
    BandReport r;
    r.page = PageSetup::a4(QPageLayout::Portrait);
    r.title = title;
    // Two student lists side by side, 4 mm apart; colW below is the width of one list.
    r.columns = 2;
    r.columnSpacingMm = 4;
    constexpr double headerMm = 23, titlesMm = 10;
    r.pageHeader.heightMm = headerMm;
    r.pageHeader.draw = [info, title](BandCanvas& c, const BandContext&) {
        c.addText({0, 0, c.width(), 8}, info.schoolName, font(16, true), Qt::AlignCenter, TextFit::Shrink);
        c.addText({0, 8, c.width(), 7}, title, font(14, true), Qt::AlignCenter);
        c.addText({0, 16, c.width() / 2, 6}, QStringLiteral("学期：") + info.termText, font(10));
        c.addText({c.width() / 2, 16, c.width() / 2, 6}, classText(info), font(10));
    };
    // columns of one student list, as shares of its width
    static constexpr double kShares[] = {0.28, 0.26, 0.17, 0.16, 0.13};
    const double colW = r.columnWidthMm();
    // edges(i) is the left edge of cell i within a list; edges(5) is the whole list width because
    // the shares add up to 1.
    const auto edges = [colW](int i) {
        double x = 0;
        for (int k = 0; k < i; ++k)
            x += kShares[k] * colW;
        return x;
    };
    const QStringList heads{QStringLiteral("学号"), QStringLiteral("姓  名"), QStringLiteral("总分"),
                            evaluation ? QStringLiteral("备注") : QStringLiteral("不及格\n课程数"),
                            QStringLiteral("名次")};
    r.columnHeader.heightMm = titlesMm;
    // The heading band draws the titles of both lists; the right list starts at colW plus the
    // spacing.
    r.columnHeader.draw = [=, this_spacing = r.columnSpacingMm](BandCanvas& c, const BandContext&) {
        for (int side = 0; side < 2; ++side) {
            const double left = side * (colW + this_spacing);
            for (int i = 0; i < 5; ++i)
                c.addText({left + edges(i), 0, kShares[i] * colW, titlesMm}, heads[i], font(9, true),
                          Qt::AlignCenter, TextFit::Shrink);
            c.addRect({left, 0, colW, titlesMm});
        }
    };
    // Divides the height left under the header, headings and footer into kSumRowsPerColumn rows,
    // rounded down to 0.1 mm: 230.7 mm over 40 rows gives 5.7 mm.
    const double rowMm = std::floor((r.page.printableRectMm().height() - headerMm - titlesMm - kFooterMm) /
                                    kSumRowsPerColumn * 10) /
                         10;
    const Qt::Alignment align = scoreAlignment(s.scoreAlign);
    const QString sumField = evaluation ? QStringLiteral("ZongHeCPScore") : QStringLiteral("SumScore");
    const QString rankField = evaluation ? QStringLiteral("MingCiZongHeCP") : QStringLiteral("ZMingCi");
    r.detail.heightMm = rowMm;
    r.detail.draw = [=](BandCanvas& c, const BandContext& ctx) {
        const QString no = ctx.text(QStringLiteral("StudentNO")).trimmed();
        // Filler rows print no text but still draw their ruling, so a padded page shows empty
        // ruled rows.
        if (!isFiller(no)) {
            const auto cell = [&](int i, const QString& text, Qt::Alignment a) {
                c.addText({edges(i) + kPadMm, 0, kShares[i] * colW - 2 * kPadMm, rowMm}, text, font(9), a,
                          TextFit::Shrink);
            };
            cell(0, no, Qt::AlignLeft | Qt::AlignVCenter);
            cell(1, ctx.text(QStringLiteral("StudentName")).trimmed(), Qt::AlignLeft | Qt::AlignVCenter);
            cell(2, numberText(ctx.value(sumField)), align);
            // In the evaluation report, column 3 is headed as a remark and left empty.
            if (!evaluation) cell(3, numberText(ctx.value(QStringLiteral("FailedNums"))), align);
            cell(4, numberText(ctx.value(rankField)), align);
        }
        // Each row draws its bottom and left edges and the edge after each cell. The lists' ruling
        // builds up from stacked rows under the heading rectangles.
        c.addLine({0, rowMm}, {colW, rowMm}, 0);
        c.addLine({0, 0}, {0, rowMm}, 0);
        for (int i = 1; i <= 5; ++i)
            c.addLine({edges(i), 0}, {edges(i), rowMm}, 0);
    };
    r.pageFooter.heightMm = kFooterMm;
    r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText({0, 0, c.width(), kFooterMm},
                  QStringLiteral("第") + QString::number(ctx.pageNumber) + QStringLiteral("页(共") +
                      kPageCountField + QStringLiteral("页)"),
                  font(9), Qt::AlignCenter);
    };

    // padded to whole pages; the engine fills a page across, then down, and the list reads down
    // the left column first
    const int count = rows.count();
    // Rounds the count up to whole pages: with 80 rows a page, 85 students pad to 160.
    const int padded = (count + kSumRowsPerPage - 1) / kSumRowsPerPage * kSumRowsPerPage;
    // The engine prints across, so even positions on a page are left-list rows and odd ones
    // right-list rows. With 40 rows a column and 80 a page, printed rows 0, 1, 2, 3 show students
    // 0, 40, 1, 41.
    const auto sourceRow = [](int printed) {
        const int page = printed / kSumRowsPerPage;
        const int onPage = printed % kSumRowsPerPage;
        return page * kSumRowsPerPage + (onPage % 2) * kSumRowsPerColumn + onPage / 2;
    };
    // rows is captured by reference; build runs before this function returns, while rows is still
    // alive.
    CallbackRecordSource source([padded] { return padded; },
                                [&rows, count, sourceRow](int row, const QString& field) -> QVariant {
                                    const int at = sourceRow(row);
                                    if (at < count) return rows.value(at, field);
                                    // Positions past the real rows answer StudentNO with "*.*" and
                                    // a running number, so isFiller recognises them; every other
                                    // field is empty.
                                    if (field.compare(QLatin1String("StudentNO"), Qt::CaseInsensitive) == 0)
                                        return QStringLiteral("*.*") + QString::number(at - count + 1);
                                    return QVariant();
                                });
    return r.build(source);
}

} // namespace tavu::ovelti
