#include "platform/spreadsheet/firstsheet.h"
#include "platform/spreadsheet/numberformat.h"
#include "platform/spreadsheet/xlsreader.h"
#include "tests/support/sheetfiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavu;
using test::XCell;

namespace {

class FirstSheet : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir;
    bool isXls() const { return QString::fromLatin1(GetParam()) == QLatin1String("xls"); }
    QString write(const test::XRows& rows, const test::XlsShape& shape = {}) {
        const QString path = dir.filePath(QStringLiteral("book.") + QString::fromLatin1(GetParam()));
        const bool ok = isXls() ? test::writeXls(path, rows, shape) : test::writeXlsx(path, rows);
        EXPECT_TRUE(ok);
        return path;
    }
};

} // namespace

TEST_P(FirstSheet, CellsReadAsAUserSeesThem) {
    const test::XRows rows = {
        {XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
         XCell::t(QStringLiteral("成绩"))},
        {XCell::n(2024001), XCell::t(QStringLiteral("张三")), XCell::n(90)},
        {XCell::t(QStringLiteral("2024002")), XCell::t(QStringLiteral(" 李 四 ")), XCell::n(85.5)},
        {XCell::n(123456789012.0), XCell::t(QStringLiteral("缺考")), XCell::n(1.0 / 3.0)},
        {XCell::date(45292), XCell::formula(QStringLiteral("60+30"), 90), XCell::n(-901)},
        {XCell{}, XCell{}, XCell::n(0.1 + 0.2)},
    };
    const auto r = sheet::readFirstSheet(write(rows));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const sheet::Sheet& s = *r.sheet;
    EXPECT_EQ(s.rowCount(), 6);
    EXPECT_EQ(s.columnCount(), 3);
    const struct {
        int row, col;
        const char* text;
    } expected[] = {
        {1, 1, "学号"},
        {2, 1, "2024001"},
        {2, 3, "90"},
        {3, 1, "2024002"},
        {3, 2, " 李 四 "},
        {3, 3, "85.5"},
        {4, 1, "123456789012"},
        {4, 2, "缺考"},
        {4, 3, "0.333333333333333"},
        {5, 1, "2024-01-01"},
        {5, 2, "90"},
        {5, 3, "-901"},
        {6, 1, ""},
        {6, 3, "0.3"},
        {7, 1, ""},
        {1, 9, ""},
    };
    for (const auto& e : expected)
        EXPECT_EQ(s.cell(e.row, e.col), QString::fromUtf8(e.text)) << e.row << "," << e.col;
}

