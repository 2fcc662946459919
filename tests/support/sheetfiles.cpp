/*
 * Builds spreadsheet files for tests from rows of typed cells, in two formats. For .xlsx,
 * xlsxParts turns one sheet into the XML parts of a package with shared strings and a style table,
 * xlsxSheetParts grafts further sheets onto those parts, and writeZip stores them with libzip. For
 * .xls, writeXls first encodes the cells as BIFF8 records, then builds the workbook globals that
 * depend on them (number formats, cell formats, shared strings), then the sheet with its row
 * blocks, patches the stream offsets last, and wraps the stream in a compound file. XlsShape picks
 * layouts that spreadsheet programs produce: RK numbers, broken shared strings, Latin-1
 * compression, whole-sheet row spans and the mini stream.
 */
#include "tests/support/sheetfiles.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <zip.h>

namespace tavu::test {

// ---- .xlsx -----------------------------------------------------------------------------------------

bool writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& parts) {
    // Removed first, so a failed run leaves no older file at the path; ZIP_TRUNCATE below also
    // empties any archive that is still there.
    QFile::remove(path);
    int err = 0;
    // A null result means libzip could not create the archive; err then holds its error code,
    // which is not passed on.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& p : parts) {
        // libzip reads the buffer when the archive is closed: give it a copy it frees itself.
        void* copy = std::malloc(static_cast<size_t>(std::max<qsizetype>(p.second.size(), 1)));
        std::memcpy(copy, p.second.constData(), static_cast<size_t>(p.second.size()));
        zip_source_t* src = zip_source_buffer(z, copy, static_cast<zip_uint64_t>(p.second.size()), 1);
        // On failure the source is freed only if it was made, and zip_discard drops the whole
        // archive, so nothing of it is written.
        if (!src ||
            zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The parts reach the disk only here; any nonzero result of zip_close is reported as failure.
    return zip_close(z) == 0;
}

namespace {

// Turns a 1-based column number into letters in bijective base 26: 26 gives Z; 27 gives 'A' from
// (27 - 1) % 26 = 0, then c = 26 / 26 = 1 gives another 'A', so AA; 28 gives AB.
QString columnName(int col) { // 1 -> A
    QString s;
    for (int c = col; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Escapes &, <, > and double quotes, so the text can sit in XML element content and in attribute
// values.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// The built-in number formats a spreadsheet program writes by their numbers.
int builtinFormatId(const QString& code) {
    static const QHash<QString, int> ids{{QStringLiteral("0"), 1},         {QStringLiteral("0.00"), 2},
                                         {QStringLiteral("#,##0"), 3},     {QStringLiteral("#,##0.00"), 4},
                                         {QStringLiteral("0%"), 9},        {QStringLiteral("0.00%"), 10},
                                         {QStringLiteral("0.00E+00"), 11}, {QStringLiteral("@"), 49}};
    // Codes not in the table give -1, which makes both writers give them a custom id.
    return ids.value(code, -1);
}

// The number formats of the cells, in the order they first occur.
QStringList formatsOf(const XRows& rows) {
    // A format used by many cells appears once, at the position of its first use; that position
    // fixes its style index in xlsxParts and its XF index in writeXls.
    QStringList out;
    for (const auto& row : rows)
        for (const XCell& x : row)
            if (!x.format.isEmpty() && !out.contains(x.format)) out << x.format;
    return out;
}

} // namespace

// Each cell kind picks its own XML form: Text goes through the shared-strings table, InlineText
// stays in the cell, numbers and stored formula results are written with 17 significant digits so
// the double reads back unchanged, and Empty writes nothing. Rows are numbered from 1 and
// references use column letters, so row 0, column 2 is C1.
QVector<QPair<QString, QByteArray>> xlsxParts(const XRows& rows) {
    // Styles: 0 general, 1 a date, 2 a date and time, 3 a formatted empty cell, then one a format.
    const QStringList formats = formatsOf(rows);
    // A cell with format f gets style 4 plus the position of f in formats, so the second distinct
    // format is style 5; an unformatted cell gets no s attribute.
    const auto styleOf = [&](const XCell& x) {
        return x.format.isEmpty() ? 0 : 4 + static_cast<int>(formats.indexOf(x.format));
    };
    const auto styleAttr = [&](const XCell& x) {
        const int style = styleOf(x);
        return style == 0 ? QString() : QStringLiteral(" s=\"%1\"").arg(style);
    };
    // The shared texts in first-use order and each text's position among them; a repeated text
    // reuses the index of its first use.
    QStringList shared;
    QHash<QString, int> index;
    QString sheet = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (int r = 0; r < rows.size(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const XCell& x = rows[r][c];
            const QString ref = columnName(c + 1) + QString::number(r + 1);
            switch (x.kind) {
            case XCell::Empty:
                break;
            case XCell::Text: {
                int i = index.value(x.text, -1);
                if (i < 0) {
                    i = static_cast<int>(shared.size());
                    shared << x.text;
                    index.insert(x.text, i);
                }
                // t="s" makes <v> the index into sharedStrings.xml, not the text itself.
                sheet += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(i);
                break;
            }
            case XCell::InlineText:
                sheet += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                             .arg(ref, esc(x.text));
                break;
            case XCell::Number:
                sheet += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>")
                             .arg(ref, styleAttr(x), QString::number(x.number, 'g', 17));
                break;
            case XCell::Blank:
                // Style 3 keeps the cell in the sheet as a formatted cell without a value.
                sheet += QStringLiteral("<c r=\"%1\" s=\"3\"/>").arg(ref);
                break;
            case XCell::FormulaText:
                // With t="str" the cached result in <v> is text, so a reader that does not compute
                // formulas still sees it.
                sheet += QStringLiteral("<c r=\"%1\" t=\"str\"><f>%2</f><v>%3</v></c>")
                             .arg(ref, esc(x.text), esc(x.result));
                break;
            case XCell::Date:
            case XCell::DateTime:
                // Dates are serial numbers; style 1 shows them as a date, style 2 as a date and
                // time.
                sheet += QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>")
                             .arg(ref)
                             .arg(x.kind == XCell::Date ? 1 : 2)
                             .arg(QString::number(x.number, 'g', 17));
                break;
            case XCell::Formula:
                sheet += QStringLiteral("<c r=\"%1\"%2><f>%3</f><v>%4</v></c>")
                             .arg(ref, styleAttr(x), esc(x.text), QString::number(x.number, 'g', 17));
                break;
            case XCell::Bool:
                sheet +=
                    QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref).arg(x.number != 0 ? 1 : 0);
                break;
            }
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");

    // count and uniqueCount are both the number of distinct texts, not the number of text cells.
    QString sst = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"%1\" "
                      "uniqueCount=\"%1\">")
                      .arg(shared.size());
    for (const QString& s : shared)
        sst += QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(esc(s));
    sst += QStringLiteral("</sst>");

    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    // Custom format 164 is the date format of style 1; formats of the cells that are not built in
    // take ids from 165 up.
    QString numFmts = QStringLiteral(
        "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>");
    QString formatXfs;
    int custom = 165;
    for (const QString& f : formats) {
        // Built-in codes keep their standard ids and add no numFmt element: formats "0.00" and
        // "0.000" give cellXfs entries with ids 2 and 165.
        int id = builtinFormatId(f);
        if (id < 0) {
            id = custom++;
            numFmts += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(id).arg(esc(f));
        }
        formatXfs += QStringLiteral("<xf numFmtId=\"%1\" applyNumberFormat=\"1\"/>").arg(id);
    }
    // The four fixed cellXfs entries are styles 0 to 3 used above (22 being the built-in date and
    // time format), followed by one entry for each format in formats order, hence a count of 4
    // plus formats.size().
    const QByteArray styles =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<numFmts count=\"%1\">%2</numFmts>"
            "<cellXfs count=\"%3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"22\" applyNumberFormat=\"1\"/><xf numFmtId=\"0\" applyFill=\"1\"/>%4</cellXfs>"
            "</styleSheet>")
            .arg(numFmts.count(QStringLiteral("<numFmt ")))
            .arg(numFmts)
            .arg(4 + formats.size())
            .arg(formatXfs)
            .toUtf8();
    // The names are the paths of the parts inside the zip.
    return {{QStringLiteral("[Content_Types].xml"), contentTypes},
            {QStringLiteral("_rels/.rels"), rootRels},
            {QStringLiteral("xl/workbook.xml"), workbook},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
            {QStringLiteral("xl/styles.xml"), styles},
            {QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8()},
            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8()}};
}

bool writeXlsx(const QString& path, const XRows& rows) {
    return writeZip(path, xlsxParts(rows));
}

// The first sheet keeps every part xlsxParts makes for it; each later sheet adds only its sheet
// XML. rId2 and rId3 already belong to shared strings and styles, so the sheet at index i past the
// first takes rId(i + 3): the second sheet is rId4 and worksheets/sheet2.xml.
QVector<QPair<QString, QByteArray>> xlsxSheetParts(const QVector<QPair<QString, XRows>>& sheets) {
    // value(0) yields an empty sheet when the list is empty.
    auto parts = xlsxParts(sheets.value(0).second);
    QByteArray list, rels;
    for (int i = 0; i < sheets.size(); ++i) {
        const QString id = i == 0 ? QStringLiteral("rId1") : QStringLiteral("rId%1").arg(i + 3);
        list += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"%3\"/>")
                    .arg(esc(sheets[i].first))
                    .arg(i + 1)
                    .arg(id)
                    .toUtf8();
        if (i == 0) continue;
        rels += QStringLiteral(
                    "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet%2.xml\"/>")
                    .arg(id)
                    .arg(i + 1)
                    .toUtf8();
        // A later sheet cannot use the first sheet's shared strings or its format styles, so its
        // texts become inline and its formats are dropped; its dates keep styles 1 and 2, which
        // every styles part has.
        XRows later = sheets[i].second;
        for (auto& row : later)
            for (XCell& x : row) {
                if (x.kind == XCell::Text) x.kind = XCell::InlineText;
                x.format.clear();
            }
        for (const auto& [name, data] : xlsxParts(later))
            if (name == QLatin1String("xl/worksheets/sheet1.xml"))
                parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), data});
    }
    for (auto& [name, data] : parts) {
        if (name == QLatin1String("xl/workbook.xml")) {
            // 8 is the length of "<sheets>", so everything between the tags, the first sheet's own
            // entry included, is replaced by the full list.
            const qsizetype from = data.indexOf("<sheets>") + 8;
            data.replace(from, data.indexOf("</sheets>") - from, list);
        } else if (name == QLatin1String("xl/_rels/workbook.xml.rels")) {
            // The later sheets' relationships go right before the closing tag, after rId1 to rId3.
            data.replace("</Relationships>", rels + "</Relationships>");
        }
    }
    return parts;
}

