// The report engine: band layout into the page model, text fitting, photos and PDF output.
#include "common/report/bandreport.h"
#include "common/report/pagemodel.h"
#include "common/report/photo.h"
#include "common/report/reportoutput.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/settings/paths.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu::report;

namespace {

// Tolerance in millimetres for geometry checks: the layout works in floating-point millimetres, so
// exact equality would fail on rounding.
constexpr double kTol = 0.01;

// Builds n records with StudentNO, StudentName and ClassNO, all in the same class. The number is
// zero-padded to three digits, so record 1 is "S001" and record 60 is "S060", which keeps prefix
// filters and expected first rows simple; past 999 the width grows to four digits.
MapRecordSource students(int n, const QString& classNo = QStringLiteral("C01")) {
    MapRecordSource src;
    for (int i = 0; i < n; ++i)
        src.append({{QStringLiteral("StudentNO"), QStringLiteral("S%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                    {QStringLiteral("StudentName"), QStringLiteral("学生%1").arg(i + 1)},
                    {QStringLiteral("ClassNO"), classNo}});
    return src;
}

// Texts of a page that start with a prefix, in order.
QStringList textsStarting(const Document& doc, int page, const QString& prefix) {
    QStringList out;
    // pageTexts keeps the order in which the texts were laid out, so the filtered list still
    // starts with the page's first matching row.
    for (const QString& t : doc.pageTexts(page))
        if (t.startsWith(prefix)) out << t;
    return out;
}

// Passes when every edge of inner lies on or within box, allowing kTol on each side so a text
// measured to fit exactly is not failed by rounding.
void expectInside(const QRectF& inner, const QRectF& box) {
    EXPECT_GE(inner.left(), box.left() - kTol);
    EXPECT_GE(inner.top(), box.top() - kTol);
    EXPECT_LE(inner.right(), box.right() + kTol);
    EXPECT_LE(inner.bottom(), box.bottom() + kTol);
}

// Runs pdftotext with -layout, sending the extracted text to standard output ("-"). If the process
// fails to start or runs past 30 seconds the result is empty, so later contains() checks fail
// instead of the test hanging.
QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Two cards side by side with 5 mm between the columns, across then down.
TEST(ReportLayout, MultiColumnDetailPlacesCardsSideBySide) {
    BandReport r;
    // QMarginsF takes left, top, right, bottom: 5 mm on the left and top, none on the right and
    // bottom.
    r.page.marginsMm = QMarginsF(5, 5, 0, 0);
    r.columns = 2;
    r.columnSpacingMm = 5;
    r.detail.heightMm = 58;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addRect(QRectF(2, 2, 82, 52), 0.3);
        c.addText(QRectF(10, 20, 60, 6), ctx.text(QStringLiteral("StudentName")));
    };
    EXPECT_NEAR(r.columnWidthMm(), 100, kTol); // (210 - 5 - 0 - 5) / 2

    const Document doc = r.build(students(3));
    ASSERT_EQ(doc.pageCount(), 1);
    const auto rects = doc.pages[0].rects();
    ASSERT_EQ(rects.size(), 3u);
    // Card positions are the column origin plus the rectangle's offset of 2: the first at 5 + 2 =
    // 7, the second in the right column at 5 + 100 + 5 + 2 = 112, and the third wraps to the
    // second row at 5 + 58 + 2 = 65.
    const QRectF expected[] = {{7, 7, 82, 52}, {112, 7, 82, 52}, {7, 65, 82, 52}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rects[size_t(i)]->box.left(), expected[i].left(), kTol) << i;
        EXPECT_NEAR(rects[size_t(i)]->box.top(), expected[i].top(), kTol) << i;
        EXPECT_NEAR(rects[size_t(i)]->box.width(), 82, kTol);
        EXPECT_NEAR(rects[size_t(i)]->penWidthMm, 0.3, kTol);
    }
    // The second record is drawn in the right-hand column, so its text offset (10, 20) is added to
    // that column's origin (110, 5).
    const TextItem* second = doc.pages[0].findText(QStringLiteral("学生2"));
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->box.left(), 5 + 100 + 5 + 10, kTol);
    EXPECT_NEAR(second->box.top(), 5 + 20, kTol);
}

