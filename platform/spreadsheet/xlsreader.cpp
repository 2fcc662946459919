#include "platform/spreadsheet/xlsreader.h"

#include "platform/spreadsheet/numberformat.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <freexl.h>
#include <iconv.h>

namespace tavu::sheet {

namespace {

// ---- the compound file ----------------------------------------------------------------------------
//
// The compound file is walked just far enough to find the workbook stream, every offset and chain
// checked against the file.

quint32 le32(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 4 > b.size()) return 0xFFFFFFFF;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
}
quint16 le16(const QByteArray& b, qint64 at) {
    if (at < 0 || at + 2 > b.size()) return 0xFFFF;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// Where the bytes of a stream lie in its file: the stream's units (sectors, or the small sectors of
// the mini stream) one after the other, each a run of unit bytes from its offset in the file.
struct StreamMap {
    qint64 unit = 0;
    QVector<qint64> at;
    qint64 fileOffset(qint64 pos) const { return at[pos / unit] + pos % unit; }
    bool mini = false;  // the stream lies in the mini stream
    qint64 sizeAt = -1; // the file offset of the stream's size in its directory entry
};

// The workbook stream of a compound file; empty when it cannot be found safely.
QByteArray workbookStream(const QByteArray& file, StreamMap& map) {
    const quint16 shift = le16(file, 0x1E);
    if (shift != 9 && shift != 12) return {};
    const qint64 sector = qint64(1) << shift;
    const qint64 sectors = file.size() / sector; // sector n sits at (n + 1) * size
    auto sectorAt = [&](quint32 n) -> qint64 {
        return n + 1 < quint64(sectors) ? (qint64(n) + 1) * sector : -1;
    };

    // The FAT: its sector list is in the header and the DIFAT chain.
    QVector<quint32> fatSectors;
    const quint32 fatCount = le32(file, 0x2C);
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << le32(file, 0x4C + 4 * i);
    quint32 difat = le32(file, 0x44);
    for (int guard = 0; difat < 0xFFFFFFFA && quint32(fatSectors.size()) < fatCount && guard < sectors;
         ++guard) {
        const qint64 at = sectorAt(difat);
        if (at < 0) return {};
        for (qint64 i = 0; i < sector / 4 - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << le32(file, at + 4 * i);
        difat = le32(file, at + sector - 4);
    }
    QVector<quint32> fat;
    for (quint32 fs : fatSectors) {
        const qint64 at = sectorAt(fs);
        if (at < 0) return {};
        for (qint64 i = 0; i < sector / 4; ++i)
            fat << le32(file, at + 4 * i);
    }
    auto chain = [&](quint32 start, const QVector<quint32>& table, qint64 unit, auto&& offsetOf,
                     const QByteArray& source, QVector<qint64>* units = nullptr) -> QByteArray {
        QByteArray out;
        for (qint64 guard = 0; start < 0xFFFFFFFA; ++guard) {
            if (guard > table.size() || start >= quint32(table.size())) return {};
            const qint64 at = offsetOf(start);
            if (at < 0 || at + unit > source.size()) return {};
            out.append(source.constData() + at, unit);
            if (units) *units << at;
            start = table[start];
        }
        return out;
    };
    auto regular = [&](quint32 n) { return sectorAt(n); };
    QVector<qint64> dirAt;
    const QByteArray dir = chain(le32(file, 0x30), fat, sector, regular, file, &dirAt);
    if (dir.size() < 128) return {};
    for (qint64 e = 0; e + 128 <= dir.size(); e += 128) {
        const int nameBytes = le16(dir, e + 0x40);
        if (nameBytes < 2 || nameBytes > 64 || dir[e + 0x42] != 2) continue;
        const QString name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + e), nameBytes / 2 - 1);
        if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("Book"), Qt::CaseInsensitive) != 0)
            continue;
        const quint32 start = le32(dir, e + 0x74);
        const qint64 size = le32(dir, e + 0x78);
        if (size > file.size()) return {};
        QByteArray data;
        map = {};
        map.sizeAt = dirAt[(e + 0x78) / sector] + (e + 0x78) % sector;
        if (size >= le32(file, 0x38)) {
            map.unit = sector;
            data = chain(start, fat, sector, regular, file, &map.at);
        } else {
            // Small streams live in the mini stream (the root entry's data), in 64-byte sectors.
            QVector<qint64> miniAt;
            const QByteArray mini = chain(le32(dir, 0x74), fat, sector, regular, file, &miniAt);
            const QByteArray miniFatBytes = chain(le32(file, 0x3C), fat, sector, regular, file);
            QVector<quint32> miniFat;
            for (qint64 i = 0; i + 4 <= miniFatBytes.size(); i += 4)
                miniFat << le32(miniFatBytes, i);
            QVector<qint64> inMini;
            data = chain(
                start, miniFat, 64, [](quint32 n) { return qint64(n) * 64; }, mini, &inMini);
            // a small sector lies whole inside one sector of the mini stream
            map.unit = 64;
            map.mini = true;
            for (const qint64 m : inMini)
                map.at << miniAt[m / sector] + m % sector;
        }
        if (data.size() < size) return {};
        data.truncate(size);
        return data;
    }
    return {};
}

// ---- the records of the workbook stream ------------------------------------------------------------
//
// What the walk found: the shared strings, the stored results of formula cells (FreeXL hands out no
// values of formulas), the numbers with their formats, and the cells that hold a value which FreeXL
// must hand out too.

// A number the records hold, and the cell's format record (an index into the XF records).
struct Number {
    double value = 0;
    quint16 xf = 0;
};

struct Walk {
    QString error;          // set when the records do not add up
    bool overLimit = false; // error is a limit's own message
    bool encrypted = false; // FreeXL tells about the password
    bool date1904 = false;
    QVector<NumberFormat> formats; // the number format of each XF record
    // The cells whose text is the walk's own, by (row, column) from 0: the texts of shared strings
    // (BIFF8), the stored results of formulas that are texts, logical values or errors, and the
    // logical values and errors of cells.
    QHash<QPair<int, int>, QString> texts;
    // Number cells and the stored numbers of formulas.
    QHash<QPair<int, int>, Number> numbers;
    QVector<QPair<int, int>> valued; // (row, column) from 0
    // What FreeXL is not to see, by where the records begin in the stream: records it passes over
    // (the shared strings, the list entries of the other sheets, the records of a sheet stored
    // before the first one), and the cells whose text is the walk's own (read as blank cells).
    QVector<qint64> hidden, ownCells;
    qint64 sheetEnd = 0;    // where the first sheet's records end
    QStringList sheetNames; // every sheet of the list, in order
};

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr qint64 kMaxRecord = 8224;  // the longest record body of BIFF8
constexpr qint64 kMaxRecord7 = 2080; // and of BIFF5 and BIFF7

