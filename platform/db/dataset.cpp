#include "platform/db/dataset.h"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/sqlitestatement.h"
#include "platform/db/transaction.h"
#include "platform/db/undochecksum.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavu::db {

namespace {

constexpr quint32 kUndoMagic = 0x54564453; // "TVDS"
constexpr quint16 kUndoVersion = 3;
// How a row's original values follow its current ones in the undo copy: the same values, or only the
// columns where they differ (column number and value).
constexpr quint8 kOrigAsCur = 1;
constexpr quint8 kOrigWhereChanged = 2;

bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant& v) {
    return isNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// The text form used for comparing values of different kinds (dates as the database writes them).
QString compareText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

// Whether a value was changed: exact, but a number read back as another integer type is the same.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) return an == bn;
    if (a.typeId() == b.typeId()) return a == b;
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    return compareText(a) == compareText(b);
}

// Ordering for the client-side sort: nulls first, numbers by value, dates by time, texts without
// regard to letter case.
int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = QString::compare(*static_cast<const QString*>(a.constData()),
                                       *static_cast<const QString*>(b.constData()), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = QString::compare(compareText(a), compareText(b), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The common sort by one integer column: the keys are read once into one array and sorted there
// (the same order as compareValues: nulls first, stable). False when a value is not an integer.
template <typename Rows> bool sortByIntegers(const Rows& rows, int col, bool desc, QVector<int>& view) {
    std::vector<std::pair<qint64, int>> keys;
    keys.reserve(view.size());
    std::vector<int> nulls;
    for (int src : view) {
        qint64 key = 0;
        bool null = false;
        if (!rows[src].cur.integerAt(col, key, null)) return false;
        if (null)
            nulls.push_back(src);
        else
            keys.emplace_back(key, src);
    }
    if (desc)
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    int i = 0;
    if (!desc)
        for (int src : nulls)
            view[i++] = src;
    for (const auto& k : keys)
        view[i++] = k.second;
    if (desc)
        for (int src : nulls)
            view[i++] = src;
    return true;
}

// Whether two values are the same in every respect the undo copy keeps: type, null or not, value (a
// null text and an empty one differ). Values of other kinds are never taken as the same.
bool identicalValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId() || a.isValid() != b.isValid() || a.isNull() != b.isNull()) return false;
    if (!a.isValid() || a.isNull()) return true;
    switch (a.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return a == b;
    case QMetaType::Double: // bit for bit (-0 is kept apart from 0)
        return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
    case QMetaType::QString: {
        const QString& x = *static_cast<const QString*>(a.constData());
        const QString& y = *static_cast<const QString*>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    default:
        return false;
    }
}

// Values written as QDataStream (version 6.4, big-endian, double precision) writes them, straight into
// the copy: the kinds rows hold most by hand, every other kind through a stream of its own.
class UndoWriter {
public:
    // Writes at the end of out; out is cut to what was written when the writer is done (finish).
    explicit UndoWriter(QByteArray& out)
        : m_out(out), m_used(out.size()), m_base(out.data()), m_room(out.size()) {}
    UndoWriter(const UndoWriter&) = delete;
    UndoWriter& operator=(const UndoWriter&) = delete;
    ~UndoWriter() { finish(); }
    void finish() {
        if (m_out.size() != m_used) m_out.resize(m_used);
        m_base = m_out.data();
        m_room = m_out.size();
    }
    template <typename T> void number(T v) {
        const T be = qToBigEndian(v);
        std::memcpy(grow(sizeof be), &be, sizeof be);
    }
    void raw(const char* bytes, qsizetype n) {
        if (n > 0) std::memcpy(grow(n), bytes, std::size_t(n));
    }
    void bytes(const QByteArray& b) {
        if (b.isNull()) {
            number<quint32>(0xffffffffu);
            return;
        }
        number<quint32>(quint32(b.size()));
        raw(b.constData(), b.size());
    }
    void variant(const QVariant& v) {
        const int type = v.typeId();
        const void* d = v.constData();
        switch (type) {
        case QMetaType::Bool:
            head(v);
            number<quint8>(*static_cast<const bool*>(d) ? 1 : 0);
            return;
        case QMetaType::Int:
            head(v);
            number<qint32>(*static_cast<const int*>(d));
            return;
        case QMetaType::UInt:
            head(v);
            number<quint32>(*static_cast<const uint*>(d));
            return;
        case QMetaType::LongLong:
            head(v);
            number<qint64>(*static_cast<const qlonglong*>(d));
            return;
        case QMetaType::ULongLong:
            head(v);
            number<quint64>(*static_cast<const qulonglong*>(d));
            return;
        case QMetaType::Double: {
            head(v);
            quint64 bits = 0;
            std::memcpy(&bits, d, sizeof bits);
            number<quint64>(bits);
            return;
        }
        case QMetaType::QString: {
            head(v);
            const QString& s = *static_cast<const QString*>(d);
            if (s.isNull()) {
                number<quint32>(0xffffffffu);
                return;
            }
            utf16(s.utf16(), s.size());
            return;
        }
        default: {
            QByteArray other;
            QDataStream s(&other, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_6_4);
            s << v;
            raw(other.constData(), other.size());
        }
        }
    }
    // What variant() writes before a value of the type: its id and whether it is null.
    void head(int type, bool isNull) {
        char* p = grow(5);
        const quint32 be = qToBigEndian(quint32(type));
        std::memcpy(p, &be, sizeof be);
        p[4] = char(isNull ? 1 : 0);
    }
    // Text as UTF-16 code units, big-endian, after their length in bytes.
    void utf16(const void* units, qsizetype n) {
        number<quint32>(quint32(n) * 2);
        if (n > 0) qToBigEndian<quint16>(units, n, grow(n * 2));
    }
    void latin1(const char* chars, qsizetype n) {
        number<quint32>(quint32(n) * 2);
        char* d = grow(n * 2);
        for (qsizetype i = 0; i < n; ++i) {
            d[2 * i] = 0;
            d[2 * i + 1] = chars[i];
        }
    }

private:
    void head(const QVariant& v) { head(v.typeId(), v.isNull()); }
    // n more bytes at the end; the room grows by halves, so that many small values cost few copies
    char* grow(qsizetype n) {
        if (m_used + n > m_room) makeRoom(m_used + n);
        char* p = m_base + m_used;
        m_used += n;
        return p;
    }

public:
    // Room for at least that many bytes in all, made at once.
    void makeRoom(qsizetype bytes) {
        if (bytes <= m_room) return;
        m_out.resize(std::max(m_out.size() + m_out.size() / 2, bytes + 4096));
        m_base = m_out.data();
        m_room = m_out.size();
    }

private:
    QByteArray& m_out;
    qsizetype m_used = 0;
    char* m_base = nullptr;
    qsizetype m_room = 0;
};

// The values of a row's key as a conflict names them.
QStringList keyTexts(const QVector<QVariant>& values) {
    QStringList out;
    for (const QVariant& v : values)
        out << (v.isNull() ? QStringLiteral("NULL") : compareText(v));
    return out;
}

} // namespace

// --- packed row values -----------------------------------------------------------------------------
//
// Block layout: one byte giving the width of the offsets (2 or 4), the offset of every value from the
// start of the block, then the values, each a kind byte and its bytes in the machine's order.

namespace {

enum class Cell : quint8 {
    Null,       // + type id (int32): a null of that type
    NullSmall,  // + type id (uint8): a null of a type whose id fits a byte
    Invalid,    // a variant without a type
    Bool,       // + 1 byte
    Int,        // + int32
    LongLong,   // + int64
    UInt,       // + uint32
    ULongLong,  // + uint64
    Double,     // + double
    Latin1,     // + length (uint32) + Latin-1 bytes
    Utf16,      // + length (uint32) + UTF-16 code units
    NullString, // a null QString in a variant that is not null
    DateTime,   // + place (uint32) in the row's date-times, kept as they are (making a local time
                //   again costs a look-up of the time zone)
    Date,       // + Julian day (int64)
    Time,       // + msecs of the day (int32)
    Bytes,      // + length (uint32) + bytes
    Other,      // + length (uint32) + the variant through QDataStream
};

// The bytes of the row being packed, written at the end of a buffer whose room stays from row to row.
class PackBuffer {
public:
    void reset() { m_used = 0; }
    qsizetype size() const { return m_used; }
    const char* data() const { return m_bytes.data(); }
    char* at(qsizetype pos) { return m_bytes.data() + pos; }
    // n more bytes at the end; the pointer holds until the next call
    char* grow(qsizetype n) {
        if (std::size_t(m_used + n) > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, std::size_t(m_used + n) + 256));
        char* p = m_bytes.data() + m_used;
        m_used += n;
        return p;
    }

private:
    std::vector<char> m_bytes;
    qsizetype m_used = 0;
};

template <typename T> void put(PackBuffer& out, Cell kind, T v) {
    char* p = out.grow(1 + qsizetype(sizeof v));
    *p = char(kind);
    std::memcpy(p + 1, &v, sizeof v);
}

void putBytes(PackBuffer& out, Cell kind, const char* bytes, qsizetype n) {
    char* p = out.grow(1 + 4 + n);
    *p = char(kind);
    const quint32 size = quint32(n);
    std::memcpy(p + 1, &size, sizeof size);
    if (n > 0) std::memcpy(p + 5, bytes, std::size_t(n));
}

template <typename T> T get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void packCell(PackBuffer& out, QVector<QDateTime>& times, const QVariant& v) {
    if (!v.isValid()) {
        *out.grow(1) = char(Cell::Invalid);
        return;
    }
    if (v.isNull()) {
        // most rows are mostly empty: a type that fits a byte takes one
        const int type = v.typeId();
        if (type >= 0 && type <= 0xff)
            put<quint8>(out, Cell::NullSmall, quint8(type));
        else
            put<qint32>(out, Cell::Null, type);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        put<quint8>(out, Cell::Bool, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
        put<qint32>(out, Cell::Int, *static_cast<const int*>(v.constData()));
        return;
    case QMetaType::LongLong:
        put<qint64>(out, Cell::LongLong, *static_cast<const qlonglong*>(v.constData()));
        return;
    case QMetaType::UInt:
        put<quint32>(out, Cell::UInt, *static_cast<const uint*>(v.constData()));
        return;
    case QMetaType::ULongLong:
        put<quint64>(out, Cell::ULongLong, *static_cast<const qulonglong*>(v.constData()));
        return;
    case QMetaType::Double:
        put<double>(out, Cell::Double, *static_cast<const double*>(v.constData()));
        return;
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.isNull()) {
            *out.grow(1) = char(Cell::NullString);
            return;
        }
        // Latin-1 where every character fits, written straight into the block (one pass, no copy).
        const qsizetype len = text.size();
        const qsizetype start = out.size();
        char* p = out.grow(1 + 4 + len);
        const QChar* src = text.constData();
        char* dst = p + 5;
        qsizetype i = 0;
        while (i < len && src[i].unicode() <= 0xff) {
            dst[i] = char(src[i].unicode());
            ++i;
        }
        const quint32 size = quint32(len);
        std::memcpy(p + 1, &size, sizeof size);
        if (i == len) {
            p[0] = char(Cell::Latin1);
            return;
        }
        out.grow(len); // room for two bytes a character
        p = out.at(start);
        p[0] = char(Cell::Utf16);
        std::memcpy(p + 5, src, std::size_t(len) * 2);
        return;
    }
    case QMetaType::QDateTime:
        put<quint32>(out, Cell::DateTime, quint32(times.size()));
        times.push_back(*static_cast<const QDateTime*>(v.constData()));
        return;
    case QMetaType::QDate: {
        const QDate& d = *static_cast<const QDate*>(v.constData());
        if (d.isValid()) {
            put<qint64>(out, Cell::Date, d.toJulianDay());
            return;
        }
        break;
    }
    case QMetaType::QTime: {
        const QTime& t = *static_cast<const QTime*>(v.constData());
        if (t.isValid()) {
            put<qint32>(out, Cell::Time, t.msecsSinceStartOfDay());
            return;
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        putBytes(out, Cell::Bytes, b.constData(), b.size());
        return;
    }
    default:
        break;
    }
    QByteArray blob;
    {
        QDataStream s(&blob, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_4);
        s << v;
    }
    putBytes(out, Cell::Other, blob.constData(), blob.size());
}

