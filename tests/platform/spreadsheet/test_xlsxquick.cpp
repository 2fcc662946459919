// The quick reader of a workbook's XML parts: what it reads is what the general XML reader reads,
// and whatever the general reader refuses it leaves alone; cells come out the same either way.

#include "platform/spreadsheet/firstsheet.h"
#include "platform/spreadsheet/xlsxscan.h"
#include "tests/support/sheetfiles.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <optional>

using namespace tavu;

namespace {

// Elements and texts as a list: "<name" (with "=value" of an attribute "b"), ">name", "'text'"
// (adjacent texts joined).
QStringList generalTrace(const QByteArray& xml, bool& failed) {
    QStringList out;
    QXmlStreamReader x(xml);
    QString text;
    bool inText = false;
    // Text from consecutive Characters events (plain text, resolved references, CDATA) is
    // collected in one buffer and written as a single quoted entry. This makes the trace
    // independent of where the reader splits text.
    const auto flush = [&] {
        if (inText) out << QLatin1Char('\'') + text + QLatin1Char('\'');
        text.clear();
        inText = false;
    };
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            flush();
            out << QLatin1Char('<') + x.name().toString() +
                       (x.attributes().hasAttribute(QLatin1String("b"))
                            ? QLatin1Char('=') + x.attributes().value(QLatin1String("b")).toString()
                            : QString());
            break;
        case QXmlStreamReader::EndElement:
            flush();
            out << QLatin1Char('>') + x.name().toString();
            break;
        // Whitespace is dropped only while nothing at all has been recorded. The line break after
        // a declaration therefore leaves no entry, but whitespace between later elements (the
        // space between </b> and <c/> in "plain") is kept as a text entry.
        case QXmlStreamReader::Characters:
            if (x.isWhitespace() && !inText && out.isEmpty()) break; // before the document element
            text += x.text().toString();
            inText = true;
            break;
        default:
            break;
        }
    }
    flush();
    // Only the error flag is reported. The trace up to the error is still returned, and the test
    // reads it only for cases the quick reader must accept.
    failed = x.hasError();
    return out;
}

// The same through the quick reader; nullopt when it gives up.
std::optional<QStringList> quickTrace(const QByteArray& xml) {
    QStringList out;
    sheet::QuickXml x(xml);
    QString text, piece;
    bool inText = false;
    const auto flush = [&] {
        if (inText) out << QLatin1Char('\'') + text + QLatin1Char('\'');
        text.clear();
        inText = false;
    };
    // The loop leaves only through End, which returns the trace, or through a refusal, which
    // returns nullopt. A refusal can come from Fail or from a false return of attribute() or
    // text().
    for (;;) {
        switch (x.next()) {
        case sheet::QuickXml::StartElement: {
            flush();
            QByteArrayView b;
            bool found = false;
            // A false return gives up on the whole document. found separately tells whether "b"
            // was present, so an element without it traces as its bare name.
            if (!x.attribute("b", b, found)) return std::nullopt;
            // localName drops any prefix, so "<x:a" traces as "<a". This matches
            // QXmlStreamReader::name(), which also gives the local name, as the "prefixes" case
            // requires.
            out << QLatin1Char('<') + QString::fromUtf8(x.localName()) +
                       (found ? QLatin1Char('=') + QString::fromUtf8(b) : QString());
            break;
        }
        case sheet::QuickXml::EndElement:
            flush();
            out << QLatin1Char('>') + QString::fromUtf8(x.localName());
            break;
        case sheet::QuickXml::Text:
            // Each piece is appended to the same buffer the flush lambda empties. The quick reader
            // may therefore cut text in different places than the general one and still give an
            // equal trace.
            if (!x.text(piece)) return std::nullopt;
            text += piece;
            inText = true;
            break;
        case sheet::QuickXml::End:
            flush();
            return out;
        case sheet::QuickXml::Fail:
            return std::nullopt;
        }
    }
}

// One temporary directory is made on first use and shared by every workbook in the test binary.
// QTemporaryDir removes it with its contents when the static is destroyed at exit.
QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

// A workbook whose sheet (and shared strings, when given) are the given XML.
QString workbook(const QByteArray& sheetXml, const QByteArray& strings = {}) {
    // The sheet part is always replaced. The shared strings part is replaced only when strings are
    // given, so callers passing only a sheet keep the supplied strings part.
    auto parts = test::xlsxParts({});
    for (auto& p : parts) {
        if (p.first == QLatin1String("xl/worksheets/sheet1.xml")) p.second = sheetXml;
        if (!strings.isEmpty() && p.first == QLatin1String("xl/sharedStrings.xml")) p.second = strings;
    }
    // Each call writes a new numbered file (quick1.xlsx, quick2.xlsx, …), so a path returned
    // earlier is not overwritten by a later workbook.
    static int serial = 0;
    const QString path = dir().filePath(QStringLiteral("quick%1.xlsx").arg(++serial));
    // EXPECT is used because gtest's ASSERT cannot be used in a function that returns a value. A
    // failed write is recorded and the path is still returned.
    EXPECT_TRUE(test::writeZip(path, parts));
    return path;
}

} // namespace

