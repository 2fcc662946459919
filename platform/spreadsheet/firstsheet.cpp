#include "platform/spreadsheet/firstsheet.h"

#include "platform/spreadsheet/numberformat.h"
#include "platform/spreadsheet/xlsreader.h"
#include "platform/spreadsheet/xlsxscan.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <zip.h>

namespace tavu::sheet {

// ---- the sheet ------------------------------------------------------------------------------------

QString Sheet::cell(int row, int column) const {
    if (row < 1 || row > m_rows.size()) return {};
    const auto& cells = m_rows[row - 1];
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const std::pair<int, QString>& c, int col) { return c.first < col; });
    return (it != cells.end() && it->first == column) ? it->second : QString();
}

const QVector<std::pair<int, QString>>& Sheet::rowCells(int row) const {
    static const QVector<std::pair<int, QString>> none;
    return row >= 1 && row <= m_rows.size() ? m_rows[row - 1] : none;
}

void Sheet::set(int row, int column, const QString& text) {
    if (row < 1 || column < 1 || text.isEmpty()) return;
    if (m_rows.size() < row) m_rows.resize(row);
    auto& cells = m_rows[row - 1];
    m_columns = std::max(m_columns, column);
    // Files store a row's cells left to right: the next cell goes at the end.
    if (cells.isEmpty() || cells.constLast().first < column) {
        cells.append({column, text});
        return;
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const std::pair<int, QString>& c, int col) { return c.first < col; });
    if (it != cells.end() && it->first == column)
        it->second = text;
    else
        cells.insert(it, {column, text});
}

// ---- texts of values ------------------------------------------------------------------------------

QString numberText(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return QStringLiteral("0");
    if (value == std::floor(value)) {
        if (std::fabs(value) < 1e15) return QString::number(static_cast<qint64>(value));
        return QString::number(value, 'f', 0);
    }
    QString s = QString::number(value, 'g', 15);
    if (!s.contains(QLatin1Char('e'))) return s;
    // Very small or very large fractions: plain decimals, still 15 significant digits.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    s = QString::number(value, 'f', std::clamp(14 - exponent, 0, 330));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

QString serialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) return {};
    const qint64 days = static_cast<qint64>(std::floor(serial));
    QDate d;
    if (date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days < 61) // the 1900 system counts a 29 February 1900 that never was
        d = QDate(1899, 12, 31).addDays(days);
    else
        d = QDate(1899, 12, 30).addDays(days);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString tooManyRows(const Limits& l) {
    return QStringLiteral("电子表格的数据超过 %1 行，不能读取！").arg(l.maxRows);
}
QString tooManyColumns(const Limits& l) {
    return QStringLiteral("电子表格的数据超过 %1 列，不能读取！").arg(l.maxColumns);
}
QString damaged(const QString& why) {
    return QStringLiteral("文件已损坏或不是 Excel 电子表格（%1）。").arg(why);
}

namespace {

// ---- .xlsx through libzip and the XML reader ------------------------------------------------------

class Archive {
public:
    Archive(const QString& path, const Limits& limits) : m_limits(limits) {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    }
    ~Archive() {
        if (m_zip) zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    qint64 entries() const { return m_zip ? zip_get_num_entries(m_zip, 0) : 0; }
    bool has(const QString& name) const {
        return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // One part, unpacked within the limits. nullopt with `error` set when refused or damaged.
    std::optional<QByteArray> read(const QString& name, QString& error) {
        const zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0) {
            error = damaged(QStringLiteral("缺少 %1").arg(name));
            return std::nullopt;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(idx), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
            error = damaged(QStringLiteral("%1 无法读取").arg(name));
            return std::nullopt;
        }
        const auto size = static_cast<qint64>(st.size);
        const auto packed = static_cast<qint64>(st.comp_size);
        if (size > m_limits.maxPartBytes || m_total + size > m_limits.maxTotalBytes ||
            (size > 1024 * 1024 && (packed <= 0 || size / packed > m_limits.maxPackRatio))) {
            error = QStringLiteral("文件解压后过大（可能是恶意构造的压缩文件），不能读取！");
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(idx), 0);
        if (!f) {
            error = damaged(QStringLiteral("%1 无法解压").arg(name));
            return std::nullopt;
        }
        // Unpacked straight into a buffer of the stated size (within the limits above); one byte
        // more is asked for, so that a part longer than it says is noticed.
        QByteArray data(static_cast<qsizetype>(size) + 1, Qt::Uninitialized);
        qint64 got = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(f, data.data() + got, static_cast<zip_uint64_t>(size + 1 - got));
            if (n < 0) {
                ok = false;
                error = damaged(QStringLiteral("%1 解压出错").arg(name));
                break;
            }
            if (n == 0) break;
            got += n;
            // The stated size may lie: never unpack more than it says.
            if (got > size) {
                ok = false;
                error = QStringLiteral("文件解压后的大小与声明不符，不能读取！");
                break;
            }
        }
        zip_fclose(f);
        if (!ok) return std::nullopt;
        data.truncate(static_cast<qsizetype>(got));
        m_total += data.size();
        return data;
    }

