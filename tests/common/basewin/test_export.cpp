/*
 * Exercises grid export against a data set whose amounts are stored as integer hundredths and
 * shown with two decimals. The fixture fills a five-column table and binds it to a DataGrid with a
 * money column, a masked column, a look-up column and three footers. It also replaces the save
 * dialog with a chooser that records what it was asked and answers with a fixed name and kind. The
 * tests then check the displayed money and footer sums, each file kind read back from disk, file
 * naming by kind, cancellation, failure reporting, and that no temporary files remain.
 */
#include "basewinfixture.h"

#include "common/grid/datagrid.h"
#include "common/grid/griddelegate.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tavu;
using namespace tavu::test;

namespace {

class ExportTest : public BaseWinFixture {
protected:
    void SetUp() override {
        BaseWinFixture::SetUp();
        conn().exec(QStringLiteral("create table t_Fee (Code varchar(10) primary key, Name varchar(50), "
                                   "Amount integer, Secret varchar(20), Paid integer)"));
        // The rows cover edge cases: a name with a comma and double quotes for CSV quoting, a name
        // in angle brackets for markup escaping, a negative amount below one unit, and a null
        // secret.
        const QVariantList rows[] = {
            {QStringLiteral("S01"), QStringLiteral("张三"), 12345, QStringLiteral("pw1"), 1},
            {QStringLiteral("S02"), QStringLiteral("李四, \"小\""), 55, QStringLiteral("pw2"), 0},
            {QStringLiteral("S03"), QStringLiteral("<王五>"), -5, QVariant(), 1}};
        for (const QVariantList& r : rows)
            conn().exec(QStringLiteral("insert into t_Fee values (:c, :n, :a, :s, :p)"),
                        {{QStringLiteral("c"), r[0]},
                         {QStringLiteral("n"), r[1]},
                         {QStringLiteral("a"), r[2]},
                         {QStringLiteral("s"), r[3]},
                         {QStringLiteral("p"), r[4]}});
        ds = std::make_unique<db::DataSet>(&conn());
        // Ordered by code, so row 0 is S01, row 1 is S02 and row 2 is S03 in every check below.
        ds->setCommandText(QStringLiteral("select * from t_Fee order by Code"));
        ds->open();
        grid = std::make_unique<DataGrid>();
        // Builds a column spec from a field, a title and a kind that defaults to Text.
        const auto col = [](const char* f, const char* t,
                            db::ColumnSpec::Kind k = db::ColumnSpec::Kind::Text) {
            db::ColumnSpec c;
            c.field = QString::fromUtf8(f);
            c.title = QString::fromUtf8(t);
            c.kind = k;
            return c;
        };
        db::ColumnSpec paid = col("Paid", "已缴", db::ColumnSpec::Kind::LookUp);
        // Paid values 1 and 0 show as 是 and 否, both in the grid and in every export.
        paid.lookUp = {{1, QStringLiteral("是")}, {0, QStringLiteral("否")}};
        // Secret is masked, and every export omits both its title and its values.
        grid->setDataSet(ds.get(), {col("Code", "学号"), col("Name", "姓名"), col("Amount", "金额"),
                                    col("Secret", "密码", db::ColumnSpec::Kind::Masked), paid});
        // Amount holds hundredths, so 12345 shows as 123.45 and -5 shows as -0.05.
        grid->setMoneyFields({QStringLiteral("Amount")});
        grid->setFooter(QStringLiteral("Code"), DataGrid::FooterKind::Text, QStringLiteral("合计"));
        grid->setFooter(QStringLiteral("Name"), DataGrid::FooterKind::Count);
        grid->setFooter(QStringLiteral("Amount"), DataGrid::FooterKind::Sum);
        // Clears the chooser and keeps the previous one, which TearDown puts back so later tests
        // run with the chooser they had before.
        old = setExportFileChooser({});
    }
    void TearDown() override {
        setExportFileChooser(old);
        // The grid was given the data set's raw pointer, so it is destroyed before the data set.
        grid.reset();
        ds.reset();
        BaseWinFixture::TearDown();
    }
    // Answers the save dialog with a file name and a kind; records the proposed name.
    void choose(const QString& name, ExportKind kind) {
        // The lambda captures this, so it records into the fixture. An empty name returns nullopt,
        // which ExportGrid treats as a cancelled dialog.
        setExportFileChooser([this, name, kind](QWidget*, const QString& caption, const QString& filter,
                                                const QString& proposed) -> std::optional<ExportChoice> {
            lastCaption = caption;
            lastFilter = filter;
            lastProposed = proposed;
            if (name.isEmpty()) return std::nullopt;
            return ExportChoice{name, kind};
        });
    }
    // Builds paths inside the temporary directory, which is removed together with the fixture.
    QString out(const QString& name) const { return QDir(outDir.path()).filePath(name); }
    static QString readUtf8(const QString& path) {
        QFile f(path);
        // An unreadable file gives an empty string, which fails the comparisons instead of
        // throwing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<db::DataSet> ds;
    std::unique_ptr<DataGrid> grid;
    ExportFileChooser old;
    QTemporaryDir outDir;
    QString lastCaption, lastFilter, lastProposed;
};

} // namespace

TEST_P(ExportTest, GridShowsMoneyWithTwoDecimalsAndFooterSumsExactly) {
    // 12345 + 55 - 5 = 12395 hundredths, so the sum footer reads 123.95, and the count footer
    // reads 3 rows.
    EXPECT_EQ(grid->dataModel()->displayText(0, 2), QStringLiteral("123.45"));
    EXPECT_EQ(grid->dataModel()->displayText(2, 2), QStringLiteral("-0.05"));
    EXPECT_EQ(grid->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid->footerText(1), QStringLiteral("3"));
    EXPECT_EQ(grid->footerText(2), QStringLiteral("123.95"));
    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("Amount"), 100);
    ds->post();
    // After S02's amount becomes 100, the sum is 12345 + 100 - 5 = 12440, shown as 124.40, so the
    // footer follows posted edits.
    EXPECT_EQ(grid->footerText(2), QStringLiteral("124.40"));