bool writeXlsxSheets(const QString& path, const QVector<QPair<QString, XRows>>& sheets) {
    return writeZip(path, xlsxSheetParts(sheets));
}

// ---- .xls (BIFF8 in a compound file) ---------------------------------------------------------------

namespace {

// Grows a byte array in little-endian order: u16 writes the low byte first and u32 the low half
// first, so u32(0x12345678) appends 78 56 34 12. f64 appends the double's 8 bytes as they are in
// memory, and utf16 writes each UTF-16 unit without a terminator.
class Bytes {
public:
    QByteArray data;
    void u8(quint8 v) { data.append(static_cast<char>(v)); }
    void u16(quint16 v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v) {
        char b[8];
        std::memcpy(b, &v, 8);
        data.append(b, 8);
    }
    void utf16(const QString& s) {
        for (QChar c : s)
            u16(c.unicode());
    }
};

// The start of a compound file's header: signature, version 3 with 512-byte sectors and 64-byte
// small sectors, up to the count of directory sectors (0 in version 3).
Bytes compoundHeaderStart() {
    // The result is 44 bytes long; the callers add the remaining header fields and 109 DIFAT
    // entries to reach the 512-byte header.
    Bytes h;
    h.data.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.data.append(QByteArray(16, '\0'));
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    // Shifts: 1 << 9 = 512-byte sectors and 1 << 6 = 64-byte mini sectors.
    h.u16(9);
    h.u16(6);
    h.data.append(QByteArray(6, '\0'));
    h.u32(0); // directory sectors (version 3)
    return h;
}

// One 128-byte directory entry (an empty name: an unused entry).
void directoryEntry(Bytes& dir, const QString& name, quint8 type, quint32 child, quint32 start,
                    quint32 size) {
    // The name is stored in UTF-16 and padded with zeros to 64 bytes; its length counts the
    // terminating zero in bytes, so "Workbook" gives (8 + 1) * 2 = 18. Both siblings are none, the
    // zero block covers class id, state bits and both timestamps, and the size's high half is 0,
    // making 128 bytes.
    constexpr quint32 none = 0xFFFFFFFF;
    const qsizetype begin = dir.data.size();
    if (!name.isEmpty()) dir.utf16(name);
    dir.data.append(QByteArray(64 - (dir.data.size() - begin), '\0'));
    dir.u16(name.isEmpty() ? 0 : static_cast<quint16>((name.size() + 1) * 2));
    dir.u8(type);
    dir.u8(1); // black
    dir.u32(none);
    dir.u32(none);
    dir.u32(child);
    dir.data.append(QByteArray(16 + 4 + 16, '\0'));
    dir.u32(start);
    dir.u32(size);
    dir.u32(0);
}

// A BIFF record is a 2-byte id, a 2-byte body length and the body, 4 bytes more than the body.
void record(Bytes& out, quint16 id, const QByteArray& body) {
    out.u16(id);
    out.u16(static_cast<quint16>(body.size()));
    out.data.append(body);
}

// Version 0x0600 followed by the substream type the caller gives: 0x0005 for the workbook globals,
// 0x0010 for the sheet.
QByteArray bof(quint16 type) {
    Bytes b;
    b.u16(0x0600);
    b.u16(type);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(6);
    return b.data;
}

// Every XF uses font 0; only the number format and the style or cell kind vary.
QByteArray xf(quint16 format, bool style) {
    Bytes b;
    b.u16(0);                       // font
    b.u16(format);                  // number format
    b.u16(style ? 0xFFF5 : 0x0001); // style XF / cell XF with parent 0
    b.u8(0x20);                     // alignment
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0 : 0xF8); // used attributes
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);
    return b.data;
}