// Rows that do not fit go to the next page; the footer shows "page x of y" on every page.
TEST(ReportLayout, PageBreaksAndPageOfPages) {
    BandReport r; // A4, 10 mm margins: 277 mm printable
    r.pageHeader.heightMm = 10;
    r.pageHeader.draw = [](BandCanvas& c, const BandContext&) {
        c.addText(QRectF(0, 0, c.width(), 10), QStringLiteral("成绩册"));
    };
    r.detail.heightMm = 10;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 40, 10), ctx.text(QStringLiteral("StudentNO")));
    };
    r.pageFooter.heightMm = 10;
    r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
        // The page number comes from the context at draw time; the total goes in as
        // kPageCountField, which the built document shows as the final count, 3 here, on every
        // page.
        c.addText(QRectF(0, 0, c.width(), 10),
                  QStringLiteral("第") + QString::number(ctx.pageNumber) + QStringLiteral("页(共") +
                      kPageCountField + QStringLiteral("页)"),
                  {}, Qt::AlignCenter);
        // kPageNumberField is a placeholder as well, so this text reads "1/3", "2/3" and "3/3" on
        // the three pages.
        c.addText(QRectF(0, 0, 30, 10), kPageNumberField + QStringLiteral("/") + kPageCountField);
    };

    const Document doc = r.build(students(60)); // 257 mm of body: 25 rows a page
    ASSERT_EQ(doc.pageCount(), 3);
    // 60 records at 25 a page give two full pages and 10 rows on the third.
    const int perPage[] = {25, 25, 10};
    for (int p = 0; p < 3; ++p) {
        const QStringList rows = textsStarting(doc, p, QStringLiteral("S"));
        ASSERT_EQ(rows.size(), perPage[p]) << p;
        // Page p starts with record p * 25 + 1, for example S051 on the third page.
        EXPECT_EQ(rows.first(), QStringLiteral("S%1").arg(p * 25 + 1, 3, 10, QLatin1Char('0')));
        const QString footer = QStringLiteral("第%1页(共3页)").arg(p + 1);
        const TextItem* f = doc.pages[size_t(p)].findText(footer);
        ASSERT_NE(f, nullptr) << footer.toStdString();
        // 297 minus the 10 mm bottom margin minus the 10 mm footer gives 277: the footer sits at
        // the foot of the printable area even on the last page, where the 10 rows end far above
        // it.
        EXPECT_NEAR(f->box.top(), 297 - 10 - 10, kTol);
        EXPECT_NE(doc.pages[size_t(p)].findText(QStringLiteral("%1/3").arg(p + 1)), nullptr);
        EXPECT_EQ(textsStarting(doc, p, QStringLiteral("成绩册")).size(), 1);
        for (const TextItem* t : doc.pages[size_t(p)].texts()) {
            if (t->text.startsWith(QLatin1Char('S'))) {
                // No row reaches below 277 mm, the top of the footer, so a page break comes before
                // a row would overlap it.
                EXPECT_LE(t->box.bottom(), 297 - 10 - 10 + kTol);
            }
        }
    }
}

// Covers the title band, which prints once before the first record; newPageAfter, which forces a
// break after each record; the summary after all records; and printIfEmpty, which decides whether
// an empty source still gives a page.
TEST(ReportLayout, ForcedBreaksTitleSummaryAndEmptyReports) {
    BandReport r;
    r.titleBand.heightMm = 20;
    r.titleBand.draw = [](BandCanvas& c, const BandContext&) {
        c.addText(QRectF(0, 0, 100, 20), QStringLiteral("学籍卡打印"));
    };
    r.detail.heightMm = 30;
    r.detail.newPageAfter = true; // one record a page
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 40, 10), ctx.text(QStringLiteral("StudentNO")));
    };
    r.summary.heightMm = 10;
    r.summary.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 60, 10), QStringLiteral("总人数：") + QString::number(ctx.recordCount));
    };

    Document doc = r.build(students(3));
    ASSERT_EQ(doc.pageCount(), 4); // the summary follows the break after the last record
    // The title's 20 mm come first, so the first record shares page 1 with it.
    EXPECT_EQ(doc.pageTexts(0), (QStringList{QStringLiteral("学籍卡打印"), QStringLiteral("S001")}));
    EXPECT_EQ(doc.pageTexts(1), QStringList{QStringLiteral("S002")});
    EXPECT_EQ(doc.pageTexts(3), QStringList{QStringLiteral("总人数：3")});
    EXPECT_NEAR(doc.pages[1].texts()[0]->box.top(), 10, kTol); // the title prints on the first page only

    // With the summary reset to a default band there is nothing to follow the forced break after
    // the last record.
    r.summary = {};
    EXPECT_EQ(r.build(students(3)).pageCount(), 3); // no empty page at the end

    r.summary.heightMm = 10;
    r.summary.draw = [](BandCanvas& c, const BandContext&) {
        c.addText(QRectF(0, 0, 60, 10), QStringLiteral("合计"));
    };
    // An empty source still prints the title and summary on one page while printIfEmpty keeps its
    // default.
    doc = r.build(MapRecordSource());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageTexts(0), (QStringList{QStringLiteral("学籍卡打印"), QStringLiteral("合计")}));
    r.printIfEmpty = false;
    // Without printIfEmpty an empty source gives a document with no pages, which writePdf refuses
    // as having nothing to print.
    EXPECT_EQ(r.build(MapRecordSource()).pageCount(), 0);
}