    qint64 fen = 0;
    // textToFen returns hundredths, so 12.5 gives 1250; more than two decimals, or text that is
    // not a number, is refused.
    EXPECT_TRUE(textToFen(QStringLiteral("12.5"), &fen));
    EXPECT_EQ(fen, 1250);
    EXPECT_TRUE(textToFen(QStringLiteral("-0.05"), &fen));
    EXPECT_EQ(fen, -5);
    EXPECT_FALSE(textToFen(QStringLiteral("1.234"), &fen));
    EXPECT_FALSE(textToFen(QStringLiteral("abc"), &fen));
    // Full-width figures of a Chinese input method are the same amount; digits of other scripts none.
    EXPECT_TRUE(textToFen(QStringLiteral("５０"), &fen));
    EXPECT_EQ(fen, 5000);
    EXPECT_TRUE(textToFen(QStringLiteral("５０．５"), &fen));
    EXPECT_EQ(fen, 5050);
    EXPECT_FALSE(textToFen(QStringLiteral("١٢"), &fen));
}

TEST_P(ExportTest, EveryKindReadsBackWithFooterAndWithoutMaskedColumns) {
    struct Kind {
        ExportKind kind;
        const char* file;
    } kinds[] = {{ExportKind::Excel, "名单.xlsx"},
                 {ExportKind::Csv, "名单.csv"},
                 {ExportKind::Html, "名单.htm"},
                 {ExportKind::Rtf, "名单.rtf"},
                 {ExportKind::Text, "名单.txt"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        // Each pass gives the chooser the name without an extension, and the export adds the
        // extension of the chosen kind.
        choose(out(QStringLiteral("名单")), k.kind);
        prompts->clear();
        // With the dialog and report flags on, the slash in the title is dropped from the proposed
        // name and a success prompt is shown.
        ASSERT_TRUE(ExportGrid(grid.get(), QStringLiteral("学生/名单"), true, true));
        EXPECT_EQ(lastProposed, QStringLiteral("学生名单"));
        EXPECT_EQ(lastCaption, QStringLiteral("导出表格内容"));
        EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));
        EXPECT_EQ(prompts->shown().back().caption, QStringLiteral("数据导出"));
        ASSERT_TRUE(QFile::exists(out(QString::fromUtf8(k.file))));
    }
    // The filter lists Excel first and CSV second.
    EXPECT_TRUE(lastFilter.startsWith(QStringLiteral("MS-Excel文件 (*.xlsx);;CSV文件 (*.csv)")));

    // spreadsheet: unzipped and read as XML
    QProcess unzip;
    // Needs the unzip tool on the path; -p writes the first sheet's XML to standard output.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), out(QStringLiteral("名单.xlsx")),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // Text is escaped as XML, while the comma and quotes pass unchanged. Amounts, including the
    // footer sum, are stored as decimal numbers in <v> cells.
    for (const char* s : {"学号", "张三", "李四, \"小\"", "&lt;王五&gt;", "合计", "是", "否", "<v>123.45</v>",
                          "<v>123.95</v>", "<v>-0.05</v>"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(s))) << s;
    EXPECT_FALSE(sheet.contains(QStringLiteral("密码")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("pw1")));

    const QString csv = readUtf8(out(QStringLiteral("名单.csv")));
    // CSV uses CRLF line ends, wraps the field with a comma in quotes and doubles its inner
    // quotes, and writes 55 as 0.55. It ends with the footer row, whose look-up column is empty.
    EXPECT_EQ(csv, QStringLiteral(
                       "学号,姓名,金额,已缴\r\nS01,张三,123.45,是\r\nS02,\"李四, \"\"小\"\"\",0.55,否\r\n"
                       "S03,<王五>,-0.05,是\r\n合计,3,123.95,\r\n"));

    const QString txt = readUtf8(out(QStringLiteral("名单.txt")));
    // The text file uses tabs in the same layout, with the footer last.
    EXPECT_TRUE(txt.startsWith(QStringLiteral("学号\t姓名\t金额\t已缴\r\nS01\t张三\t123.45\t是\r\n")));
    EXPECT_TRUE(txt.endsWith(QStringLiteral("合计\t3\t123.95\t\r\n")));

    const QString htm = readUtf8(out(QStringLiteral("名单.htm")));
    // HTML puts the titles in th cells, escapes angle brackets and puts the sums in a tfoot.
    EXPECT_TRUE(htm.contains(QStringLiteral("<th>学号</th><th>姓名</th><th>金额</th><th>已缴</th>")));
    EXPECT_TRUE(htm.contains(QStringLiteral("&lt;王五&gt;")));
    EXPECT_TRUE(htm.contains(QStringLiteral("<tfoot>")));
    EXPECT_FALSE(htm.contains(QStringLiteral("pw1")));

    QFile rtfFile(out(QStringLiteral("名单.rtf")));
    ASSERT_TRUE(rtfFile.open(QIODevice::ReadOnly));
    const QByteArray rtf = rtfFile.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("\\u24352?\\u19977?")); // 张三
    EXPECT_TRUE(rtf.contains("123.95"));
    EXPECT_FALSE(rtf.contains("pw1"));
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be plain ASCII";
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
}

