// Every export kind read back the way a school office opens it: a spreadsheet program (ssconvert of
// Gnumeric) for .xlsx, CSV and HTML, a word processor's view of the RTF page and table.
#include "basewinfixture.h"

#include "common/grid/datagrid.h"
#include "common/grid/gridexport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace tavu;
using namespace tavu::test;

// Lets GoogleTest failure messages show a QString as its first 80 characters, an ellipsis and its
// length in parentheses. A failed comparison of the 40,000-character remark stays readable this
// way; a 100-character text prints 80 characters, then "(100)".
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << (s.size() > 80 ? s.left(80) + QStringLiteral("…") : s).toStdString() << "\" (" << s.size()
        << ")";
}
// Prints each item in its own square brackets, so empty cells show as [] and are still visible.
// For example, a, "" and b print as [a] [] [b].
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("] [")).toStdString() << ']';
}

namespace {

using Rows = QVector<QStringList>;

// Comma-separated values as a spreadsheet writes them (quotes doubled inside quoted fields).
Rows parseCsv(const QString& text) {
    Rows rows;
    QStringList row;
    QString cell;
    // quoted is true between an opening quote and the quote that closes it; while it is set,
    // commas and line breaks are cell text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // A doubled quote inside a quoted field is one literal quote, so "b""c" yields
                // b"c; the index then skips the second quote of the pair.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    // Any other quote closes quoting; text after it, up to the next comma or line
                    // end, still joins the same cell.
                    quoted = false;
                }
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            // A quote opens quoting even in the middle of an unquoted cell.
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // CR, LF and CR LF each end a row once, so Windows line ends give no empty rows
            // between records.
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            row << cell;
            cell.clear();
            rows << row;
            row.clear();
        } else {
            cell += ch;
        }
    }
    // The last line is kept even without a final line break, while a file that ends in one adds no
    // empty row.
    if (!cell.isEmpty() || !row.isEmpty()) rows << (row << cell);
    return rows;
}

// What a spreadsheet program shows of a file: its first sheet as displayed texts (or, with raw,
// the cell values without their number formats).
std::optional<Rows> openInSpreadsheet(const QString& file, const QString& work, bool raw = false) {
    // The output name differs for the displayed and raw reads, so the two do not overwrite each
    // other. The old file is removed first so a result from an earlier call is not read back.
    const QString out = QDir(work).filePath(QStringLiteral("shown-%1.csv").arg(raw ? 1 : 0));
    QFile::remove(out);
    QStringList args;
    // format=preserve writes each cell as displayed under its number format, and format=raw writes
    // the stored value. The -T exporter writes the sheet as text that parseCsv splits.
    args << QStringLiteral("-O") << (raw ? QStringLiteral("format=raw") : QStringLiteral("format=preserve"));
    args << QStringLiteral("-T") << QStringLiteral("Gnumeric_stf:stf_assistant") << file << out;
    QProcess p;
    p.start(QStringLiteral("ssconvert"), args);
    // waitForFinished is false after a two-minute timeout or when ssconvert could not start.
    // ADD_FAILURE records the failure with its error output and lets the caller's ASSERT_TRUE stop
    // the test.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ssconvert failed on " << file.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QFile f(out);
    // If no output file was produced, this returns nullopt without recording a failure; every
    // caller asserts on the result.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Gnumeric shows a minus sign as U+2212
    return parseCsv(QString::fromUtf8(f.readAll()).replace(QChar(0x2212), QLatin1Char('-')));
}