// The shared-strings table: the SST record's body and the bodies of the CONTINUE records after it.
// A string's characters that run on into the next record start there with a new option byte.
class Segments {
public:
    explicit Segments(QVector<QByteArray> parts) : m_parts(std::move(parts)) {}

    bool bytes(qint64 n, QByteArray* out = nullptr) {
        while (n > 0) {
            if (!nextIfDone()) return false;
            const QByteArray& p = m_parts[m_part];
            const qint64 take = std::min<qint64>(n, p.size() - m_pos);
            if (out) out->append(p.constData() + m_pos, take);
            m_pos += take;
            n -= take;
        }
        return true;
    }
    bool u8(quint8& v) {
        QByteArray b;
        if (!bytes(1, &b)) return false;
        v = static_cast<quint8>(b[0]);
        return true;
    }
    bool u16(quint16& v) {
        QByteArray b;
        if (!bytes(2, &b)) return false;
        v = le16(b, 0);
        return true;
    }
    bool u32(quint32& v) {
        QByteArray b;
        if (!bytes(4, &b)) return false;
        v = le32(b, 0);
        return true;
    }
    // count characters, one or two bytes each; a new record restarts with its own option byte.
    bool chars(int count, bool wide, QString& out) {
        while (count > 0) {
            if (m_pos == m_parts.value(m_part).size()) {
                if (m_part + 1 >= m_parts.size()) return false;
                ++m_part;
                m_pos = 0;
                quint8 option = 0;
                if (!u8(option) || (option & 0xFE) != 0) return false;
                wide = option & 0x01;
            }
            const QByteArray& p = m_parts[m_part];
            const int width = wide ? 2 : 1;
            const qint64 fit = std::min<qint64>(count, (p.size() - m_pos) / width);
            if (fit == 0) return false; // half a character before the record's end
            const char* at = p.constData() + m_pos;
            out += wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(at), fit)
                        : QString::fromLatin1(at, fit);
            m_pos += fit * width;
            count -= static_cast<int>(fit);
        }
        return true;
    }
    bool atEnd() { return !nextIfDone(); }

private:
    bool nextIfDone() {
        while (m_part < m_parts.size() && m_pos == m_parts[m_part].size()) {
            ++m_part;
            m_pos = 0;
        }
        return m_part < m_parts.size();
    }
    QVector<QByteArray> m_parts;
    int m_part = 0;
    qint64 m_pos = 0;
};

// The strings of a BIFF8 shared-strings table, exactly as many as it says, filling it exactly;
// empty optional when they do not.
std::optional<QStringList> sharedStrings(const QVector<QByteArray>& parts, const Limits& limits,
                                         QString& error, bool& overLimit) {
    Segments s(parts);
    quint32 total = 0;
    quint32 unique = 0;
    if (!s.u32(total) || !s.u32(unique)) {
        error = QStringLiteral("共享字符串表不完整");
        return std::nullopt;
    }
    if (unique > quint32(limits.maxSharedStrings)) {
        error = QStringLiteral("电子表格的共享字符串超过 %1 个，不能读取！").arg(limits.maxSharedStrings);
        overLimit = true;
        return std::nullopt;
    }
    QStringList strings;
    strings.reserve(static_cast<qsizetype>(std::min<quint32>(unique, 1u << 20)));
    for (quint32 i = 0; i < unique; ++i) {
        quint16 count = 0;
        quint8 option = 0;
        quint16 runs = 0;
        quint32 extra = 0;
        QString text;
        const bool ok = s.u16(count) && s.u8(option) && (option & 0xF2) == 0 &&
                        (!(option & 0x08) || s.u16(runs)) && (!(option & 0x04) || s.u32(extra)) &&
                        extra <= 0x7FFFFFFF && s.chars(count, option & 0x01, text) && s.bytes(4LL * runs) &&
                        s.bytes(extra);
        if (!ok) {
            error = QStringLiteral("共享字符串表的第 %1 个字符串无效").arg(i + 1);
            return std::nullopt;
        }
        strings << text;
    }
    if (!s.atEnd()) {
        error = QStringLiteral("共享字符串表的长度与其中的字符串对不上");
        return std::nullopt;
    }
    return strings;
}

// One record of the stream: where its body starts and how long it is.
struct Record {
    quint16 id = 0;
    qint64 body = 0;
    quint16 length = 0;
};

// The record at pos; false (with the reason) when it does not fit in the stream.
bool recordAt(const QByteArray& stream, qint64 pos, bool biff8, Record& r, QString& error) {
    if (pos + 4 > stream.size()) {
        error = QStringLiteral("记录不完整，缺少结束记录");
        return false;
    }
    r.id = le16(stream, pos);
    r.length = le16(stream, pos + 2);
    r.body = pos + 4;
    if (r.body + r.length > stream.size() || (biff8 && r.length > kMaxRecord)) {
        error = QStringLiteral("位置 %1 的记录长度 %2 超出了文件").arg(pos).arg(r.length);
        return false;
    }
    return true;
}

constexpr quint16 kRow = 0x0208;
constexpr quint16 kDbCell = 0x00D7;
constexpr quint16 kIndex = 0x020B;

// The records of a sheet's cell table: rows, cells, what belongs to a formula, the block ends.
bool inCellTable(quint16 id) {
    switch (id) {
    case kRow:
    case kDbCell:
    case 0x0203: // NUMBER
    case 0x027E: // RK
    case 0x00FD: // LABELSST
    case 0x0204: // LABEL
    case 0x0205: // BOOLERR
    case 0x0006: // FORMULA
    case 0x0201: // BLANK
    case 0x00BD: // MULRK
    case 0x00BE: // MULBLANK
    case 0x00D6: // RSTRING
    case 0x0207: // STRING
    case 0x0221: // ARRAY
    case 0x04BC: // SHRFMLA
    case 0x0236: // TABLE
    case 0x003C: // CONTINUE
    case 0x01C2: // EntExU2
    case 0x01B8: // HLINK (older writers put it beside its cell)
        return true;
    default:
        return false;
    }
}

// The length of a sheet's settings record whose length is fixed in BIFF5 to BIFF8, -1 for any other
// record: one of another length had its length damaged, and the walk would run out of step.
int settingsLength(quint16 id) {
    switch (id) {
    case 0x000C: // CALCCOUNT
    case 0x000D: // CALCMODE
    case 0x000E: // PRECISION
    case 0x000F: // REFMODE
    case 0x0011: // ITERATION
    case 0x0012: // PROTECT
    case 0x0013: // PASSWORD
    case 0x0019: // WINDOWPROTECT
    case 0x002A: // PRINTHEADERS
    case 0x002B: // PRINTGRIDLINES
    case 0x0055: // DEFCOLWIDTH
    case 0x005F: // SAVERECALC
    case 0x0063: // OBJECTPROTECT
    case 0x0081: // WSBOOL
    case 0x0082: // GRIDSET
    case 0x0083: // HCENTER
    case 0x0084: // VCENTER
    case 0x00DD: // SCENPROTECT
        return 2;
    case 0x0225: // DEFAULTROWHEIGHT
        return 4;
    case 0x0010: // DELTA
    case 0x0026: // LEFTMARGIN
    case 0x0027: // RIGHTMARGIN
    case 0x0028: // TOPMARGIN
    case 0x0029: // BOTTOMMARGIN
    case 0x0080: // GUTS
        return 8;
    case 0x00A1: // SETUP
        return 34;
    default:
        return -1;
    }
}