QVariant unpackCell(const char* p, const QVector<QDateTime>& times) {
    const auto kind = Cell(quint8(*p++));
    switch (kind) {
    case Cell::Null:
        return QVariant(QMetaType(get<qint32>(p)));
    case Cell::NullSmall:
        return QVariant(QMetaType(int(quint8(*p))));
    case Cell::Invalid:
        return {};
    case Cell::Bool:
        return QVariant(*p != 0);
    case Cell::Int:
        return QVariant(get<qint32>(p));
    case Cell::LongLong:
        return QVariant(qlonglong(get<qint64>(p)));
    case Cell::UInt:
        return QVariant(uint(get<quint32>(p)));
    case Cell::ULongLong:
        return QVariant(qulonglong(get<quint64>(p)));
    case Cell::Double:
        return QVariant(get<double>(p));
    case Cell::Latin1:
        return QVariant(QString::fromLatin1(p + 4, qsizetype(get<quint32>(p))));
    case Cell::Utf16:
        return QVariant(QString(reinterpret_cast<const QChar*>(p + 4), qsizetype(get<quint32>(p))));
    case Cell::NullString:
        return QVariant(QString());
    case Cell::DateTime:
        return QVariant(times[get<quint32>(p)]);
    case Cell::Date:
        return QVariant(QDate::fromJulianDay(get<qint64>(p)));
    case Cell::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(get<qint32>(p)));
    case Cell::Bytes:
        return QVariant(QByteArray(p + 4, qsizetype(get<quint32>(p))));
    case Cell::Other: {
        QDataStream s(QByteArray::fromRawData(p + 4, qsizetype(get<quint32>(p))));
        s.setVersion(QDataStream::Qt_6_4);
        QVariant v;
        s >> v;
        return v;
    }
    }
    return {};
}

// The bytes of a packed value in the block (kind byte included), for the kinds compared by their
// bytes; 0 for the others.
qsizetype plainCellSize(const char* p) {
    switch (Cell(quint8(*p))) {
    case Cell::NullSmall:
    case Cell::Bool:
        return 2;
    case Cell::Null:
    case Cell::Int:
    case Cell::UInt:
        return 5;
    case Cell::LongLong:
    case Cell::ULongLong:
    case Cell::Double:
        return 9;
    case Cell::Latin1:
        return 5 + qsizetype(get<quint32>(p + 1));
    case Cell::Utf16:
        return 5 + 2 * qsizetype(get<quint32>(p + 1));
    default:
        return 0;
    }
}

// identicalValue of two packed values: the plain kinds by their bytes (one kind, one type, one
// form of each value), the others as variants.
bool identicalCell(const char* a, const char* b, const QVector<QDateTime>& timesA,
                   const QVector<QDateTime>& timesB) {
    const qsizetype na = plainCellSize(a), nb = plainCellSize(b);
    if (na > 0 && nb > 0) return na == nb && std::memcmp(a, b, std::size_t(na)) == 0;
    return identicalValue(unpackCell(a, timesA), unpackCell(b, timesB));
}

// What UndoWriter::variant writes of the value, read straight from its packed bytes for the kinds rows
// hold most.
void writeCell(UndoWriter& out, const char* p, const QVector<QDateTime>& times) {
    const auto kind = Cell(quint8(*p));
    const char* v = p + 1;
    switch (kind) {
    case Cell::NullSmall:
    case Cell::Null: {
        const int type = kind == Cell::NullSmall ? int(quint8(*v)) : get<qint32>(v);
        switch (type) {
        case QMetaType::Bool:
            out.head(type, true);
            out.number<quint8>(0);
            return;
        case QMetaType::Int:
            out.head(type, true);
            out.number<qint32>(0);
            return;
        case QMetaType::UInt:
            out.head(type, true);
            out.number<quint32>(0);
            return;
        case QMetaType::LongLong:
            out.head(type, true);
            out.number<qint64>(0);
            return;
        case QMetaType::ULongLong:
        case QMetaType::Double: // +0.0
            out.head(type, true);
            out.number<quint64>(0);
            return;
        case QMetaType::QString:
            out.head(type, true);
            out.number<quint32>(0xffffffffu);
            return;
        default:
            break;
        }
        break;
    }
    case Cell::Invalid: // no type, taken as null, and nothing after
        out.head(QMetaType::UnknownType, true);
        return;
    case Cell::Bool:
        out.head(QMetaType::Bool, false);
        out.number<quint8>(*v != 0 ? 1 : 0);
        return;
    case Cell::Int:
        out.head(QMetaType::Int, false);
        out.number<qint32>(get<qint32>(v));
        return;
    case Cell::UInt:
        out.head(QMetaType::UInt, false);
        out.number<quint32>(get<quint32>(v));
        return;
    case Cell::LongLong:
        out.head(QMetaType::LongLong, false);
        out.number<qint64>(get<qint64>(v));
        return;
    case Cell::ULongLong:
        out.head(QMetaType::ULongLong, false);
        out.number<quint64>(get<quint64>(v));
        return;
    case Cell::Double:
        out.head(QMetaType::Double, false);
        out.number<quint64>(get<quint64>(v)); // the bits of the double
        return;
    case Cell::Latin1:
        out.head(QMetaType::QString, false);
        out.latin1(v + 4, qsizetype(get<quint32>(v)));
        return;
    case Cell::Utf16: {
        const qsizetype n = qsizetype(get<quint32>(v));
        out.head(QMetaType::QString, false);
        // the code units may stand at any byte in the block
        QVarLengthArray<char16_t, 256> units(n);
        if (n > 0) std::memcpy(units.data(), v + 4, std::size_t(n) * 2);
        out.utf16(units.data(), n);
        return;
    }
    default:
        break;
    }
    out.variant(unpackCell(p, times));
}

} // namespace

class detail::RowValues::Packer {
public:
    void begin(int columns) {
        m_cells.reset();
        m_offsets.resize(columns);
        m_times.clear(); // nothing left of a row whose packing stopped halfway
        m_col = 0;
    }
    void add(const QVariant& v) {
        m_offsets[m_col++] = quint32(m_cells.size());
        packCell(m_cells, m_times, v);
    }
    // Values packed already, one after another (of kinds that do not point into the row's
    // date-times): their n bytes copied at once, each value's place among them given by placeOf.
    template <typename PlaceOf>
    void addPackedRun(const char* bytes, qsizetype n, int count, PlaceOf&& placeOf) {
        const quint32 base = quint32(m_cells.size());
        quint32* offsets = m_offsets.data() + m_col;
        for (int k = 0; k < count; ++k)
            offsets[k] = base + quint32(placeOf(k));
        m_col += count;
        std::memcpy(m_cells.grow(n), bytes, std::size_t(n));
    }
    // The row's values copied once into a block of the exact size: taken from the arena when one is
    // given (the block then lives as long as the arena), else a block of its own.
    RowValues finish(RowArena* room = nullptr) {
        RowValues out;
        if (!m_times.isEmpty()) {
            m_times.squeeze();
            out.m_times = std::exchange(m_times, {});
        }
        const int n = m_col;
        const qsizetype cells = m_cells.size();
        const qsizetype base = 1 + qsizetype(n) * 2;
        const bool narrow = base + cells <= 0xffff;
        const int width = narrow ? 2 : 4;
        const qsizetype head = 1 + qsizetype(n) * width;
        char* d = nullptr;
        if (room) {
            d = room->take(head + cells);
            out.m_data = QByteArray::fromRawData(d, head + cells);
        } else {
            out.m_data = QByteArray(head + cells, Qt::Uninitialized);
            d = out.m_data.data();
        }
        *d++ = char(width);
        d = narrow ? writeOffsets<quint16>(d, head, n) : writeOffsets<quint32>(d, head, n);
        if (cells > 0) std::memcpy(d, m_cells.data(), std::size_t(cells));
        return out;
    }

private:
    // Each value's place from the start of the block, in the block's width; gives the end.
    template <typename Width> char* writeOffsets(char* d, qsizetype head, int n) const {
        for (int c = 0; c < n; ++c) {
            const Width at = Width(head + m_offsets[c]);
            std::memcpy(d, &at, sizeof at);
            d += sizeof at;
        }
        return d;
    }

    PackBuffer m_cells;
    QVector<quint32> m_offsets;
    QVector<QDateTime> m_times;
    int m_col = 0;
};

void detail::RowArena::Free::operator()(char* p) const {
    std::free(p);
}

// Pieces grow from 4 KiB to 4 MiB, so a small data set takes little room and a large one few
// pieces. A piece of 2 MiB or more is laid on whole huge pages where the system has them: the
// kernel then fills one page fault for every 2 MiB instead of one every 4 KiB, most of the cost of
// reading many rows into fresh memory.
char* detail::RowArena::newPiece(qsizetype size) {
    constexpr qsizetype kHuge = qsizetype(2) << 20;
    char* piece = nullptr;
    if (size >= kHuge && size % kHuge == 0) {
        piece = static_cast<char*>(std::aligned_alloc(std::size_t(kHuge), std::size_t(size)));
#ifdef MADV_HUGEPAGE
        if (piece) madvise(piece, std::size_t(size), MADV_HUGEPAGE);
#endif
    } else {
        piece = static_cast<char*>(std::malloc(std::size_t(size)));
    }
    if (!piece) throw std::bad_alloc();
    m_pieces.emplace_back(piece);
    return piece;
}

char* detail::RowArena::take(qsizetype bytes) {
    constexpr qsizetype kFirst = qsizetype(4) << 10;
    constexpr qsizetype kLast = qsizetype(4) << 20;
    if (bytes <= m_left) {
        char* out = m_free;
        m_free += bytes;
        m_left -= bytes;
        return out;
    }
    const qsizetype next = m_next == 0 ? kFirst : std::min(m_next * 2, kLast);
    if (bytes > next) return newPiece(bytes); // a row larger than a piece: one of its own
    m_next = next;
    m_free = newPiece(next);
    m_left = next;
    return take(bytes);
}

detail::RowValues::RowValues(const QVector<QVariant>& values) {
    thread_local Packer packer;
    packer.begin(int(values.size()));
    for (const QVariant& v : values)
        packer.add(v);
    *this = packer.finish();
}

int detail::RowValues::size() const {
    if (m_data.size() <= 1) return 0; // no values: the width byte alone
    const int width = m_data.constData()[0];
    // the first value starts right after the offsets
    const quint32 first =
        width == 2 ? get<quint16>(m_data.constData() + 1) : get<quint32>(m_data.constData() + 1);
    return int((first - 1) / quint32(width));
}

const char* detail::RowValues::cell(int col) const {
    const char* d = m_data.constData();
    const quint32 at = d[0] == 2 ? get<quint16>(d + 1 + col * 2) : get<quint32>(d + 1 + col * 4);
    return d + at;
}