    // The first bytes of a part (fewer when it is shorter); nullopt when it cannot be unpacked.
    std::optional<QByteArray> head(const QString& name, qint64 bytes) {
        const zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0) return std::nullopt;
        zip_file_t* f = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(idx), 0);
        if (!f) return std::nullopt;
        QByteArray data(static_cast<qsizetype>(bytes), Qt::Uninitialized);
        qint64 got = 0;
        while (got < bytes) {
            const zip_int64_t n = zip_fread(f, data.data() + got, static_cast<zip_uint64_t>(bytes - got));
            if (n <= 0) break;
            got += n;
        }
        zip_fclose(f);
        data.truncate(static_cast<qsizetype>(got));
        return data;
    }

private:
    const Limits& m_limits;
    zip_t* m_zip = nullptr;
    qint64 m_total = 0;
};

// "xl/" + a relationship target, with "." and ".." resolved inside the archive.
QString partPath(const QString& base, const QString& target) {
    QStringList parts;
    const QString full = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
    for (const QString& p : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QString xmlError(const QXmlStreamReader& x, const QString& part) {
    return damaged(QStringLiteral("%1 第 %2 行：%3").arg(part).arg(x.lineNumber()).arg(x.errorString()));
}

// Relationship id -> target of a ".rels" part; also the targets by type ending.
struct Rels {
    QHash<QString, QString> byId;
    QHash<QString, QString> byType; // the last segment of the type
};

std::optional<Rels> readRels(const QByteArray& xml, QString& error) {
    Rels rels;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            const QString target = a.value(QLatin1String("Target")).toString();
            rels.byId.insert(a.value(QLatin1String("Id")).toString(), target);
            const QString type = a.value(QLatin1String("Type")).toString();
            rels.byType.insert(type.section(QLatin1Char('/'), -1), target);
        }
    }
    if (x.hasError()) {
        error = xmlError(x, QStringLiteral("关系表"));
        return std::nullopt;
    }
    return rels;
}

// The text of a shared string or inline string element, phonetic runs left out.
QString stringItem(QXmlStreamReader& x) {
    QString text;
    const QString end = x.name().toString();
    int depth = 0;
    int phonetic = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (x.name() == QLatin1String("rPh")) ++phonetic;
            if (x.name() == QLatin1String("t") && phonetic == 0) {
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 0 && x.name() == end) break;
            if (x.name() == QLatin1String("rPh")) --phonetic;
            --depth;
        }
    }
    return text;
}

// The number format of each cell style, by the style's index.
struct Styles {
    QVector<NumberFormat> formats;
};

std::optional<Styles> readStyles(const QByteArray& xml, QString& error) {
    Styles styles;
    QHash<int, QString> custom;
    QXmlStreamReader x(xml);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("numFmt")) {
                custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                if (styles.formats.size() >= 65536) {
                    error = damaged(QStringLiteral("样式表过大"));
                    return std::nullopt;
                }
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                styles.formats << NumberFormat{id, custom.value(id)};
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    if (x.hasError()) {
        error = xmlError(x, QStringLiteral("样式表"));
        return std::nullopt;
    }
    return styles;
}

// What the quick reader made of a part: read, refused (the error set), or left to the general reader.
enum class Quick { Read, Refused, Unsure };

QString tooManyStrings(const Limits& l) {
    return QStringLiteral("电子表格的共享字符串超过 %1 个，不能读取！").arg(l.maxSharedStrings);
}

// Text between elements that says nothing still has to be proper XML text.
bool blankOrValid(const QuickXml& x) {
    QString ignored;
    return x.isBlank() || x.text(ignored);
}