TEST_P(ExportTest, ExtensionRulesCancelAndTheDirectForm) {
    // A chosen name that ends in another kind's extension keeps it and gets the chosen kind's
    // extension appended, so list.xls becomes list.xls.csv. upper.CSV already ends with the CSV
    // extension, ignoring case, and is kept as it is.
    choose(out(QStringLiteral("list.xls")), ExportKind::Csv);
    ASSERT_TRUE(ExportGrid(grid.get(), QStringLiteral("名单"), true, false));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("list.xls.csv"))));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("list.xls"))));
    EXPECT_TRUE(prompts->shown().empty()); // no report asked for

    choose(out(QStringLiteral("upper.CSV")), ExportKind::Csv);
    ASSERT_TRUE(ExportGrid(grid.get(), QStringLiteral("名单"), true, false));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("upper.CSV"))));

    choose(QString(), ExportKind::Csv); // cancelled
    // A cancelled dialog makes ExportGrid return false and show nothing.
    EXPECT_FALSE(ExportGrid(grid.get(), QStringLiteral("名单"), true, true));
    EXPECT_TRUE(prompts->shown().empty());

    // Any call to the chooser now fails the test, which proves the direct form asks nothing.
    setExportFileChooser(
        [](QWidget*, const QString&, const QString&, const QString&) -> std::optional<ExportChoice> {
            ADD_FAILURE() << "no dialog expected";
            return std::nullopt;
        });
    // With the dialog flag off, the second argument is the path itself and Excel is the kind used,
    // so direct becomes direct.xlsx.
    ASSERT_TRUE(ExportGrid(grid.get(), out(QStringLiteral("direct")), false, true));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("direct.xlsx"))));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));
}