namespace {

// The first place from `from` on where two byte ranges of length n differ; n when they do not.
qsizetype firstDifference(const char* a, const char* b, qsizetype from, qsizetype n) {
    qsizetype i = from;
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

void detail::RowValues::differingColumns(const RowValues& other, QVector<int>& out) const {
    out.clear();
    if (sharesWith(other)) return;
    const int n = size();
    const char* a = m_data.constData();
    const char* b = other.m_data.constData();
    // where each value starts in its block; the block's end after the last
    const auto offsets = [n](const char* d, qsizetype size) {
        return [d, size, n, narrow = d[0] == 2](int c) -> qsizetype {
            if (c >= n) return size;
            return narrow ? get<quint16>(d + 1 + c * 2) : get<quint32>(d + 1 + c * 4);
        };
    };
    const auto at = offsets(a, m_data.size());
    const auto atOther = offsets(b, other.m_data.size());
    const auto differs = [&](int c) {
        if (!identicalCell(a + at(c), b + atOther(c), m_times, other.m_times)) out << c;
    };
    int c = 0;
    while (c < n) {
        // the run of columns from c on whose values take as many bytes in both rows
        const qsizetype startA = at(c), startB = atOther(c);
        int end = c;
        qsizetype endA = startA, endB = startB;
        while (end < n) {
            const qsizetype nextA = at(end + 1), nextB = atOther(end + 1);
            if (nextA - endA != nextB - endB) break;
            endA = nextA;
            endB = nextB;
            ++end;
        }
        // its bytes compared in one piece: a value of the same bytes is the same value, but for the
        // kinds never taken as the same (a date-time is held as its place in the row's date-times)
        const qsizetype length = endA - startA;
        qsizetype diff = firstDifference(a + startA, b + startB, 0, length);
        for (int col = c; col < end; ++col) {
            const qsizetype from = at(col);
            const qsizetype cellEnd = at(col + 1) - startA;
            if (diff < cellEnd) {
                differs(col);
                diff = firstDifference(a + startA, b + startB, cellEnd, length);
                continue;
            }
            switch (Cell(quint8(a[from]))) {
            case Cell::DateTime:
            case Cell::Bytes:
            case Cell::Other:
                differs(col);
                break;
            default:
                break;
            }
        }
        if (end < n) differs(end); // a value of another length
        c = end + 1;
    }
}

QVariant detail::RowValues::operator[](int col) const {
    const char* d = m_data.constData();
    const quint32 at = d[0] == 2 ? get<quint16>(d + 1 + col * 2) : get<quint32>(d + 1 + col * 4);
    return unpackCell(d + at, m_times);
}

QVector<QVariant> detail::RowValues::toVector() const {
    const int n = size();
    QVector<QVariant> out(n);
    for (int c = 0; c < n; ++c)
        out[c] = (*this)[c];
    return out;
}

bool detail::RowValues::integerAt(int col, qint64& out, bool& isNull) const {
    const char* d = m_data.constData();
    const quint32 at = d[0] == 2 ? get<quint16>(d + 1 + col * 2) : get<quint32>(d + 1 + col * 4);
    const char* p = d + at;
    isNull = false;
    switch (Cell(quint8(*p))) {
    case Cell::Null:
    case Cell::NullSmall:
    case Cell::Invalid:
        isNull = true;
        return true;
    case Cell::Int:
        out = get<qint32>(p + 1);
        return true;
    case Cell::LongLong:
        out = get<qint64>(p + 1);
        return true;
    case Cell::Bool:
        out = p[1] != 0;
        return true;
    default:
        return false;
    }
}

void detail::RowValues::set(int col, const QVariant& v) {
    QVector<QVariant> all = toVector();
    all[col] = v;
    *this = RowValues(all);
}

detail::RowValues detail::RowValues::replaced(const QVector<int>& cols,
                                              const QVector<QVariant>& values) const {
    thread_local Packer packer;
    const int n = size();
    const char* d = m_data.constData();
    const auto offset = [d](int c) {
        return d[0] == 2 ? quint32(get<quint16>(d + 1 + c * 2)) : get<quint32>(d + 1 + c * 4);
    };
    packer.begin(n);
    int next = 0;
    for (int c = 0; c < n;) {
        if (next < cols.size() && cols[next] == c) {
            packer.add(values[next++]);
            ++c;
            continue;
        }
        const quint32 from = offset(c);
        if (Cell(quint8(d[from])) == Cell::DateTime) { // its place in the new row's date-times
            packer.add(unpackCell(d + from, m_times));
            ++c;
            continue;
        }
        // the values up to the next one replaced or a date-time, copied in one piece
        const int stop = next < cols.size() ? cols[next] : n;
        int e = c + 1;
        while (e < stop && Cell(quint8(d[offset(e)])) != Cell::DateTime)
            ++e;
        const quint32 end = e < n ? offset(e) : quint32(m_data.size());
        packer.addPackedRun(d + from, qsizetype(end - from), e - c,
                            [&](int k) { return offset(c + k) - from; });
        c = e;
    }
    return packer.finish();
}

bool detail::RowValues::isNullAt(int col) const {
    switch (Cell(quint8(*cell(col)))) {
    case Cell::Null:
    case Cell::NullSmall:
    case Cell::Invalid:
        return true;
    case Cell::Bool:
    case Cell::Int:
    case Cell::LongLong:
    case Cell::UInt:
    case Cell::ULongLong:
    case Cell::Double:
    case Cell::Latin1:
    case Cell::Utf16:
        return false;
    default:
        return (*this)[col].isNull();
    }
}

// --- row order -------------------------------------------------------------------------------------

void DataSet::RowOrder::moveGap(int at) {
    if (m_gapLen == 0) {
        m_gapAt = at;
        return;
    }
    int* d = m_items.data();
    if (at < m_gapAt)
        std::memmove(d + at + m_gapLen, d + at, std::size_t(m_gapAt - at) * sizeof(int));
    else if (at > m_gapAt)
        std::memmove(d + m_gapAt, d + m_gapAt + m_gapLen, std::size_t(at - m_gapAt) * sizeof(int));
    m_gapAt = at;
}

void DataSet::RowOrder::removeAt(int i) {
    moveGap(i);
    ++m_gapLen;
}

void DataSet::RowOrder::push_back(int v) {
    moveGap(size());
    if (m_gapLen > 0) {
        m_items[m_gapAt++] = v;
        --m_gapLen;
    } else {
        m_items.push_back(v);
        m_gapAt = int(m_items.size());
    }
}

int DataSet::RowOrder::indexOf(int v) const {
    for (int i = 0; i < m_gapAt; ++i)
        if (m_items[i] == v) return i;
    for (int i = m_gapAt + m_gapLen; i < m_items.size(); ++i)
        if (m_items[i] == v) return i - m_gapLen;
    return -1;
}

QVector<int> DataSet::RowOrder::toVector() const {
    QVector<int> out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out.push_back((*this)[i]);
    return out;
}

DataSet::RowOrder& DataSet::RowOrder::operator=(QVector<int>&& items) {
    m_items = std::move(items);
    m_gapAt = int(m_items.size());
    m_gapLen = 0;
    return *this;
}

DataSet::DataSet(Connection* conn, QObject* parent) : QObject(parent), m_conn(conn) {}

DataSet::~DataSet() = default;

// --- source ----------------------------------------------------------------------------------------

void DataSet::setConnection(Connection* conn) {
    m_conn = conn;
    m_tableColumns.clear();
}

void DataSet::setCommandText(const QString& sql) {
    m_sql = sql;
}

void DataSet::setParam(const QString& name, const QVariant& value) {
    const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
    m_params.insert(key, value);
}

QVariant DataSet::param(const QString& name) const {
    const QString key = (name.startsWith(QLatin1Char(':')) ? name.mid(1) : name).toLower();
    return m_params.value(key);
}

void DataSet::clearParams() {
    m_params.clear();
}

void DataSet::setUpdateTable(const QString& table, const QStringList& keyColumns) {
    if (!table.isEmpty() && !isPlainIdentifier(table))
        throw DbError(QStringLiteral("更新表名 %1 无效").arg(table));
    m_updateTable = table;
    m_keyColumns = keyColumns;
    m_tableColumns.clear();
}

void DataSet::setUpdateColumns(const QStringList& columns) {
    m_updateColumns = columns;
}
void DataSet::setAutoIncColumn(const QString& column) {
    m_autoIncColumn = column;
}
void DataSet::setTrimColumns(const QStringList& columns) {
    m_trimColumns = columns;
}
void DataSet::setMaskedColumns(const QStringList& columns) {
    m_maskedColumns = columns;
}

// --- open and close --------------------------------------------------------------------------------

namespace {

// The text of a data set's read that failed after rowsRead rows (-1: before the first), naming the
// table it reads (the update table, else the first table of the statement).
QString readBrokenText(const QString& updateTable, const QString& sql, const QString& why, int rowsRead) {
    QString table = updateTable;
    if (table.isEmpty()) {
        static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        table = from.match(sql).captured(1);
    }
    const QString name = table.isEmpty() ? QStringLiteral("?") : table;
    if (rowsRead < 0) return QStringLiteral("无法读取数据表 %1 的列表。\n原因：%2").arg(name, why);
    return QStringLiteral(
               "无法读取数据表 %1 的列表：读到第 %2 行时出错，已读出的数据不完整，没有显示。\n原因：%3")
        .arg(name)
        .arg(rowsRead + 1)
        .arg(why);
}

// Starts a data set's read, and steps to its next row, naming the table when the read fails.
void startRead(Command& cmd, const DataSet& ds) {
    try {
        cmd.execStreamed(); // nothing else runs on the connection until the last row is in
    } catch (const DbError& e) {
        throw DbError(readBrokenText(ds.updateTable(), ds.commandText(), e.text(), -1));
    }
}
bool nextRow(Command& cmd, const DataSet& ds, qsizetype rowsRead) {
    try {
        return cmd.next();
    } catch (const DbError& e) {
        // The rows read so far are no list: the data set stays closed.
        throw DbError(readBrokenText(ds.updateTable(), ds.commandText(), e.text(), int(rowsRead)));
    }
}

} // namespace

void DataSet::open() {
    if (!m_conn) throw DbError(QStringLiteral("数据集没有连接数据库"));
    if (isOpen()) close();
    Command cmd(*m_conn, m_sql);
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    startRead(cmd, *this);
    const QSqlRecord rec = cmd.record();
    QVector<Field> fields;
    QHash<QString, int> index;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        Field f;
        f.name = rec.fieldName(i);
        f.type = static_cast<QMetaType::Type>(rec.field(i).metaType().id());
        fields.push_back(f);
        const QString key = f.name.toLower();
        if (!index.contains(key)) index.insert(key, i);
    }
    QVector<Row> rows;
    const int n = int(fields.size());
    quint32 id = 0;
    Values::Packer packer;
    detail::RowArena room;
    while (nextRow(cmd, *this, rows.size())) {
        Row r;
        packer.begin(n);
        for (int i = 0; i < n; ++i)
            packer.add(cmd.value(i));
        r.cur = packer.finish(&room);
        r.orig = r.cur; // shared until one of them changes
        r.id = id++;
        rows.push_back(std::move(r));
    }
    m_nextId = id;
    m_pending.clear();
    m_openSerial = QRandomGenerator::system()->generate64();
    m_fields = std::move(fields);
    m_fieldIndex = std::move(index);
    m_rows = std::move(rows);
    m_rowRoom = std::move(room); // after the rows that stood on the old room are gone
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    m_cur = -1;
    rebuildView();
    m_cur = m_view.isEmpty() ? -1 : 0;
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

void DataSet::close() {
    if (!isOpen()) return;
    m_rows.clear();
    m_rowRoom = {};
    m_pending.clear();
    m_view.clear();
    m_fields.clear();
    m_fieldIndex.clear();
    m_buffer.clear();
    m_insertedRow = -1;
    m_cur = -1;
    m_bof = m_eof = false;
    m_state = DataSetState::Inactive;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(-1);
}

void DataSet::reopen() {
    const int keep = m_cur;
    close();
    open();
    if (keep >= 0 && !m_view.isEmpty()) setRecNo(std::min(keep, int(m_view.size()) - 1));
}

// --- fields ----------------------------------------------------------------------------------------

int DataSet::fieldCount() const {
    return int(m_fields.size());
}

QString DataSet::fieldName(int col) const {
    return col >= 0 && col < m_fields.size() ? m_fields[col].name : QString();
}

namespace {

// The names windows asked one opening of a data set for, as they asked them: windows ask for the same
// few names again and again, and only the first look-up of each makes a lower-case copy. Kept for the
// last few openings asked, per thread; an opening is told apart by its data set and its serial number.
struct AskedNames {
    const void* dataSet = nullptr;
    quint64 serial = 0;
    QHash<QString, int> columns;
    // The names asked last, found again by the place of their characters: a name is mostly asked by
    // the same string (a literal, a window's column name), and the copy kept here keeps its characters
    // where they are, so the same place of the same length is the same name.
    struct Recent {
        QString name;
        int col = -1;
    };
    Recent recent[64];
    void forget() {
        columns.clear();
        for (Recent& r : recent)
            r = {};
    }
};
constexpr int kAskedOpenings = 4;
constexpr qsizetype kMaxAskedNames = 512;

} // namespace

int DataSet::fieldIndex(const QString& name) const {
    if (!isOpen()) return m_fieldIndex.value(name.toLower(), -1);
    thread_local AskedNames asked[kAskedOpenings];
    thread_local int next = 0;
    AskedNames* mine = nullptr;
    for (AskedNames& a : asked)
        if (a.dataSet == this && a.serial == m_openSerial) mine = &a;
    if (!mine) {
        mine = &asked[next];
        next = (next + 1) % kAskedOpenings;
        mine->dataSet = this;
        mine->serial = m_openSerial;
        mine->forget();
    }
    const quintptr at = quintptr(name.constData());
    AskedNames::Recent& recent = mine->recent[((at >> 4) ^ (at >> 10)) & 63];
    if (recent.name.constData() == name.constData() && recent.name.size() == name.size() &&
        !recent.name.isNull())
        return recent.col;
    const auto found = mine->columns.constFind(name);
    int col = -1;
    if (found != mine->columns.constEnd()) {
        col = *found;
    } else {
        col = m_fieldIndex.value(name.toLower(), -1);
        if (mine->columns.size() >= kMaxAskedNames) mine->columns.clear();
        mine->columns.insert(name, col);
    }
    recent = {name, col};
    return col;
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (const Field& f : m_fields)
        out << f.name;
    return out;
}

QMetaType::Type DataSet::fieldType(int col) const {
    return col >= 0 && col < m_fields.size() ? m_fields[col].type : QMetaType::UnknownType;
}

int DataSet::checkedField(const QString& name) const {
    const int c = fieldIndex(name);
    if (c < 0) throw DbError(QStringLiteral("数据集中没有字段 %1").arg(name));
    return c;
}

// --- rows and navigation ---------------------------------------------------------------------------

int DataSet::rowCount() const {
    return int(m_view.size());
}

int DataSet::sourceRow(int row) const {
    return row >= 0 && row < m_view.size() ? m_view[row] : -1;
}

void DataSet::checkOpen() const {
    if (!isOpen()) throw DbError(QStringLiteral("数据集没有打开"));
}

void DataSet::checkBrowse() const {
    checkOpen();
    if (isEditing()) throw DbError(QStringLiteral("数据集正在编辑，请先保存或取消当前记录"));
}

void DataSet::setCurrent(int row, bool notify) {
    m_bof = m_eof = false;
    if (row == m_cur) return;
    m_cur = row;
    if (notify) {
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
    }
}

// Moving to another row posts a pending edit first, as a grid does when the user leaves a row.
void DataSet::moveOrPost(int row) {
    if (row != m_cur && isEditing()) post();
    setCurrent(row);
}

void DataSet::setRecNo(int row) {
    checkOpen();
    if (m_view.isEmpty()) return;
    moveOrPost(std::clamp(row, 0, int(m_view.size()) - 1));
}

void DataSet::first() {
    setRecNo(0);
    m_bof = m_eof = false;
}

void DataSet::last() {
    setRecNo(int(m_view.size()) - 1);
    m_bof = m_eof = false;
}

bool DataSet::next() {
    checkOpen();
    if (m_cur + 1 < m_view.size()) {
        moveOrPost(m_cur + 1);
        return true;
    }
    if (isEditing()) post();
    m_eof = true;
    return false;
}

bool DataSet::prior() {
    checkOpen();
    if (m_cur > 0) {
        moveOrPost(m_cur - 1);
        return true;
    }
    if (isEditing()) post();
    m_bof = true;
    return false;
}

bool DataSet::eof() const {
    return m_view.isEmpty() || m_eof;
}
bool DataSet::bof() const {
    return m_view.isEmpty() || m_bof;
}

// --- values ----------------------------------------------------------------------------------------

QVariant DataSet::value(const QString& field) const {
    const int c = checkedField(field);
    if (m_cur < 0) return {};
    return value(m_cur, c);
}

QVariant DataSet::value(int row, int col) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size()) return {};
    if (row == m_cur && isEditing()) return m_buffer[col];
    return m_rows[m_view[row]].cur[col];
}