// The cell records of one length, which nothing continues.
bool isFixedCell(quint16 id) {
    switch (id) {
    case 0x0203: // NUMBER
    case 0x027E: // RK
    case 0x00FD: // LABELSST
    case 0x0205: // BOOLERR
    case 0x0201: // BLANK
    case 0x00BD: // MULRK
    case 0x00BE: // MULBLANK
        return true;
    default:
        return false;
    }
}

// Whether the bytes from `from` to `end` are whole records of the cell table one after the other:
// what a record whose length was damaged has run over.
bool swallowedRecords(const QByteArray& stream, qint64 from, qint64 end) {
    qint64 at = from;
    while (at + 4 <= end) {
        if (!inCellTable(le16(stream, at))) return false;
        at += 4 + le16(stream, at + 2);
    }
    return at == end;
}

// An RK value: a number of 30 bits, whole or the high bits of a double, perhaps divided by 100.
double rkValue(quint32 rk) {
    double v = 0;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

QString errorText(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// A logical value or an error as the cell shows it.
QString boolErrText(quint8 v, bool isError) {
    if (isError) return errorText(v);
    return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Texts of one byte a character: Latin-1 in BIFF8, the workbook's code page in BIFF7.
class ByteTexts {
public:
    void setCodePage(quint16 codePage, bool biff8) {
        m_name.clear();
        if (biff8 || codePage == 1200 || codePage == 0x8001) return; // Latin-1 (0x8001: Windows 1252)
        if (codePage == 367)
            m_name = "ASCII";
        else if (codePage == 10000 || codePage == 0x8000)
            m_name = "MACINTOSH";
        else
            m_name = "CP" + QByteArray::number(codePage);
    }
    QString operator()(const char* bytes, qsizetype n) const {
        if (m_name.isEmpty() || n <= 0) return QString::fromLatin1(bytes, n);
        iconv_t cd = iconv_open("UTF-8", m_name.constData());
        if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes, n);
        QByteArray out(n * 4 + 4, Qt::Uninitialized);
        char* in = const_cast<char*>(bytes);
        size_t inLeft = static_cast<size_t>(n);
        char* to = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
        iconv_close(cd);
        if (done == static_cast<size_t>(-1)) return QString::fromLatin1(bytes, n);
        return QString::fromUtf8(out.constData(), out.size() - static_cast<qsizetype>(outLeft));
    }

private:
    QByteArray m_name;
};

// The characters of a text record: two bytes each when wide, else one byte each as bytes reads them.
QString charsText(const char* p, int chars, bool wide, const ByteTexts& bytes) {
    return wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(p), chars) : bytes(p, chars);
}

// The text of a BIFF7 text cell (LABEL) longer than one record holds. Writers fill the record and
// go on with the text's next bytes in CONTINUE records right after it, each full but the last. Empty
// optional when the record is not full or the records after it do not hold exactly the rest.
std::optional<QString> continuedText(const QByteArray& stream, const Record& label, const ByteTexts& bytes) {
    constexpr qint64 kHead = 8; // row, column, format, length
    if (label.length != kMaxRecord7) return std::nullopt;
    qint64 left = le16(stream, label.body + 6) - (label.length - kHead);
    QByteArray text = stream.mid(label.body + kHead, label.length - kHead);
    Record r;
    QString ignored;
    for (qint64 pos = label.body + label.length; left > 0; pos = r.body + r.length) {
        if (!recordAt(stream, pos, false, r, ignored) || r.id != kContinue || r.length == 0 ||
            r.length > left || (r.length < left && r.length != kMaxRecord7))
            return std::nullopt;
        text.append(stream.constData() + r.body, r.length);
        left -= r.length;
    }
    return bytes(text.constData(), text.size());
}

// A sheet's cell table as the walk found it.
struct CellTable {
    QSet<qint64> starts;       // where the walk found the sheet's own records
    QVector<quint16> ids;      // the kinds of those records, in order
    QVector<qint64> blockEnds; // DBCELL records
    qint64 index = -1;         // the INDEX record
    // What the rows declare and what their cells are: the ROW record of a row with the columns it
    // gives (first, one past the last), and the first and last column that has a cell record.
    QHash<quint32, QPair<quint16, quint16>> declared;
    QHash<quint32, QPair<quint16, quint16>> found;
    QSet<quint32> valueRows;       // rows with a cell record other than a formatted empty cell
    QPair<quint16, quint16> width; // the sheet's columns as its DIMENSIONS record gives them
    qint64 start = 0;              // where the sheet's records begin
    // The first cell record that comes before the cell record ahead of it (row by row, each row left
    // to right); -1 when none does.
    qint64 outOfOrder = -1;
    QPair<int, int> outOfOrderCell;
};

// Whether the records of the cell table are those the file's own structure gives; the reason when
// not. The row blocks tell where their records begin: the index gives each block's end (DBCELL)
// record, a block's end the block's first ROW record; a record that a damaged length or kind made the
// walk run into the next ones leaves one of those unvisited. (A block end's offsets of each row's
// first cell are not used: writers differ in them.) A block keeps its cells row by row, each row left
// to right, and a row with a value has its ROW record. A cell beyond the columns its row's ROW record
// gives, and a record of another kind among the cells, are no sound file either. (A ROW record may
// give more columns than its row has cells, and a row of formatted empty cells may have no ROW
// record: writers do both.)
QString checkCellTable(const QByteArray& stream, bool biff8, const CellTable& t) {
    const auto missed = [&](qint64 at, bool expected) {
        return at >= 0 && at + 4 <= stream.size() && expected && !t.starts.contains(at);
    };
    const auto runTogether = [](qint64 at) {
        return QStringLiteral("记录之间对不上，位置 %1 的记录没有读到").arg(at);
    };
    if (t.index >= 0) {
        const quint16 len = le16(stream, t.index + 2);
        const qint64 list = t.index + 4 + (biff8 ? 16 : 12);
        for (qint64 at = list; at + 4 <= t.index + 4 + len; at += 4) {
            const qint64 end = le32(stream, at);
            if (missed(end, le16(stream, end) == kDbCell)) return runTogether(end);
        }
    }
    for (const qint64 end : t.blockEnds) {
        const quint16 len = le16(stream, end + 2);
        if (len < 4) continue;
        const qint64 firstRow = end - qint64(le32(stream, end + 4));
        // Without an index, a block end still says where its block begins: inside the sheet.
        if (t.index < 0 && (firstRow < t.start || firstRow >= end))
            return QStringLiteral("位置 %1 的行块结束记录无效").arg(end);
        const bool isRow =
            firstRow >= 0 && le16(stream, firstRow) == kRow && le16(stream, firstRow + 2) == 16;
        if (missed(firstRow, isRow)) return runTogether(firstRow);
    }
    for (auto it = t.declared.constBegin(); it != t.declared.constEnd(); ++it) {
        const auto [first, end] = it.value();
        if (end <= first) continue; // a row record that gives no columns (some writers do so)
        const auto cells = t.found.constFind(it.key());
        if (cells != t.found.constEnd() && (cells->first < first || cells->second >= end))
            return QStringLiteral("第 %1 行的单元格超出了行记录所写的第 %2–%3 列")
                .arg(it.key() + 1)
                .arg(first + 1)
                .arg(end);
    }
    // A file in row blocks keeps its cells row by row, each row left to right; a cell out of that
    // order had its row or column damaged. (Files without blocks may keep their cells in any order.)
    const bool blocks = !t.blockEnds.isEmpty();
    if (blocks && t.outOfOrder >= 0)
        return QStringLiteral("第 %1 行第 %2 列的单元格记录不在它的行块中应在的位置")
            .arg(t.outOfOrderCell.first + 1)
            .arg(t.outOfOrderCell.second + 1);
    // In a file in row blocks each row with a value has its ROW record (a row of formatted empty cells
    // may have none).
    if (blocks) {
        QList<quint32> rows = t.valueRows.values();
        std::sort(rows.begin(), rows.end());
        for (const quint32 row : rows)
            if (!t.declared.contains(row))
                return QStringLiteral("第 %1 行的单元格有数据，却没有行记录").arg(row + 1);
    }
    // A table without row blocks ends at its last cell, and nothing after it tells a last cell whose
    // kind was damaged from a record of another kind: the last row's ROW record does, where it gives
    // the row's own columns (rather than the sheet's whole width, as some writers give them).
    if (!blocks) {
        qint64 last = -1;
        for (auto it = t.declared.constBegin(); it != t.declared.constEnd(); ++it)
            if (it.value().second > it.value().first && it.value() != t.width && qint64(it.key()) > last)
                last = it.key();
        const auto cells = t.found.constFind(quint32(last));
        if (last >= 0 && (cells == t.found.constEnd() || cells->second + 1 != t.declared.value(last).second))
            return QStringLiteral("第 %1 行第 %2 列的单元格记录没有读到，记录之间对不上")
                .arg(last + 1)
                .arg(t.declared.value(last).second);
    }
    // The cell table: from the first row or cell record to the last block end (or the last cell).
    qsizetype from = -1, to = -1;
    for (qsizetype i = 0; i < t.ids.size(); ++i) {
        const quint16 id = t.ids[i];
        if (!inCellTable(id) || id == 0x003C || id == 0x01B8 || id == 0x01C2) continue;
        if (from < 0 && id != kDbCell) from = i;
        if (blocks ? id == kDbCell : id != kDbCell) to = i;
    }
    const auto kind = [](quint16 id) {
        return QString::number(id, 16).rightJustified(4, QLatin1Char('0')).toUpper();
    };
    for (qsizetype i = from; from >= 0 && i <= to; ++i) {
        if (!inCellTable(t.ids[i]))
            return QStringLiteral("单元格记录之间有一个类型为 0x%1 的记录").arg(kind(t.ids[i]));
    }
    // What belongs to a formula follows its formula, and a CONTINUE record goes on with a record that
    // can be continued: after anything else, it is a cell whose kind was damaged.
    for (qsizetype i = 1; i < t.ids.size(); ++i) {
        const quint16 id = t.ids[i], before = t.ids[i - 1];
        const bool formulaPart = id == 0x0221 || id == 0x04BC || id == 0x0236; // ARRAY, SHRFMLA, TABLE
        const bool stray =
            (formulaPart && before != 0x0006) ||
            (id == 0x0207 && before != 0x0006 && before != 0x0221 && before != 0x04BC && before != 0x0236) ||
            (id == kContinue && (isFixedCell(before) || before == kRow || before == kDbCell));
        if (stray)
            return QStringLiteral("单元格记录之间有一个不属于前一记录（0x%1）的 0x%2 记录")
                .arg(kind(before), kind(id));
    }
    return {};
}

Walk walkWorkbook(const QByteArray& stream, const Limits& limits) {
    Walk w;
    QString& err = w.error;
    Record r;
    if (!recordAt(stream, 0, false, r, err)) return w;
    if (r.id != kBof || r.length < 4 || le16(stream, r.body + 2) != 0x0005) {
        err = QStringLiteral("工作簿的开始记录无效");
        return w;
    }
    const bool biff8 = le16(stream, r.body) == 0x0600;
    const quint16 bofLength = r.length; // every sheet's BOF record is as long as the workbook's
    ByteTexts byteText;
    byteText.setCodePage(1252, biff8);

    // The workbook globals: the list of sheets, the shared strings, the number formats.
    qint64 sheetAt = -1;
    QVector<Record> sheetList; // the list's entries (BOUNDSHEET), in order
    QVector<QByteArray> sst;
    bool inSst = false;
    QHash<int, QString> formatCodes;
    QVector<int> xfFormats;
    qint64 pos = 0;
    for (;;) {
        if (!recordAt(stream, pos, biff8, r, err)) return w;
        const qint64 body = r.body;
        if (r.id == 0x002F) { // FILEPASS
            w.encrypted = true;
            return w;
        }
        if (r.id == 0x0085) {
            if (r.length < 6) {
                err = QStringLiteral("工作表目录记录无效");
                return w;
            }
            if (sheetAt < 0)
                sheetAt = le32(stream, body);
            else
                w.hidden << pos; // another sheet: FreeXL reads the first one only
            sheetList << r;
        }
        if (r.id == 0x0042 && r.length >= 2) byteText.setCodePage(le16(stream, body), biff8); // CODEPAGE
        if (r.id == 0x0022 && r.length >= 2) w.date1904 = le16(stream, body) == 1;            // DATEMODE
        if (r.id == 0x041E) { // FORMAT: its number and its code
            const int chars = r.length >= 3 ? (biff8 ? le16(stream, body + 2) : uchar(stream[body + 2])) : -1;
            const bool wide = biff8 && r.length >= 5 && (stream[body + 4] & 1);
            const qint64 at = body + (biff8 ? 5 : 3);
            if (chars < 0 || (biff8 && r.length < 5) ||
                at + qint64(chars) * (wide ? 2 : 1) > body + r.length) {
                err = QStringLiteral("数字格式记录无效（位置 %1）").arg(pos);
                return w;
            }
            const char* p = stream.constData() + at;
            formatCodes.insert(le16(stream, body), charsText(p, chars, wide, byteText));
        }
        if (r.id == 0x00E0) { // XF: the number format of a cell format
            if (r.length < 4) {
                err = QStringLiteral("单元格格式记录无效（位置 %1）").arg(pos);
                return w;
            }
            xfFormats << le16(stream, body + 2);
        }
        if (r.id == 0x00FC && sst.isEmpty()) {
            sst << stream.mid(body, r.length);
            w.hidden << pos;
            inSst = true;
        } else if (r.id == kContinue && inSst) {
            sst << stream.mid(body, r.length);
            w.hidden << pos;
        } else {
            inSst = false;
        }
        pos = body + r.length;
        if (r.id == kEof) break;
    }
    for (const int id : xfFormats)
        w.formats << NumberFormat{id, formatCodes.value(id)};
    // The names of the sheets, in the workbook's code page: each within its entry.
    QSet<qint64> listed; // where the entries say their sheets begin
    for (const Record& entry : sheetList) {
        const qint64 name = entry.body + 6;
        const int chars = entry.length > 6 ? uchar(stream[name]) : -1;
        const bool wide = biff8 && entry.length > 7 && (stream[name + 1] & 1);
        const qint64 at = name + (biff8 ? 2 : 1);
        if (chars < 0 || (biff8 && entry.length < 8) ||
            at + qint64(chars) * (wide ? 2 : 1) > entry.body + entry.length) {
            err = QStringLiteral("工作表目录记录无效");
            return w;
        }
        w.sheetNames << charsText(stream.constData() + at, chars, wide, byteText);
        listed.insert(le32(stream, entry.body));
    }
    QStringList strings;
    if (biff8 && !sst.isEmpty()) {
        auto s = sharedStrings(sst, limits, err, w.overLimit);
        if (!s) return w;
        strings = std::move(*s);
    }
    if (sheetAt < pos || sheetAt >= stream.size()) {
        err = QStringLiteral("找不到第一个工作表");
        return w;
    }
    // Sheets stored before the first one of the list: FreeXL passes over everything inside them.
    // Each is a sheet of the list: one that no entry names lost its entry, and the first of the list
    // would be another sheet than the workbook's first.
    while (pos < sheetAt) {
        if (!recordAt(stream, pos, biff8, r, err)) return w;
        if (r.id != kBof) break;
        if (!listed.contains(pos)) {
            err = QStringLiteral("位置 %1 的工作表不在工作表目录中，工作表目录已损坏").arg(pos);
            return w;
        }
        for (int depth = 0;;) {
            pos = r.body + r.length;
            if (!recordAt(stream, pos, biff8, r, err)) return w;
            if (r.id == kEof && depth == 0) break;
            depth += r.id == kBof ? 1 : r.id == kEof ? -1 : 0;
            w.hidden << pos;
        }
        pos = r.body + r.length;
    }
    if (pos != sheetAt) {
        err = QStringLiteral("找不到第一个工作表");
        return w;
    }

    // The first worksheet: every cell inside the DIMENSIONS record, which comes before the cells.
    if (!recordAt(stream, sheetAt, biff8, r, err)) return w;
    if (r.id != kBof || r.length != bofLength || le16(stream, r.body + 2) != 0x0010) {
        err = QStringLiteral("第一个工作表的开始记录无效");
        return w;
    }
    bool haveDimensions = false;
    QBitArray used; // the cells inside the dimensions that have a record
    quint32 firstRow = 0, endRow = 0, firstCol = 0, endCol = 0;
    const auto inside = [&](quint32 row, quint32 col) {
        return haveDimensions && row >= firstRow && row < endRow && col >= firstCol && col < endCol;
    };
    QPair<int, int> pendingString{-1, -1};
    int depth = 0; // substreams inside the sheet (embedded charts)
    CellTable table;
    table.start = sheetAt;
    QPair<int, int> lastCell{-1, -1};
    pos = sheetAt;
    for (bool first = true;; first = false) {
        const qint64 at = pos;
        if (!recordAt(stream, pos, biff8, r, err)) return w;
        const qint64 body = r.body;
        const quint16 len = r.length;
        pos = body + len;
        if (r.id == kBof && !first) {
            ++depth;
            continue;
        }
        if (r.id == kEof) {
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (depth > 0 || first) continue;
        // No record of BIFF5 to BIFF8 is of kind 0: a record's kind was damaged. (A header of nothing
        // but zeros is the padding after the stream's records: the end record is missing.)
        if (r.id == 0x0000 && len > 0) {
            err = QStringLiteral("位置 %1 的记录类型 0x0000 无效").arg(at);
            return w;
        }
        // Records whose length the format fixes; the page header and footer, whose text fills them;
        // the page breaks, whose count of breaks does.
        const int fixed = settingsLength(r.id);
        qint64 filled = len;
        if ((r.id == 0x0014 || r.id == 0x0015) && len > 0) // HEADER, FOOTER
            filled = biff8
                         ? (len >= 3 ? 3 + qint64(le16(stream, body)) * ((stream[body + 2] & 1) ? 2 : 1) : -1)
                         : 1 + qint64(uchar(stream[body]));
        else if (r.id == 0x001A || r.id == 0x001B) // VERTICALPAGEBREAKS, HORIZONTALPAGEBREAKS
            filled = len >= 2 ? 2 + qint64(le16(stream, body)) * (biff8 ? 6 : 2) : -1;
        if ((fixed >= 0 && len != fixed) || filled != len) {
            err = QStringLiteral("位置 %1 的记录（类型 0x%2）长度 %3 无效")
                      .arg(at)
                      .arg(QString::number(r.id, 16).rightJustified(4, QLatin1Char('0')).toUpper())
                      .arg(len);
            return w;
        }
        table.ids << r.id;
        table.starts.insert(at);
        if (r.id == kRow) {
            if (len != 16) {
                err = QStringLiteral("行记录的长度 %1 无效").arg(len);
                return w;
            }
            const quint16 row = le16(stream, body);
            if (table.declared.contains(row)) {
                err = QStringLiteral("第 %1 行有不止一个行记录").arg(row + 1);
                return w;
            }
            table.declared.insert(row, {le16(stream, body + 2), le16(stream, body + 4)});
            continue;
        }
        if (r.id == kDbCell) {
            table.blockEnds << at;
            continue;
        }
        if (r.id == kIndex && table.index < 0) {
            table.index = at;
            continue;
        }
        if (r.id == 0x0200 && !haveDimensions) {
            if (len != (biff8 ? 14 : 10)) {
                err = QStringLiteral("工作表的大小记录的长度 %1 无效").arg(len);
                return w;
            }
            firstRow = biff8 ? le32(stream, body) : le16(stream, body);
            endRow = biff8 ? le32(stream, body + 4) : le16(stream, body + 2);
            firstCol = le16(stream, body + (biff8 ? 8 : 4));
            endCol = le16(stream, body + (biff8 ? 10 : 6));
            if (firstRow > endRow || endRow > 65536 || firstCol > endCol || endCol > 256) {
                err = QStringLiteral("工作表的大小记录无效（行 %1–%2，列 %3–%4）")
                          .arg(firstRow)
                          .arg(endRow)
                          .arg(firstCol)
                          .arg(endCol);
                return w;
            }
            // A sheet that declares more rows than allowed is refused before its cells are read.
            if (qint64(endRow) > lastAllowedRow(limits)) {
                err = tooManyRows(limits);
                w.overLimit = true;
                return w;
            }
            haveDimensions = true;
            table.width = {quint16(firstCol), quint16(endCol)};
            used.resize(qsizetype(endRow - firstRow) * (endCol - firstCol));
            continue;
        }
        // Cell records: the length of each kind's body (exact, or at least), and whether it always
        // holds a value.
        int least = 0;
        bool exact = true;
        bool value = false;
        switch (r.id) {
        case 0x0203: // NUMBER
            least = 14;
            value = true;
            break;
        case 0x027E: // RK
            least = 10;
            value = true;
            break;
        case 0x00FD: // LABELSST
            least = 10;
            break;
        case 0x0204: // LABEL
            least = 8;
            exact = false;
            break;
        case 0x0205: // BOOLERR
            least = 8;
            value = true;
            break;
        case 0x0006: // FORMULA
            least = 22;
            exact = false;
            break;
        case 0x0201: // BLANK
            least = 6;
            break;
        case 0x00BD: // MULRK
        case 0x00BE: // MULBLANK
            least = 6;
            exact = false;
            break;
        case 0x00D6: // RSTRING
            least = 8;
            exact = false;
            break;
        default:
            if (r.id == 0x0207 && pendingString.first >= 0) { // STRING after a formula
                const int chars = len >= 2 ? le16(stream, body) : -1;
                const bool wide = biff8 && len >= 3 && (stream[body + 2] & 1);
                const qint64 text = body + (biff8 ? 3 : 2);
                if (chars < 0 || (biff8 && len < 3) || text + qint64(chars) * (wide ? 2 : 1) != body + len) {
                    err = QStringLiteral("第 %1 行第 %2 列的公式结果记录无效")
                              .arg(pendingString.first + 1)
                              .arg(pendingString.second + 1);
                    return w;
                }
                const char* p = stream.constData() + text;
                const QString s = charsText(p, chars, wide, byteText);
                if (!s.isEmpty()) {
                    w.texts.insert(pendingString, s);
                    w.valued.append(pendingString);
                }
                pendingString = {-1, -1};
            }
            continue;
        }
        const quint16 row = le16(stream, body);
        const quint16 col = le16(stream, body + 2);
        // A text cell's text fills its record (a BIFF7 text too long for it goes on in the records
        // after it), and so do a formula's tokens, but for the data some tokens keep after them: a
        // formula record longer than its tokens has run over the records after it when what follows
        // them is whole records of the cell table.
        qint64 content = len;
        std::optional<QString> longText;
        if (r.id == 0x0204 && len >= 8) {
            const qint64 chars = le16(stream, body + 6);
            content = biff8 ? 9 + chars * ((len >= 9 && (stream[body + 8] & 1)) ? 2 : 1) : 8 + chars;
            if (!biff8 && content > len) {
                longText = continuedText(stream, r, byteText);
                if (longText) content = len;
            }
        } else if (r.id == 0x0006 && len >= 22) {
            content = 22 + qint64(le16(stream, body + 20));
        } else if (r.id == 0x00D6 && len >= 9) {
            // A text with runs of fonts: its characters, then the number of runs and the runs.
            const qint64 chars = le16(stream, body + 6);
            const qint64 text = biff8 ? 9 + chars * ((stream[body + 8] & 1) ? 2 : 1) : 8 + chars;
            const qint64 count = biff8 ? 2 : 1;
            content = text + count > len ? text + count
                      : biff8            ? text + 2 + 4 * qint64(le16(stream, body + text))
                                         : text + 1 + 2 * qint64(uchar(stream[body + text]));
        }
        if ((exact ? len != least : len < least) || content > len || (r.id == 0x0204 && content != len) ||
            (content < len && swallowedRecords(stream, body + content, body + len))) {
            err =
                QStringLiteral("第 %1 行第 %2 列的单元格记录长度 %3 无效").arg(row + 1).arg(col + 1).arg(len);
            return w;
        }
        quint16 lastCol = col;
        if (r.id == 0x00BD || r.id == 0x00BE) {
            const int each = r.id == 0x00BD ? 6 : 2;
            lastCol = le16(stream, body + len - 2);
            if ((len - 6) % each != 0 || lastCol < col || (lastCol - col + 1) * each != len - 6) {
                err = QStringLiteral("第 %1 行的多单元格记录无效").arg(row + 1);
                return w;
            }
            value = r.id == 0x00BD;
        }
        if (!inside(row, col) || !inside(row, lastCol)) {
            err = haveDimensions ? QStringLiteral("第 %1 行第 %2 列的单元格在工作表的大小记录之外")
                                       .arg(row + 1)
                                       .arg(lastCol + 1)
                                 : QStringLiteral("工作表中缺少大小记录");
            return w;
        }
        if (table.outOfOrder < 0 &&
            (row < lastCell.first || (row == lastCell.first && col <= lastCell.second))) {
            table.outOfOrder = at;
            table.outOfOrderCell = {row, col};
        }
        lastCell = {row, lastCol};
        if (r.id != 0x0201 && r.id != 0x00BE) table.valueRows.insert(row);
        // One record a cell: a second one for the same cell means the records are out of step.
        for (int c = col; c <= lastCol; ++c) {
            const qsizetype bit = qsizetype(row - firstRow) * (endCol - firstCol) + (c - firstCol);
            if (used.testBit(bit)) {
                err = QStringLiteral("第 %1 行第 %2 列有不止一个单元格记录").arg(row + 1).arg(c + 1);
                return w;
            }
            used.setBit(bit);
        }
        const QPair<int, int> cell{row, col};
        switch (r.id) {
        case 0x00FD: { // LABELSST
            const quint32 index = le32(stream, body + 6);
            if (biff8 && index >= quint32(strings.size())) {
                err = QStringLiteral("第 %1 行第 %2 列的字符串序号 %3 超出了共享字符串表")
                          .arg(row + 1)
                          .arg(col + 1)
                          .arg(index);
                return w;
            }
            value = biff8 && !strings.at(index).isEmpty();
            if (biff8) {
                w.texts.insert(cell, strings.at(index));
                w.ownCells << at;
            }
            break;
        }
        case 0x0204: // LABEL
            value = le16(stream, body + 6) > 0;
            if (longText) {
                w.texts.insert(cell, *longText);
                w.ownCells << at;
            }
            break;
        case 0x0203: { // NUMBER
            double v = 0;
            std::memcpy(&v, stream.constData() + body + 6, 8);
            w.numbers.insert(cell, {v, le16(stream, body + 4)});
            break;
        }
        case 0x027E: // RK
            w.numbers.insert(cell, {rkValue(le32(stream, body + 6)), le16(stream, body + 4)});
            break;
        case 0x00BD: // MULRK
            for (int c = col; c <= lastCol; ++c) {
                const qint64 each = body + 4 + 6 * (c - col);
                w.numbers.insert({row, c}, {rkValue(le32(stream, each + 2)), le16(stream, each)});
            }
            break;
        case 0x0205: { // BOOLERR
            const auto v = static_cast<uchar>(stream[body + 6]);
            w.texts.insert(cell, boolErrText(v, stream[body + 7] != 0));
            break;
        }
        default:
            break;
        }
        pendingString = {-1, -1};
        if (r.id == 0x0006) {
            // The stored result: a number, or a kind (a text in the STRING record that follows, a
            // logical value, an error, an empty text) when the last two bytes are all ones.
            if (le16(stream, body + 12) == 0xFFFF) {
                const auto kind = static_cast<uchar>(stream[body + 6]);
                const auto v = static_cast<uchar>(stream[body + 8]);
                if (kind > 3) {
                    err = QStringLiteral("第 %1 行第 %2 列的公式结果类型 %3 无效")
                              .arg(row + 1)
                              .arg(col + 1)
                              .arg(kind);
                    return w;
                }
                if (kind == 0)
                    pendingString = cell;
                else if (kind == 1 || kind == 2)
                    w.texts.insert(cell, boolErrText(v, kind == 2));
            } else {
                double v = 0;
                std::memcpy(&v, stream.constData() + body + 6, 8);
                w.numbers.insert(cell, {v, le16(stream, body + 4)});
            }
            value = w.texts.contains(cell) || w.numbers.contains(cell);
        }
        if (value)
            for (int c = col; c <= lastCol; ++c)
                w.valued.append({row, c});
        const auto f = table.found.find(row);
        if (f == table.found.end())
            table.found.insert(row, {col, lastCol});
        else
            *f = {std::min(f->first, col), std::max(f->second, lastCol)};
    }
    w.sheetEnd = pos;
    if (!haveDimensions) {
        err = QStringLiteral("工作表中缺少大小记录");
        return w;
    }
    err = checkCellTable(stream, biff8, table);
    return w;
}

QString g_readerProgram;

} // namespace

// ---- reading in this process (the helper program) -------------------------------------------------

ReadResult readXlsHere(const QString& path, const Limits& limits) {
    ReadResult res;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        res.error = QStringLiteral("文件不存在或不能打开！");
        return res;
    }
    if (f.size() > limits.maxFileBytes) {
        res.error = QStringLiteral("文件超过 %1 MB，不能读取！").arg(limits.maxFileBytes / (1024 * 1024));
        return res;
    }
    QByteArray file = f.readAll();
    f.close();
    StreamMap map;
    const QByteArray stream = workbookStream(file, map);
    if (stream.isEmpty()) {
        res.error = damaged(QStringLiteral("找不到工作簿数据"));
        return res;
    }
    const Walk walk = walkWorkbook(stream, limits);
    if (!walk.error.isEmpty()) {
        res.error = walk.overLimit ? walk.error : damaged(walk.error);
        return res;
    }

    // FreeXL reads the numbers, dates and formulas of a copy that holds the first sheet only, without
    // the shared strings (it takes a whole workbook that holds an empty shared string for no workbook
    // at all, and the text cells of a sheet whose strings it cannot see for no workbook either): the
    // strings, the other sheets' entries in the list of sheets and the records of a sheet stored
    // before the first become records it passes over, each cell whose text is the walk's own a blank
    // one, and the stream ends with the first sheet. Every record keeps its length, so every offset
    // stays true.
    QTemporaryFile copy;
    QString readPath = path;
    const bool cut = walk.sheetEnd > 0 && walk.sheetEnd < stream.size();
    if (!walk.hidden.isEmpty() || !walk.ownCells.isEmpty() || cut) {
        const auto put16 = [&](qint64 pos, quint16 v) {
            for (int i = 0; i < 2; ++i)
                file[map.fileOffset(pos + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        constexpr quint16 kPassedOver = 0x0FFF; // a record kind no reader knows
        for (const qint64 at : walk.hidden)
            put16(at, kPassedOver);
        for (const qint64 at : walk.ownCells) {
            const quint16 length = le16(stream, at + 2);
            put16(at, 0x0201); // BLANK: row, column and format stay where they are
            put16(at + 2, 6);
            put16(at + 10, kPassedOver);
            put16(at + 12, length - 10);
        }
        if (cut) {
            // FreeXL reads a stream in the mini stream as far as its size, any other one as far as a
            // record header of nothing but zeros.
            if (map.mini) {
                for (int i = 0; i < 4; ++i) // the directory entry lies whole in one sector
                    file[map.sizeAt + i] = static_cast<char>((walk.sheetEnd >> (8 * i)) & 0xFF);
            } else if (walk.sheetEnd + 4 <= stream.size()) {
                put16(walk.sheetEnd, 0);
                put16(walk.sheetEnd + 2, 0);
            }
        }
        if (!copy.open() || copy.write(file) != file.size() || !copy.flush()) {
            res.error = QStringLiteral("无法建立读取用的临时文件：") + copy.errorString();
            return res;
        }
        readPath = copy.fileName();
    }

    const void* h = nullptr;
    const QByteArray native = QFile::encodeName(readPath);
    // (FreeXL may answer a workbook it gave up on with no error and no handle)
    if (freexl_open(native.constData(), &h) != FREEXL_OK || !h) {
        if (h) freexl_close(h);
        res.error = walk.encrypted ? QStringLiteral("工作簿设有密码，不能读取！")
                                   : damaged(QStringLiteral("无法解析 .xls 工作簿"));
        return res;
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{h};

    unsigned int info = 0;
    if (walk.encrypted ||
        (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)) {
        res.error = QStringLiteral("工作簿设有密码，不能读取！");
        return res;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(h, 0) != FREEXL_OK) {
        res.error = damaged(QStringLiteral("没有工作表"));
        return res;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        res.error = damaged(QStringLiteral("工作表的大小无效"));
        return res;
    }
    Sheet sheet;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                res.error = damaged(QStringLiteral("单元格无法读取"));
                return res;
            }
            // Numbers and the texts of shared strings and formulas are the walk's own, numbers shown
            // in their cells' formats (or as stored, in the columns asked for so); FreeXL's numbers
            // must be the same numbers.
            const QPair<int, int> cell{static_cast<int>(r), c};
            const auto own = walk.texts.constFind(cell);
            const auto number = walk.numbers.constFind(cell);
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if ((number == walk.numbers.constEnd() && own == walk.texts.constEnd()) ||
                    (number != walk.numbers.constEnd() &&
                     ((v.type == FREEXL_CELL_INT && double(v.value.int_value) != number->value) ||
                      (v.type == FREEXL_CELL_DOUBLE && v.value.double_value != number->value)))) {
                    res.error = damaged(QStringLiteral("记录对不上：第 %1 行第 %2 列的数值与单元格记录不同")
                                            .arg(r + 1)
                                            .arg(c + 1));
                    return res;
                }
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                break;
            case FREEXL_CELL_NULL:
                break;
            default:
                res.error = damaged(QStringLiteral("单元格类型无效"));
                return res;
            }
            if (own != walk.texts.constEnd()) {
                text = *own;
            } else if (number != walk.numbers.constEnd()) {
                const NumberFormat format =
                    number->xf < walk.formats.size() ? walk.formats[number->xf] : NumberFormat{};
                text = numberCellText(number->value, format, walk.date1904, limits.storedValueIn(c + 1));
            }
            if (text.isEmpty()) continue;
            if (static_cast<qint64>(r) + 1 > lastAllowedRow(limits)) {
                res.error = tooManyRows(limits);
                return res;
            }
            if (c + 1 > limits.maxColumns) {
                res.error = tooManyColumns(limits);
                return res;
            }
            sheet.set(static_cast<int>(r) + 1, c + 1, text);
        }
    }
    // Every cell the records hold a value for must have been read: a file read only in part is no
    // file to import from.
    for (const auto& [r, c] : walk.valued) {
        if (sheet.cell(r + 1, c + 1).isEmpty()) {
            res.error = damaged(
                QStringLiteral("记录对不上：第 %1 行第 %2 列的单元格有数据却读不出").arg(r + 1).arg(c + 1));
            return res;
        }
    }
    res.sheet = std::move(sheet);
    res.sheetNames = walk.sheetNames;
    return res;
}