// The shared-strings table split into SST and CONTINUE records. A string straddles two records only
// where the shape breaks it; otherwise a string that does not fit starts the next record.
void sstRecords(Bytes& out, const QStringList& strings, int total, const XlsShape& shape) {
    // 8224 is the largest body a record gets here; the first body opens with the number of text
    // cells and the number of distinct strings.
    const int maxBody = 8224;
    QVector<QByteArray> bodies(1);
    {
        Bytes head;
        head.u32(static_cast<quint32>(total));
        head.u32(static_cast<quint32>(strings.size()));
        bodies[0] = head.data;
    }
    // Compression needs compressLatin and is decided per part, so the two parts of a broken string
    // may differ in width.
    const auto narrow = [&](const QString& part) {
        return shape.compressLatin &&
               std::all_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x100; });
    };
    const auto chars = [&](Bytes& b, const QString& part) {
        if (narrow(part))
            for (QChar c : part)
                b.u8(static_cast<quint8>(c.unicode()));
        else
            b.utf16(part);
    };
    for (const QString& s : strings) {
        // Only a break strictly inside the string counts: a value of 0 or less, or one at or past
        // the end, leaves the string whole.
        const int at = shape.breakAfter.value(s, -1);
        const bool broken = at > 0 && at < s.size();
        const QString first = broken ? s.left(at) : s;
        Bytes one;
        // The count is that of the whole string even when only its first part follows; it tells
        // the reader how many characters to take from the next record.
        one.u16(static_cast<quint16>(s.size()));
        one.u8(narrow(first) ? 0x00 : 0x01);
        chars(one, first);
        // A string whose piece would push the body past 8224 bytes starts a new record instead.
        if (bodies.last().size() + one.data.size() > maxBody) bodies.append(QByteArray());
        bodies.last().append(one.data);
        // For breakAfter {"ABCDEF": 2}, one record ends with count 6, an option byte and "AB", and
        // the next record starts with its own option byte and "CDEF"; the strings after it follow
        // in that same record.
        if (broken) {
            // the rest opens the next record with its own option byte
            Bytes rest;
            rest.u8(narrow(s.mid(at)) ? 0x00 : 0x01);
            chars(rest, s.mid(at));
            bodies.append(rest.data);
        }
    }
    // The first body becomes the SST record, each later one a CONTINUE record.
    for (int i = 0; i < bodies.size(); ++i)
        record(out, i == 0 ? 0x00FC : 0x003C, bodies[i]);
}