// The shared strings as stringItem() reads them: the texts of each item, phonetic runs left out.
Quick quickSharedStrings(const QByteArray& xml, const Limits& limits, QStringList& strings, QString& error) {
    QuickXml x(xml);
    bool inItem = false, inText = false;
    int phonetic = 0;
    QString item, piece;
    for (;;) {
        switch (x.next()) {
        case QuickXml::StartElement:
            if (x.localName() == "si") {
                if (inItem) return Quick::Unsure;
                if (strings.size() >= limits.maxSharedStrings) {
                    error = tooManyStrings(limits);
                    return Quick::Refused;
                }
                inItem = true;
                item.clear();
            } else if (inItem && x.localName() == "rPh") {
                ++phonetic;
            } else if (inItem && x.localName() == "t") {
                if (inText) return Quick::Unsure;
                inText = true;
            } else if (inText) {
                return Quick::Unsure; // an element inside a text
            }
            break;
        case QuickXml::EndElement:
            if (x.localName() == "si" && inItem) {
                strings << item;
                inItem = false;
            } else if (inItem && x.localName() == "rPh") {
                --phonetic;
            } else if (inItem && x.localName() == "t") {
                inText = false;
            }
            break;
        case QuickXml::Text:
            if (inText && phonetic == 0) {
                if (!x.text(piece)) return Quick::Unsure;
                item += piece;
            } else if (!blankOrValid(x)) {
                return Quick::Unsure;
            }
            break;
        case QuickXml::End:
            return Quick::Read;
        case QuickXml::Fail:
            return Quick::Unsure;
        }
    }
}

std::optional<QStringList> readSharedStrings(const QByteArray& xml, const Limits& limits, QString& error) {
    QStringList strings;
    switch (quickSharedStrings(xml, limits, strings, error)) {
    case Quick::Read:
        return strings;
    case Quick::Refused:
        return std::nullopt;
    case Quick::Unsure:
        strings.clear();
        break;
    }
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
            if (strings.size() >= limits.maxSharedStrings) {
                error = tooManyStrings(limits);
                return std::nullopt;
            }
            strings << stringItem(x);
        }
    }
    if (x.hasError()) {
        error = xmlError(x, QStringLiteral("共享字符串表"));
        return std::nullopt;
    }
    return strings;
}

// "BC12" -> column 55, row 12; false when it is no cell address.
bool parseRef(QStringView ref, int& column, qint64& row) {
    int i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (++i > 3) return false;
    }
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    row = ref.mid(i).toLongLong(&ok);
    return ok && row >= 1 && row <= 1048576 && column <= 16384;
}

// The same for an address as the quick reader has it; false also for an address written in any
// other way than letters and digits (the general reader then reads the sheet).
bool parseRef(QByteArrayView ref, int& column, qint64& row) {
    qsizetype i = 0;
    column = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z') break;
        column = column * 26 + (upper - 'A' + 1);
        if (i >= 3) return false;
    }
    if (i == 0 || i == ref.size() || ref.size() - i > 7) return false;
    row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        row = row * 10 + (ref[i] - '0');
    }
    return row >= 1 && row <= 1048576 && column <= 16384;
}

// The kinds of cell ("t" of a cell).
enum class CellType { Shared, Inline, Text, Bool, Date, Number, Unknown };

template <typename View> CellType cellType(View t) {
    if (t.isEmpty() || t == QLatin1String("n")) return CellType::Number;
    if (t == QLatin1String("s")) return CellType::Shared;
    if (t == QLatin1String("inlineStr")) return CellType::Inline;
    if (t == QLatin1String("str") || t == QLatin1String("e")) return CellType::Text;
    if (t == QLatin1String("b")) return CellType::Bool;
    if (t == QLatin1String("d")) return CellType::Date;
    return CellType::Unknown;
}

// What a sheet's cells are read against.
struct SheetContext {
    const QStringList& strings;
    const Styles& styles;
    bool date1904;
    const Limits& limits;
    Sheet& sheet;
};