QVariant DataSet::sourceValue(int sourceRow, int col) const {
    if (sourceRow < 0 || sourceRow >= m_rows.size() || col < 0 || col >= m_fields.size()) return {};
    if (isEditing() && m_cur >= 0 && m_cur < m_view.size() && m_view[m_cur] == sourceRow)
        return m_buffer[col];
    return m_rows[sourceRow].cur[col];
}

QVariant DataSet::originalValue(int row, int col) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size()) return {};
    return m_rows[m_view[row]].orig[col];
}

bool DataSet::valueDiffers(int row, int col) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size()) return false;
    const detail::DataRow& r = m_rows[m_view[row]];
    if (row == m_cur && isEditing()) return !identicalValue(m_buffer[col], r.orig[col]);
    if (r.cur.sharesWith(r.orig)) return false;
    return !identicalCell(r.cur.cell(col), r.orig.cell(col), r.cur.times(), r.orig.times());
}

DataSet::Held DataSet::heldNumber(int row, int col, qint64& integer, double& real) const {
    if (row < 0 || row >= m_view.size() || col < 0 || col >= m_fields.size() || (row == m_cur && isEditing()))
        return Held::Other;
    const char* p = m_rows[m_view[row]].cur.cell(col);
    switch (Cell(quint8(*p))) {
    case Cell::Null:
    case Cell::NullSmall:
        return Held::Null;
    case Cell::Int:
        integer = get<qint32>(p + 1);
        return Held::Integer;
    case Cell::LongLong:
        integer = get<qint64>(p + 1);
        return Held::Integer;
    case Cell::Double:
        real = get<double>(p + 1);
        return Held::Double;
    default:
        return Held::Other;
    }
}

QVector<int> DataSet::differingColumns(int row) const {
    QVector<int> out;
    if (row < 0 || row >= m_view.size()) return out;
    const detail::DataRow& r = m_rows[m_view[row]];
    if (row != m_cur || !isEditing()) {
        r.cur.differingColumns(r.orig, out);
        return out;
    }
    for (int c = 0; c < m_fields.size(); ++c)
        if (!identicalValue(m_buffer[c], r.orig[c])) out << c;
    return out;
}

QVariant DataSet::originalValue(const QString& field) const {
    const int c = checkedField(field);
    return originalValue(m_cur, c);
}

void DataSet::setValue(const QString& field, const QVariant& v) {
    const int c = checkedField(field);
    checkOpen();
    if (!isEditing()) edit();
    m_buffer[c] = v;
    Q_EMIT rowChanged(m_cur);
}

void DataSet::setValue(int row, int col, const QVariant& v) {
    checkOpen();
    if (col < 0 || col >= m_fields.size()) throw DbError(QStringLiteral("字段序号 %1 无效").arg(col));
    if (row < 0 || row >= m_view.size()) throw DbError(QStringLiteral("记录序号 %1 无效").arg(row));
    moveOrPost(row);
    if (!isEditing()) edit();
    m_buffer[col] = v;
    Q_EMIT rowChanged(m_cur);
}

RowState DataSet::rowState(int row) const {
    if (row < 0 || row >= m_view.size()) return RowState::Unchanged;
    return m_rows[m_view[row]].state;
}

QVariantMap DataSet::currentRowMap() const {
    QVariantMap m;
    if (m_cur < 0) return m;
    for (int c = 0; c < m_fields.size(); ++c)
        m.insert(m_fields[c].name, value(m_cur, c));
    return m;
}

// --- editing ---------------------------------------------------------------------------------------

void DataSet::append() {
    checkOpen();
    if (isEditing()) post();
    Row r;
    QVector<QVariant> empty(m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c)
        empty[c] = QVariant(QMetaType(m_fields[c].type));
    r.cur = empty;
    r.orig = r.cur;
    r.state = RowState::New;
    r.fresh = true;
    r.id = m_nextId++;
    m_pending.insert(r.id);
    m_rowBeforeInsert = m_cur;
    m_buffer = empty;
    m_rows.push_back(std::move(r));
    m_insertedRow = int(m_rows.size()) - 1;
    m_view.push_back(m_insertedRow);
    const int row = int(m_view.size()) - 1;
    m_state = DataSetState::Insert;
    m_cur = row;
    m_bof = m_eof = false;
    Q_EMIT rowAppended(row);
    Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    if (afterScroll) afterScroll(*this);
}

void DataSet::insert() {
    append();
}

void DataSet::edit() {
    checkOpen();
    if (isEditing()) return;
    if (m_cur < 0) throw DbError(QStringLiteral("没有可以修改的记录"));
    m_buffer = m_rows[m_view[m_cur]].cur;
    m_state = DataSetState::Edit;
    Q_EMIT stateChanged();
}

void DataSet::post() {
    if (!isEditing()) return;
    const QVector<QVariant> before = m_buffer;
    for (const QString& name : m_trimColumns) {
        const int c = fieldIndex(name);
        if (c < 0) continue;
        QVariant& v = m_buffer[c];
        if (v.typeId() == QMetaType::QString && !v.isNull()) {
            const QString s = v.toString();
            const QString t = s.trimmed();
            if (t.size() != s.size()) v = t;
        }
    }
    if (beforePost) {
        try {
            beforePost(*this);
        } catch (...) {
            m_buffer = before; // a refused post leaves the buffer as the user left it
            throw;
        }
    }
    Row& r = m_rows[m_view[m_cur]];
    if (m_state == DataSetState::Insert) {
        r.cur = m_buffer;
    } else {
        const QVector<QVariant> was = r.cur;
        bool changed = false;
        for (int c = 0; c < m_buffer.size() && !changed; ++c)
            changed = !sameValue(m_buffer[c], was[c]);
        if (changed) {
            r.cur = m_buffer;
            if (r.state == RowState::Unchanged) r.state = RowState::Changed;
            if (r.state == RowState::Changed) {
                const QVector<QVariant> orig = r.orig;
                bool back = true;
                for (int c = 0; c < m_buffer.size() && back; ++c)
                    back = sameValue(m_buffer[c], orig[c]);
                if (back) {
                    r.cur = r.orig;
                    r.state = RowState::Unchanged;
                }
            }
            markPending(r);
        }
    }
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT stateChanged();
}

void DataSet::cancel() {
    if (!isEditing()) return;
    if (m_state == DataSetState::Insert) {
        const int row = m_cur;
        const int src = m_view[row];
        m_view.removeAt(row);
        if (src == m_rows.size() - 1) {
            m_pending.erase(m_rows.last().id);
            m_rows.removeLast();
        } else { // not expected: rows are only appended at the end
            m_rows[src].state = RowState::Deleted;
        }
        m_buffer.clear();
        m_insertedRow = -1;
        m_state = DataSetState::Browse;
        const int back = m_rowBeforeInsert >= 0 ? m_rowBeforeInsert : row;
        m_cur = m_view.isEmpty() ? -1 : std::min(back, int(m_view.size()) - 1);
        Q_EMIT rowRemoved(row);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
        return;
    }
    m_buffer.clear();
    m_state = DataSetState::Browse;
    Q_EMIT rowChanged(m_cur);
    Q_EMIT stateChanged();
}

void DataSet::remove() {
    checkOpen();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit) cancel();
    if (m_cur < 0) throw DbError(QStringLiteral("没有可以删除的记录"));
    const int row = m_cur;
    Row& r = m_rows[m_view[row]];
    r.state = RowState::Deleted;
    markPending(r);
    m_view.removeAt(row);
    m_cur = m_view.isEmpty() ? -1 : std::min(row, int(m_view.size()) - 1);
    m_bof = m_eof = false;
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