// ---- the helper program ---------------------------------------------------------------------------

namespace {
constexpr quint32 kAnswerMagic = 0x54584C32; // "TXL2"
} // namespace

void setXlsReaderProgram(const QString& program) {
    g_readerProgram = program;
}

QString xlsReaderProgram() {
    if (!g_readerProgram.isEmpty()) return g_readerProgram;
    QStringList folders;
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    const QString programDir = qEnvironmentVariable("TAVU_PROGRAM_DIR");
    if (!programDir.isEmpty()) folders << programDir;
#ifdef TAVU_BUILD_BIN_DIR
    folders << QStringLiteral(TAVU_BUILD_BIN_DIR);
#endif
    for (const QString& folder : folders) {
        const QFileInfo fi(folder + QLatin1Char('/') + QLatin1String(kXlsReaderName));
        if (fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
    }
    return {};
}

QStringList xlsReaderArguments(const QString& path, const Limits& limits) {
    QStringList args{QString::number(limits.maxFileBytes), QString::number(limits.maxRows),
                     QString::number(limits.maxColumns),   QString::number(limits.maxSharedStrings),
                     QString::number(limits.firstDataRow), path};
    // The columns read as stored values follow the file, only when there are any: the six
    // arguments alone keep meaning what they always meant.
    if (!limits.storedValueColumns.isEmpty()) {
        QStringList columns;
        for (const int c : limits.storedValueColumns)
            columns << QString::number(c);
        args << columns.join(QLatin1Char(','));
    }
    return args;
}

bool parseXlsReaderArguments(const QStringList& args, QString& path, Limits& limits) {
    if (args.size() != 6 && args.size() != 7) return false;
    bool ok[5] = {};
    limits.maxFileBytes = args[0].toLongLong(&ok[0]);
    limits.maxRows = args[1].toInt(&ok[1]);
    limits.maxColumns = args[2].toInt(&ok[2]);
    limits.maxSharedStrings = args[3].toInt(&ok[3]);
    limits.firstDataRow = args[4].toInt(&ok[4]);
    path = args[5];
    limits.storedValueColumns.clear();
    if (args.size() == 7) {
        for (const QString& c : args[6].split(QLatin1Char(','))) {
            bool good = false;
            const int column = c.toInt(&good);
            if (!good || column < 1 || column > 16384) return false;
            limits.storedValueColumns << column;
        }
    }
    return ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && !path.isEmpty();
}

QByteArray encodeResult(const ReadResult& result) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kAnswerMagic << result.ok() << result.error << result.sheetNames;
    if (result.ok()) {
        const Sheet& s = *result.sheet;
        out << qint32(s.rowCount());
        for (int r = 1; r <= s.rowCount(); ++r) {
            const auto& cells = s.rowCells(r);
            out << qint32(cells.size());
            for (const auto& [column, text] : cells)
                out << qint32(column) << text;
        }
    }
    out << kAnswerMagic;
    return bytes;
}