// A compound file holding a workbook stream under 4096 bytes in its mini stream, as files of a few
// cells are kept: the mini stream (the root entry's data) in sectors from 0, then the mini FAT, the
// directory and the FAT, one sector each.
QByteArray miniCompoundFile(const QByteArray& stream) {
    // Traced for a 1000-byte stream: minis = (1000 + 63) / 64 = 16 mini sectors, their 1024 bytes
    // fill dataSectors = 2 sectors, so the mini FAT is sector 2, the directory 3 and the FAT 4.
    const int sector = 512;
    const int minis = int((stream.size() + 63) / 64);
    const int dataSectors = (minis * 64 + sector - 1) / sector;
    const quint32 end = 0xFFFFFFFE, free = 0xFFFFFFFF;
    const auto miniFatAt = quint32(dataSectors), dirAt = miniFatAt + 1, fatAt = dirAt + 1;

    // The fields written next take the header to exactly 512 bytes, so sector 0 starts right after
    // it; they are the FAT count, the first directory sector, a zero, the 4096-byte mini stream
    // cutoff, the mini FAT's sector and count, and the DIFAT's start and count.
    Bytes h = compoundHeaderStart();
    h.u32(1); // FAT sectors
    h.u32(dirAt);
    h.u32(0);
    h.u32(4096);
    h.u32(miniFatAt);
    h.u32(1);
    h.u32(end); // no DIFAT
    h.u32(0);
    // The first DIFAT entry names the only FAT sector; the other 108 are free.
    for (int i = 0; i < 109; ++i)
        h.u32(i == 0 ? fatAt : free);

    QByteArray data = stream;
    data.resize(dataSectors * sector, '\0');
    Bytes miniFat;
    // The mini sectors chain one after the other and the last ends the chain; a 512-byte sector
    // holds 128 entries, more than the 64 mini sectors of a stream under 4096 bytes.
    for (int i = 0; i < minis; ++i)
        miniFat.u32(i + 1 < minis ? quint32(i + 1) : end);
    while (miniFat.data.size() < sector)
        miniFat.u32(free);

    Bytes dir;
    const auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        directoryEntry(dir, name, type, child, start, size);
    };
    // The root entry's child is entry 1, the Workbook stream, and its start 0 and size describe
    // the mini stream held in sectors from 0; the Workbook's start 0 counts in mini sectors
    // because its size is under the cutoff.
    entry(QStringLiteral("Root Entry"), 5, 1, 0, quint32(minis * 64));
    entry(QStringLiteral("Workbook"), 2, free, 0, quint32(stream.size()));
    // Two 128-byte entries padded with zeros to one sector.
    dir.data.append(QByteArray(sector - dir.data.size(), '\0'));

    Bytes fat;
    // The FAT chains the mini stream's sectors, ends the one-sector chains of the mini FAT and the
    // directory, and marks its own sector; the rest is free.
    for (int i = 0; i < dataSectors; ++i)
        fat.u32(i + 1 < dataSectors ? quint32(i + 1) : end);
    fat.u32(end);        // mini FAT
    fat.u32(end);        // directory
    fat.u32(0xFFFFFFFD); // the FAT itself
    while (fat.data.size() < sector)
        fat.u32(free);
    return h.data + data + miniFat.data + dir.data + fat.data;
}

