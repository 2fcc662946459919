// The grid printout: widths in proportion, pages across and down, titles and page numbers on every page.
#include "common/report/gridprint.h"

#include <gtest/gtest.h>

using namespace tavu;
using namespace tavu::report;

namespace {

// 学号 and 姓名, then `courses` score columns 200 px wide, `rows` students and a footer.
GridTable sheet(int courses, int rows, bool footer = true) {
    GridTable t;
    t.titles << QStringLiteral("学号") << QStringLiteral("姓名");
    t.fields << QStringLiteral("StudentNO") << QStringLiteral("StudentName");
    t.widths << 100 << 80;
    t.numeric << false << false;
    t.dates << false << false;
    for (int c = 0; c < courses; ++c) {
        t.titles << QStringLiteral("课程%1").arg(c + 1);
        t.fields << QStringLiteral("Score%1").arg(c + 1);
        t.widths << 200;
        t.numeric << true;
        t.dates << false;
    }
    for (int r = 0; r < rows; ++r) {
        QStringList cells{QStringLiteral("S%1").arg(r + 1, 3, 10, QLatin1Char('0')),
                          QStringLiteral("学生%1").arg(r + 1)};
        for (int c = 0; c < courses; ++c)
            cells << QString::number(60 + (r + c) % 40);
        t.rows << cells;
    }
    if (footer) {
        t.footer << QStringLiteral("合计") << QString();
        for (int c = 0; c < courses; ++c)
            t.footer << QStringLiteral("F%1").arg(c + 1);
    }
    return t;
}

const TextItem* textOn(const Document& doc, int page, const QString& text) {
    return doc.pages[size_t(page)].findText(text);
}

} // namespace

// Portrait A4 holds 190 mm: 25 + 20 mm of repeated columns and two 50 mm courses a page across.
TEST(GridPrint, ColumnsSplitAcrossWithRepeatedLeadingColumns) {
    GridPrintOptions o;
    o.repeatColumns = 2;
    o.headerLines = {QStringLiteral("示范学校"), QStringLiteral("一班 成绩汇总表")};
    const GridTable t = sheet(6, 3);
    const GridPrintLayout l = gridPrintLayout(t, o);
    ASSERT_EQ(l.strips.size(), 3);
    EXPECT_EQ(l.strips[0], (QVector<int>{0, 1, 2, 3}));
    EXPECT_EQ(l.strips[1], (QVector<int>{0, 1, 4, 5}));
    EXPECT_EQ(l.strips[2], (QVector<int>{0, 1, 6, 7}));
    EXPECT_EQ(l.widthsMm[0], 25);
    EXPECT_EQ(l.widthsMm[2], 50);

    const Document doc = buildGridPrint(t, o);
    ASSERT_EQ(doc.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(textOn(doc, p, QStringLiteral("示范学校")));
        EXPECT_TRUE(textOn(doc, p, QStringLiteral("学号")));
        EXPECT_TRUE(textOn(doc, p, QStringLiteral("S003")));
        EXPECT_TRUE(textOn(doc, p, QStringLiteral("第%1页(共3页)").arg(p + 1)));
    }
    EXPECT_FALSE(textOn(doc, 0, QStringLiteral("课程3")));
    EXPECT_TRUE(textOn(doc, 1, QStringLiteral("课程3")));
    EXPECT_TRUE(textOn(doc, 2, QStringLiteral("F6")));
    // the course column is two and a half times the name column, and sits right after it on a page to the
    // right
    const TextItem* name = textOn(doc, 1, QStringLiteral("姓名"));
    const TextItem* course = textOn(doc, 1, QStringLiteral("课程3"));
    ASSERT_TRUE(name && course);
    EXPECT_NEAR((course->box.width() + 1.6) / (name->box.width() + 1.6), 2.5, 0.01);
    EXPECT_NEAR(course->box.left() - name->box.right(), 1.6, 0.01);
    // scores stand right, names left
    const TextItem* score = textOn(doc, 0, QStringLiteral("60"));
    ASSERT_TRUE(score);
    EXPECT_TRUE(score->align & Qt::AlignRight);
    EXPECT_TRUE(textOn(doc, 0, QStringLiteral("学生1"))->align & Qt::AlignLeft);
}

// Rows run on down; the pages of one set of rows follow each other; the footer ends the last set.
TEST(GridPrint, RowsRunDownAndPagesNumberAcrossThenDown) {
    GridPrintOptions o;
    const GridTable t = sheet(5, 100);
    const GridPrintLayout l = gridPrintLayout(t, o);
    ASSERT_EQ(l.strips.size(), 2);
    ASSERT_GE(l.rowBands.size(), 3);
    EXPECT_EQ(l.printedRows, 101);
    EXPECT_EQ(l.rowBands.last().first + l.rowBands.last().second, 101);
    const int perPage = l.rowBands[0].second;

    const Document doc = buildGridPrint(t, o);
    const int pages = int(l.rowBands.size() * l.strips.size());
    ASSERT_EQ(doc.pageCount(), pages);
    const QString firstOfSecondSet = QStringLiteral("S%1").arg(perPage + 1, 3, 10, QLatin1Char('0'));
    EXPECT_TRUE(textOn(doc, 1, QStringLiteral("课程4"))); // page 2: the first rows, the right-hand columns
    EXPECT_FALSE(textOn(doc, 1, firstOfSecondSet));
    EXPECT_TRUE(textOn(doc, 2, firstOfSecondSet));
    EXPECT_TRUE(textOn(doc, pages - 2, QStringLiteral("S100")));
    EXPECT_TRUE(textOn(doc, pages - 1, QStringLiteral("F5")));
    EXPECT_FALSE(textOn(doc, 0, QStringLiteral("合计")));
    EXPECT_TRUE(textOn(doc, pages - 2, QStringLiteral("合计")));
    EXPECT_TRUE(textOn(doc, pages - 1, QStringLiteral("第%1页(共%1页)").arg(pages)));
    // every row stays inside the printable area
    for (const Page& page : doc.pages)
        for (const TextItem* text : page.texts())
            EXPECT_LE(text->box.bottom(), doc.setup.printableRectMm().bottom() + 0.01);
}

// Landscape takes more columns a page; an empty grid prints its titles on one page.
TEST(GridPrint, LandscapeAndEmptyGrid) {
    GridPrintOptions o;
    o.orientation = QPageLayout::Landscape;
    EXPECT_EQ(gridPrintLayout(sheet(4, 3), o).strips.size(), 1);
    EXPECT_EQ(gridPrintLayout(sheet(4, 3), GridPrintOptions{}).strips.size(), 2);
    const Document empty = buildGridPrint(sheet(3, 0, false), o);
    ASSERT_EQ(empty.pageCount(), 1);
    EXPECT_TRUE(textOn(empty, 0, QStringLiteral("课程3")));
    EXPECT_TRUE(textOn(empty, 0, QStringLiteral("第1页(共1页)")));
    EXPECT_EQ(empty.setup.orientation, QPageLayout::Landscape);
    // a title too long for its column wraps, three lines at most
    GridTable t = sheet(1, 1);
    t.widths[2] = 40;
    t.titles[2] = QStringLiteral("一门名字非常非常非常非常非常非常长的课程");
    const GridPrintLayout l = gridPrintLayout(t, o);
    const Document doc = buildGridPrint(t, o);
    const TextItem* title = textOn(doc, 0, t.titles[2]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->lines.size(), 3);
    EXPECT_GT(l.titleHeightMm, o.rowHeightMm);
}