TEST_P(ExportTest, FailedExportSaysWhyAndLeavesNoFile) {
    // A plain file stands where a directory is needed, so plainfile/sub/名单 cannot be created.
    QFile blocker(out(QStringLiteral("plainfile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (ExportKind kind : {ExportKind::Excel, ExportKind::Csv}) {
        prompts->clear();
        choose(out(QStringLiteral("plainfile/sub/名单")), kind);
        // Both kinds return false and show exactly one error prompt giving the reason.
        EXPECT_FALSE(ExportGrid(grid.get(), QStringLiteral("名单"), true, true));
        ASSERT_EQ(prompts->shown().size(), 1u);
        EXPECT_TRUE(prompts->lastText().startsWith(QStringLiteral("数据导出失败！原因：\n")));
        EXPECT_EQ(prompts->shown().back().caption, kCaptionError);
    }
    // a file that exists is replaced only by a complete new one; no temporary files stay behind
    choose(out(QStringLiteral("keep")), ExportKind::Excel);
    // Exporting twice to the same name replaces keep.xlsx, and a listing that includes hidden
    // files shows no leftover temporary files.
    ASSERT_TRUE(ExportGrid(grid.get(), QStringLiteral("名单"), true, false));
    ASSERT_TRUE(ExportGrid(grid.get(), QStringLiteral("名单"), true, false));
    QStringList left = QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("keep.xlsx"), QStringLiteral("plainfile")}));
}

TEST_P(ExportTest, FileNameRule) {
    // exportFileName keeps a name that already ends with the kind's extension, ignoring case, and
    // otherwise appends that extension.
    EXPECT_EQ(exportFileName(QStringLiteral("list.xls"), ExportKind::Csv), QStringLiteral("list.xls.csv"));
    EXPECT_EQ(exportFileName(QStringLiteral("a.HTM"), ExportKind::Html), QStringLiteral("a.HTM"));
    EXPECT_EQ(exportFileName(QStringLiteral("a.xls"), ExportKind::Excel), QStringLiteral("a.xls.xlsx"));
    EXPECT_EQ(exportFileName(QStringLiteral("b"), ExportKind::Text), QStringLiteral("b.txt"));
    EXPECT_EQ(exportFileName(QStringLiteral("c.rtf"), ExportKind::Rtf), QStringLiteral("c.rtf"));
}

// Instantiated for SQLite only.
INSTANTIATE_TEST_SUITE_P(Db, ExportTest, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);