// The table of an RTF document as a word processor lays it out: one list of cell texts per row.
Rows rtfTableText(const QByteArray& rtf) {
    Rows rows;
    QStringList row;
    QString cell;
    // depth counts open braces. skipDepth holds the depth of the font table group while the parser
    // is inside it, and -1 otherwise, so font names never reach a cell.
    int depth = 0;
    int skipDepth = -1; // inside a destination group that holds no text
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            ++depth;
            // Only a group opening with \fonttbl is skipped. The outermost one sets skipDepth, so
            // the nested font groups inside it do not move it.
            if (rtf.mid(i, 10) == "{\\fonttbl{" || rtf.mid(i, 9) == "{\\fonttbl") {
                if (skipDepth < 0) skipDepth = depth;
            }
            continue;
        }
        if (ch == '}') {
            // Leaving the group that set skipDepth resumes collecting text. The comparison comes
            // before the decrement because skipDepth was recorded after the increment.
            if (depth == skipDepth) skipDepth = -1;
            --depth;
            continue;
        }
        // Raw line breaks in the RTF source only lay out the file and are not text; line breaks
        // inside a cell come from \line.
        if (ch == '\r' || ch == '\n') continue;
        if (ch != '\\') {
            // Any other unescaped byte is cell text. The export is plain ASCII, so the Latin-1
            // conversion gives the same character.
            if (skipDepth < 0) cell += QLatin1Char(ch);
            continue;
        }
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
        // An escaped backslash or brace is literal text.
        if (next == '\\' || next == '{' || next == '}') {
            if (skipDepth < 0) cell += QLatin1Char(next);
            ++i;
            continue;
        }
        // A control word is its letters, then an optional sign or first digit, then further digits
        // as its argument, then one delimiting space that is consumed with it. For example,
        // "\cellx1440 " gives the word cellx and the argument 1440.
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
            ++k;
        const QByteArray arg = rtf.mid(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ') ++k;
        // i is set one short of the next unread byte because the for loop increments it.
        i = k - 1;
        // Control words inside the font table are parsed only so they can be skipped.
        if (skipDepth >= 0) continue;
        if (word == "u") {
            cell += QChar(char16_t(qint16(arg.toInt())));
            if (i + 1 < rtf.size() && rtf[i + 1] == '?') ++i; // the \uc1 stand-in
        } else if (word == "cell") {
            // \cell closes the current cell and starts a new one.
            row << cell;
            cell.clear();
        } else if (word == "row") {
            // \row closes the row and discards anything collected since the last \cell.
            rows << row;
            row.clear();
            cell.clear();
        } else if (word == "line") {
            // \line and \tab become a line break and a tab inside the cell; every other control
            // word adds nothing.
            cell += QLatin1Char('\n');
        } else if (word == "tab") {
            cell += QLatin1Char('\t');
        }
    }
    return rows;
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prints one archive entry through unzip -p and returns its UTF-8 text. The result is empty if
// unzip fails or gives up after 20 seconds; the exit status is not checked, so callers see a
// failure as a missing substring.
QString unzipped(const QString& file, const QString& entry) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
    unzip.waitForFinished(20000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Returns the permission bits of path, including setuid, setgid and sticky, or 0 when stat fails.
mode_t fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the process umask for a scope.
struct UmaskScope {
    // umask returns the mask it replaces, and the destructor puts that mask back. The mask is
    // process-wide, so it covers every file the export creates inside the scope.
    explicit UmaskScope(mode_t m) : old(::umask(m)) {}
    ~UmaskScope() { ::umask(old); }
    mode_t old;
};

// 39,990 wide characters plus ten digits make 40,000, which is above the 32,767 characters the
// refusal message gives as a spreadsheet cell's limit.
const QString kLongText = QString(39990, QChar(u'长')) + QStringLiteral("0123456789"); // 40,000
// Two Chinese characters, one character beyond the basic plane that takes two UTF-16 units, and
// one more: four characters in five units.
const QString kNonBasic = QStringLiteral("张三") + QString::fromUcs4(U"\U00020BB7") + QStringLiteral("林");

// Holds a two-row student table in a nine-column DataGrid, with a replaced export chooser so each
// export goes straight to a named file and kind without a dialog.
class ExportReadBackTest : public BaseWinFixture {
protected:
    void SetUp() override {
        BaseWinFixture::SetUp();
        conn().exec(QStringLiteral("create table t_Stu (Code varchar(20) primary key, Name varchar(50), "
                                   "Dept varchar(10), Zip varchar(10), Phone varchar(20), IdNo varchar(18), "
                                   "Born varchar(10), Remark text, Fee integer)"));
        // The first row holds the hard cases: a 15-digit code, codes with leading zeros, a phone
        // with a plus, an ID ending in X, a date, a formula-like remark and fee 12345. The second
        // holds a minus-sign phone, a 15-digit ID, two nulls, the 40,000-character remark and fee
        // -5. Ordered by Code, the 2023 row comes first because digits sort before letters.
        const QVariantList rows[] = {
            {QStringLiteral("202301010000123"), kNonBasic, QStringLiteral("001"), QStringLiteral("010010"),
             QStringLiteral("+8613800000000"), QStringLiteral("11010519491231002X"),
             QStringLiteral("2024-03-05"), QStringLiteral("=1+2"), 12345},
            {QStringLiteral("S02"), QStringLiteral("李四"), QStringLiteral("010"), QVariant(),
             QStringLiteral("-5"), QStringLiteral("110105491231002"), QVariant(), kLongText, -5}};
        for (const QVariantList& r : rows) {
            QVariantMap params;
            // The placeholder names p0 to p8 follow the value positions in each row.
            for (int i = 0; i < r.size(); ++i)
                params.insert(QStringLiteral("p%1").arg(i), r[i]);
            conn().exec(
                QStringLiteral("insert into t_Stu values (:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
                params);
        }
        ds = std::make_unique<db::DataSet>(&conn());
        ds->setCommandText(QStringLiteral("select * from t_Stu order by Code"));
        ds->open();
        grid = std::make_unique<DataGrid>();
        const auto col = [](const char* f, const char* t,
                            db::ColumnSpec::Kind k = db::ColumnSpec::Kind::Text) {
            db::ColumnSpec c;
            c.field = QString::fromUtf8(f);
            c.title = QString::fromUtf8(t);
            c.kind = k;
            return c;
        };
        // Born is the only date column and every other column is text. Fee becomes money only
        // through setMoneyFields below, which makes the stored 12345 export as 123.45 and -5 as
        // -0.05.
        grid->setDataSet(ds.get(), {col("Code", "学号"), col("Name", "姓名"), col("Dept", "系别代码"),
                                    col("Zip", "邮编"), col("Phone", "电话"), col("IdNo", "身份证号"),
                                    col("Born", "出生日期", db::ColumnSpec::Kind::Date),
                                    col("Remark", "备注"), col("Fee", "金额")});
        grid->setMoneyFields({QStringLiteral("Fee")});
        // These widths, 160 and 300, are checked later against the xlsx column widths.
        grid->setColumnWidth(0, 160);
        grid->setColumnWidth(7, 300);
        // Saves the chooser in force and installs none; TearDown restores the saved one.
        old = setExportFileChooser({});
    }
    void TearDown() override {
        setExportFileChooser(old);
        grid.reset();
        ds.reset();
        BaseWinFixture::TearDown();
    }
    // Replaces the chooser with one that answers every dialog with this file and kind, and clears
    // earlier prompts so lastText and shown refer only to this export. Returns ExportGrid's
    // result; from selects a grid other than the fixture's.
    bool exportTo(const QString& name, ExportKind kind, DataGrid* from = nullptr) {
        setExportFileChooser([name, kind](QWidget*, const QString&, const QString&,
                                          const QString&) -> std::optional<ExportChoice> {
            return ExportChoice{name, kind};
        });
        prompts->clear();
        return ExportGrid(from ? from : grid.get(), QStringLiteral("名单"), true, true);
    }
    QString out(const QString& name) const { return QDir(outDir.path()).filePath(name); }
    // What the grid shows, row by row, titles first.
    Rows shownByGrid() const {
        const GridTable t = grid->snapshot();
        Rows rows{t.titles};
        for (const QStringList& r : t.rows)
            rows << r;
        return rows;
    }
    // Tests that read files back through ssconvert skip when it is not found on the executable
    // path.
    static bool haveSpreadsheet() {
        return !QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty();
    }

    std::unique_ptr<db::DataSet> ds;
    std::unique_ptr<DataGrid> grid;
    ExportFileChooser old;
    // Every export and every ssconvert output is written here, and QTemporaryDir removes it with
    // the fixture.
    QTemporaryDir outDir;
};

} // namespace

TEST_P(ExportReadBackTest, CsvAndHtmlOpenWithoutRunningFormulasAndWithEveryText) {
    if (!haveSpreadsheet()) GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    // table[0] is the titles row, followed by the 2023 row and the S02 row.
    const Rows table = shownByGrid();
    ASSERT_EQ(table.size(), 3);
    ASSERT_EQ(table[1][7], QStringLiteral("=1+2"));
    ASSERT_EQ(table[2][7].size(), 40000);
    for (const auto& [kind, file] :
         {std::pair{ExportKind::Csv, "名单.csv"}, std::pair{ExportKind::Html, "名单.htm"}}) {
        SCOPED_TRACE(file);
        const QString path = out(QString::fromUtf8(file));
        ASSERT_TRUE(exportTo(path, kind));
        EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));
        // This is the displayed read; the raw read further down gives stored values.
        const std::optional<Rows> shown = openInSpreadsheet(path, outDir.path());
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->size(), 3);
        EXPECT_EQ(shown->at(0), table[0]); // titles
        const QStringList& r1 = shown->at(1);
        const QStringList& r2 = shown->at(2);
        ASSERT_GE(r1.size(), 9);
        ASSERT_GE(r2.size(), 9);
        EXPECT_EQ(r1[1], kNonBasic); // Chinese, with a character beyond the basic plane
        EXPECT_EQ(r1[5], QStringLiteral("11010519491231002X"));
        // Fee 12345 shows as 123.45, and the money goes out as a number, not text.
        EXPECT_EQ(r1[8], QStringLiteral("123.45")); // numbers stay numbers
        EXPECT_EQ(r2[8], QStringLiteral("-0.05"));
        // the date opens as a date (a day number under the reader's own date format)
        const std::optional<Rows> raw = openInSpreadsheet(path, outDir.path(), true);
        ASSERT_TRUE(raw && raw->size() == 3 && raw->at(1).size() >= 9);
        EXPECT_EQ(raw->at(1)[6], QStringLiteral("45356"));
        EXPECT_EQ(r2[3], QString()); // the empty cells stay empty
        EXPECT_EQ(r2[6], QString());
        EXPECT_EQ(r2[7], kLongText); // the whole 40,000 characters
        // Only the CSV keeps these three as typed. For HTML, Gnumeric reads cells as if typed in,
        // so the text style is checked in the markup below instead.
        if (kind == ExportKind::Csv) {
            EXPECT_EQ(r1[7], QStringLiteral("=1+2")); // shown as typed, not as 3
            EXPECT_EQ(r1[4], QStringLiteral("+8613800000000"));
            EXPECT_EQ(r2[4], QStringLiteral("-5"));
        }
    }

    // CSV carries its encoding for spreadsheet programs that would otherwise guess a local code page
    EXPECT_TRUE(readAll(out(QStringLiteral("名单.csv"))).startsWith("\xEF\xBB\xBF"));

    // Gnumeric reads HTML cells as if typed in and ignores the text cell style that Excel and WPS
    // honour, so the style is checked here: every text cell that could lose its form carries it.
    const QString htm = QString::fromUtf8(readAll(out(QStringLiteral("名单.htm"))));
    EXPECT_TRUE(htm.contains(QStringLiteral(".t { mso-number-format:\"\\@\"; }")));
    EXPECT_TRUE(htm.contains(QStringLiteral(".d { mso-number-format:\"yyyy\\-mm\\-dd\"; }")));
    EXPECT_TRUE(htm.contains(QStringLiteral("<td class=\"d\">2024-03-05</td>")));
    // Each value a reader could turn into a number, a formula or a shorter code must sit in a
    // text-styled cell. These are the leading zeros, the 15- and 18-character IDs, the plus, the
    // equals sign and the minus.
    for (const QString& code : {QStringLiteral("001"), QStringLiteral("010010"), QStringLiteral("010"),
                                QStringLiteral("202301010000123"), QStringLiteral("110105491231002"),
                                QStringLiteral("11010519491231002X"), QStringLiteral("+8613800000000"),
                                QStringLiteral("=1+2"), QStringLiteral("-5")})
        EXPECT_TRUE(htm.contains(QStringLiteral("<td class=\"t\">") + code + QStringLiteral("</td>")))
            << code.toStdString();
    // Money is an unstyled, right-aligned number cell.
    EXPECT_TRUE(htm.contains(QStringLiteral("<td align=\"right\">123.45</td>")));
    // The markup contains no &nbsp;, so the empty cells hold nothing and read back as empty text.
    EXPECT_FALSE(htm.contains(QStringLiteral("&nbsp;")));
}