TEST(QuickXml, ReadsWhatTheGeneralReaderReadsAndNothingItRefuses) {
    const struct {
        const char* what;
        QByteArray xml;
        // When false, the case only requires the quick reader to give up. The general reader may
        // accept it (a document type or another encoding) or fail on it.
        bool quick; // must the quick reader take it
    } cases[] = {
        {"plain", "<a><b x=\"1\">t</b> <c/></a>", true},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a>x</a>", true},
        {"byte order mark", "\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>", true},
        {"references", "<a>&lt;&amp;&#20013;&#x6587;&quot;&apos;&gt;</a>", true},
        {"line ends", "<a>1\r\n2\r3\n4</a>", true},
        {"cdata", "<a><![CDATA[<x>&amp;]]>y</a>", true},
        {"prefixes", "<x:a xmlns:x=\"urn:x\"><x:b/><y:c xmlns:y=\"urn:y\">1</y:c></x:a>", true},
        {"comment and instruction", "<a><!-- note --><?keep this?>t</a>", true},
        {"single quotes", "<a b='1' c = \"2\"/>", true},
        {"the replacement character itself", "<a>\xEF\xBF\xBD</a>", true},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"GBK\"?><a/>", false},
        {"document type", "<!DOCTYPE a><a/>", false},
        {"entity in an attribute", "<a b=\"&amp;\"/>", false},
        {"unknown entity", "<a>&nbsp;</a>", false},
        {"end tag that does not match", "<a><b></a></b>", false},
        {"cut short", "<a><b>", false},
        {"two roots", "<a/><b/>", false},
        {"no root", "", false},
        {"attribute without quotes", "<a b=1/>", false},
        {"attribute twice", "<a b='1' b='2'/>", false},
        {"control character", "<a>\x01</a>", false},
        {"no UTF-8", "<a>\xFF\xFE</a>", false},
        {"declaration not first", " <?xml version=\"1.0\"?><a/>", false},
        {"cdata end in text", "<a>]]></a>", false},
        {"text outside", "t<a/>", false},
        {"reference to a forbidden character", "<a>&#1;</a>", false},
        {"comment with two dashes", "<a><!-- a -- b --></a>", false},
    };
    for (const auto& c : cases) {
        bool generalFailed = false;
        const QStringList general = generalTrace(c.xml, generalFailed);
        const std::optional<QStringList> quick = quickTrace(c.xml);
        // For an accepted case, three things are checked: the quick reader's trace exists, the
        // general reader reported no error, and the two traces are equal entry for entry. For a
        // refused case, the general trace is computed but not compared.
        if (c.quick) {
            ASSERT_TRUE(quick.has_value()) << c.what;
            EXPECT_FALSE(generalFailed) << c.what;
            EXPECT_EQ(*quick, general) << c.what;
        } else {
            EXPECT_FALSE(quick.has_value()) << c.what;
        }
    }
}

TEST(QuickXml, CellsOfEveryKindReadAsTheGeneralReaderReadsThem) {
    // The second string is built from two runs, a formatting run and a phonetic part. The expected
    // cell "张 三" shows the runs' texts joined with the preserved leading space and the phonetic
    // text left out. The third string shows &amp; resolved and CR LF read as a single line feed.
    const QByteArray strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" count=\"3\"><si><t>学号</t></si>"
        "<si><r><t>张</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 三</t></r><rPh sb=\"0\" "
        "eb=\"1\"><t>zhang</t></rPh></si><si><t>A&amp;B\r\nC</t></si></sst>";
    // Row 2 is absent, and D3 has a style but no value, so neither appears among the expected
    // cells. The cell after D3 has no reference and lands at column 5. The unnumbered last row
    // becomes row 4, its date value is expected as the date alone, and " 1.50 " as 1.5.
    const QByteArray cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
        "t=\"s\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>内&lt;联</t></is></c><c r=\"B3\" "
        "t=\"b\"><v>1</v></c>"
        "<c r=\"C3\"><f>1+1</f><v>2</v></c><c r=\"D3\" s=\"0\"/><c "
        "t=\"str\"><v><![CDATA[公式]]></v></c></row>"
        "<row><c t=\"d\"><v>2024-03-05T00:00:00</v></c><c><v> 1.50 </v></c></row>";
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>" +
                             cells + "</sheetData></worksheet>";
    const QString quick = workbook(sheet, strings);
    // The same cells once more, behind a document type the quick reader leaves to the general one.
    QByteArray typed = strings;
    // indexOf finds the first "?>", the end of the XML declaration. +2 places the document type
    // directly after it, where a document type may stand.
    typed.insert(typed.indexOf("?>") + 2, "<!DOCTYPE sst>");
    // The sheet has no declaration, so its document type can simply be put in front.
    const QString general = workbook("<!DOCTYPE worksheet>" + sheet, typed);
    const QStringList expected{"1,1:学号", "1,2:张 三", "1,3:A&B\nC",     "3,1:内<联", "3,2:TRUE",
                               "3,3:2",    "3,5:公式",  "4,1:2024-03-05", "4,2:1.5"};
    for (const QString& path : {quick, general}) {
        const sheet::ReadResult r = sheet::readFirstSheet(path);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QStringList got;
        // Every position up to rowCount by columnCount is visited and empty cells are skipped. The
        // list therefore holds filled cells in row-major order, comparable to expected.
        for (int row = 1; row <= r.sheet->rowCount(); ++row)
            for (int col = 1; col <= r.sheet->columnCount(); ++col)
                if (!r.sheet->cell(row, col).isEmpty())
                    got << QStringLiteral("%1,%2:").arg(row).arg(col) + r.sheet->cell(row, col);
        EXPECT_EQ(got, expected);
    }

    // A damaged sheet is refused with the general reader's words, whichever reader met it first.
    const sheet::ReadResult cut = sheet::readFirstSheet(workbook(sheet.left(sheet.size() - 20), strings));
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error.contains(QStringLiteral("工作表"))) << cut.error.toStdString();
    const sheet::ReadResult badType =
        sheet::readFirstSheet(workbook(QByteArray(sheet).replace("t=\"b\"", "t=\"zz\""), strings));
    EXPECT_FALSE(badType.ok());
    EXPECT_TRUE(badType.error.contains(QStringLiteral("B3 的类型“zz”无效"))) << badType.error.toStdString();
}