// A band taller than the page is placed on its own page instead of breaking forever.
TEST(ReportLayout, OversizedBandDoesNotLoop) {
    BandReport r;
    r.detail.heightMm = 400;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 40, 10), ctx.text(QStringLiteral("StudentNO")));
    };
    // 400 mm is more than the 277 mm printable height, so each record takes a page of its own: two
    // records, two pages.
    EXPECT_EQ(r.build(students(2)).pageCount(), 2);
}

TEST(ReportLayout, GroupHeadersAndFootersAroundTheirRecords) {
    MapRecordSource src;
    for (auto [cls, no] : {std::pair{"C01", "S1"}, {"C01", "S2"}, {"C01", "S3"}, {"C02", "S4"}})
        src.append({{QStringLiteral("ClassNO"), QString::fromLatin1(cls)},
                    {QStringLiteral("StudentNO"), QString::fromLatin1(no)}});

    BandReport r;
    // Two columns place detail records side by side; the group header and footer are still laid
    // out as full rows of their own, as the positions checked below show.
    r.columns = 2;
    // The field is named in lower case while the records use "ClassNO"; the group still splits on
    // class, so field names match regardless of letter case.
    Group g = Group::byField(QStringLiteral("classno"));
    g.header.heightMm = 8;
    g.header.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(
            QRectF(0, 0, 80, 8),
            QStringLiteral("班级 %1 (%2人)").arg(ctx.text(QStringLiteral("ClassNO"))).arg(ctx.groupRowCount));
    };
    g.footer.heightMm = 8;
    g.footer.draw = [](BandCanvas& c, const BandContext& ctx) {
        // groupFirstRow and row are zero-based record indices, so the footers read 0 to 2 for C01
        // and 3 to 3 for C02.
        c.addText(QRectF(0, 0, 80, 8), QStringLiteral("小计 %1 至 %2").arg(ctx.groupFirstRow).arg(ctx.row));
    };
    r.groups.push_back(g);
    r.detail.heightMm = 10;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 40, 10), ctx.text(QStringLiteral("StudentNO")));
    };

    const Document doc = r.build(src);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageTexts(0), (QStringList{QStringLiteral("班级 C01 (3人)"), QStringLiteral("S1"),
                                             QStringLiteral("S2"), QStringLiteral("S3"),
                                             QStringLiteral("小计 0 至 2"), QStringLiteral("班级 C02 (1人)"),
                                             QStringLiteral("S4"), QStringLiteral("小计 3 至 3")}));
    const Page& page = doc.pages[0];
    // Header 10..18, S1 and S2 side by side at 18, S3 alone on the next row, footer below it.
    EXPECT_NEAR(page.findText(QStringLiteral("S1"))->box.top(), 18, kTol);
    EXPECT_NEAR(page.findText(QStringLiteral("S2"))->box.top(), 18, kTol);
    EXPECT_NEAR(page.findText(QStringLiteral("S2"))->box.left(), 10 + r.columnWidthMm(), kTol);
    EXPECT_NEAR(page.findText(QStringLiteral("S3"))->box.top(), 28, kTol);
    // The footer starts where S3's 10 mm row ends, 28 + 10 = 38.
    EXPECT_NEAR(page.findText(QStringLiteral("小计 0 至 2"))->box.top(), 38, kTol);
    EXPECT_NEAR(page.findText(QStringLiteral("S4"))->box.left(), 10, kTol); // a new group starts a new row
}