// --- search, filter and sort -----------------------------------------------------------------------

bool DataSet::locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive,
                     bool partial) {
    checkOpen();
    if (fields.size() != values.size()) throw DbError(QStringLiteral("查找字段与查找值的个数不一致"));
    QVector<int> cols;
    QStringList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        cols << checkedField(fields[i]);
        wanted << (values[i].isNull() ? QString() : compareText(values[i]));
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < m_view.size(); ++row) {
        bool all = true;
        for (int i = 0; i < cols.size() && all; ++i) {
            const QVariant v = value(row, cols[i]);
            if (values[i].isNull()) {
                all = v.isNull();
                continue;
            }
            if (v.isNull()) {
                all = false;
                continue;
            }
            if (isNumeric(v) && isNumeric(values[i]) && !partial) {
                all = sameValue(v, values[i]);
                continue;
            }
            const QString text = compareText(v);
            all = partial ? text.startsWith(wanted[i], cs) : text.compare(wanted[i], cs) == 0;
        }
        if (all) {
            moveOrPost(row);
            return true;
        }
    }
    return false;
}

bool DataSet::locate(const QString& field, const QVariant& value, bool caseInsensitive, bool partial) {
    return locate(QStringList{field}, QVariantList{value}, caseInsensitive, partial);
}

void DataSet::setFilter(std::function<bool(const DataSet&, int)> accept) {
    checkOpen();
    if (isEditing()) post();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    m_filter = std::move(accept);
    rebuildView();
    finishView(keep);
}

void DataSet::clearFilter() {
    setFilter({});
}

void DataSet::setSort(const QString& spec) {
    // check the fields before anything changes
    const QStringList parts = spec.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const QStringList words = p.simplified().split(QLatin1Char(' '));
        if (words.size() > 2 ||
            (words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) &&
             words[1].compare(QLatin1String("asc"), Qt::CaseInsensitive)))
            throw DbError(QStringLiteral("排序字段 %1 无效").arg(p.trimmed()));
        if (isOpen()) checkedField(words[0]);
    }
    if (isOpen() && isEditing()) post();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    m_sortSpec = spec.trimmed();
    if (!isOpen()) return;
    rebuildView();
    finishView(keep);
}

void DataSet::rebuildView() {
    QVector<int> view;
    view.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].state == RowState::Deleted) continue;
        if (m_filter && !m_filter(*this, i)) continue;
        view.push_back(i);
    }
    QVector<QPair<int, bool>> keys; // column, descending
    for (const QString& p : m_sortSpec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = p.simplified().split(QLatin1Char(' '));
        const int c = fieldIndex(words[0]);
        // setSort() checks the fields; a field gone after the statement changed no longer sorts.
        if (c < 0) continue;
        const bool desc =
            words.size() == 2 && words[1].compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        keys.push_back({c, desc});
    }
    const QVector<Row>& rows = m_rows; // read only: sorting never unshares a row's values
    if (keys.isEmpty() || (keys.size() == 1 && sortByIntegers(rows, keys[0].first, keys[0].second, view))) {
        m_view = std::move(view);
        return;
    }
    // the keys are read out of the rows once, then sorted with their place in the view
    const int nk = int(keys.size());
    QVector<QVariant> sortKeys(view.size() * nk);
    QVector<int> order(view.size());
    for (int i = 0; i < view.size(); ++i) {
        order[i] = i;
        for (int k = 0; k < nk; ++k)
            sortKeys[i * nk + k] = rows[view[i]].cur[keys[k].first];
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < nk; ++k) {
            const int c = compareValues(sortKeys[a * nk + k], sortKeys[b * nk + k]);
            if (c != 0) return keys[k].second ? c > 0 : c < 0;
        }
        return false;
    });
    QVector<int> sorted(view.size());
    for (int i = 0; i < order.size(); ++i)
        sorted[i] = view[order[i]];
    m_view = std::move(sorted);
}

// After the view was rebuilt: stay on the same row when it is still visible, else the first row.
void DataSet::finishView(int keepSourceRow) {
    int row = keepSourceRow >= 0 ? int(m_view.indexOf(keepSourceRow)) : -1;
    if (row < 0) row = m_view.isEmpty() ? -1 : 0;
    const bool moved = row != m_cur || (row >= 0 && m_view[row] != keepSourceRow);
    m_cur = row;
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    if (moved) {
        Q_EMIT currentChanged(m_cur);
        if (afterScroll) afterScroll(*this);
    }
}

// Removes rows from storage, keeping the view order of the others.
void DataSet::dropRows(const QVector<bool>& drop) {
    QVector<int> newIndex(m_rows.size(), -1);
    QVector<Row> kept;
    kept.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (drop[i]) {
            m_pending.erase(m_rows[i].id);
            continue;
        }
        newIndex[i] = int(kept.size());
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    QVector<int> view;
    view.reserve(m_view.size());
    int cur = -1;
    for (int i = 0; i < m_view.size(); ++i) {
        const int n = newIndex[m_view[i]];
        if (n < 0) continue;
        if (i == m_cur) cur = int(view.size());
        view.push_back(n);
    }
    if (m_cur >= 0 && cur < 0) cur = view.isEmpty() ? -1 : std::min(m_cur, int(view.size()) - 1);
    m_view = std::move(view);
    m_cur = cur;
}

// --- batch -----------------------------------------------------------------------------------------

bool DataSet::isPending(const Row& r) const {
    if (r.state == RowState::Unchanged) return false;
    return !(r.state == RowState::Deleted && r.fresh);
}

bool DataSet::hasPendingChanges() const {
    for (quint32 id : m_pending) {
        const int i = rowIndexOfId(id);
        if (i >= 0 && isPending(m_rows[i])) return true;
    }
    return false;
}

int DataSet::pendingCount() const {
    int n = 0;
    for (quint32 id : m_pending) {
        const int i = rowIndexOfId(id);
        if (i >= 0 && isPending(m_rows[i])) ++n;
    }
    return n;
}

int DataSet::rowIndexOfId(quint32 id) const {
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), id,
                                     [](const Row& r, quint32 v) { return r.id < v; });
    return it != m_rows.cend() && it->id == id ? int(it - m_rows.cbegin()) : -1;
}

void DataSet::markPending(const Row& r) {
    if (r.state == RowState::Unchanged)
        m_pending.erase(r.id);
    else
        m_pending.insert(r.id);
}

void DataSet::loadTableColumns() {
    if (!m_tableColumns.isEmpty()) return;
    Command q(*m_conn, QStringLiteral("select * from %1 where 1=0").arg(m_updateTable));
    try {
        q.exec();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("无法读取更新表 %1 的字段：%2").arg(m_updateTable, e.text()));
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_tableColumns.insert(rec.fieldName(i).toLower(), rec.fieldName(i));
}

namespace {

// One statement shape of a batch and the values it binds, in order. On a database file it runs
// straight on the engine; elsewhere as a Command.
struct Statement {
    std::unique_ptr<Command> cmd;
    std::unique_ptr<SqliteWrite> write;
    QVector<int> curCols;   // bound from the current values
    QVector<int> origCols;  // then bound from the original values
    bool returning = false; // reads the generated key back

    void bindAt(int mark, const QVariant& v) { write ? write->bindAt(mark, v) : void(cmd->bindAt(mark, v)); }
    void exec() { write ? write->exec() : cmd->exec(); }
    int rowsAffected() const { return write ? write->numRowsAffected() : cmd->numRowsAffected(); }
    QVariant lastInsertId() const { return write ? write->lastInsertId() : cmd->lastInsertId(); }
};

// New rows of one shape at least this many go to the database through the copy protocol where the
// database has one; fewer are inserted one by one.
constexpr int kCopyMinRows = 16;

} // namespace