// Lays out the stream from sector 0, then one directory sector, the FAT sectors and any DIFAT
// sectors; the header lists the first 109 FAT sectors and the DIFAT sectors list the rest.
QByteArray compoundFile(QByteArray stream) {
    const int sector = 512;
    // Streams under 4096 bytes would belong in the mini stream: pad with blank records instead.
    while (stream.size() < 4096) {
        stream.append("\0\0\0\0", 4);
    }
    // n is the number of 512-byte sectors the stream fills, the last one padded with zeros.
    const int n = (stream.size() + sector - 1) / sector;
    stream.resize(n * sector, '\0');
    // The FAT covers the stream, the directory, itself and the DIFAT sectors that list the FAT
    // sectors beyond the header's 109 (127 a sector, the last entry chaining to the next).
    int fatSectors = 1;
    int difatSectors = 0;
    // Adds one FAT sector at a time until its 128 entries a sector cover the stream, the
    // directory, the FAT and the DIFAT. For n = 8 one sector does (8 + 1 + 1 = 10 ≤ 128); for n =
    // 20000, 157 sectors need 20159 entries but hold 20096, while 158 sectors with one DIFAT
    // sector need 20160 and hold 20224.
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (n + 1 + fatSectors + difatSectors <= fatSectors * 128) break;
        ++fatSectors;
    }
    const quint32 end = 0xFFFFFFFE, fatMark = 0xFFFFFFFD, difatMark = 0xFFFFFFFC, free = 0xFFFFFFFF;
    // The DIFAT sectors follow the directory and all FAT sectors.
    const int firstDifat = n + 1 + fatSectors;

    Bytes h = compoundHeaderStart();
    h.u32(static_cast<quint32>(fatSectors));
    h.u32(static_cast<quint32>(n)); // first directory sector
    h.u32(0);
    h.u32(4096);
    h.u32(end); // no mini FAT
    h.u32(0);
    h.u32(difatSectors ? static_cast<quint32>(firstDifat) : end);
    h.u32(static_cast<quint32>(difatSectors));
    for (int i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? static_cast<quint32>(n + 1 + i) : free);

    Bytes dir;
    const auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        directoryEntry(dir, name, type, child, start, size);
    };
    // No mini stream: the root entry's start is end of chain and its size 0; the two empty entries
    // fill the directory to 4 × 128 = 512 bytes.
    entry(QStringLiteral("Root Entry"), 5, 1, end, 0);
    entry(QStringLiteral("Workbook"), 2, free, 0, static_cast<quint32>(stream.size()));
    entry(QString(), 0, free, 0, 0);
    entry(QString(), 0, free, 0, 0);

    Bytes fat;
    // Entries for the stream's chain, the directory's end of chain, a mark for each FAT sector and
    // for each DIFAT sector, then free entries to fill the last FAT sector.
    for (int i = 0; i < n; ++i)
        fat.u32(i + 1 < n ? static_cast<quint32>(i + 1) : end);
    fat.u32(end); // directory
    for (int i = 0; i < fatSectors; ++i)
        fat.u32(fatMark);
    for (int i = 0; i < difatSectors; ++i)
        fat.u32(difatMark);
    while (fat.data.size() < fatSectors * sector)
        fat.u32(free);

    Bytes difat;
    // Each DIFAT sector takes the next 127 FAT sector numbers past the header's 109 and, in its
    // last slot, the next DIFAT sector or end of chain.
    for (int d = 0; d < difatSectors; ++d) {
        for (int j = 0; j < 127; ++j) {
            const int k = 109 + d * 127 + j;
            difat.u32(k < fatSectors ? static_cast<quint32>(n + 1 + k) : free);
        }
        difat.u32(d + 1 < difatSectors ? static_cast<quint32>(firstDifat + d + 1) : end);
    }

    // Sector k sits at byte 512 × (k + 1), after the 512-byte header, which is the order of the
    // parts joined here.
    return h.data + stream + dir.data + fat.data + difat.data;
}

} // namespace