// Exercises the fit modes on one canvas: Wrap breaks the text into lines no wider than the box,
// Shrink lowers the point size, and Grow keeps the size and makes the box taller, returning the
// box it used.
TEST(ReportText, WrappedShrunkAndGrownTextsStayInTheirBoxes) {
    const QString longText =
        QStringLiteral("●2007-09-05,校级三好学生。  ●2008-01-10,优秀学生干部。  ●2008-06-30,市级优秀团员。");
    FontSpec font;
    font.pointSize = 12;

    // A canvas 190 mm wide; the boxes below are in millimetres relative to it.
    BandCanvas canvas(190);
    canvas.addText(QRectF(0, 0, 30, 16), longText, font, Qt::AlignLeft | Qt::AlignTop, TextFit::Wrap);
    canvas.addText(QRectF(0, 20, 100, 6), longText, font, Qt::AlignCenter, TextFit::Shrink);
    const QRectF grown = canvas.addText(QRectF(0, 30, 40, 5), longText, font, Qt::AlignLeft, TextFit::Grow);
    canvas.addText(QRectF(0, 50, 25, 6), QStringLiteral("张三"), font, Qt::AlignCenter, TextFit::Shrink);

    const auto& items = canvas.items();
    const TextItem& wrapped = std::get<TextItem>(items[0]);
    EXPECT_GT(wrapped.lines.size(), 1);
    expectInside(textBounds(wrapped), wrapped.box);
    for (const QString& line : wrapped.lines)
        EXPECT_LE(measureLine(line, font).width(), 30 + kTol) << line.toStdString();
    // The first ten characters of the joined lines must begin the text, so wrapping starts from
    // the beginning and loses nothing at the front.
    EXPECT_TRUE(longText.startsWith(wrapped.lines.join(QString()).left(10)));

    const TextItem& shrunk = std::get<TextItem>(items[1]);
    // Shrink went below the requested 12 pt to keep the whole text on one line.
    EXPECT_LT(shrunk.usedPointSize, 12);
    EXPECT_EQ(shrunk.lines, QStringList{longText}); // nothing cut
    expectInside(textBounds(shrunk), shrunk.box);

    const TextItem& grownItem = std::get<TextItem>(items[2]);
    EXPECT_GT(grown.height(), 5);
    // Spaces are removed on both sides before comparing, since a break at a space may drop it;
    // every other character must survive wrapping.
    EXPECT_EQ(grownItem.lines.join(QString()).remove(QLatin1Char(' ')),
              QString(longText).remove(QLatin1Char(' ')));
    expectInside(textBounds(grownItem), grown);
    // contentBottom is the lowest item edge: the grown box or the name box ending at 50 + 6 = 56,
    // whichever is lower.
    EXPECT_NEAR(canvas.contentBottom(), std::max(grown.bottom(), 56.0), kTol);

    const TextItem& fits = std::get<TextItem>(items[3]);
    EXPECT_EQ(fits.usedPointSize, 12); // a text that fits keeps its size
    expectInside(textBounds(fits), fits.box);

    // Too long for the box even at the smallest size: wrapped at that size, still inside.
    BandCanvas tiny(20);
    tiny.addText(QRectF(0, 0, 15, 4), longText, font, Qt::AlignCenter, TextFit::Shrink);
    const TextItem& squeezed = std::get<TextItem>(tiny.items()[0]);
    // Shrinking stops at 4 pt, the floor this check pins.
    EXPECT_EQ(squeezed.usedPointSize, 4);
    expectInside(textBounds(squeezed), squeezed.box);
}

