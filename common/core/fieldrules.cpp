/*
 * Checks values against their column descriptions before they are written. checkValue holds each
 * column kind's rule for one value, checkRequired handles required columns apart, and checkFields
 * runs checkValue over a row. fieldColumns finds each described column in the data set once, and
 * the four-argument checks reuse that vector across many rows. checkFields reads every cell of a
 * new row but only the changed cells of a loaded one, and passesAsHeld settles numbers and nulls
 * straight from the data set, leaving checkValue for the rest. Each check returns the first
 * refusal it meets, or an empty one.
 */
#include "common/core/fieldrules.h"

#include "platform/db/dataset.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace tavu::core {

namespace {

// "yyyy-MM-dd" read as the format reads it, for the text of four, two and two digits every date
// column holds (the format's parser is slow, and every row of a save asks); -1 when the text has
// another form.
int plainDateValid(QStringView s) {
    // Only the exact shape of four digits, dash, two digits, dash, two digits is read here; any
    // other shape returns -1 so the caller falls back to the format parser.
    if (s.size() != 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return -1;
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, width[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < width[p]; ++i) {
            const char16_t ch = s[from[p] + i].unicode();
            if (ch < u'0' || ch > u'9') return -1;
            // Each part has at most four digits, so the sum cannot overflow.
            parts[p] = parts[p] * 10 + (ch - u'0');
        }
    // QDate rejects impossible days, so month 2 with day 30 gives 0, not -1, and the fallback
    // parser is not asked.
    return QDate(parts[0], parts[1], parts[2]).isValid() ? 1 : 0;
}

bool isDateValue(const QVariant& v) {
    const int type = v.metaType().id();
    // Date and date-time variants are judged directly; everything else by its trimmed text, whose
    // first ten characters must be a valid day.
    if (type == QMetaType::QDate) return v.toDate().isValid();
    if (type == QMetaType::QDateTime) return v.toDateTime().isValid();
    const QString s = v.toString().trimmed();
    if (s.size() < 10) return false;
    const int plain = plainDateValid(QStringView(s).left(10));
    const bool dayValid =
        plain >= 0 ? plain == 1 : QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
    if (dayValid) {
        if (s.size() == 10) return true;
        // Longer text must also carry a valid time, either in ISO form or as a space-separated
        // time judged on its first 19 characters, so anything after the seconds is ignored there.
        return QDateTime::fromString(s, Qt::ISODate).isValid() ||
               QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
    }
    return false;
}

// The kinds of number a variant holds without a text form of its own.
bool isIntegerVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isWholeNumber(const QVariant& v) {
    if (isIntegerVariant(v)) {
        // what reading the number's text as a whole number gives
        if (v.typeId() == QMetaType::ULongLong) return v.toULongLong() <= 2147483647ULL;
        const qlonglong n = v.toLongLong();
        return n >= -2147483648LL && n <= 2147483647LL;
    }
    bool ok = false;
    // Other variants pass only when their trimmed text reads as a whole number, so text such as
    // "12.0" is refused.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok && n >= -2147483648LL && n <= 2147483647LL;
}

bool isNumber(const QVariant& v, int scale) {
    if (isIntegerVariant(v)) return true; // no decimals
    if (v.typeId() == QMetaType::Double) {
        // The text of a double reads back as the same double; a whole number below 10^5 is written
        // without a point whatever form the text takes.
        const double d = *static_cast<const double*>(v.constData());
        // Infinity and NaN never pass; with no scale, any finite double does.
        if (!std::isfinite(d)) return false;
        if (scale < 0 || (std::fabs(d) < 1e5 && d == std::trunc(d))) return true;
    }
    // On the text path trailing zeros are dropped before the decimals are counted: at scale 2,
    // "12.3400" keeps "34" and passes, while "1.005" keeps "005" and fails.
    const QString s = v.toString().trimmed();
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    if (scale < 0) return true;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) return true;
    QString decimals = s.mid(dot + 1);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return decimals.size() <= scale;
}

} // namespace

bool isEmptyValue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: {
        // blanks only, read in place
        for (const QChar ch : *static_cast<const QString*>(v.constData()))
            if (!ch.isSpace()) return false;
        return true;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return false; // a number always has a text
    default:
        // Other types, such as dates, are empty when their text is blank after trimming.
        return v.toString().trimmed().isEmpty();
    }
}

bool isSafeCode(const QString& code) {
    const QString c = code.trimmed();
    // ".." anywhere is refused, not only as a path part, so "A..B" fails; control characters are
    // caught one by one below.
    if (c.isEmpty() || c.contains(QLatin1Char('/')) || c.contains(QLatin1Char('\\')) ||
        c.contains(QLatin1String("..")))
        return false;
    for (const QChar ch : c)
        if (ch.category() == QChar::Other_Control) return false;
    return true;
}