// One cell into the sheet, its value turned into the text a user sees. False, with the message,
// when the cell is refused; where() names the cell for the message.
template <typename Where>
bool takeCell(const SheetContext& cx, qint64 cellRow, int column, CellType type, int style,
              const QString& value, bool hasInline, const QString& inlineText, const Where& where,
              QString& err) {
    if (hasInline && type != CellType::Inline) {
        err = damaged(QStringLiteral("单元格 %1 有内嵌文字，却没有标为内嵌文字类型").arg(where()));
        return false;
    }
    QString text;
    switch (type) {
    case CellType::Shared:
        if (!value.isEmpty()) {
            bool ok = false;
            const qint64 i = value.trimmed().toLongLong(&ok);
            if (!ok || i < 0 || i >= cx.strings.size()) {
                err = damaged(QStringLiteral("单元格 %1 的字符串序号无效").arg(where()));
                return false;
            }
            text = cx.strings.at(static_cast<qsizetype>(i));
        }
        break;
    case CellType::Inline:
        text = hasInline ? inlineText : value;
        break;
    case CellType::Text:
        text = value;
        break;
    case CellType::Bool: {
        const QString v = value.trimmed();
        if (v == QLatin1String("1"))
            text = QStringLiteral("TRUE");
        else if (v == QLatin1String("0"))
            text = QStringLiteral("FALSE");
        else if (!v.isEmpty()) {
            err = damaged(QStringLiteral("单元格 %1 的逻辑值无效").arg(where()));
            return false;
        }
        break;
    }
    case CellType::Date: {
        const QString v = value.trimmed();
        if (!v.isEmpty()) {
            const QDate d = QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid()) {
                err = damaged(QStringLiteral("单元格 %1 的日期无效").arg(where()));
                return false;
            }
            text = d.toString(QStringLiteral("yyyy-MM-dd"));
        }
        break;
    }
    case CellType::Number: {
        const QString v = value.trimmed();
        if (!v.isEmpty()) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok || !std::isfinite(d)) {
                err = damaged(QStringLiteral("单元格 %1 的数值无效").arg(where()));
                return false;
            }
            const NumberFormat format =
                style >= 0 && style < cx.styles.formats.size() ? cx.styles.formats[style] : NumberFormat{};
            text = numberCellText(d, format, cx.date1904, cx.limits.storedValueIn(column));
        }
        break;
    }
    case CellType::Unknown:
        return false; // worded by the caller, who has the type as written
    }
    if (text.isEmpty()) return true;
    if (cellRow > lastAllowedRow(cx.limits)) {
        err = tooManyRows(cx.limits);
        return false;
    }
    if (column > cx.limits.maxColumns) {
        err = tooManyColumns(cx.limits);
        return false;
    }
    cx.sheet.set(static_cast<int>(cellRow), column, text);
    return true;
}

QString badRow(const QString& r) {
    return damaged(QStringLiteral("行号无效：%1").arg(r));
}
QString badType(const QString& where, const QString& type) {
    return damaged(QStringLiteral("单元格 %1 的类型“%2”无效").arg(where, type.left(10)));
}

// A cell for a message: its reference as written, or its row and column.
template <typename View> QString cellName(View ref, qint64 row, int column) {
    if (ref.isEmpty()) return QStringLiteral("第 %1 行第 %2 列").arg(row).arg(column);
    if constexpr (std::is_same_v<View, QByteArrayView>)
        return QString::fromLatin1(ref.data(), ref.size());
    else
        return ref.toString();
}

// The cells of one row element so far. A cell lies in the row it is written in, and a row holds a
// cell once: a reference that names another row than its row's number, or a cell already given, is
// a damaged reference, and a cell would be lost or read into the wrong place. (A row without a
// number of its own is the row after the one before; its cells' references are not held to that.)
class RowCells {
public:
    void start(qint64 row, bool numbered) {
        m_row = row;
        m_numbered = numbered;
        m_cells.clear();
    }
    // The message when the cell at (row, column) is no cell of this row, or is given twice.
    template <typename Where> QString check(qint64 row, int column, const Where& where) {
        if (m_numbered && row != m_row)
            return damaged(QStringLiteral("单元格 %1 的地址与所在的第 %2 行不符").arg(where()).arg(m_row));
        const qint64 key = row * 16385 + column;
        // Writers give a row's cells left to right: only a cell out of that order is looked for.
        if (!m_cells.isEmpty() && key <= m_cells.back() &&
            std::find(m_cells.begin(), m_cells.end(), key) != m_cells.end())
            return damaged(QStringLiteral("单元格 %1 在同一行中出现了不止一次").arg(where()));
        m_cells.append(key);
        return {};
    }

private:
    qint64 m_row = 0;
    bool m_numbered = false;
    QVarLengthArray<qint64, 64> m_cells;
};