// What real files hold beside the easy shapes: texts of one byte a character, texts broken into the
// next record of the shared strings with their width changing at the break (one byte before, two
// after, and the other way), empty text cells (also a last row holding only one), and date cells
// with a time of day, read as the date the clerk sees.
TEST_P(FirstSheet, RealFilesShapesAreReadAsShown) {
    const test::XRows rows = {
        {XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")),
         XCell::t(QStringLiteral("入学时间")), XCell::t(QStringLiteral("备注"))},
        {XCell::t(QStringLiteral("S001")), XCell::t(QStringLiteral("Anna张三")),
         XCell::dateTime(45536 + 8.5 / 24), XCell::t(QString())},
        {XCell::t(QStringLiteral("S002")), XCell::t(QString()), XCell::dateTime(45536 + 86399.0 / 86400),
         XCell::t(QStringLiteral("李四Li Si"))},
        {XCell::t(QStringLiteral("S003")), XCell::t(QStringLiteral("Wang Wu")), XCell::dateTime(45537),
         XCell::t(QStringLiteral("夜校"))},
        {XCell{}, XCell::t(QString())},
    };
    test::XlsShape shape;
    shape.compressLatin = true;
    shape.breakAfter = {
        {QStringLiteral("Anna张三"), 4}, {QStringLiteral("李四Li Si"), 2}, {QStringLiteral("Wang Wu"), 3}};
    const QStringList expected{
        QStringLiteral("学号|姓名|入学时间|备注"),
        QStringLiteral("S001|Anna张三|2024-09-01|"),
        QStringLiteral("S002||2024-09-01|李四Li Si"),
        QStringLiteral("S003|Wang Wu|2024-09-02|夜校"),
    };
    for (const bool mini : {false, true}) {
        if (mini && !isXls()) continue;
        SCOPED_TRACE(mini ? "mini stream" : "sectors");
        shape.miniStream = mini;
        const auto r = sheet::readFirstSheet(write(rows, shape));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const sheet::Sheet& s = *r.sheet;
        QStringList seen;
        for (int row = 1; row <= s.rowCount(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 4; ++col)
                cells << s.cell(row, col);
            seen << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

// What spreadsheet programs write beside the cells of values: formatted empty cells (at a row's end,
// and in a row of their own below the list), rows that end early, an empty row, formulas whose stored
// result is a text (of one byte a character, and of two), numbers as RK records, and ROW records that
// give the whole sheet's columns rather than their own row's. All of it is read, and only it.
TEST_P(FirstSheet, SpreadsheetProgramsShapesAreReadWhole) {
    const test::XRows rows = {
        {XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("姓名")), XCell::t(QStringLiteral("备注")),
         XCell::t(QStringLiteral("住宿"))},
        {XCell::t(QStringLiteral("S001")), XCell::t(QStringLiteral("张三")),
         XCell::formulaText(QStringLiteral("\"走\"&\"读\""), QStringLiteral("走读")), XCell::blank()},
        {XCell::t(QStringLiteral("S002")), XCell::t(QStringLiteral("李四")),
         XCell::formulaText(QStringLiteral("\"night \"&\"school\""), QStringLiteral("night school"))},
        {},
        {XCell::n(2024005), XCell::t(QStringLiteral("王五")), XCell::blank()},
        {XCell{}, XCell::blank()},
    };
    const QStringList expected{QStringLiteral("学号|姓名|备注|住宿"), QStringLiteral("S001|张三|走读|"),
                               QStringLiteral("S002|李四|night school|"), QStringLiteral("|||"),
                               QStringLiteral("2024005|王五||")};
    QVector<test::XlsShape> shapes(isXls() ? 3 : 1);
    if (isXls()) {
        shapes[1].wholeSheetRows = true;
        shapes[2].wholeSheetRows = true;
        shapes[2].rkNumbers = true;
    }
    for (const test::XlsShape& shape : shapes) {
        SCOPED_TRACE(shape.wholeSheetRows ? (shape.rkNumbers ? "whole-sheet rows, RK" : "whole-sheet rows")
                                          : "rows of their own cells");
        const auto r = sheet::readFirstSheet(write(rows, shape));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QStringList seen;
        for (int row = 1; row <= r.sheet->rowCount(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 4; ++col)
                cells << r.sheet->cell(row, col);
            seen << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(seen, expected);
    }
}

// A number cell shows as its number format gives it: codes typed as numbers in a "000" column come
// out as 001, a general cell as all its digits; a code typed as text stays text.
TEST_P(FirstSheet, NumberCellsAsTheirFormatShowsThem) {
    const test::XRows rows = {
        {XCell::t(QStringLiteral("学号")), XCell::t(QStringLiteral("科系代码")),
         XCell::t(QStringLiteral("班级代码")), XCell::t(QStringLiteral("学费")),
         XCell::t(QStringLiteral("比例"))},
        {XCell::n(202400000000001.0), XCell::n(1, QStringLiteral("000")),
         XCell::n(7, QStringLiteral("\"C\"00")), XCell::n(1234.5, QStringLiteral("#,##0.00")),
         XCell::n(0.125, QStringLiteral("0.0%"))},
        {XCell::n(2024002), XCell::t(QStringLiteral("002")), XCell::t(QStringLiteral("C08")),
         XCell::n(2.675, QStringLiteral("0.00")), XCell::n(-5, QStringLiteral("0;(0)"))},
        {XCell::n(2024003, QStringLiteral("@")), XCell::n(12, QStringLiteral("000")),
         XCell::n(1234, QStringLiteral("000")), XCell::formula(QStringLiteral("1/3"), 1.0 / 3),
         XCell::n(12345.678, QStringLiteral("0.00E+00"))},
    };
    test::XlsShape shape;
    shape.rkNumbers = true;
    const auto r = sheet::readFirstSheet(write(rows, shape));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    QStringList seen;
    for (int row = 2; row <= r.sheet->rowCount(); ++row) {
        QStringList cells;
        for (int col = 1; col <= 5; ++col)
            cells << r.sheet->cell(row, col);
        seen << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("202400000000001|001|C07|1,234.50|12.5%"),
                                 QStringLiteral("2024002|002|C08|2.68|(5)"),
                                 QStringLiteral("2024003|012|1234|0.333333333333333|1.23E+04")}));
}

TEST_P(FirstSheet, RowLimitRefusesTheFile) {
    test::XRows rows;
    for (int i = 0; i < 6; ++i)
        rows.append({XCell::n(i)});
    const QString path = write(rows);
    sheet::Limits limits;
    limits.maxRows = 5;
    const auto r = sheet::readFirstSheet(path, limits);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("5 行"))) << r.error.toStdString();
    limits.maxRows = 6;
    EXPECT_TRUE(sheet::readFirstSheet(path, limits).ok());
    // Rows above the first data row (the column titles) do not count.
    limits.maxRows = 5;
    limits.firstDataRow = 2;
    EXPECT_TRUE(sheet::readFirstSheet(path, limits).ok());
    limits.maxRows = 4;
    EXPECT_FALSE(sheet::readFirstSheet(path, limits).ok());
}