Refusal checkValue(const ColumnDesc& c, const QVariant& v) {
    if (isEmptyValue(v)) return {};
    switch (c.kind) {
    case ColumnKind::Code: {
        const QString text = v.toString().trimmed();
        // A document-number column is checked with its slashes turned into dashes, so "A/1" passes
        // as "A-1"; backslashes, ".." and control characters still fail.
        if (!isSafeCode(c.has(DocNumber) ? QString(text).replace(QLatin1Char('/'), QLatin1Char('-')) : text))
            return refuse(QStringLiteral("[%1]中不可含有“/”、“\\”、“..”或控制字符！\n错误的代码:%2")
                              .arg(c.caption, text.simplified()));
        // Code length is measured after trimming; the text length below is not, so trailing blanks
        // count there.
        if (c.length > 0 && text.size() > c.length)
            return refuse(QStringLiteral("[%1]最长只能有%2个字符！\n过长的内容:%3")
                              .arg(c.caption)
                              .arg(c.length)
                              .arg(text));
        return {};
    }
    case ColumnKind::Text: {
        const QString text = v.toString();
        if (c.length > 0 && text.size() > c.length)
            return refuse(QStringLiteral("[%1]最长只能有%2个字符！\n过长的内容:%3")
                              .arg(c.caption)
                              .arg(c.length)
                              .arg(text));
        return {};
    }
    case ColumnKind::Integer:
    case ColumnKind::Identity:
        if (!isWholeNumber(v))
            return refuse(QStringLiteral("[%1]必须是整数！\n错误的内容:%2").arg(c.caption, v.toString()));
        return {};
    case ColumnKind::Real:
        if (!isNumber(v, -1))
            return refuse(QStringLiteral("[%1]必须是数字！\n错误的内容:%2").arg(c.caption, v.toString()));
        return {};
    // For Decimal, length is the allowed count of decimals; Money always allows 2.
    case ColumnKind::Decimal:
        if (!isNumber(v, c.length))
            return refuse(QStringLiteral("[%1]必须是最多%2位小数的数字！\n错误的内容:%3")
                              .arg(c.caption)
                              .arg(c.length)
                              .arg(v.toString()));
        return {};
    case ColumnKind::Money:
        if (!isNumber(v, 2))
            return refuse(
                QStringLiteral("[%1]必须是最多2位小数的金额！\n错误的内容:%2").arg(c.caption, v.toString()));
        return {};
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        if (!isDateValue(v))
            return refuse(QStringLiteral("[%1]不是有效的日期！\n错误的内容:%2").arg(c.caption, v.toString()));
        return {};
    case ColumnKind::Memo:
    case ColumnKind::Blob:
        return {};
    }
    return {};
}

QVector<int> fieldColumns(const TableDesc& table, const db::DataSet& ds) {
    QVector<int> cols;
    // One entry per described column, in the same order, since the checks index it by the
    // description's position.
    cols.reserve(table.columns.size());
    for (const ColumnDesc& c : table.columns)
        cols << ds.fieldIndex(c.name);
    return cols;
}

Refusal checkRequired(const TableDesc& table, const db::DataSet& ds, int row) {
    return checkRequired(table, ds, row, fieldColumns(table, ds));
}

Refusal checkRequired(const TableDesc& table, const db::DataSet& ds, int row, const QVector<int>& cols) {
    for (int i = 0; i < table.columns.size(); ++i) {
        const ColumnDesc& c = table.columns[i];
        // Identity columns are skipped even when flagged Required, as are columns the data set
        // lacks.
        if (!c.has(Required) || c.kind == ColumnKind::Identity) continue;
        const int col = cols[i];
        if (col < 0) continue;
        if (isEmptyValue(ds.value(row, col)))
            return refuse(QStringLiteral("[%1]不可为空！").arg(c.caption), row, c.name);
    }
    return {};
}

Refusal checkFields(const TableDesc& table, const db::DataSet& ds, int row) {
    return checkFields(table, ds, row, fieldColumns(table, ds));
}

namespace {

// Whether checkValue lets a value held as a number or a null pass, told without making a variant;
// false when only checkValue can tell.
bool passesAsHeld(const ColumnDesc& c, const db::DataSet& ds, int row, int col) {
    qint64 n = 0;
    double d = 0;
    // true only where checkValue would also pass; false sends the value on to checkValue, which
    // reads its text and decides. For example, 3000000000 held for an Integer column gives false,
    // and checkValue then refuses it.
    switch (ds.heldNumber(row, col, n, d)) {
    case db::DataSet::Held::Null:
        return true; // empty
    case db::DataSet::Held::Integer:
        switch (c.kind) {
        case ColumnKind::Integer:
        case ColumnKind::Identity:
            return n >= -2147483648LL && n <= 2147483647LL;
        case ColumnKind::Real:
        case ColumnKind::Decimal:
        case ColumnKind::Money:
        case ColumnKind::Memo:
        case ColumnKind::Blob:
            return true;
        default:
            return false;
        }
    case db::DataSet::Held::Double:
        switch (c.kind) {
        case ColumnKind::Real:
            return std::isfinite(d);
        case ColumnKind::Decimal:
        case ColumnKind::Money:
            // The same shortcut isNumber takes for a double; any other double needs its text read.
            return std::isfinite(d) && std::fabs(d) < 1e5 && d == std::trunc(d);
        case ColumnKind::Memo:
        case ColumnKind::Blob:
            return true;
        default:
            return false;
        }
    case db::DataSet::Held::Other:
        break;
    }
    return false;
}

} // namespace

Refusal checkFields(const TableDesc& table, const db::DataSet& ds, int row, const QVector<int>& cols) {
    // A loaded row is held to the rules where it was changed: a value stored long ago (a bed column
    // holding a student number longer than the column) does not stop the change of another one.
    const bool fresh = (row == ds.recNo() && ds.state() == db::DataSetState::Insert) ||
                       ds.rowState(row) == db::RowState::New;
    for (int i = 0; i < table.columns.size(); ++i) {
        const ColumnDesc& c = table.columns[i];
        const int col = cols[i];
        // A column the data set lacks is skipped before the later tests read that column.
        if (col < 0 || (!fresh && !ds.valueDiffers(row, col)) || passesAsHeld(c, ds, row, col)) continue;
        Refusal r = checkValue(c, ds.value(row, col));
        if (r) {
            // checkValue knows no row, so the row and column are set here.
            r.row = row;
            r.column = c.name;
            return r;
        }
    }
    return {};
}

} // namespace tavu::core