// CSV of addresses over two lines and of numbers longer than a spreadsheet's number holds (student
// numbers stored as numbers, ID-card numbers stored as text, 16 to 18 digits): each address stays one
// cell, quoted, and each number opens with every digit; a short number goes out as it is.
TEST_P(ExportReadBackTest, CsvQuotesLineBreaksAndKeepsEveryDigitOfLongNumbers) {
    conn().exec(QStringLiteral(
        "create table t_Long (Code varchar(20) primary key, StuNum integer, IdNo varchar(20), Addr text)"));
    // The integers 2024000100020003 and 123456789012345678 have 16 and 18 digits, and S03 has a
    // five-digit number and a null address. The addresses carry an LF, a CR LF, a comma and
    // quotes.
    const QVariantList rows[] = {
        {QStringLiteral("S01"), Q_INT64_C(2024000100020003), QStringLiteral("110105194912310021"),
         QStringLiteral("北湖路1号\n3栋201室")},
        {QStringLiteral("S02"), Q_INT64_C(123456789012345678), QStringLiteral("11010519491231002X"),
         QStringLiteral("南山路2号,\r\n\"东\"门")},
        {QStringLiteral("S03"), 12345, QStringLiteral("12345678901234567"), QString()},
    };
    for (const QVariantList& r : rows)
        conn().exec(QStringLiteral("insert into t_Long values (:a, :b, :c, :d)"),
                    {{QStringLiteral("a"), r[0]},
                     {QStringLiteral("b"), r[1]},
                     {QStringLiteral("c"), r[2]},
                     {QStringLiteral("d"), r[3]}});
    db::DataSet longs(&conn());
    longs.setCommandText(QStringLiteral("select * from t_Long order by Code"));
    longs.open();
    DataGrid g;
    const auto col = [](const char* f, const char* t) {
        db::ColumnSpec c;
        c.field = QString::fromUtf8(f);
        c.title = QString::fromUtf8(t);
        return c;
    };
    g.setDataSet(&longs, {col("Code", "学号"), col("StuNum", "学籍号"), col("IdNo", "身份证号"),
                          col("Addr", "家庭住址")});
    const GridTable shown = g.snapshot();
    ASSERT_EQ(shown.rows.size(), 3);
    ASSERT_EQ(shown.rows[1][1], QStringLiteral("123456789012345678"));
    // The grid shows the 18-digit number whole and marks column 1 as numeric, so the export has to
    // keep every digit of a numeric column.
    ASSERT_TRUE(shown.numeric.value(1));

    const QString path = out(QStringLiteral("地址.csv"));
    ASSERT_TRUE(exportTo(path, ExportKind::Csv, &g));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));
    // as written: the line breaks inside quotes, a quote doubled, so the file has a line per grid row
    QString text = QString::fromUtf8(readAll(path));
    // A leading U+FEFF is dropped so parseCsv does not fold it into the first title.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    EXPECT_TRUE(text.contains(QStringLiteral(",\"北湖路1号\n3栋201室\"\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(",\"南山路2号,\r\n\"\"东\"\"门\"\r\n"))) << text.toStdString();
    const Rows written = parseCsv(text);
    // Four rows, the titles and three records, because line breaks inside quotes stay in their
    // cells.
    ASSERT_EQ(written.size(), 4);
    EXPECT_EQ(written[0], shown.titles);
    EXPECT_EQ(written[1][3], shown.rows[0][3]);
    EXPECT_EQ(written[2][3], shown.rows[1][3]);
    EXPECT_EQ(written[3][1], QStringLiteral("12345")); // a number a spreadsheet holds goes out bare

    // The checks on the written text above run even without ssconvert; only the read-back is
    // skipped.
    if (!haveSpreadsheet()) GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    const std::optional<Rows> opened = openInSpreadsheet(path, outDir.path());
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->size(), 4);
    EXPECT_EQ(opened->at(0), shown.titles);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        QStringList got = opened->at(r + 1);
        // A row read back with fewer cells, as S03's may be with its empty address, is padded to
        // the grid's four columns before comparing.
        while (got.size() < 4)
            got << QString();
        EXPECT_EQ(got, shown.rows[r]); // every digit, and each address in one cell
    }
}