// The cells of a sheet through the quick reader, read as the general reader below reads them.
Quick quickSheet(const QByteArray& xml, const SheetContext& cx, QString& err) {
    QuickXml x(xml);
    qint64 row = 0;
    int nextColumn = 1;
    RowCells rowCells;
    // The cell in hand.
    bool inCell = false, inValue = false, inInline = false, inInlineText = false, hasInline = false;
    int skipped = 0, phonetic = 0;
    qint64 cellRow = 0;
    int column = 0, style = 0;
    QByteArrayView ref, type;
    QString value, inlineText, piece;
    for (;;) {
        const QuickXml::Token token = x.next();
        switch (token) {
        case QuickXml::StartElement: {
            if (skipped > 0) {
                ++skipped;
                break;
            }
            const QByteArrayView name = x.localName();
            if (!inCell) {
                if (name == "row") {
                    QByteArrayView r;
                    bool found = false;
                    if (!x.attribute("r", r, found)) return Quick::Unsure;
                    if (!found || r.isEmpty()) {
                        ++row;
                    } else {
                        bool ok = false;
                        row = r.toByteArray().toLongLong(&ok);
                        if (!ok || row < 1 || row > 1048576) {
                            err = badRow(QString::fromUtf8(r));
                            return Quick::Refused;
                        }
                    }
                    rowCells.start(row, found && !r.isEmpty());
                    nextColumn = 1;
                } else if (name == "c") {
                    bool found = false;
                    QByteArrayView s;
                    if (!x.attribute("r", ref, found) || !x.attribute("t", type, found) ||
                        !x.attribute("s", s, found))
                        return Quick::Unsure;
                    style = s.isEmpty() ? 0 : s.toByteArray().toInt();
                    column = nextColumn;
                    cellRow = std::max<qint64>(row, 1);
                    if (!ref.isEmpty() && !parseRef(ref, column, cellRow)) return Quick::Unsure;
                    err = rowCells.check(cellRow, column, [&] { return cellName(ref, cellRow, column); });
                    if (!err.isEmpty()) return Quick::Refused;
                    nextColumn = column + 1;
                    inCell = true;
                    hasInline = false;
                    value.clear();
                    inlineText.clear();
                }
                break;
            }
            if (inValue || inInlineText) return Quick::Unsure; // an element inside a value
            if (inInline) {
                if (name == "rPh")
                    ++phonetic;
                else if (name == "t")
                    inInlineText = true;
            } else if (name == "v") {
                inValue = true;
                value.clear();
            } else if (name == "is") {
                inInline = true;
                hasInline = true;
                inlineText.clear();
                phonetic = 0;
            } else {
                skipped = 1; // the formula and anything else of the cell
            }
            break;
        }
        case QuickXml::EndElement: {
            if (skipped > 0) {
                --skipped;
                break;
            }
            if (!inCell) break;
            const QByteArrayView name = x.localName();
            if (inValue) {
                inValue = false;
            } else if (inInline) {
                if (inInlineText)
                    inInlineText = false;
                else if (name == "rPh")
                    --phonetic;
                else if (name == "is")
                    inInline = false;
            } else if (name == "c") {
                inCell = false;
                const CellType kind = cellType(QLatin1StringView(type.data(), type.size()));
                const auto where = [&] { return cellName(ref, cellRow, column); };
                if (kind == CellType::Unknown) {
                    err = badType(where(), QString::fromUtf8(type));
                    return Quick::Refused;
                }
                if (!takeCell(cx, cellRow, column, kind, style, value, hasInline, inlineText, where, err))
                    return Quick::Refused;
            }
            break;
        }
        case QuickXml::Text:
            if (inValue || (inInlineText && phonetic == 0)) {
                if (!x.text(piece)) return Quick::Unsure;
                (inValue ? value : inlineText) += piece;
            } else if (!blankOrValid(x)) {
                return Quick::Unsure;
            }
            break;
        case QuickXml::End:
            return Quick::Read;
        case QuickXml::Fail:
            return Quick::Unsure;
        }
    }
}