// Columns asked for as stored values give the number a cell holds, not its rounding by the format;
// the other columns keep showing their formats, and dates, times and texts read alike in both.
TEST_P(FirstSheet, StoredValueColumnsKeepTheNumbersTheCellsHold) {
    XCell third = XCell::formula(QStringLiteral("100/3"), 100.0 / 3);
    third.format = QStringLiteral("0.0");
    const struct {
        XCell cell;
        const char* shown;
        const char* stored;
    } cases[] = {
        {XCell::n(85.5, QStringLiteral("0")), "86", "85.5"},
        {XCell::n(77.25, QStringLiteral("0.0")), "77.3", "77.25"},
        {XCell::n(66.35, QStringLiteral("0.00")), "66.35", "66.35"},
        {XCell::n(90), "90", "90"},
        {XCell::n(1, QStringLiteral("000")), "001", "1"},
        {XCell::n(0.125, QStringLiteral("0.0%")), "12.5%", "0.125"},
        {XCell::n(1234.5, QStringLiteral("#,##0")), "1,235", "1234.5"},
        {third, "33.3", "33.3333333333333"},
        {XCell::date(45292), "2024-01-01", "2024-01-01"},
        {XCell::dateTime(45536 + 8.5 / 24), "2024-09-01", "2024-09-01"},
        {XCell::t(QStringLiteral("缺考")), "缺考", "缺考"},
    };
    test::XRows rows;
    for (const auto& c : cases)
        rows.append({c.cell, c.cell, c.cell});
    test::XlsShape shape;
    shape.rkNumbers = true;
    sheet::Limits limits;
    limits.storedValueColumns = {2};
    const auto r = sheet::readFirstSheet(write(rows, shape), limits);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].stored);
        EXPECT_EQ(r.sheet->cell(i + 1, 1).toStdString(), cases[i].shown);
        EXPECT_EQ(r.sheet->cell(i + 1, 2).toStdString(), cases[i].stored);
        EXPECT_EQ(r.sheet->cell(i + 1, 3).toStdString(), cases[i].shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FirstSheet, ::testing::Values("xlsx", "xls"));

// The helper program's command line: the six arguments it always took still read as before, the
// columns read as stored values follow them, and a column list that is no list is refused.
TEST(XlsReaderArguments, StoredColumnsFollowTheFile) {
    sheet::Limits asked;
    asked.firstDataRow = 4;
    asked.storedValueColumns = {3, 5};
    QStringList args = sheet::xlsReaderArguments(QStringLiteral("/tmp/成绩.xls"), asked);
    EXPECT_EQ(args.mid(5), (QStringList{QStringLiteral("/tmp/成绩.xls"), QStringLiteral("3,5")}));
    QString path;
    sheet::Limits got;
    ASSERT_TRUE(sheet::parseXlsReaderArguments(args, path, got));
    EXPECT_EQ(path, QStringLiteral("/tmp/成绩.xls"));
    EXPECT_EQ(got.firstDataRow, 4);
    EXPECT_EQ(got.storedValueColumns, (QVector<int>{3, 5}));

    asked.storedValueColumns.clear();
    args = sheet::xlsReaderArguments(QStringLiteral("a.xls"), asked);
    EXPECT_EQ(args.size(), 6);
    got.storedValueColumns = {9};
    ASSERT_TRUE(sheet::parseXlsReaderArguments(args, path, got));
    EXPECT_TRUE(got.storedValueColumns.isEmpty());

    for (const char* bad : {"", "3,", "0", "x", "3;5", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sheet::parseXlsReaderArguments(args + QStringList{QString::fromLatin1(bad)}, path, got));
    }
}