TEST_P(ExportReadBackTest, XlsxKeepsCodesAndDatesAndRefusesToLoseALongText) {
    if (!haveSpreadsheet()) GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
    const QString path = out(QStringLiteral("名单.xlsx"));
    // An earlier export stays as it was when the new one cannot be complete.
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    EXPECT_FALSE(exportTo(path, ExportKind::Excel));
    // Exactly one prompt is shown: the refusal that names row 2, the remark column, 40000 and the
    // limit 32767.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(
        prompts->lastText(),
        QStringLiteral("数据导出失败！原因：\n第2行“备注”栏的内容有40000个字符，超过了电子表格一个单元格最多"
                       "能存放的32767个字符，不能完整导出到电子表格文件。请改为导出CSV或文本文件。"));
    EXPECT_EQ(readAll(path), QByteArray("earlier"));
    // Hidden files are listed too, so a temporary file left beside the target would show up.
    QStringList left = QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("名单.xlsx")});

    // A text of exactly the limit goes in whole.
    const QString atLimit = QString(32757, QChar(u'长')) + QStringLiteral("0123456789");
    // Record 1 is the S02 row, as the length check on shown row 2 below confirms.
    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("Remark"), atLimit);
    ds->post();
    ASSERT_TRUE(exportTo(path, ExportKind::Excel));
    EXPECT_EQ(prompts->lastText(), QStringLiteral("恭喜您！数据已经成功导出！"));

    const std::optional<Rows> shown = openInSpreadsheet(path, outDir.path());
    ASSERT_TRUE(shown);
    const Rows table = shownByGrid();
    ASSERT_EQ(shown->size(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QStringList& expected = table[r];
        QStringList got = shown->at(r);
        // Rows are padded because the displayed read may end a row early at empty cells.
        while (got.size() < expected.size())
            got << QString();
        EXPECT_EQ(got, expected); // every cell as the grid shows it: codes, "=1+2", the date, the long text
    }
    EXPECT_EQ(shown->at(1)[2], QStringLiteral("001"));
    EXPECT_EQ(shown->at(1)[6], QStringLiteral("2024-03-05"));
    EXPECT_EQ(shown->at(2)[7].size(), 32767);

    // the date is a date (a day number under its format), money a number, codes texts
    const std::optional<Rows> raw = openInSpreadsheet(path, outDir.path(), true);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->at(1)[6], QStringLiteral("45356"));
    EXPECT_EQ(raw->at(1)[8], QStringLiteral("123.45"));
    EXPECT_EQ(raw->at(1)[0], QStringLiteral("202301010000123"));

    // title row frozen, column widths from the grid, this program's name in the properties
    const QString sheet = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("ySplit=\"1\"")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("state=\"frozen\"")));
    // Captures each <col> element's first column, counted from 1, and its width; grid column 0 is
    // sheet column 1.
    const QRegularExpression colRe(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""));
    QHash<int, double> widths;
    for (auto it = colRe.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        widths.insert(m.captured(1).toInt(), m.captured(2).toDouble());
    }
    // Sheet widths times 7 must be within 10 of the grid's widths: 160 and 300 as set, and the
    // fitted width of grid column 1.
    EXPECT_NEAR(widths.value(1) * 7, 160, 10);
    EXPECT_NEAR(widths.value(8) * 7, 300, 10);
    EXPECT_NEAR(widths.value(2) * 7, grid->columnWidth(1), 10);
    const QString app = unzipped(path, QStringLiteral("docProps/app.xml"));
    EXPECT_TRUE(app.contains(QStringLiteral("<Application>") +
                             QCoreApplication::applicationName().toHtmlEscaped() +
                             QStringLiteral("</Application>")))
        << app.toStdString();
    EXPECT_FALSE(app.contains(QStringLiteral("Microsoft")));
}

