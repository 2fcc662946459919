// The single-course tools without a database: half-up rounding of decimal values and the printed
// score list's page model (two columns of 35 per page, blank filler rows, the rank column).

#include "modules/scores/onescore_tools.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace tavu::ovelti {
namespace {

TEST(RoundHalfUp, RoundsTheDecimalValue) {
    struct Case {
        int count;
        double value;
        double expected;
    };
    const Case cases[] = {
        {2, 2.675, 2.68}, // 2.67499999... as a double
        {2, 1.005, 1.01}, // 1.00499999... as a double
        {2, 2.674, 2.67},
        {2, 80.0, 80.0},
        {2, 1.0 / 3, 0.33},
        {2, 2.0 / 3, 0.67},
        {1, 0.05, 0.1},
        {0, 2.5, 3.0},
        {-1, 2.5, 3.0},
        {0, 2.4999, 2.0},
        {2, 99.995, 100.0},
        {2, 535.0 / 200, 2.68},
        {2, -2.675, -2.67}, // negative values are cut toward zero
        {2, -86.3333333333, -86.33},
        {3, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfUp(c.count, c.value), c.expected) << c.count << " " << c.value;
}

QVector<OneScoreLine> students(int n) {
    QVector<OneScoreLine> out;
    for (int i = 1; i <= n; ++i)
        out << OneScoreLine{QStringLiteral("NO%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("学生%1").arg(i), QVariant(double(i == 2 ? -901 : 50 + i % 50)),
                            QVariant(100 + i)};
    return out;
}

TEST(OneScoreReport, RowsFillWholePages) {
    for (const auto& [n, expected] : {std::pair{71, 140}, {70, 70}, {1, 70}, {0, 0}}) {
        const auto rows = oneScorePrintRows(QStringLiteral("KS01/1"), students(n));
        ASSERT_EQ(int(rows.size()), expected) << n;
        for (int i = n; i < expected; ++i) {
            EXPECT_EQ(rows[size_t(i)].value(QStringLiteral("StudentNO")).toString(),
                      QStringLiteral("*.*") + QString::number(i - n + 1));
            EXPECT_EQ(rows[size_t(i)].value(QStringLiteral("IsPrintID")).toString(), QStringLiteral("F"));
            EXPECT_EQ(rows[size_t(i)].value(QStringLiteral("KSNO")).toString(), QStringLiteral("KS01/1"));
        }
    }
}

TEST(OneScoreReport, PagesColumnsFillersAndRanks) {
    OneScoreReportInfo info;
    info.courseName = QStringLiteral("语文");
    info.classNo = QStringLiteral("C01");
    info.className = QStringLiteral("一班");
    info.yearTerm = QStringLiteral("2026年第1学期");
    info.examName = QStringLiteral("期末考试");
    const auto rows = oneScorePrintRows(QStringLiteral("KS01/1"), students(71));
    report::Document doc = buildOneScoreReport(info, rows);
    ASSERT_EQ(doc.pageCount(), 2);
    const QStringList first = doc.pageTexts(0);
    EXPECT_TRUE(first.contains(QStringLiteral("语文")));
    EXPECT_TRUE(first.contains(QStringLiteral("班级代码:")));
    EXPECT_TRUE(first.contains(QStringLiteral("一班")));
    EXPECT_TRUE(first.contains(QStringLiteral("2026年第1学期期末考试  成绩")));
    EXPECT_EQ(first.count(QStringLiteral("学号")), 2);
    EXPECT_EQ(first.count(QStringLiteral("名次")), 2);
    EXPECT_TRUE(first.contains(QStringLiteral("第1页(共2页)")));
    EXPECT_TRUE(first.contains(QStringLiteral("缺考")));
    EXPECT_TRUE(first.contains(QStringLiteral("101")));
    // The left column first: NO035 ends it, NO036 starts the right one beside NO001.
    const auto* no1 = doc.pages[0].findText(QStringLiteral("NO001"));
    const auto* no35 = doc.pages[0].findText(QStringLiteral("NO035"));
    const auto* no36 = doc.pages[0].findText(QStringLiteral("NO036"));
    ASSERT_TRUE(no1 && no35 && no36);
    EXPECT_NEAR(no36->box.top(), no1->box.top(), 0.01);
    EXPECT_GT(no36->box.left(), no1->box.left() + 50);
    EXPECT_NEAR(no35->box.left(), no1->box.left(), 0.01);
    EXPECT_EQ(doc.pages[0].findText(QStringLiteral("NO071")), nullptr);
    // The second page holds student 71 and 69 filler rows that print nothing.
    const QStringList second = doc.pageTexts(1);
    EXPECT_TRUE(second.contains(QStringLiteral("NO071")));
    EXPECT_TRUE(second.contains(QStringLiteral("第2页(共2页)")));
    for (const QString& t : doc.allTexts())
        EXPECT_FALSE(t.startsWith(QLatin1String("*.*"))) << t.toStdString();
    int studentNames = 0;
    for (const QString& t : second)
        if (t.startsWith(QStringLiteral("学生"))) ++studentNames;
    EXPECT_EQ(studentNames, 1);

    // Without ranks the rank column stays empty on every row.
    info.printRanks = false;
    doc = buildOneScoreReport(info, rows);
    for (const QString& t : doc.allTexts())
        EXPECT_FALSE(t == QStringLiteral("101") || t == QStringLiteral("171")) << t.toStdString();
    EXPECT_EQ(doc.pageTexts(0).count(QStringLiteral("名次")), 2);

    // In levels the marks print as grade words; special values keep their words.
    info.levels = true;
    doc = buildOneScoreReport(info, oneScorePrintRows(QStringLiteral("KS01/1"), students(3)));
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("不及格")));
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("缺考")));
}

} // namespace
} // namespace tavu::ovelti