// Two passes: each row's cell records are built first, since the shared strings, the text count
// and the column extent come from them; then the globals and the sheet are built, the offsets
// inside them are patched relative to the stream's start, and the stream goes into a compound
// file.
bool writeXls(const QString& path, const XRows& rows, const XlsShape& shape) {
    // The cell formats (XF records) after the 15 style formats: 15 general, 16 a date, 17 a date and
    // time, 18 a formatted empty cell, then one a number format.
    const QStringList formats = formatsOf(rows);
    // The fifth format in formats gets XF 23; Date, DateTime and Blank take their fixed XF
    // whatever format is set.
    const auto xfOf = [&](const XCell& x) -> quint16 {
        if (x.kind == XCell::Date) return 16;
        if (x.kind == XCell::DateTime) return 17;
        if (x.kind == XCell::Blank) return 18;
        return x.format.isEmpty() ? 15 : static_cast<quint16>(19 + formats.indexOf(x.format));
    };
    // A text of Latin-1 characters is stored one byte a character.
    const auto narrowText = [](const QString& t) {
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x100; });
    };
    // A BIFF8 string: a 16-bit character count, an option byte (0 for one byte a character, 1 for
    // UTF-16), then the characters.
    const auto unicodeString = [&](Bytes& b, const QString& t) {
        b.u16(static_cast<quint16>(t.size()));
        if (narrowText(t)) {
            b.u8(0);
            for (QChar c : t)
                b.u8(static_cast<quint8>(c.unicode()));
        } else {
            b.u8(1);
            b.utf16(t);
        }
    };
    // A whole number (or a number of hundredths) of 30 bits as an RK value; 0 when it is none.
    const auto rkOf = [&](double v, quint32& rk) {
        // Tries the value, then the value times 100; the scaled value must be whole and within
        // ±(2^29 - 1) to fit 30 signed bits, and dividing by 100 must give v back exactly. Bit 1
        // marks an integer, bit 0 a value times 100: 7 gives 7 << 2 | 2 = 30; 12.5 is not whole,
        // but 1250 / 100 == 12.5, so 1250 << 2 | 3 = 5003.
        for (const int hundredths : {0, 1}) {
            const double scaled = hundredths ? v * 100 : v;
            if (scaled != std::floor(scaled) || std::fabs(scaled) >= (1 << 29)) continue;
            if (hundredths && scaled / 100 != v) continue;
            rk = (static_cast<quint32>(static_cast<qint32>(scaled)) << 2) | 0x02 | quint32(hundredths);
            return true;
        }
        return false;
    };

    // Cells first, so the shared strings are known.
    QStringList strings;
    QHash<QString, int> index;
    // Counts text cells repeats included; it becomes the SST's total, while strings.size() is its
    // count of distinct strings.
    int textCells = 0;
    // One past the rightmost column holding a record in any row, for DIMENSIONS and whole-sheet
    // ROW records.
    int lastCol = 0;
    // Each row's cell records, and the first and one past the last column holding one.
    QVector<QByteArray> rowCells(rows.size());
    QVector<QPair<int, int>> rowSpan(rows.size(), {-1, -1});
    for (int r = 0; r < rows.size(); ++r) {
        Bytes cells;
        const QVector<XCell>& row = rows[r];
        // True only when rkNumbers is set, the column exists and holds a Number with an RK form,
        // and rk then holds that form; Dates, formulas and Bool never join a MULRK run.
        const auto rkCell = [&](int c, quint32& rk) {
            return c < row.size() && shape.rkNumbers && row[c].kind == XCell::Number &&
                   rkOf(row[c].number, rk);
        };
        for (int c = 0; c < row.size(); ++c) {
            const XCell& x = row[c];
            if (x.kind == XCell::Empty) continue;
            // A run of formatted empty cells is one MULBLANK record, a run of RK numbers one MULRK
            // record, as spreadsheet programs write them.
            quint32 rk = 0, nextRk = 0;
            const bool blanks =
                x.kind == XCell::Blank && c + 1 < row.size() && row[c + 1].kind == XCell::Blank;
            // A run needs two cells in a row: a lone Blank or RK number gets a single record. A
            // row Number 1, Number 2, Text with rkNumbers gives one MULRK for columns 0 and 1,
            // then a LABELSST for column 2.
            const bool rks = rkCell(c, rk) && rkCell(c + 1, nextRk);
            if (blanks || rks) {
                Bytes b;
                b.u16(static_cast<quint16>(r));
                b.u16(static_cast<quint16>(c));
                int last = c;
                // For an RK run the loop condition sets rk for column last before the body writes
                // it; the loop stops on the first cell outside the run, and --last steps back onto
                // the run's last cell.
                for (; last < row.size() && (blanks ? row[last].kind == XCell::Blank : rkCell(last, rk));
                     ++last) {
                    b.u16(xfOf(row[last]));
                    if (rks) b.u32(rk);
                }
                --last;
                // MULBLANK and MULRK bodies end with the run's last column, after the XF (and RK)
                // of each cell.
                b.u16(static_cast<quint16>(last));
                record(cells, blanks ? 0x00BE : 0x00BD, b.data);
                lastCol = std::max(lastCol, last + 1);
                if (rowSpan[r].first < 0) rowSpan[r].first = c;
                rowSpan[r].second = last + 1;
                // c moves to the run's last cell, so the loop's ++c goes on after the run.
                c = last;
                continue;
            }
            lastCol = std::max(lastCol, c + 1);
            if (rowSpan[r].first < 0) rowSpan[r].first = c;
            rowSpan[r].second = c + 1;
            Bytes b;
            // Every single-cell record starts with row, column and XF.
            b.u16(static_cast<quint16>(r));
            b.u16(static_cast<quint16>(c));
            b.u16(xfOf(x));
            switch (x.kind) {
            case XCell::Text:
            // Both text kinds go to the shared strings; InlineText has no separate form here.
            case XCell::InlineText: {
                int i = index.value(x.text, -1);
                if (i < 0) {
                    i = static_cast<int>(strings.size());
                    strings << x.text;
                    index.insert(x.text, i);
                }
                ++textCells;
                b.u32(static_cast<quint32>(i));
                record(cells, 0x00FD, b.data);
                break;
            }
            case XCell::Blank:
                record(cells, 0x0201, b.data);
                break;
            case XCell::Formula: // =<stored result>, a constant formula whose result is stored with it
                // The stored result, option flags 0, a zero field, then the formula's 9 bytes: the
                // ptgNum token and its 8-byte number.
                b.f64(x.number);
                b.u16(0);
                b.u32(0);
                b.u16(9);
                b.u8(0x1F); // ptgNum
                b.f64(x.number);
                record(cells, 0x0006, b.data);
                break;
            case XCell::FormulaText: { // ="<text>", its text in the STRING record that follows
                b.u16(0x0000);         // a text result ...
                b.u32(0);
                b.u16(0xFFFF); // ... marked in the last two bytes
                b.u16(0);
                b.u32(0);
                Bytes ptg;
                ptg.u8(0x17); // ptgStr
                // The token holds the result's length in one byte, then an option byte and the
                // characters.
                ptg.u8(static_cast<quint8>(x.result.size()));
                ptg.u8(narrowText(x.result) ? 0 : 1);
                if (narrowText(x.result))
                    for (QChar ch : x.result)
                        ptg.u8(static_cast<quint8>(ch.unicode()));
                else
                    ptg.utf16(x.result);
                b.u16(static_cast<quint16>(ptg.data.size()));
                b.data.append(ptg.data);
                record(cells, 0x0006, b.data);
                Bytes str;
                unicodeString(str, x.result);
                record(cells, 0x0207, str.data);
                break;
            }
            // Every other kind (Number, Date, DateTime, Bool) writes x.number: as an RK record
            // when the shape allows and the value has an RK form, otherwise as a NUMBER record
            // with the full double.
            default:
                if (shape.rkNumbers && rkOf(x.number, rk)) {
                    b.u32(rk);
                    record(cells, 0x027E, b.data);
                } else {
                    b.f64(x.number);
                    record(cells, 0x0203, b.data);
                }
                break;
            }
        }
        // Kept apart per row, since each row's records are placed after its block's ROW records
        // below.
        rowCells[r] = cells.data;
    }

    Bytes globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes cp;
        cp.u16(0x04B0);
        record(globals, 0x0042, cp.data);
        Bytes dm;
        dm.u16(0);
        record(globals, 0x0022, dm.data);
    }
    // Four identical Arial font records.
    for (int i = 0; i < 4; ++i) {
        Bytes font;
        font.u16(200);
        font.u16(0);
        font.u16(0x7FFF);
        font.u16(400);
        font.u16(0);
        font.u8(0);
        font.u8(0);
        font.u8(0);
        font.u8(0);
        font.u8(5);
        font.u8(1);
        font.utf16(QStringLiteral("Arial"));
        record(globals, 0x0031, font.data);
    }
    // The number formats of the cells that are no built-in ones, from 164 on.
    QVector<quint16> formatIds;
    // Custom ids are 164 plus the format's position in formats, not a running count, so they may
    // skip numbers: formats "0.00" and "0.000" give ids 2 and 165, and only the second gets a
    // FORMAT record.
    for (int i = 0; i < formats.size(); ++i) {
        const int builtin = builtinFormatId(formats[i]);
        if (builtin >= 0) {
            formatIds << static_cast<quint16>(builtin);
            continue;
        }
        formatIds << static_cast<quint16>(164 + i);
        Bytes f;
        f.u16(formatIds.last());
        unicodeString(f, formats[i]);
        record(globals, 0x041E, f.data);
    }
    // The 15 style XFs take indices 0 to 14, so the cell XFs start at 15 as xfOf expects, and the
    // per-format XFs follow from 19 in formats order.
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));  // 15: general
    record(globals, 0x00E0, xf(14, false)); // 16: date
    record(globals, 0x00E0, xf(22, false)); // 17: date and time
    record(globals, 0x00E0, xf(0, false));  // 18: a formatted empty cell
    for (const quint16 id : formatIds)
        record(globals, 0x00E0, xf(id, false));
    // Kept to patch BOUNDSHEET's first field with the sheet's offset once the globals' length is
    // known.
    const qsizetype boundSheetAt = globals.data.size();
    {
        Bytes bs;
        bs.u32(0); // patched below
        bs.u16(0);
        bs.u8(6);
        bs.u8(0);
        bs.data.append("Sheet1");
        record(globals, 0x0085, bs.data);
    }
    // The SST follows BOUNDSHEET, and EOF closes the globals.
    sstRecords(globals, strings, textCells, shape);
    record(globals, 0x000A, {});

    // The sheet as spreadsheet programs write it: an INDEX of the row blocks, the dimensions, then
    // blocks of up to 32 rows, each its ROW records, its cells and a DBCELL record.
    QVector<int> used;
    // Only rows holding at least one cell record get a ROW record and a place in a block.
    for (int r = 0; r < rows.size(); ++r)
        if (rowSpan[r].first >= 0) used << r;
    QVector<QVector<int>> blocks;
    for (const int r : used) {
        // Blocks group rows by r / 32, not by count: used rows 0, 5 and 40 give the blocks {0, 5}
        // and {40}.
        if (blocks.isEmpty() || r / 32 != blocks.last().first() / 32) blocks.append(QVector<int>());
        blocks.last() << r;
    }
    Bytes sheet;
    record(sheet, 0x0809, bof(0x0010));
    // INDEX holds a zero, the first used row, one past the last used row, the DEFCOLWIDTH record's
    // position and one DBCELL position a block; the positions stay 0 until patched.
    const qsizetype indexAt = sheet.data.size();
    {
        Bytes index;
        index.u32(0);
        index.u32(used.isEmpty() ? 0 : static_cast<quint32>(used.first()));
        index.u32(used.isEmpty() ? 0 : static_cast<quint32>(used.last() + 1));
        index.u32(0); // the DEFCOLWIDTH record, patched below
        for (int i = 0; i < blocks.size(); ++i)
            index.u32(0); // each block's DBCELL, patched below
        record(sheet, 0x020B, index.data);
    }
    const qsizetype defColWidthAt = sheet.data.size();
    {
        Bytes width;
        width.u16(8);
        record(sheet, 0x0055, width.data);
    }
    {
        Bytes dim;
        dim.u32(used.isEmpty() ? 0 : static_cast<quint32>(used.first()));
        dim.u32(used.isEmpty() ? 0 : static_cast<quint32>(used.last() + 1));
        dim.u16(0);
        dim.u16(static_cast<quint16>(lastCol));
        dim.u16(0);
        record(sheet, 0x0200, dim.data);
    }
    QVector<qsizetype> dbCellAt;
    for (const QVector<int>& block : blocks) {
        const qsizetype firstRowAt = sheet.data.size();
        for (const int r : block) {
            Bytes row;
            row.u16(static_cast<quint16>(r));
            // With wholeSheetRows every ROW spans columns 0 to lastCol; otherwise the row's own
            // first column and one past its last.
            row.u16(shape.wholeSheetRows ? 0 : static_cast<quint16>(rowSpan[r].first));
            row.u16(static_cast<quint16>(shape.wholeSheetRows ? lastCol : rowSpan[r].second));
            row.u16(0x00FF); // height
            row.u16(0);
            row.u16(0);
            row.u16(0x0100);
            row.u16(0x000F);
            record(sheet, 0x0208, row.data);
        }
        // Each row's first cell: the first from the end of the first ROW record, the others from the
        // first cell of the row before.
        Bytes db;
        // A ROW record is 4 + 16 = 20 bytes, so firstRowAt + 20 is the end of the block's first
        // ROW record.
        qsizetype from = firstRowAt + 20;
        for (const int r : block) {
            const qsizetype cellAt = sheet.data.size();
            sheet.data.append(rowCells[r]);
            db.u16(static_cast<quint16>(cellAt - from));
            from = cellAt;
        }
        dbCellAt << sheet.data.size();
        Bytes dbcell;
        // Bytes from the block's first ROW record to this DBCELL record, measured before it is
        // written.
        dbcell.u32(static_cast<quint32>(sheet.data.size() - firstRowAt));
        dbcell.data.append(db.data);
        record(sheet, 0x00D7, dbcell.data);
    }
    record(sheet, 0x000A, {});

    // The sheet follows the globals directly, so sheetPos is its BOF's offset in the stream.
    QByteArray stream = globals.data;
    const auto sheetPos = static_cast<quint32>(stream.size());
    const auto put32 = [](QByteArray& b, qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // +4 skips a record header; in INDEX, +12 more reaches the DEFCOLWIDTH field and +16 + 4i the
    // i-th DBCELL field. Sheet positions add sheetPos, so every offset counts from the start of
    // the stream.
    put32(stream, boundSheetAt + 4, sheetPos);
    put32(sheet.data, indexAt + 4 + 12, static_cast<quint32>(sheetPos + defColWidthAt));
    for (int i = 0; i < dbCellAt.size(); ++i)
        put32(sheet.data, indexAt + 4 + 16 + 4 * i, static_cast<quint32>(sheetPos + dbCellAt[i]));
    stream.append(sheet.data);

    // The mini stream layout only when the shape asks for it and the stream is under 4096 bytes;
    // otherwise compoundFile pads the stream to at least 4096 bytes.
    const QByteArray file =
        shape.miniStream && stream.size() < 4096 ? miniCompoundFile(stream) : compoundFile(stream);
    if (file.isEmpty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Succeeds only when every byte was written.
    return f.write(file) == file.size();
}

} // namespace tavu::test