// A stretching band grows to its tallest item; the next band follows below it.
TEST(ReportText, StretchingDetailFollowsItsText) {
    // Two records: the first is the phrase repeated 20 times, far too long for one 8 mm line in a
    // 60 mm box; the second fits in one line.
    MapRecordSource src({{{QStringLiteral("Awards"), QStringLiteral("优秀学生干部，").repeated(20)}},
                         {{QStringLiteral("Awards"), QStringLiteral("三好学生")}}});
    BandReport r;
    r.detail.heightMm = 8;
    r.detail.stretch = true;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 60, 8), ctx.text(QStringLiteral("Awards")), {}, Qt::AlignLeft | Qt::AlignTop,
                  TextFit::Grow);
    };
    const Document doc = r.build(src);
    const auto texts = doc.pages[0].texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_GT(texts[0]->box.height(), 8);
    // The second record's text, drawn at the top of its band, starts exactly where the first grown
    // text ends, so the first band's height became its content bottom.
    EXPECT_NEAR(texts[1]->box.top(), texts[0]->box.bottom(), kTol);
}

// Photos are looked up under programDir()/stdimages/<depart>/<class>/<student> with a picture
// extension. The cases pin that .jpg wins over .bmp, .jpeg wins over .bmp, a .bmp alone is found,
// an upper-case extension is found as stored, the student number is trimmed but may not hold an
// inner control character, and class codes that leave the class folder or are empty give no path.
TEST(ReportPhoto, LookUpOrderMissingAndUnsafeCodes) {
    const QString dir = tavu::programDir() + QStringLiteral("/stdimages/D01/C01");
    ASSERT_TRUE(QDir().mkpath(dir));
    // 8 by 10 pixels, so a loaded photo can be told by its size.
    QImage img(8, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    auto save = [&](const QString& name) {
        ASSERT_TRUE(img.save(dir + QLatin1Char('/') + name)) << name.toStdString();
    };
    save(QStringLiteral("S1.jpg"));
    save(QStringLiteral("S1.bmp"));
    save(QStringLiteral("S2.jpeg"));
    save(QStringLiteral("S2.bmp"));
    save(QStringLiteral("S3.bmp"));
    save(QStringLiteral("S6.JPG"));
    {
        // S5.jpg exists but is not an image: the path is found, yet loading gives a null image.
        QFile broken(dir + QStringLiteral("/S5.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    // Placed in the department folder, one level above the class folder, so a class code like ".."
    // or "C01/.." would reach it if it were accepted.
    ASSERT_TRUE(img.save(tavu::programDir() + QStringLiteral("/stdimages/D01/secret.bmp")));

    const struct {
        const char* depart;
        const char* cls;
        const char* student;
        const char* file; // nullptr: no photo
    } cases[] = {
        {"D01", "C01", "S1", "S1.jpg"},   {"D01", "C01", "S2", "S2.jpeg"},
        {"D01", "C01", "S3", "S3.bmp"},   {"D01", "C01", "S6", "S6.JPG"},
        {"D01", "C01", " S3 ", "S3.bmp"}, {"D01", "C01", "S4", nullptr},
        {"D01", "..", "secret", nullptr}, {"D01", "C01/..", "secret", nullptr},
        {"D01", "", "secret", nullptr},   {"D01", "C01", "S1\n", "S1.jpg"},
        {"D01", "C01", "S\t1", nullptr},
    };
    for (const auto& c : cases) {
        const QString path = studentPhotoPath(QString::fromUtf8(c.depart), QString::fromUtf8(c.cls),
                                              QString::fromUtf8(c.student));
        const QImage photo = loadStudentPhoto(QString::fromUtf8(c.depart), QString::fromUtf8(c.cls),
                                              QString::fromUtf8(c.student));
        if (c.file) {
            // The path names the file as stored, so S6 resolves to "S6.JPG" with its upper-case
            // extension.
            EXPECT_EQ(path, dir + QLatin1Char('/') + QString::fromUtf8(c.file)) << c.student;
            EXPECT_EQ(photo.size(), QSize(8, 10)) << c.student;
        } else {
            EXPECT_TRUE(path.isEmpty()) << c.cls << " " << c.student;
            EXPECT_TRUE(photo.isNull()) << c.cls << " " << c.student;
        }
    }
    EXPECT_FALSE(
        studentPhotoPath(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S5")).isEmpty());
    EXPECT_TRUE(
        loadStudentPhoto(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S5")).isNull());

    // A card without a photo adds no picture; with one, the picture sits where the card puts it.
    BandCanvas card(100);
    // S4 has no photo; the null image makes addPicture add nothing.
    card.addPicture(QRectF(50, 6.5, 20, 25),
                    loadStudentPhoto(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S4")));
    EXPECT_TRUE(card.items().empty());
    card.addPicture(QRectF(50, 6.5, 20, 25),
                    loadStudentPhoto(QStringLiteral("D01"), QStringLiteral("C01"), QStringLiteral("S3")));
    ASSERT_EQ(card.items().size(), 1u);
    // The picture keeps the box it was given, not the 8 by 10 shape of the image.
    EXPECT_EQ(std::get<PictureItem>(card.items()[0]).box, QRectF(50, 6.5, 20, 25));
}

class ReportPdf : public ::testing::Test {
protected:
    // Skips every test of the suite when pdftotext is not on the path, since the PDFs are checked
    // by reading their text back with it.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is missing: run scripts/setup-deps.sh (poppler-utils)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Two student cards side by side on one A4 page with a "page x of y" footer; the title is what
    // the preview window shows, and the heading uses a bold 16 pt serif font.
    static Document card() {
        BandReport r;
        r.title = QStringLiteral("学生证打印");
        r.page.marginsMm = QMarginsF(5, 5, 0, 0);
        r.columns = 2;
        r.columnSpacingMm = 5;
        r.detail.heightMm = 58;
        r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
            FontSpec title;
            title.family = kSerifFamily;
            title.pointSize = 16;
            title.bold = true;
            c.addRect(QRectF(2, 2, 82, 52), 0.3);
            c.addText(QRectF(2, 4, 82, 8), QStringLiteral("育才职业学校"), {}, Qt::AlignCenter);
            c.addText(QRectF(2, 12, 82, 9), QStringLiteral("学生证"), title, Qt::AlignCenter);
            c.addText(QRectF(6, 24, 50, 6),
                      QStringLiteral("姓名：") + ctx.text(QStringLiteral("StudentName")));
            c.addText(QRectF(6, 31, 50, 6), QStringLiteral("学号：") + ctx.text(QStringLiteral("StudentNO")));
            // Shrink keeps the issue date on one line inside its 50 mm box.
            c.addText(QRectF(6, 38, 50, 6), QStringLiteral("发证日期：2007 年 9 月 5 日"), {}, Qt::AlignLeft,
                      TextFit::Shrink);
        };
        r.pageFooter.heightMm = 8;
        r.pageFooter.draw = [](BandCanvas& c, const BandContext& ctx) {
            c.addText(QRectF(0, 0, c.width(), 8),
                      QStringLiteral("第") + QString::number(ctx.pageNumber) + QStringLiteral("页(共") +
                          kPageCountField + QStringLiteral("页)"),
                      {}, Qt::AlignCenter);
        };
        MapRecordSource src;
        src.append({{QStringLiteral("StudentNO"), QStringLiteral("20070001")},
                    {QStringLiteral("StudentName"), QStringLiteral("张三")}});
        src.append({{QStringLiteral("StudentNO"), QStringLiteral("20070002")},
                    {QStringLiteral("StudentName"), QStringLiteral("李小红")}});
        return r.build(src);
    }

    // Each expected string must appear somewhere in the extracted text; a miss prints the whole
    // text to show what was read instead.
    static void expectCardTexts(const QString& text) {
        for (const char* t : {"育才职业学校", "学生证", "姓名：张三", "姓名：李小红", "学号：20070001",
                              "学号：20070002", "发证日期：2007 年 9 月 5 日", "第1页(共1页)"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    }

    // Temporary folder for the output files, removed with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(ReportPdf, WrittenPdfReadsBackTheChineseTexts) {
    const QString file = m_dir.filePath(QStringLiteral("card.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(card(), file, &error)) << error.toStdString();
    expectCardTexts(pdfText(file));

    // A document without pages is refused with this message.
    EXPECT_FALSE(writePdf(Document{}, m_dir.filePath(QStringLiteral("empty.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("报表没有可打印的内容。"));
    // A folder that does not exist inside the temporary folder makes the write fail with the
    // could-not-write message.
    EXPECT_FALSE(writePdf(card(), m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入文件：")));
}

TEST_F(ReportPdf, PrinterPathPrintsTheSamePages) {
    const Document doc = card();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("printed.pdf")));
    // setUpPrinter takes the page size and layout from the document, which is A4 here.
    setUpPrinter(printer, doc);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    ASSERT_TRUE(printDocument(doc, printer));
    expectCardTexts(pdfText(printer.outputFileName()));

    // The preview paints the same pages.
    BandReport three;
    // Each 200 mm record leaves too little of the 277 mm page for the next, so three records give
    // three pages.
    three.detail.heightMm = 200;
    three.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        c.addText(QRectF(0, 0, 40, 10), ctx.text(QStringLiteral("StudentNO")));
    };
    ReportPreview preview(three.build(students(3)));
    preview.dialog()->show();
    auto* widget = preview.dialog()->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    // Makes the widget paint now so pageCount reports the document's pages.
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), 3);
    preview.dialog()->close();
    ReportPreview titled(doc);
    // The preview window takes its title from the report's title.
    EXPECT_EQ(titled.dialog()->windowTitle(), QStringLiteral("学生证打印"));
}

// For each setup, pins the page size in millimetres, the printable rectangle after margins, the Qt
// page size id and the full rectangle of the Qt page layout. A4 defaults to 10 mm margins,
// landscape swaps width and height, and a 241 by 140 size in portrait becomes 140 wide and 241
// tall, so its printable rectangle is 140 - 5 - 0 = 135 by 241 - 5 - 0 = 236 from (5, 5); a size
// that is no standard paper reports Custom.
TEST(ReportPage, PaperSizesOrientationAndMargins) {
    const struct {
        PageSetup setup;
        QSizeF page;
        QRectF printable;
        QPageSize::PageSizeId id;
    } cases[] = {
        {PageSetup::a4(), {210, 297}, {10, 10, 190, 277}, QPageSize::A4},
        {PageSetup::a4(QPageLayout::Landscape), {297, 210}, {10, 10, 277, 190}, QPageSize::A4},
        {PageSetup{{241, 140}, QPageLayout::Portrait, {5, 5, 0, 0}},
         {140, 241},
         {5, 5, 135, 236},
         QPageSize::Custom},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.setup.pageSizeMm(), c.page);
        EXPECT_EQ(c.setup.printableRectMm(), c.printable);
        EXPECT_EQ(c.setup.qPageSize().id(), c.id);
        EXPECT_EQ(c.setup.qPageLayout().fullRect(QPageLayout::Millimeter).size().toSize(), c.page.toSize());
    }
}

// Records read straight from a data set.
class ReportDataSet : public ::testing::TestWithParam<tavu::db::DbKind> {};

// S2 is inserted before S1, but the query orders by SN_NO, so the report shows S1 first: rows come
// in the data set's order, not the table's.
TEST_P(ReportDataSet, DetailRowsComeFromTheDataSet) {
    tavu::test::TestDatabase db(GetParam());
    db.conn().exec(QStringLiteral(
        "create table rpt_Student (StudentNO varchar(15), StudentName varchar(15), SN_NO integer)"));
    for (auto [no, name, sn] : {std::tuple{"S2", "李四", 2}, {"S1", "张三", 1}})
        db.conn().exec(
            QStringLiteral(
                "insert into rpt_Student (StudentNO, StudentName, SN_NO) values (:No, :Name, :Sn)"),
            {{QStringLiteral("No"), QString::fromLatin1(no)},
             {QStringLiteral("Name"), QString::fromUtf8(name)},
             {QStringLiteral("Sn"), sn}});
    tavu::db::DataSet ds(&db.conn());
    ds.setCommandText(QStringLiteral("select StudentNO, StudentName from rpt_Student order by SN_NO"));
    ds.open();

    BandReport r;
    r.detail.heightMm = 10;
    r.detail.draw = [](BandCanvas& c, const BandContext& ctx) {
        // The field is asked for as "studentno" while the column is StudentNO; both resolve.
        c.addText(QRectF(0, 0, 80, 10), ctx.text(QStringLiteral("studentno")) + QLatin1Char(' ') +
                                            ctx.text(QStringLiteral("StudentName")));
    };
    const Document doc = r.build(DataSetRecordSource(ds));
    EXPECT_EQ(doc.pageTexts(0), (QStringList{QStringLiteral("S1 张三"), QStringLiteral("S2 李四")}));
}

// Runs the suite once for each database kind TAVU_DB_KINDS lists, named by TAVU_DB_KIND_NAME.
INSTANTIATE_TEST_SUITE_P(Db, ReportDataSet, TAVU_DB_KINDS, TAVU_DB_KIND_NAME);