// A reference that names another row than its row's number, a cell given twice in a row, and inline
// text in a cell not typed as inline text are damage: refused with a message by either reader,
// never read with a cell lost. Cells without references, in rows with or without numbers, and a
// row's cells out of their order, still read.
TEST(QuickXml, CellsInTheWrongRowOrGivenTwiceAreRefused) {
    // Every sheet starts with a row 1 holding A1. Each read therefore has one known cell before
    // the rows under test, and each expected list begins with it.
    const auto sheet = [](const QByteArray& rows) {
        return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>学号</t></is></c></row>" +
               rows + "</sheetData></worksheet>";
    };
    const struct {
        const char* what;
        QByteArray rows;
        const char* says; // nullptr: read, with these cells
        QStringList cells = {};
    } cases[] = {
        {"a reference to another row", "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B3\"><v>2</v></c></row>",
         "单元格 B3 的地址与所在的第 2 行不符"},
        {"a reference given twice",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"B2\"><v>3</v></c></row>",
         "单元格 B2 在同一行中出现了不止一次"},
        {"a reference given again after a later one",
         "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"C2\"><v>2</v></c><c r=\"B2\"><v>3</v></c></row>",
         "单元格 B2 在同一行中出现了不止一次"},
        {"a reference to a cell given without one",
         "<row r=\"2\"><c><v>1</v></c><c r=\"A2\"><v>2</v></c></row>", "单元格 A2 在同一行中出现了不止一次"},
        {"inline text without its type", "<row r=\"2\"><c r=\"A2\"><is><t>张三</t></is></c></row>",
         "单元格 A2 有内嵌文字，却没有标为内嵌文字类型"},
        {"inline text typed as a shared string",
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v><is><t>张三</t></is></c></row>", "单元格 A2 有内嵌文字"},
        {"cells without references",
         "<row r=\"2\"><c><v>1</v></c><c r=\"C2\"><v>2</v></c><c><v>3</v></c></row>",
         nullptr,
         {"1,1:学号", "2,1:1", "2,3:2", "2,4:3"}},
        {"rows without numbers",
         "<row><c><v>1</v></c></row><row><c r=\"B3\"><v>2</v></c></row>",
         nullptr,
         {"1,1:学号", "2,1:1", "3,2:2"}},
        {"a row's cells out of their order",
         "<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>",
         nullptr,
         {"1,1:学号", "2,1:1", "2,2:2", "2,3:3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Once for the quick reader, once behind a document type for the general one.
        for (const QByteArray& xml : {sheet(c.rows), "<!DOCTYPE worksheet>" + sheet(c.rows)}) {
            const sheet::ReadResult r = sheet::readFirstSheet(workbook(xml));
            if (!c.says) {
                ASSERT_TRUE(r.ok()) << r.error.toStdString();
                QStringList got;
                for (int row = 1; row <= r.sheet->rowCount(); ++row)
                    for (const auto& [col, text] : r.sheet->rowCells(row))
                        got << QStringLiteral("%1,%2:").arg(row).arg(col) + text;
                EXPECT_EQ(got, c.cells);
                // A case that must read skips the refusal checks below.
                continue;
            }
            EXPECT_FALSE(r.ok());
            // Every refusal must begin with the same leading text and also contain the case's own
            // message, whichever reader produced it.
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("文件已损坏或不是 Excel 电子表格")));
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
        }
    }
}