void DataSet::applyUpdates() {
    checkOpen();
    if (isEditing()) post();
    m_written = {};
    if (!hasPendingChanges()) return;
    if (!m_conn) throw DbError(QStringLiteral("数据集没有连接数据库"));
    if (m_updateTable.isEmpty()) throw DbError(QStringLiteral("数据集没有指定更新表"));
    loadTableColumns();
    const Dialect& dialect = m_conn->dialect();

    // Column of every field in the update table (the name as stored, quoted), empty when the field
    // is not one of its columns; target: the columns written (narrowed by setUpdateColumns()).
    const int nf = int(m_fields.size());
    QVector<QString> stored(nf), target(nf);
    for (int c = 0; c < nf; ++c) {
        const QString key = m_fields[c].name.toLower();
        auto it = m_tableColumns.constFind(key);
        // a joined table's column of the same name comes later in the SELECT and is not written
        if (it == m_tableColumns.constEnd() || fieldIndex(key) != c) continue;
        stored[c] = dialect.quoteIdentifier(*it);
        if (!m_updateColumns.isEmpty() && !m_updateColumns.contains(m_fields[c].name, Qt::CaseInsensitive) &&
            !m_keyColumns.contains(m_fields[c].name, Qt::CaseInsensitive))
            continue;
        target[c] = stored[c];
    }
    const int autoInc = m_autoIncColumn.isEmpty() ? -1 : fieldIndex(m_autoIncColumn);
    QVector<int> keyCols;
    QStringList keyNames;
    for (const QString& k : m_keyColumns) {
        const int c = fieldIndex(k);
        if (c < 0 || target[c].isEmpty())
            throw DbError(QStringLiteral("关键字段 %1 不在数据集或更新表 %2 中").arg(k, m_updateTable));
        keyCols << c;
        keyNames << k; // as the window names it (PostgreSQL hands back lower-case field names)
    }
    const QString table = m_updateTable;

    // The pending rows, in order of storage (ids and storage share one order).
    QVector<int> deletes, updates, inserts;
    for (quint32 id : m_pending) {
        const int i = rowIndexOfId(id);
        if (i < 0) continue;
        const Row& r = m_rows[i];
        if (r.state == RowState::Deleted && !r.fresh)
            deletes << i;
        else if (r.state == RowState::Changed)
            updates << i;
        else if (r.state == RowState::New)
            inserts << i;
    }

    const bool onFile = m_conn->kind() == DbKind::SQLite;
    auto prepare = [&](Statement& st, const QString& sql) {
        if (onFile)
            st.write = std::make_unique<SqliteWrite>(*m_conn, sql);
        else
            st.cmd = std::make_unique<Command>(*m_conn, sql, Command::Marks::Positional);
    };
    auto conflict = [&](const Row& r) {
        QVector<QVariant> keys;
        for (int c : keyCols)
            keys << r.orig[c];
        return ConflictError(table, keyNames, keyTexts(keys));
    };
    auto run = [&](Statement& st, const Row& r) {
        int i = 0;
        for (int c : st.curCols)
            st.bindAt(i++, r.cur[c]);
        for (int c : st.origCols)
            st.bindAt(i++, r.orig[c]);
        st.exec();
    };
    // One column of the row's original values in the WHERE of an update or delete, compared exactly;
    // a key column is also compared with "=", which finds the row by its index (on a database file
    // both comparisons name the one value bound, by its number). Its mark in the shape of the
    // statement: null or a value.
    auto nullMark = [](const Row& r, int c) { return r.orig.isNullAt(c) ? 'n' : 'v'; };
    auto whereColumn = [&](const Row& r, int c, bool isKey, QStringList& where, Statement& s) {
        if (r.orig.isNullAt(c)) {
            where << stored[c] + QStringLiteral(" is null");
            return;
        }
        Dialect::ExactMatch exact = dialect.exactEquals(stored[c], m_fields[c].type);
        if (!isKey) {
            where << exact.sql;
            for (int b = 0; b < exact.binds; ++b)
                s.origCols << c;
            return;
        }
        s.origCols << c;
        if (onFile && exact.binds == 1 && exact.sql.count(QLatin1Char('?')) == 1) {
            const QString mark = QStringLiteral("?%1").arg(s.curCols.size() + s.origCols.size());
            where << stored[c] + QStringLiteral(" = ") + mark << exact.sql.replace(QLatin1Char('?'), mark);
            return;
        }
        where << stored[c] + QStringLiteral(" = ?") << exact.sql;
        for (int b = 0; b < exact.binds; ++b)
            s.origCols << c;
    };

    // The statements are declared before the transaction, so a failed batch is rolled back before
    // they are let go.
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache;
    auto statementFor = [&](const std::string& shape,
                            const std::function<void(Statement&)>& build) -> Statement& {
        auto it = cache.find(shape);
        if (it != cache.end()) return *it->second;
        auto st = std::make_unique<Statement>();
        build(*st);
        Statement& ref = *st;
        cache.emplace(shape, std::move(st));
        return ref;
    };
    QVector<QPair<int, QVariant>> generated; // m_rows index → key read back
    Transaction tx(*m_conn);

    // deletes first, so a key can be given to a new row in the same batch; a delete finds its row by
    // every loaded column, so a row changed meanwhile is not deleted
    for (int i : std::as_const(deletes)) {
        const Row& r = m_rows[i];
        if (keyCols.isEmpty())
            throw DbError(QStringLiteral("更新表 %1 没有指定关键字段，无法删除").arg(table));
        std::string shape = "D";
        for (int c : keyCols)
            shape += nullMark(r, c);
        for (int c = 0; c < nf; ++c)
            if (!stored[c].isEmpty() && !keyCols.contains(c)) shape += nullMark(r, c);
        Statement& st = statementFor(shape, [&](Statement& s) {
            QStringList where;
            for (int c : keyCols)
                whereColumn(r, c, true, where, s);
            for (int c = 0; c < nf; ++c)
                if (!stored[c].isEmpty() && !keyCols.contains(c)) whereColumn(r, c, false, where, s);
            prepare(
                s, QStringLiteral("delete from %1 where %2").arg(table, where.join(QStringLiteral(" and "))));
        });
        run(st, r);
        if (st.rowsAffected() != 1) throw conflict(r);
    }
    QVector<quint32> updated; // ids of the rows updated
    QVector<bool> wrote(nf);  // the columns written to them
    QVector<int> differing, changed;
    std::string shape;
    for (int i : std::as_const(updates)) {
        const Row& r = m_rows[i];
        shape = "U";
        changed.clear();
        r.cur.differingColumns(r.orig, differing);
        for (const int c : std::as_const(differing)) {
            // a value of another type that compares equal (a number read as text) is not written
            if (c >= nf || target[c].isEmpty() || c == autoInc || sameValue(r.cur[c], r.orig[c])) continue;
            changed << c;
            shape += std::to_string(c);
            shape += ',';
        }
        if (changed.isEmpty()) continue;
        if (keyCols.isEmpty())
            throw DbError(QStringLiteral("更新表 %1 没有指定关键字段，无法修改").arg(table));
        shape += '|';
        for (int c : keyCols)
            shape += nullMark(r, c);
        for (int c : changed)
            if (!keyCols.contains(c)) shape += nullMark(r, c);
        Statement& st = statementFor(shape, [&](Statement& s) {
            QStringList sets, where;
            for (int c : changed)
                sets << target[c] + QStringLiteral(" = ?");
            s.curCols = changed;
            for (int c : keyCols)
                whereColumn(r, c, true, where, s);
            for (int c : changed)
                if (!keyCols.contains(c)) whereColumn(r, c, false, where, s);
            prepare(s, QStringLiteral("update %1 set %2 where %3")
                           .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" and "))));
        });
        run(st, r);
        if (st.rowsAffected() != 1) throw conflict(r);
        updated << r.id;
        for (int c : changed)
            wrote[c] = true;
    }

    // New rows name only their non-empty columns, so the table's defaults apply to the others.
    auto insertShape = [&](const Row& r) {
        std::string shape = "I";
        shape.reserve(nf + 1);
        for (int c = 0; c < nf; ++c)
            shape += (target[c].isEmpty() || c == autoInc || r.cur[c].isNull()) ? '0' : '1';
        return shape;
    };
    const bool readsKeyBack = autoInc >= 0 && !target[autoInc].isEmpty();
    QVector<int> oneByOne;
    if (!readsKeyBack && inserts.size() >= kCopyMinRows) {
        std::map<std::string, QVector<int>> byShape;
        for (int i : std::as_const(inserts))
            byShape[insertShape(m_rows[i])] << i;
        for (const auto& [shape, rows] : byShape) {
            QVector<int> cols;
            QStringList names;
            for (int c = 0; c < nf; ++c)
                if (shape[c + 1] == '1') {
                    cols << c;
                    names << target[c];
                }
            const bool copied = rows.size() >= kCopyMinRows && !cols.isEmpty() &&
                                dialect.copyIn(m_conn->db(), table, names, int(rows.size()),
                                               [&](int row, int col) -> QVariant {
                                                   return m_rows[rows[row]].cur[cols[col]];
                                               });
            if (!copied) oneByOne += rows;
        }
        std::sort(oneByOne.begin(), oneByOne.end());
    } else {
        oneByOne = inserts;
    }
    for (int i : std::as_const(oneByOne)) {
        const Row& r = m_rows[i];
        const std::string shape = insertShape(r);
        Statement& st = statementFor(shape, [&](Statement& s) {
            QStringList cols, marks;
            for (int c = 0; c < nf; ++c) {
                if (shape[c + 1] != '1') continue;
                s.curCols << c;
                cols << target[c];
                marks << QStringLiteral("?");
            }
            QString sql = cols.isEmpty()
                              ? QStringLiteral("insert into %1 default values").arg(table)
                              : QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            if (readsKeyBack && dialect.isPostgres()) {
                sql += QStringLiteral(" returning ") + target[autoInc];
                s.returning = true;
            }
            prepare(s, sql);
        });
        run(st, r);
        if (readsKeyBack) {
            QVariant id;
            if (st.returning) {
                if (st.cmd->next()) id = st.cmd->value(0);
            } else {
                id = st.lastInsertId();
            }
            generated.push_back({i, id});
        }
    }
    tx.commit();

    // Everything reached the database: the rows become what they now are there.
    for (const auto& g : generated) {
        Row& r = m_rows[g.first];
        r.cur.set(autoInc, g.second);
    }
    QVector<bool> drop;
    for (quint32 id : m_pending) {
        const int i = rowIndexOfId(id);
        if (i < 0) continue;
        Row& r = m_rows[i];
        if (r.state == RowState::Deleted) {
            if (drop.isEmpty()) drop.resize(m_rows.size(), false);
            drop[i] = true;
            continue;
        }
        r.orig = r.cur;
        r.state = RowState::Unchanged;
        r.fresh = false;
    }
    m_pending.clear();
    if (!drop.isEmpty()) dropRows(drop);
    m_written.openSerial = m_openSerial;
    m_written.onlyUpdates = deletes.isEmpty() && inserts.isEmpty();
    m_written.rows = std::move(updated);
    for (int c = 0; c < nf; ++c)
        if (wrote[c]) m_written.cols << c;
    if (!generated.isEmpty()) Q_EMIT allRowsChanged();
}

void DataSet::cancelUpdates() {
    if (!isOpen()) return;
    if (isEditing()) cancel();
    const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
    QVector<bool> drop(m_rows.size(), false);
    bool anyDrop = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (r.fresh) {
            drop[i] = anyDrop = true;
        } else if (r.state != RowState::Unchanged) {
            r.cur = r.orig;
            r.state = RowState::Unchanged;
        }
    }
    m_pending.clear();
    int keepAfter = keep;
    if (anyDrop) {
        int n = 0;
        keepAfter = -1;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (drop[i]) continue;
            if (i == keep) keepAfter = n;
            ++n;
        }
        dropRows(drop);
    }
    rebuildView();
    finishView(keepAfter);
}