TEST_P(ExportReadBackTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    // A short remark lets the Excel export succeed, since the 40,000-character one would be
    // refused.
    ds->setRecNo(1);
    ds->edit();
    ds->setValue(QStringLiteral("Remark"), QStringLiteral("短"));
    ds->post();
    for (const auto& [kind, file] :
         {std::pair{ExportKind::Excel, "mode.xlsx"}, std::pair{ExportKind::Csv, "mode.csv"},
          std::pair{ExportKind::Rtf, "mode.rtf"}}) {
        SCOPED_TRACE(file);
        const QString path = out(QString::fromUtf8(file));
        {
            // A new file gets 0644 under umask 022 and 0640 under 027, which is 0666 with the
            // mask's bits removed: for example, 0666 & ~027 = 0640.
            UmaskScope mask(022);
            ASSERT_TRUE(exportTo(path, kind));
            EXPECT_EQ(fileMode(path), 0644u);
        }
        // The file is removed so the next export creates it again rather than replacing it.
        QFile::remove(path);
        {
            UmaskScope mask(027);
            ASSERT_TRUE(exportTo(path, kind));
            EXPECT_EQ(fileMode(path), 0640u);
        }
        // The file now exists with mode 0664. Under umask 077 a new file would get 0600, so seeing
        // 0664 afterwards shows the replacement kept the existing mode.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        {
            UmaskScope mask(077);
            ASSERT_TRUE(exportTo(path, kind));
            EXPECT_EQ(fileMode(path), 0664u); // the replaced file's mode
        }
    }
}