// The last row a sheet's dimension element declares (it comes before the cells); 0 when the start
// of the part declares none or cannot be read.
qint64 declaredLastRow(const QByteArray& head) {
    QXmlStreamReader x(head);
    while (!x.atEnd() && !x.hasError()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == QLatin1String("sheetData")) return 0;
        if (x.name() != QLatin1String("dimension")) continue;
        const QStringView ref = x.attributes().value(QLatin1String("ref"));
        const QStringView last = ref.mid(ref.indexOf(QLatin1Char(':')) + 1);
        int column = 0;
        qint64 row = 0;
        return parseRef(last, column, row) ? row : 0;
    }
    return 0;
}

// The list of sheets of an .xlsx workbook ("xl/workbook.xml"), in order: their names and the
// relationship ids of their parts, and the workbook's date system.
struct SheetList {
    QStringList names, ids;
    bool date1904 = false;
};

// The list holds nothing but sheets, each with a part of its own: an element of another name, text, a
// sheet without its part's id or two sheets of one id are damage, and a damaged first entry would
// have the next sheet read as the first.
std::optional<SheetList> readSheetList(const QByteArray& xml, QString& error) {
    SheetList list;
    QXmlStreamReader x(xml);
    int depth = 0, sheetsAt = -1; // the depth of <sheets> while inside it
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement) {
            if (--depth == sheetsAt) sheetsAt = -1;
            continue;
        }
        if (t == QXmlStreamReader::Characters && sheetsAt >= 0 && !x.isWhitespace()) {
            error = damaged(QStringLiteral("工作表目录中有无效的文字“%1”").arg(x.text().trimmed().left(20)));
            return std::nullopt;
        }
        if (t != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (sheetsAt >= 0 && depth == sheetsAt + 2) {
            QString id;
            for (const auto& a : x.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            if (x.name() != QLatin1String("sheet") || id.isEmpty() || list.ids.contains(id)) {
                error =
                    damaged(x.name() != QLatin1String("sheet")
                                ? QStringLiteral("工作表目录中有无效的元素“%1”").arg(x.name().left(20))
                                : QStringLiteral("工作表目录的第 %1 个工作表无效").arg(list.ids.size() + 1));
                return std::nullopt;
            }
            list.ids << id;
            list.names << x.attributes().value(QLatin1String("name")).toString();
        } else if (x.name() == QLatin1String("sheets")) {
            sheetsAt = depth - 1;
        } else if (x.name() == QLatin1String("workbookPr")) {
            const auto v = x.attributes().value(QLatin1String("date1904"));
            list.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        }
    }
    if (x.hasError()) {
        error = xmlError(x, QStringLiteral("工作簿"));
        return std::nullopt;
    }
    return list;
}