bool decodeResult(const QByteArray& bytes, ReadResult& result) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    bool ok = false;
    QString error;
    QStringList names;
    in >> magic >> ok >> error >> names;
    if (in.status() != QDataStream::Ok || magic != kAnswerMagic) return false;
    std::optional<Sheet> sheet;
    if (ok) {
        sheet.emplace();
        qint32 rows = 0;
        in >> rows;
        for (qint32 r = 1; r <= rows && in.status() == QDataStream::Ok; ++r) {
            qint32 n = 0;
            in >> n;
            for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
                qint32 column = 0;
                QString text;
                in >> column >> text;
                sheet->set(r, column, text);
            }
        }
    }
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != kAnswerMagic || !in.atEnd()) return false;
    result.sheet = std::move(sheet);
    result.error = error;
    result.sheetNames = names;
    return true;
}

ReadResult readXls(const QString& path, const Limits& limits) {
    ReadResult res;
    const QString program = xlsReaderProgram();
    if (program.isEmpty()) {
        res.error = QStringLiteral("找不到读取 .xls 文件的辅助程序“%1”（它应在程序目录中），请重新安装程序。")
                        .arg(QLatin1String(kXlsReaderName));
        return res;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, xlsReaderArguments(path, limits));
    if (!p.waitForStarted(30000)) {
        res.error = QStringLiteral("无法启动读取 .xls 文件的辅助程序“%1”：%2").arg(program, p.errorString());
        return res;
    }
    if (!p.waitForFinished(limits.maxSeconds * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        res.error = damaged(QStringLiteral("读取超过 %1 秒仍未完成，已中止").arg(limits.maxSeconds));
        return res;
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        res.error = damaged(QStringLiteral("读取时出错，已中止读取，没有读入任何数据"));
        return res;
    }
    if (p.exitCode() != 0 || !decodeResult(p.readAllStandardOutput(), res)) {
        res = {};
        res.error = damaged(QStringLiteral("读取程序没有给出完整的结果，没有读入任何数据"));
    }
    return res;
}

} // namespace tavu::sheet