namespace {

QStringList rowTexts(const sheet::Sheet& s, int columns) {
    QStringList out;
    for (int row = 1; row <= s.rowCount(); ++row) {
        QStringList cells;
        for (int col = 1; col <= columns; ++col)
            cells << s.cell(row, col);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Workbooks gnumeric wrote (data/make-files.py): a list with an empty last cell, and a list of codes
// and numbers in number formats, each as .xls (BIFF8 and BIFF7) and .xlsx. Every form is read whole,
// and the same list gives the same cells in each.
TEST(SpreadsheetProgramsFiles, ReadWholeAndTheSameInEachForm) {
    const auto read = [](const char* name) {
        const auto r = sheet::readFirstSheet(QStringLiteral(TAVU_SHEET_DATA_DIR "/") + QLatin1String(name));
        EXPECT_TRUE(r.ok()) << name << ": " << r.error.toStdString();
        return r;
    };
    const QStringList formats{
        QStringLiteral("XH|DepartNO|ClassNO|Name|Score|Fee|Rate|BirthDay|Remark|Enrolled"),
        QStringLiteral("202400000000001|001|C07|Zhang San|85.5|1,234.50|12.5%|2008-03-05|night school|TRUE"),
        QStringLiteral("202400000000002|002|C08|Li Si|0.33|2.68|(5)|2008-03-06||FALSE"),
        QStringLiteral("202400000000003|012|123|Wang Wu|0.3|1,234,567|1.23E+04|2008-03-07|ok|TRUE")};
    for (const char* name : {"gnumeric-formats.xls", "gnumeric-formats-biff7.xls", "gnumeric-formats.xlsx"}) {
        const auto r = read(name);
        if (r.ok()) {
            EXPECT_EQ(rowTexts(*r.sheet, 10), formats) << name;
        }
    }
    const QStringList remarks{QStringLiteral("学号|姓名|备注"), QStringLiteral("S001|张三|"),
                              QStringLiteral("S002|李四|夜校"), QStringLiteral("S003|王五|走读")};
    for (const char* name : {"gnumeric-remarks.xls", "gnumeric-remarks.xlsx"}) {
        const auto r = read(name);
        if (r.ok()) {
            EXPECT_EQ(rowTexts(*r.sheet, 3), remarks) << name;
        }
    }
    // BIFF7 keeps its texts in a code page: gnumeric wrote this one in Western (1252), which has no
    // Chinese characters, and put "?" in their place.
    const auto r = read("gnumeric-remarks-biff7.xls");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(rowTexts(*r.sheet, 3),
              (QStringList{QStringLiteral("??|??|??"), QStringLiteral("S001|??|"),
                           QStringLiteral("S002|??|??"), QStringLiteral("S003|??|??")}));
}

namespace {

QString dataFile(const char* name) {
    return QStringLiteral(TAVU_SHEET_DATA_DIR "/") + QLatin1String(name);
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// gnumeric's converter, run on the files given.
bool ssconvert(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ssconvert"), args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(ok) << "ssconvert " << args.join(QLatin1Char(' ')).toStdString() << ": "
                    << p.readAllStandardError().toStdString();
    return ok;
}

} // namespace

// A workbook of several sheets: the list to import on the first, and after it an instruction sheet
// or one sheet per class, holding texts, only numbers, or nothing. The first sheet is read whole,
// whatever the others hold, in workbooks xlwt wrote (data/make-xlwt-files.py) and gnumeric wrote
// from a workbook of several sheets (.xlsx, then .xls in BIFF8 and BIFF7).
TEST(SeveralSheets, TheFirstIsReadWholeWhateverTheOthersHold) {
    QStringList xlwtList{QStringLiteral("学号|姓名|成绩|备注")};
    for (int i = 1; i <= 20; ++i)
        xlwtList << QStringLiteral("S%1|学生%2|%3|%4")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(sheet::numberText(60 + i * 1.5))
                        .arg(i % 3 == 0 ? QStringLiteral("走读") : QString());
    for (const char* name : {"xlwt-2-text.xls", "xlwt-2-numbers.xls", "xlwt-2-empty.xls", "xlwt-40-text.xls",
                             "xlwt-40-numbers.xls", "xlwt-40-empty.xls"}) {
        SCOPED_TRACE(name);
        const auto r = sheet::readFirstSheet(dataFile(name));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(rowTexts(*r.sheet, 4), xlwtList);
        // The sheets by name, the one read first.
        const int sheets = QByteArray(name).startsWith("xlwt-2-") ? 2 : 40;
        ASSERT_EQ(r.sheetNames.size(), sheets);
        EXPECT_EQ(r.sheetNames.first(), QStringLiteral("名单"));
        EXPECT_EQ(r.sheetNames.last(), QStringLiteral("表%1").arg(sheets));
    }

    if (QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty())
        GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    writeText(list, QStringLiteral("XH,Name,Score\nS001,Zhang San,85\nS002,Li Si,90.5\nS003,Wang Wu,\n"));
    const QStringList gnumericList{QStringLiteral("XH|Name|Score"), QStringLiteral("S001|Zhang San|85"),
                                   QStringLiteral("S002|Li Si|90.5"), QStringLiteral("S003|Wang Wu|")};
    const struct {
        const char* kind;
        const char* content; // of each later sheet
    } kinds[] = {{"text", "说明\n请按第一张表填写。,,班级\n"}, {"numbers", "1,2.5\n3,4\n"}, {"empty", ""}};
    for (const int sheets : {2, 40}) {
        for (const auto& kind : kinds) {
            const QString book = QStringLiteral("%1-%2").arg(sheets).arg(QLatin1String(kind.kind));
            SCOPED_TRACE(book.toStdString());
            QStringList args{QStringLiteral("--merge-to=") + dir.filePath(book + QStringLiteral(".xlsx")),
                             list};
            for (int n = 2; n <= sheets; ++n) {
                const QString other = dir.filePath(QStringLiteral("%1-sheet%2.csv").arg(book).arg(n));
                writeText(other, QString::fromUtf8(kind.content));
                args << other;
            }
            ASSERT_TRUE(ssconvert(args));
            const QString xlsx = dir.filePath(book + QStringLiteral(".xlsx"));
            for (const char* form : {"xlsx", "excel_biff8", "excel_biff7"}) {
                SCOPED_TRACE(form);
                QString path = xlsx;
                if (QLatin1String(form) != QLatin1String("xlsx")) {
                    path =
                        dir.filePath(book + QLatin1Char('-') + QLatin1String(form) + QStringLiteral(".xls"));
                    ASSERT_TRUE(
                        ssconvert({QStringLiteral("-T"),
                                   QStringLiteral("Gnumeric_Excel:") + QLatin1String(form), xlsx, path}));
                }
                const auto r = sheet::readFirstSheet(path);
                ASSERT_TRUE(r.ok()) << r.error.toStdString();
                EXPECT_EQ(rowTexts(*r.sheet, 3), gnumericList);
                EXPECT_EQ(r.sheetNames.size(), sheets);
            }
        }
    }
}

// The first sheet of the list of sheets is the one read, also where a writer stored another sheet
// before it: the list's two entries of a workbook of two sheets swapped, the second sheet is read.
TEST(SeveralSheets, TheFirstOfTheListIsReadWhereverItIsStored) {
    QFile f(dataFile("xlwt-2-text.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The list's entries (BOUNDSHEET, 0x0085) in the workbook stream, which xlwt writes right after
    // the compound file's 512-byte header; each begins with its sheet's place in the stream.
    QVector<qint64> entries;
    for (qint64 pos = 512; pos + 4 <= bytes.size() && entries.size() < 2;) {
        const auto u16 = [&](qint64 at) { return quint16(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
        if (u16(pos) == 0x0085) entries << pos + 4;
        pos += 4 + u16(pos + 2);
    }
    ASSERT_EQ(entries.size(), 2);
    const QByteArray firstAt = bytes.mid(entries[0], 4);
    bytes.replace(entries[0], 4, bytes.mid(entries[1], 4));
    bytes.replace(entries[1], 4, firstAt);
    QTemporaryDir dir;
    const QString swapped = dir.filePath(QStringLiteral("swapped.xls"));
    {
        QFile out(swapped);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const auto r = sheet::readFirstSheet(swapped);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(rowTexts(*r.sheet, 2),
              (QStringList{QStringLiteral("说明|"), QStringLiteral("第2张表：请按第一张表的格式填写。|"),
                           QStringLiteral("|班级02")}));
}

namespace {

// An .xlsx workbook of two classes, a sheet each ("一班" first); its list of sheets as given (the
// sound one when empty).
QVector<QPair<QString, QByteArray>> twoClasses(const QByteArray& sheets = {}) {
    auto parts = test::xlsxSheetParts(
        {{QStringLiteral("一班"), {{XCell::t(QStringLiteral("学号"))}, {XCell::t(QStringLiteral("S101"))}}},
         {QStringLiteral("二班"), {{XCell::t(QStringLiteral("学号"))}, {XCell::t(QStringLiteral("S201"))}}}});
    for (auto& [name, data] : parts) {
        if (name != QLatin1String("xl/workbook.xml") || sheets.isEmpty()) continue;
        const qsizetype from = data.indexOf("<sheets>"), to = data.indexOf("</sheets>") + 9;
        data.replace(from, to - from, sheets);
    }
    return parts;
}

} // namespace

// The first sheet of an .xlsx workbook is the first entry of its list of sheets ("workbook.xml").
// That entry damaged (its element renamed, its part's id missing, or giving another sheet's part or
// none), or another element in the list, the file is refused: never read from the second sheet. Any
// one byte of the list changed, the file is refused or its first sheet is read.
TEST(SeveralSheets, AnXlsxListOfSheetsThatLostItsFirstEntryIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("classes.xlsx"));
    ASSERT_TRUE(test::writeZip(path, twoClasses()));
    const auto sound = sheet::readFirstSheet(path);
    ASSERT_TRUE(sound.ok()) << sound.error.toStdString();
    EXPECT_EQ(sound.sheet->cell(2, 1), QStringLiteral("S101"));
    EXPECT_EQ(sound.sheetNames, (QStringList{QStringLiteral("一班"), QStringLiteral("二班")}));

    const QByteArray second = "<sheet name=\"二班\" sheetId=\"2\" r:id=\"rId4\"/>";
    const struct {
        const char* name;
        QByteArray first;
        const char* says;
    } cases[] = {
        {"the element renamed", "<sheeu name=\"一班\" sheetId=\"1\" r:id=\"rId1\"/>", "无效的元素“sheeu”"},
        {"its part's id missing", "<sheet name=\"一班\" sheetId=\"1\"/>", "第 1 个工作表无效"},
        {"its part's id renamed", "<sheet name=\"一班\" sheetId=\"1\" r:ix=\"rId1\"/>", "第 1 个工作表无效"},
        {"the second sheet's id", "<sheet name=\"一班\" sheetId=\"1\" r:id=\"rId4\"/>", "第 2 个工作表无效"},
        {"an id of no part", "<sheet name=\"一班\" sheetId=\"1\" r:id=\"rId7\"/>", "“rId7”找不到"},
        {"another element before it", "<x/><sheet name=\"一班\" sheetId=\"1\" r:id=\"rId1\"/>",
         "无效的元素“x”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeZip(path, twoClasses("<sheets>" + c.first + second + "</sheets>")));
        const auto r = sheet::readFirstSheet(path);
        EXPECT_FALSE(r.ok()) << r.sheet->cell(2, 1).toStdString();
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
    }

    const QByteArray list =
        "<sheets><sheet name=\"一班\" sheetId=\"1\" r:id=\"rId1\"/>" + second + "</sheets>";
    int refused = 0;
    for (qsizetype at = 0; at < list.size(); ++at) {
        for (const char value : {char(list[at] ^ 0x01), char(list[at] ^ 0x20), 'x', ' ', '"'}) {
            if (value == list[at]) continue;
            QByteArray damaged = list;
            damaged[at] = value;
            ASSERT_TRUE(test::writeZip(path, twoClasses(damaged)));
            const auto r = sheet::readFirstSheet(path);
            if (!r.ok()) {
                ++refused;
                continue;
            }
            EXPECT_EQ(r.sheet->cell(2, 1), QStringLiteral("S101")) << damaged.toStdString();
        }
    }
    EXPECT_GT(refused, 0);
}

// Texts longer than a BIFF7 record holds (2,072 characters), as gnumeric writes them: the record
// full, the rest in one or two CONTINUE records after it (data/make-files.py). Each is read whole;
// the same records damaged are refused.
TEST(LongTexts, BiffSevenTextsGoingOnInTheNextRecordsAreReadWhole) {
    const auto longText = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QLatin1Char(char('a' + i % 23));
        return s;
    };
    const QString path = dataFile("gnumeric-longtext-biff7.xls");
    const auto r = sheet::readFirstSheet(path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.sheet->rowCount(), 5);
    const int lengths[] = {2072, 2073, 5000, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.sheet->cell(i + 2, 1), QStringLiteral("S%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(r.sheet->cell(i + 2, 2), longText(lengths[i])) << lengths[i];
    }

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sound = f.readAll();
    // The records of the 5,000 characters: its text cell, then two CONTINUE records.
    const auto u16 = [](const QByteArray& b, qint64 at) {
        return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
    };
    qint64 label = -1;
    for (qint64 pos = 512; pos + 4 <= sound.size() && label < 0; pos += 4 + u16(sound, pos + 2))
        if (u16(sound, pos) == 0x0204 && u16(sound, pos + 4 + 6) == 5000) label = pos;
    ASSERT_GT(label, 0);
    const qint64 first = label + 4 + 2080, second = first + 4 + 2080;
    ASSERT_EQ(u16(sound, first), 0x003C);
    ASSERT_EQ(u16(sound, second), 0x003C);
    ASSERT_EQ(u16(sound, second + 2), 848);
    const auto set16 = [](QByteArray& b, qint64 at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    const struct {
        const char* what;
        qint64 at;
        quint16 value;
    } cases[] = {
        {"a character more than the records hold", label + 4 + 6, 5001},
        {"a character less", label + 4 + 6, 4999},
        {"the first continuation of another kind", first, 0x003D},
        {"the last continuation of another kind", second, 0x003D},
    };
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = sound;
        set16(bytes, c.at, c.value);
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const auto d = sheet::readXlsHere(damaged, {});
        EXPECT_FALSE(d.ok());
        EXPECT_TRUE(d.error.contains(QStringLiteral("第 4 行第 2 列的单元格记录长度 2080 无效")))
            << d.error.toStdString();
    }
}

TEST(FirstSheetNumbers, ShownInTheirFormat) {
    const struct {
        double value;
        int id;           // the format's number
        const char* code; // the code the file gives (nullptr: none, a built-in format)
        const char* shown;
    } cases[] = {
        // General: all the digits of a whole number, a decimal to 15 significant digits.
        {202400000000001.0, 0, nullptr, "202400000000001"},
        {0.1 + 0.2, 0, nullptr, "0.3"},
        {-901, 0, "General", "-901"},
        {7, 49, nullptr, "7"},
        {1.5, 12, nullptr, "1.5"}, // a fraction: shown as in the general format
        // Built-in formats, rounded half away from zero from the 15 digits the spreadsheet keeps.
        {2.5, 1, nullptr, "3"},
        {-2.5, 1, nullptr, "-3"},
        {2.675, 2, nullptr, "2.68"},
        {1234567, 3, nullptr, "1,234,567"},
        {0, 3, nullptr, "0"},
        {1234.5, 4, nullptr, "1,234.50"},
        {0.125, 9, nullptr, "13%"},
        {0.125, 10, nullptr, "12.50%"},
        {12345.678, 11, nullptr, "1.23E+04"},
        {0.000123, 11, nullptr, "1.23E-04"},
        {0, 11, nullptr, "0.00E+00"},
        {1234, 37, nullptr, "1,234 "},
        {-1234, 37, nullptr, "(1,234)"},
        {12345, 48, nullptr, "12.3E+3"},
        {999.96, 48, nullptr, "1.0E+3"},
        // The file's own codes: zero-padded codes, literals, sections, placeholders.
        {1, 164, "000", "001"},
        {1234, 164, "000", "1234"},
        {-1, 164, "000", "-001"},
        {7, 164, "\"C\"00", "C07"},
        {12, 164, "0\"号\"", "12号"},
        {1, 164, "@\"班\"", "1班"},
        {1234567, 164, "000-0000", "123-4567"},
        {-5, 164, "0;(0)", "(5)"},
        {0, 164, "0;(0);\"无\"", "无"},
        {3.14159, 164, "0.0#", "3.14"},
        {3.1, 164, "0.0#", "3.1"},
        {3, 164, "#.##", "3."},
        {0.5, 164, "#.00", ".50"},
        {1234.5, 164, "[$¥-804]#,##0.00", "¥1,234.50"},
        {1234.5, 164, "#,##0.00_);[Red](#,##0.00)", "1,234.50 "},
        {1234567, 164, "#,##0,", "1,235"},
        {1.5, 164, "0.00\" hrs\"", "1.50 hrs"},
        {5, 164, "[>3]\"big\";\"small\"", "5"}, // a condition: shown as in the general format
        // A file's code for a built-in number takes its place.
        {1, 1, "000", "001"},
        // Dates and times, whatever their form, as the clerk's dates are read.
        {39512, 14, nullptr, "2008-03-05"},
        {39512.5, 22, nullptr, "2008-03-05"},
        {39512, 31, nullptr, "2008-03-05"},
        {39512, 164, "yyyy\"年\"m\"月\"d\"日\"", "2008-03-05"},
        {0.5, 20, nullptr, "12:00:00"},
        {0.25, 164, "[h]:mm", "06:00:00"},
    };
    for (const auto& c : cases) {
        const sheet::NumberFormat f{c.id, c.code ? QString::fromUtf8(c.code) : QString()};
        EXPECT_EQ(sheet::shownNumber(c.value, f, false), QString::fromUtf8(c.shown))
            << c.value << " in " << (c.code ? c.code : "built-in") << " " << c.id;
    }
    EXPECT_EQ(sheet::shownNumber(0, {14, {}}, true), QStringLiteral("1904-01-01"));
}

TEST(FirstSheetNumbers, TextOfNumbers) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0, "0"},
                 {-0.0, "0"},
                 {90, "90"},
                 {-901, "-901"},
                 {59.99, "59.99"},
                 {1e15, "1000000000000000"},
                 {2.5e-7, "0.00000025"},
                 {1.0 / 7.0, "0.142857142857143"},
                 {123456.789, "123456.789"}};
    for (const auto& c : cases)
        EXPECT_EQ(sheet::numberText(c.v), QString::fromLatin1(c.text)) << c.v;
    EXPECT_EQ(sheet::serialDateText(1, false), QStringLiteral("1900-01-01"));
    EXPECT_EQ(sheet::serialDateText(61, false), QStringLiteral("1900-03-01"));
    EXPECT_EQ(sheet::serialDateText(0, true), QStringLiteral("1904-01-01"));
}

namespace {

// A valid workbook with one part replaced (or added).
QString withPart(QTemporaryDir& dir, const QString& name, const QByteArray& data,
                 const test::XRows& rows = {}) {
    auto parts = test::xlsxParts(rows);
    bool replaced = false;
    for (auto& p : parts) {
        if (p.first == name) {
            p.second = data;
            replaced = true;
        }
    }
    if (!replaced) parts.append({name, data});
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("hostile%1.xlsx").arg(++serial));
    EXPECT_TRUE(test::writeZip(path, parts));
    return path;
}

QByteArray sheetXml(const QByteArray& cells) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row "
           "r=\"1\">" +
           cells + "</row></sheetData></worksheet>";
}

} // namespace

TEST(FirstSheetHostile, RefusedWithAMessage) {
    QTemporaryDir dir;
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QByteArray manyStrings = "<sst>";
    for (int i = 0; i < 11; ++i)
        manyStrings += "<si><t>s</t></si>";
    manyStrings += "</sst>";
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lololololololololololol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i < 10; ++i)
        laughs +=
            QStringLiteral(
                "<!ENTITY lol%1 \"&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;&lol%2;\">")
                .arg(i)
                .arg(i - 1)
                .toLatin1();
    laughs += "]><sst><si><t>&lol9;</t></si></sst>";

    sheet::Limits small;
    small.maxSharedStrings = 10;
    const struct {
        const char* what;
        QString path;
        const char* expect;
    } cases[] = {
        {"bomb", withPart(dir, QStringLiteral("xl/bomb.xml"), QByteArray(1, 'x')), nullptr},
        {"string index", withPart(dir, sheet, sheetXml("<c r=\"A1\" t=\"s\"><v>99</v></c>")), "序号无效"},
        {"cell type", withPart(dir, sheet, sheetXml("<c r=\"A1\" t=\"zz\"><v>1</v></c>")), "类型"},
        {"number", withPart(dir, sheet, sheetXml("<c r=\"A1\"><v>abc</v></c>")), "数值无效"},
        {"address", withPart(dir, sheet, sheetXml("<c r=\"AAAA1\"><v>1</v></c>")), "地址无效"},
        {"xml", withPart(dir, sheet, "<worksheet><sheetData><row><c>"), "工作表"},
        {"strings", withPart(dir, QStringLiteral("xl/sharedStrings.xml"), manyStrings), "共享字符串"},
        {"entities", withPart(dir, QStringLiteral("xl/sharedStrings.xml"), laughs), "共享字符串"},
    };
    for (const auto& c : cases) {
        if (!c.expect) continue;
        const auto r = sheet::readFirstSheet(c.path, small);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.expect))) << c.what << ": " << r.error.toStdString();
        QFile::remove(c.path);
    }