TEST_P(ExportReadBackTest, RtfTableFitsThePageRepeatsItsTitlesAndHoldsEveryText) {
    const QString path = out(QStringLiteral("名单.rtf"));
    ASSERT_TRUE(exportTo(path, ExportKind::Rtf));
    const QByteArray rtf = readAll(path);
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be plain ASCII";

    // what a word processor shows in the table: every cell as the grid shows it
    EXPECT_EQ(rtfTableText(rtf), shownByGrid());

    // pageOf reads the first \paperw, \paperh, \margl and \margr numbers, with -1 when one is
    // absent, and the largest \cellx. The regex needs digits right after the word, so \marglsxn
    // does not count as \margl.
    const auto pageOf = [](const QByteArray& doc) {
        const auto number = [&](const char* word) {
            const QRegularExpression re(QStringLiteral("\\\\%1(\\d+)").arg(QLatin1String(word)));
            const auto m = re.match(QString::fromLatin1(doc));
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        int widest = 0;
        const QRegularExpression cellx(QStringLiteral("\\\\cellx(\\d+)"));
        for (auto it = cellx.globalMatch(QString::fromLatin1(doc)); it.hasNext();)
            widest = std::max(widest, it.next().captured(1).toInt());
        struct Page {
            int width, height, left, right, widest;
            bool landscape;
        };
        return Page{number("paperw"), number("paperh"),
                    number("margl"),  number("margr"),
                    widest,           doc.contains("\\landscape") && doc.contains("\\lndscpsxn")};
    };

    // nine columns with an identity number and a long remark: landscape A4, within the margins
    const auto page = pageOf(rtf);
    EXPECT_TRUE(page.landscape);
    EXPECT_EQ(page.width, 16838);
    EXPECT_EQ(page.height, 11906);
    EXPECT_LE(page.widest, page.width - page.left - page.right);
    // the title row repeats on every page; the other rows do not
    EXPECT_EQ(rtf.count("\\trhdr"), 1);
    EXPECT_LT(rtf.indexOf("\\trhdr"), rtf.indexOf("\\row"));

    // a narrow table stays portrait; thirty-four columns still fit the landscape page
    GridTable narrow;
    narrow.titles = {QStringLiteral("代码"), QStringLiteral("名称")};
    narrow.numeric = {false, false};
    narrow.rows = {{QStringLiteral("001"), QStringLiteral("信息技术系")}};
    const auto small = pageOf(rtfText(narrow));
    EXPECT_FALSE(small.landscape);
    EXPECT_EQ(small.width, 11906);
    EXPECT_LE(small.widest, small.width - small.left - small.right);
    EXPECT_GT(small.widest, 0);

    GridTable wide;
    // The wide table has 34 columns, each holding an 18-character ID, on two rows.
    for (int c = 0; c < 34; ++c) {
        wide.titles << QStringLiteral("第%1栏标题").arg(c + 1);
        wide.numeric << false;
    }
    QStringList line;
    for (int c = 0; c < 34; ++c)
        line << QStringLiteral("110105194912310021");
    wide.rows = {line, line};
    const QByteArray wideRtf = rtfText(wide);
    const auto big = pageOf(wideRtf);
    EXPECT_TRUE(big.landscape);
    EXPECT_LE(big.widest, big.width - big.left - big.right);
    // Fitting the page still loses no cell text.
    EXPECT_EQ(rtfTableText(wideRtf), (Rows{wide.titles, line, line}));
}

// Runs each test of the suite once, with SQLite as the only database kind.
INSTANTIATE_TEST_SUITE_P(Db, ExportReadBackTest, ::testing::Values(db::DbKind::SQLite), TAVU_DB_KIND_NAME);