namespace {

// The bytes that tell one key value from another exactly: an integer whatever its width, a text
// whatever its packing, any other value by its text.
void appendKeyBytes(QByteArray& out, const QVariant& v) {
    if (v.isNull()) {
        out += 'N';
        return;
    }
    const auto text = [&out](const QString& t) {
        out += 'S';
        const qint32 n = qint32(t.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        out += 'I';
        const qint64 n = v.toLongLong();
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        return;
    }
    case QMetaType::QString:
        text(*static_cast<const QString*>(v.constData()));
        return;
    default:
        out += 'T';
        text(compareText(v));
    }
}

// appendKeyBytes of a packed value, read from its bytes for integers and texts.
void appendKeyBytes(QByteArray& out, const char* p, const QVector<QDateTime>& times) {
    const auto kind = Cell(quint8(*p));
    const char* v = p + 1;
    switch (kind) {
    case Cell::Int:
    case Cell::LongLong:
    case Cell::UInt: {
        const qint64 n = kind == Cell::Int    ? qint64(get<qint32>(v))
                         : kind == Cell::UInt ? qint64(get<quint32>(v))
                                              : get<qint64>(v);
        out += 'I';
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        return;
    }
    case Cell::Latin1:
    case Cell::Utf16: {
        const qint32 n = qint32(get<quint32>(v));
        out += 'S';
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        if (kind == Cell::Utf16) {
            out.append(v + 4, qsizetype(n) * 2);
            return;
        }
        const qsizetype at = out.size();
        out.resize(at + qsizetype(n) * 2);
        char* to = out.data() + at;
        for (qint32 i = 0; i < n; ++i) {
            const char16_t u = quint8(v[4 + i]);
            std::memcpy(to + 2 * i, &u, 2);
        }
        return;
    }
    default:
        appendKeyBytes(out, unpackCell(p, times));
    }
}

// appendKeyBytes of a column of the row an engine read stands on, read from the engine's own value
// for whole numbers and texts.
void appendKeyBytes(QByteArray& out, const SqliteRead& q, int column) {
    switch (q.kindAt(column)) {
    case SqliteRead::Kind::Integer: {
        out += 'I';
        const qint64 n = q.integerAt(column);
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        return;
    }
    case SqliteRead::Kind::Text: {
        const QStringView t = q.textAt(column);
        out += 'S';
        const qint32 n = qint32(t.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        return;
    }
    default:
        appendKeyBytes(out, q.value(column));
    }
}

void appendKeyBytes(QByteArray& out, const Command& q, int column) {
    appendKeyBytes(out, q.value(column));
}

// The most key values one read of rereadWritten names; fewer are named in a list of the next power
// of two (the last value repeated), so that the reads come in a few sizes only.
constexpr int kRereadKeys = 512;

} // namespace

bool DataSet::rereadWritten(const std::function<bool(const QString& column)>& inPlace) {
    if (!isOpen() || isEditing() || !m_conn || !inPlace) return false;
    if (m_written.openSerial != m_openSerial || !m_written.onlyUpdates || m_written.rows.isEmpty() ||
        hasPendingChanges())
        return false;
    const QVector<int> cols = m_written.cols;
    for (int c : cols)
        if (!inPlace(m_fields[c].name)) return false;
    QVector<int> keyCols;
    for (const QString& k : m_keyColumns) {
        const int c = fieldIndex(k);
        if (c < 0 || keyCols.contains(c)) return false;
        keyCols << c;
    }
    if (keyCols.isEmpty()) return false;
    loadTableColumns();
    const Dialect& dialect = m_conn->dialect();
    const auto columnOf = [&](int c) {
        const auto it = m_tableColumns.constFind(m_fields[c].name.toLower());
        return it == m_tableColumns.constEnd() ? QString() : dialect.quoteIdentifier(*it);
    };
    QStringList keyNames, select;
    for (int c : keyCols)
        keyNames << columnOf(c);
    for (int c : cols)
        select << columnOf(c);
    if (keyNames.contains(QString()) || select.contains(QString())) return false;
    const int nk = int(keyCols.size());
    const int lastKey = keyCols.last();
    select.prepend(keyNames.last());

    // The written rows, grouped by their values of every key column but the last (found by "="); each
    // read names the last one's values of a group in a list, and tells its rows by them.
    const QVector<quint32>& ids = m_written.rows;
    const int count = int(ids.size());
    QVector<int> rowAt(count);
    QByteArray keys;                  // each written row's key (its group, "|", its last column), in turn
    QVector<qsizetype> keyEnd(count); // where each ends in keys
    std::map<QByteArray, QVector<int>> groups; // group → places in ids
    QVector<int>* groupPlaces = nullptr;       // the group of the row before
    QByteArray prefix, lastPrefix;
    for (int n = 0; n < count; ++n) {
        // the rows written in the order they are kept, mostly: the next one is tried first
        const int next = n > 0 ? rowAt[n - 1] + 1 : 0;
        const int i = next < m_rows.size() && m_rows[next].id == ids[n] ? next : rowIndexOfId(ids[n]);
        if (i < 0) return false;
        rowAt[n] = i;
        const Row& r = m_rows[i];
        prefix.resize(0);
        for (int k = 0; k + 1 < nk; ++k) {
            if (r.cur.isNullAt(keyCols[k]) || r.cur.isNullAt(lastKey)) return false;
            appendKeyBytes(prefix, r.cur.cell(keyCols[k]), r.cur.times());
        }
        // the rows of one sheet come one after another: their group is found once
        if (!groupPlaces || prefix != lastPrefix) {
            groupPlaces = &groups[prefix];
            lastPrefix = prefix;
        }
        *groupPlaces << n;
        keys += prefix;
        keys += '|';
        appendKeyBytes(keys, r.cur.cell(lastKey), r.cur.times());
        keyEnd[n] = keys.size();
    }
    const auto keyOf = [&](int n) {
        const qsizetype from = n > 0 ? keyEnd[n - 1] : 0;
        return QByteArrayView(keys.constData() + from, keyEnd[n] - from);
    };
    QHash<QByteArrayView, int> placeOfKey; // key → place in ids
    placeOfKey.reserve(count);
    for (int n = 0; n < count; ++n) {
        placeOfKey.insert(keyOf(n), n);
        if (placeOfKey.size() != n + 1) return false; // two rows of one key
    }

    QVector<QVariant> values(count * cols.size()); // place in ids, column → as stored
    QVector<bool> found(count, false);
    int foundCount = 0;
    enum class Read { Done, Refused, TooMany };
    // The rows of one read, each found among the written ones by its key: first as the next one of
    // its group (a read in the order the rows were written), else by looking it up. A read of a whole
    // group gives up after `most` rows (when not -1).
    QByteArray key;
    const auto readRows = [&](auto& q, const QByteArray& group, const QVector<int>& places, qsizetype most) {
        q.exec();
        qsizetype expect = 0, rows = 0;
        while (q.next()) {
            if (most >= 0 && ++rows > most) {
                q.finish();
                return Read::TooMany;
            }
            key.resize(0);
            key.append(group);
            key += '|';
            appendKeyBytes(key, q, 0);
            int place = -1;
            if (expect < places.size() && keyOf(places[expect]) == QByteArrayView(key)) {
                place = places[expect++];
            } else {
                place = placeOfKey.value(QByteArrayView(key), -1);
                if (place < 0) continue; // a row of the table this data set did not write
                expect = std::lower_bound(places.cbegin(), places.cend(), place) - places.cbegin() + 1;
            }
            if (found[place]) return Read::Refused;
            found[place] = true;
            ++foundCount;
            for (int j = 0; j < cols.size(); ++j)
                values[place * cols.size() + j] = q.value(1 + j);
        }
        return Read::Done;
    };
    // A database file is read straight from its engine: the values are the ones Qt's driver gives,
    // without its copies of every value on the way.
    const bool onFile = m_conn->kind() == DbKind::SQLite;
    const auto read = [&](const QString& sql, const QVector<QVariant>& marks, const QByteArray& group,
                          const QVector<int>& places, qsizetype most) {
        if (onFile) {
            SqliteRead q(*m_conn, sql);
            for (int i = 0; i < marks.size(); ++i)
                q.bindAt(i, marks[i]);
            return readRows(q, group, places, most);
        }
        Command q(*m_conn, sql, Command::Marks::Positional);
        for (int i = 0; i < marks.size(); ++i)
            q.bindAt(i, marks[i]);
        return readRows(q, group, places, most);
    };
    for (const auto& [group, places] : groups) {
        const Row& first = m_rows[rowAt[places.first()]];
        QStringList prefixWhere;
        QVector<QVariant> prefixValues;
        for (int k = 0; k + 1 < nk; ++k) {
            prefixWhere << keyNames[k] + QStringLiteral(" = ?");
            prefixValues << first.cur[keyCols[k]];
        }
        if (nk > 1 && places.size() >= 64) {
            // Most of a group written (the rows of one sheet): all its rows read at once, when it has
            // no more than twice as many. The engine of a file steps through them and stops at that
            // many; a server is asked their number first.
            const qsizetype most = 2 * places.size();
            bool whole = onFile;
            if (!onFile) {
                Command all(*m_conn,
                            QStringLiteral("select count(*) from %1 where %2")
                                .arg(m_updateTable, prefixWhere.join(QStringLiteral(" and "))),
                            Command::Marks::Positional);
                for (int k = 0; k + 1 < nk; ++k)
                    all.bindAt(k, prefixValues[k]);
                whole = all.scalar().toLongLong() <= most;
            }
            if (whole) {
                const Read done = read(QStringLiteral("select %1 from %2 where %3")
                                           .arg(select.join(QLatin1Char(',')), m_updateTable,
                                                prefixWhere.join(QStringLiteral(" and "))),
                                       prefixValues, group, places, most);
                if (done == Read::Refused) return false;
                if (done == Read::Done) continue;
                for (int n : places) // read again by their keys
                    if (found[n]) {
                        found[n] = false;
                        --foundCount;
                    }
            }
        }
        for (qsizetype from = 0; from < places.size(); from += kRereadKeys) {
            const int n = int(std::min<qsizetype>(kRereadKeys, places.size() - from));
            int listed = 8;
            while (listed < n)
                listed *= 2;
            QStringList where = prefixWhere;
            where << keyNames.last() + QStringLiteral(" in (") + QStringLiteral("?,").repeated(listed - 1) +
                         QStringLiteral("?)");
            QVector<QVariant> marks = prefixValues;
            for (int j = 0; j < listed; ++j)
                marks << m_rows[rowAt[places[from + std::min(j, n - 1)]]].cur[lastKey];
            if (read(QStringLiteral("select %1 from %2 where %3")
                         .arg(select.join(QLatin1Char(',')), m_updateTable,
                              where.join(QStringLiteral(" and "))),
                     marks, group, places, -1) != Read::Done)
                return false;
        }
    }
    if (foundCount != ids.size()) return false; // a row another user removed or re-keyed meanwhile

    // The rows hold what was read; those whose values are the very ones held keep their blocks.
    QVector<QVariant> stored(cols.size());
    for (int n = 0; n < ids.size(); ++n) {
        Row& r = m_rows[rowAt[n]];
        bool same = true;
        for (int j = 0; j < cols.size(); ++j) {
            stored[j] = values[n * cols.size() + j];
            same = same && identicalValue(r.cur[cols[j]], stored[j]);
        }
        if (same) continue;
        r.cur = r.cur.replaced(cols, stored);
        r.orig = r.cur;
    }
    // As after a new opening: an undo copy taken before is no longer this data set's.
    m_openSerial = QRandomGenerator::system()->generate64();
    m_written = {};
    // The order and the filter of the view change only where they read a column read again.
    bool reorder = bool(m_filter);
    for (const QString& p : m_sortSpec.split(QLatin1Char(','), Qt::SkipEmptyParts))
        reorder = reorder || cols.contains(fieldIndex(p.simplified().section(QLatin1Char(' '), 0, 0)));
    if (reorder) {
        const int keep = m_cur >= 0 ? m_view[m_cur] : -1;
        rebuildView();
        int row = keep >= 0 ? int(m_view.indexOf(keep)) : -1;
        if (row < 0) row = m_view.isEmpty() ? -1 : 0;
        m_cur = row;
    }
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
    return true;
}

// Four running sums over the 8-byte words in turn, each word mixed in by a multiplication that loses
// nothing, so any change of a word changes its sum; the length closes them. Several gigabytes a second,
// where a cryptographic hash would cost a save more than its statements.
QByteArray undoChecksum(QByteArrayView head, QByteArrayView body) {
    constexpr quint64 kMul = 0x9E3779B97F4A7C15ull;
    quint64 lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                       0x082EFA98EC4E6C89ull};
    const auto mix = [](quint64 h, quint64 w) {
        h = (h ^ w) * kMul;
        return h ^ (h >> 31);
    };
    quint64 words = 0;
    const auto feed = [&](QByteArrayView v) {
        const char* p = v.data();
        qsizetype left = v.size();
        for (; left >= 8; p += 8, left -= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            lane[words & 3] = mix(lane[words & 3], qFromLittleEndian(w));
            ++words;
        }
        if (left > 0) {
            quint64 w = 0;
            for (qsizetype i = 0; i < left; ++i)
                w |= quint64(quint8(p[i])) << (8 * i);
            lane[words & 3] = mix(lane[words & 3], w ^ (quint64(left) << 56));
            ++words;
        }
    };
    feed(head);
    feed(body);
    const quint64 total = quint64(head.size()) + quint64(body.size());
    QByteArray out(32, Qt::Uninitialized);
    for (int k = 0; k < 4; ++k) {
        const quint64 h = qToLittleEndian(mix(mix(lane[k], total + quint64(k)), lane[(k + 1) & 3]));
        std::memcpy(out.data() + 8 * k, &h, 8);
    }
    return out;
}

// --- undo copy -------------------------------------------------------------------------------------
//
// Layout: a header of 48 bytes (magic, format version, flags, number of rows, length of the body,
// checksum of header and body), then the body: the opening it belongs to, the fields, the row totals
// and the current row, the masked columns, then each pending row (id, place, state, its current values,
// and its original values where they differ from those).

namespace {

constexpr int kUndoHeaderSize = 4 + 2 + 2 + 4 + 4 + 32;
constexpr quint32 kNoRow = 0xFFFFFFFFu;
// The smallest a written row can be: id, place, state, fresh, "originals as current" flag.
constexpr int kUndoMinRowSize = 4 + 4 + 1 + 1 + 1;

// The key that seals masked values: made once per process and never written anywhere.
const QByteArray& sealKey() {
    static const QByteArray key = [] {
        QByteArray k(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), 8);
        return k;
    }();
    return key;
}

// Seals or unseals (the same operation) one value: XOR with a SHA-256 key stream of the process key,
// the copy's nonce and the value's serial number.
QByteArray sealed(QByteArray data, const QByteArray& nonce, quint64 serial) {
    for (qsizetype off = 0, block = 0; off < data.size(); off += 32, ++block) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(sealKey());
        h.addData(nonce);
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&serial), sizeof serial));
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&block), sizeof block));
        const QByteArray stream = h.result();
        for (qsizetype i = 0; i < 32 && off + i < data.size(); ++i)
            data[off + i] = char(data[off + i] ^ stream[i]);
    }
    return data;
}

QByteArray checksumOf(const QByteArray& data) {
    return undoChecksum(QByteArrayView(data).first(kUndoHeaderSize - 32),
                        QByteArrayView(data).sliced(kUndoHeaderSize));
}

} // namespace