ReadResult readXlsx(const QString& path, const Limits& limits) {
    ReadResult res;
    Archive zip(path, limits);
    if (!zip.isOpen()) {
        res.error = damaged(QStringLiteral("无法打开压缩包"));
        return res;
    }
    if (zip.entries() > limits.maxArchiveEntries) {
        res.error = QStringLiteral("压缩包中的文件过多，不能读取！");
        return res;
    }
    QString& err = res.error;

    // The first sheet of the workbook and the parts it needs.
    const auto workbook = zip.read(QStringLiteral("xl/workbook.xml"), err);
    if (!workbook) return res;
    const std::optional<SheetList> list = readSheetList(*workbook, err);
    if (!list) return res;
    const bool date1904 = list->date1904;
    const QString firstId = list->ids.value(0);
    Rels rels;
    if (zip.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        const auto xml = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), err);
        if (!xml) return res;
        auto r = readRels(*xml, err);
        if (!r) return res;
        rels = std::move(*r);
        // Each sheet of the list has its own part: an id of no part, or of another sheet's, is damage.
        for (const QString& id : list->ids) {
            if (!rels.byId.contains(id)) {
                err = damaged(QStringLiteral("工作簿中的工作表“%1”找不到").arg(id.left(20)));
                return res;
            }
        }
    }
    res.sheetNames = list->names;
    const QString base = QStringLiteral("xl/");
    const QString sheetPart = rels.byId.contains(firstId) ? partPath(base, rels.byId.value(firstId))
                                                          : QStringLiteral("xl/worksheets/sheet1.xml");
    const QString stringsPart = partPath(
        base, rels.byType.value(QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")));
    const QString stylesPart =
        partPath(base, rels.byType.value(QStringLiteral("styles"), QStringLiteral("styles.xml")));

    // A sheet that declares more rows than allowed is refused before anything of it is unpacked.
    if (const auto head = zip.head(sheetPart, 64 * 1024);
        head && declaredLastRow(*head) > lastAllowedRow(limits)) {
        err = tooManyRows(limits);
        return res;
    }

    QStringList strings;
    if (zip.has(stringsPart)) {
        const auto xml = zip.read(stringsPart, err);
        if (!xml) return res;
        auto s = readSharedStrings(*xml, limits, err);
        if (!s) return res;
        strings = std::move(*s);
    }
    Styles styles;
    if (zip.has(stylesPart)) {
        const auto xml = zip.read(stylesPart, err);
        if (!xml) return res;
        auto s = readStyles(*xml, err);
        if (!s) return res;
        styles = std::move(*s);
    }
    const auto sheetXml = zip.read(sheetPart, err);
    if (!sheetXml) return res;

    Sheet sheet;
    {
        const SheetContext cx{strings, styles, date1904, limits, sheet};
        switch (quickSheet(*sheetXml, cx, err)) {
        case Quick::Read:
            res.sheet = std::move(sheet);
            return res;
        case Quick::Refused:
            return res;
        case Quick::Unsure:
            err.clear();
            break;
        }
    }
    sheet = Sheet();
    const SheetContext cx{strings, styles, date1904, limits, sheet};
    QXmlStreamReader x(*sheetXml);
    qint64 row = 0;
    int nextColumn = 1;
    RowCells rowCells;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t != QXmlStreamReader::StartElement) continue;
        if (x.name() == QLatin1String("row")) {
            const auto r = x.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                row = r.toLongLong(&ok);
                if (!ok || row < 1 || row > 1048576) {
                    err = badRow(r.toString());
                    return res;
                }
            }
            rowCells.start(row, !r.isEmpty());
            nextColumn = 1;
            continue;
        }
        if (x.name() != QLatin1String("c")) continue;

        // The attributes are kept for the cell: the views below look into them.
        const QXmlStreamAttributes attrs = x.attributes();
        const QStringView ref = attrs.value(QLatin1String("r"));
        const QStringView type = attrs.value(QLatin1String("t"));
        const int style = attrs.value(QLatin1String("s")).toInt();
        int column = nextColumn;
        qint64 cellRow = std::max<qint64>(row, 1);
        if (!ref.isEmpty() && !parseRef(ref, column, cellRow)) {
            err = damaged(QStringLiteral("单元格地址无效：%1").arg(ref.left(20)));
            return res;
        }
        // Where the cell is, for a message about it.
        const auto where = [&] { return cellName(ref, cellRow, column); };
        err = rowCells.check(cellRow, column, where);
        if (!err.isEmpty()) return res;
        nextColumn = column + 1;

        // The stored value (of a formula too) and an inline string; the formula itself is skipped.
        QString value;
        QString inlineText;
        bool hasInline = false;
        while (!x.atEnd()) {
            const auto tt = x.readNext();
            if (tt == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) break;
            if (tt != QXmlStreamReader::StartElement) continue;
            if (x.name() == QLatin1String("v")) {
                value = x.readElementText();
            } else if (x.name() == QLatin1String("is")) {
                inlineText = stringItem(x);
                hasInline = true;
            } else {
                x.skipCurrentElement();
            }
        }
        if (x.hasError()) break;

        const CellType kind = cellType(type);
        if (kind == CellType::Unknown) {
            err = badType(where(), type.toString());
            return res;
        }
        if (!takeCell(cx, cellRow, column, kind, style, value, hasInline, inlineText, where, err)) return res;
    }
    if (x.hasError()) {
        err = xmlError(x, QStringLiteral("工作表"));
        return res;
    }
    res.sheet = std::move(sheet);
    return res;
}

} // namespace

ReadResult readFirstSheet(const QString& path, const Limits& limits) {
    ReadResult res;
    QFile f(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        res.error = QStringLiteral("文件不存在或不能打开！");
        return res;
    }
    if (f.size() > limits.maxFileBytes) {
        res.error = QStringLiteral("文件超过 %1 MB，不能读取！").arg(limits.maxFileBytes / (1024 * 1024));
        return res;
    }
    const QByteArray head = f.read(8);
    f.close();
    if (head.startsWith("PK\x03\x04")) return readXlsx(path, limits);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return readXls(path, limits);
    res.error = damaged(QStringLiteral("不是 .xls 或 .xlsx 文件"));
    return res;
}

} // namespace tavu::sheet