    // A part that unpacks far beyond its packed size, and parts over the size limits.
    const QString bomb = withPart(dir, sheet, sheetXml("") + QByteArray(8 * 1024 * 1024, ' '));
    auto r = sheet::readFirstSheet(bomb);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("过大"))) << r.error.toStdString();
    sheet::Limits tiny;
    tiny.maxPartBytes = 100;
    r = sheet::readFirstSheet(withPart(dir, sheet, sheetXml("<c r=\"A1\"><v>1</v></c>")), tiny);
    EXPECT_FALSE(r.ok());
    tiny = {};
    tiny.maxFileBytes = 10;
    r = sheet::readFirstSheet(withPart(dir, sheet, sheetXml("")), tiny);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("MB")));

    // Not a workbook at all; a compound file that holds garbage; a zip without a workbook.
    const QString text = dir.filePath(QStringLiteral("scores.xls"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("学号,姓名,成绩\n");
    }
    EXPECT_FALSE(sheet::readFirstSheet(text).ok());
    const QString ole = dir.filePath(QStringLiteral("broken.xls"));
    {
        QFile f(ole);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(3000, '\x7f'));
    }
    EXPECT_FALSE(sheet::readFirstSheet(ole).ok());
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    ASSERT_TRUE(test::writeZip(empty, {{QStringLiteral("a.txt"), "a"}}));
    EXPECT_FALSE(sheet::readFirstSheet(empty).ok());
    EXPECT_FALSE(sheet::readFirstSheet(dir.filePath(QStringLiteral("missing.xlsx"))).ok());
}