QByteArray DataSet::undoSnapshot() {
    checkOpen();
    if (isEditing()) post(); // the before-post checks run here; a refusal (AbortPost) reaches the caller
    QVector<bool> masked(m_fields.size(), false);
    QVector<quint32> maskedCols;
    for (const QString& name : m_maskedColumns) {
        const int c = fieldIndex(name);
        if (c >= 0 && !masked[c]) {
            masked[c] = true;
            maskedCols << quint32(c);
        }
    }
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);

    QByteArray data(kUndoHeaderSize, '\0');
    quint32 written = 0;
    {
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly | QIODevice::Append);
        QDataStream out(&buf);
        out.setVersion(QDataStream::Qt_6_4);
        out << m_openSerial;
        out << quint32(m_fields.size());
        for (const Field& f : m_fields)
            out << f.name << qint32(f.type);
        const quint32 curId = m_cur >= 0 ? m_rows[m_view[m_cur]].id : kNoRow;
        out << quint32(m_rows.size()) << m_nextId << quint32(m_view.size()) << qint32(m_cur) << curId;
        out << quint32(maskedCols.size());
        for (quint32 c : maskedCols)
            out << c;
        out << nonce;
        if (out.status() != QDataStream::Ok) throw DbError(QStringLiteral("无法生成撤销副本"));
    }
    // the rows, written straight after the head in the same form, in room made for them at once (a
    // value takes about twice its packed bytes)
    UndoWriter out(data);
    {
        qsizetype room = data.size();
        for (quint32 id : m_pending) {
            const int i = rowIndexOfId(id);
            if (i >= 0) room += 16 + 2 * m_rows[i].cur.packedSize() + 4 * qsizetype(m_fields.size());
        }
        out.makeRoom(room);
    }
    quint64 serial = 0;
    QVector<int> changed;
    auto writeValue = [&](int c, const QVariant& v) {
        if (!masked[c]) {
            out.variant(v); // a null value keeps its type, so the row reads back exactly
            return;
        }
        QByteArray plain;
        UndoWriter(plain).variant(v);
        out.bytes(sealed(plain, nonce, serial++));
    };
    for (quint32 id : m_pending) {
        const int i = rowIndexOfId(id);
        if (i < 0) continue;
        ++written;
        const Row& r = m_rows[i];
        const bool origAsCur = r.orig.sharesWith(r.cur);
        out.number<quint32>(r.id);
        out.number<quint32>(quint32(i));
        out.number<quint8>(quint8(r.state));
        out.number<quint8>(quint8(r.fresh));
        out.number<quint8>(origAsCur ? kOrigAsCur : kOrigWhereChanged);
        for (int c = 0; c < m_fields.size(); ++c) {
            if (masked[c])
                writeValue(c, r.cur[c]);
            else
                writeCell(out, r.cur.cell(c), r.cur.times());
        }
        if (origAsCur) continue;
        // an edited row differs from what was read in a column or two: only those are written
        r.orig.differingColumns(r.cur, changed);
        out.number<quint32>(quint32(changed.size()));
        for (const int c : std::as_const(changed)) {
            out.number<quint32>(quint32(c));
            if (masked[c])
                writeValue(c, r.orig[c]);
            else
                writeCell(out, r.orig.cell(c), r.orig.times());
        }
    }
    out.finish();
    const quint32 bodyLength = quint32(data.size() - kUndoHeaderSize);
    {
        QByteArray head;
        QDataStream h(&head, QIODevice::WriteOnly);
        h << kUndoMagic << kUndoVersion << quint16(0) << written << bodyLength;
        std::copy(head.cbegin(), head.cend(), data.begin());
    }
    const QByteArray sum = checksumOf(data);
    std::copy(sum.cbegin(), sum.cend(), data.begin() + (kUndoHeaderSize - 32));
    return data;
}

void DataSet::restoreUndoSnapshot(const QByteArray& data) {
    if (!isOpen()) throw DbError(QStringLiteral("数据集没有打开，不能恢复撤销副本"));
    const QString bad = QStringLiteral("撤销副本已损坏或不是撤销副本，不能恢复");
    if (data.size() < kUndoHeaderSize) throw DbError(bad);
    quint32 magic = 0, rowCount = 0, bodyLength = 0;
    quint16 version = 0, flags = 0;
    {
        QDataStream h(data);
        h >> magic >> version >> flags >> rowCount >> bodyLength;
    }
    if (magic != kUndoMagic) throw DbError(bad);
    if (version != kUndoVersion)
        throw DbError(QStringLiteral("撤销副本的格式版本 %1 不受支持（应为 %2），不能恢复")
                          .arg(version)
                          .arg(kUndoVersion));
    if (flags != 0 || qint64(bodyLength) != data.size() - kUndoHeaderSize ||
        checksumOf(data) != QByteArrayView(data).sliced(kUndoHeaderSize - 32, 32))
        throw DbError(bad);
    if (qint64(rowCount) > qint64(bodyLength) / kUndoMinRowSize) throw DbError(bad);

    QDataStream in(QByteArrayView(data).sliced(kUndoHeaderSize).toByteArray());
    in.setVersion(QDataStream::Qt_6_4);
    quint64 serial = 0;
    quint32 nf = 0;
    in >> serial >> nf;
    if (in.status() != QDataStream::Ok) throw DbError(bad);
    if (serial != m_openSerial)
        throw DbError(
            QStringLiteral("撤销副本不属于当前打开的这份数据（数据已重新打开或来自别处），不能恢复"));
    const QString otherShape = QStringLiteral("撤销副本与数据集的字段不一致，不能恢复");
    if (nf != quint32(m_fields.size())) throw DbError(otherShape);
    for (const Field& f : m_fields) {
        QString name;
        qint32 type = 0;
        in >> name >> type;
        if (in.status() != QDataStream::Ok) throw DbError(bad);
        if (name.compare(f.name, Qt::CaseInsensitive) != 0 || type != qint32(f.type))
            throw DbError(otherShape);
    }
    quint32 totalRows = 0, nextId = 0, viewSize = 0, curId = 0, maskedCount = 0;
    qint32 cur = -1;
    in >> totalRows >> nextId >> viewSize >> cur >> curId >> maskedCount;
    if (in.status() != QDataStream::Ok || maskedCount > nf || nextId > m_nextId || viewSize > totalRows ||
        rowCount > totalRows || cur < -1 || (cur >= 0 && quint32(cur) >= viewSize))
        throw DbError(bad);
    QVector<bool> masked(nf, false);
    for (quint32 i = 0; i < maskedCount; ++i) {
        quint32 c = 0;
        in >> c;
        if (in.status() != QDataStream::Ok || c >= nf) throw DbError(bad);
        masked[c] = true;
    }
    QByteArray nonce;
    in >> nonce;
    if (in.status() != QDataStream::Ok || nonce.size() != 16) throw DbError(bad);

    quint64 sealSerial = 0;
    auto readValue = [&](int c, QVariant& v) {
        if (!masked[c]) {
            in >> v;
            return;
        }
        QByteArray box;
        in >> box;
        if (in.status() != QDataStream::Ok) return;
        QDataStream vs(sealed(box, nonce, sealSerial++));
        vs.setVersion(QDataStream::Qt_6_4);
        vs >> v;
        if (vs.status() != QDataStream::Ok) in.setStatus(QDataStream::ReadCorruptData);
    };
    struct Saved {
        Row row;
        quint32 index = 0;
    };
    QVector<QVariant> values(nf);
    std::vector<Saved> saved;
    saved.reserve(rowCount);
    for (quint32 k = 0; k < rowCount; ++k) {
        Saved s;
        quint8 st = 0, fresh = 0, origAsCur = 0;
        in >> s.row.id >> s.index >> st >> fresh >> origAsCur;
        if (in.status() != QDataStream::Ok || st > quint8(RowState::Deleted) || fresh > 1 ||
            (origAsCur != kOrigAsCur && origAsCur != kOrigWhereChanged) || s.row.id >= nextId ||
            s.index >= totalRows || (k > 0 && s.row.id <= saved.back().row.id))
            throw DbError(bad);
        s.row.state = static_cast<RowState>(st);
        s.row.fresh = fresh != 0;
        for (quint32 c = 0; c < nf; ++c)
            readValue(int(c), values[c]);
        s.row.cur = values;
        if (origAsCur == kOrigAsCur) {
            s.row.orig = s.row.cur;
        } else {
            quint32 changed = 0;
            in >> changed;
            if (in.status() != QDataStream::Ok || changed > nf) throw DbError(bad);
            for (quint32 k = 0, last = 0; k < changed; ++k) {
                quint32 c = 0;
                in >> c;
                if (in.status() != QDataStream::Ok || c >= nf || (k > 0 && c <= last)) throw DbError(bad);
                readValue(int(c), values[c]);
                last = c;
            }
            s.row.orig = values;
        }
        if (in.status() != QDataStream::Ok) throw DbError(bad);
        saved.push_back(std::move(s));
    }
    if (!in.atEnd()) throw DbError(bad);

    // The rows as they were: the saved ones in their places, rows made since left out, rows changed
    // since (not in the copy) back to what they were read as.
    const QString mismatch = QStringLiteral("撤销副本与数据集当前的记录对不上，不能恢复，请重新打开后再修改");
    QVector<Row> rows;
    rows.reserve(totalRows);
    QVector<int> newIndex(m_rows.size(), -1);
    std::size_t si = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        while (si < saved.size() && saved[si].row.id < r.id)
            rows.push_back(saved[si++].row);
        if (si < saved.size() && saved[si].row.id == r.id) {
            newIndex[i] = int(rows.size());
            rows.push_back(saved[si++].row);
            continue;
        }
        if (r.id >= nextId || (r.state != RowState::Unchanged && r.fresh)) continue;
        newIndex[i] = int(rows.size());
        rows.push_back(r);
        if (r.state != RowState::Unchanged) {
            rows.last().cur = r.orig;
            rows.last().state = RowState::Unchanged;
        }
    }
    while (si < saved.size())
        rows.push_back(saved[si++].row);
    if (quint32(rows.size()) != totalRows) throw DbError(mismatch);
    for (const Saved& s : saved)
        if (rows[s.index].id != s.row.id) throw DbError(mismatch);

    // The row order: the current one kept where it still holds every row of the copy's.
    QVector<int> view;
    view.reserve(viewSize);
    for (int v : m_view.toVector()) {
        const int n = v >= 0 && v < newIndex.size() ? newIndex[v] : -1;
        if (n >= 0 && rows[n].state != RowState::Deleted) view.push_back(n);
    }

    const DataSetState oldState = m_state;
    m_rows = std::move(rows);
    m_pending.clear();
    for (const Saved& s : saved)
        if (s.row.state != RowState::Unchanged) m_pending.insert(s.row.id);
    m_buffer.clear();
    m_insertedRow = -1;
    m_state = DataSetState::Browse;
    if (quint32(view.size()) == viewSize)
        m_view = std::move(view);
    else
        rebuildView();
    m_cur = -1;
    if (curId != kNoRow) {
        const int src = rowIndexOfId(curId);
        m_cur = src >= 0 ? int(m_view.indexOf(src)) : -1;
    }
    if (m_cur < 0 && cur >= 0) m_cur = std::min(int(cur), int(m_view.size()) - 1);
    m_bof = m_eof = false;
    Q_EMIT rowsReset();
    if (oldState != m_state) Q_EMIT stateChanged();
    Q_EMIT currentChanged(m_cur);
    if (afterScroll) afterScroll(*this);
}

void DataSet::saveToFile(const QString& path) {
    saveSnapshotToFile(undoSnapshot(), path);
}

void DataSet::saveSnapshotToFile(const QByteArray& data, const QString& path) {
    // Written in place without a sync to disk: the copy serves the save that follows in this process,
    // and a copy cut short is refused by its checksum.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    file.setPermissions(ownerOnly); // a copy left by an older version may be readable by others
    if (file.write(data) != data.size() || !file.flush())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    file.close();
}

void DataSet::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    // a copy is far smaller than this; anything larger is not one
    constexpr qint64 kMaxUndoFile = qint64(1) << 31;
    if (file.size() > kMaxUndoFile) throw DbError(QStringLiteral("文件 %1 不是撤销副本，不能恢复").arg(path));
    const QByteArray data = file.readAll();
    if (data.size() != file.size())
        throw DbError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    try {
        restoreUndoSnapshot(data);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("文件 %1：%2").arg(path, e.text()));
    }
}

} // namespace tavu::db
