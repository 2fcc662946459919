#include "platform/db/pgstatement.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>
#include <QUuid>
#include <array>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

namespace tavu::db {

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

// The type Qt's driver gives a column of this server type.
QMetaType::Type columnType(Oid oid) {
    switch (oid) {
    case kBool:
        return QMetaType::Bool;
    case kInt8:
        return QMetaType::LongLong;
    case kInt2:
    case kInt4:
    case kRegproc:
    case kXid:
    case kCid:
        return QMetaType::Int;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QMetaType::Double;
    case kDate:
        return QMetaType::QDate;
    case kTime:
    case kTimeTz:
        return QMetaType::QTime;
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::QDateTime;
    case kBytea:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

// Whether a bound value stands for SQL NULL, as Qt's drivers decide it: a null text, byte array or
// date counts as NULL too, not only an empty variant.
bool isNullValue(const QVariant& v) {
    if (v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(v.constData())->isNull();
    default:
        return false;
    }
}

// A parameter's value in the server's text form.
QByteArray parameterText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->toUtf8();
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (qIsNaN(d)) return QByteArrayLiteral("NaN");
        if (qIsInf(d)) return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray:
        return QByteArrayLiteral("\\x") + static_cast<const QByteArray*>(v.constData())->toHex();
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    default:
        return v.toString().toUtf8();
    }
}

// The error of a failed statement, worded as Qt's driver words it; without a result, the
// connection's last error.
QSqlError statementError(PGconn* conn, const PGresult* res) {
    QString text = res ? QString::fromUtf8(PQresultErrorMessage(res))
                       : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    QString state;
    if (res) {
        state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        text += QStringLiteral("(%1)").arg(state);
    }
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, state);
}

} // namespace

PgRows::~PgRows() {
    clear();
}

void PgRows::clear() {
    if (m_res) PQclear(m_res);
    m_res = nullptr;
    m_select = false;
    m_rowCount = 0;
    m_rowsAffected = 0;
    m_types.clear();
    m_record.clear();
}

namespace {

// A time stamp read from its text. Making a local time asks the C library for the time zone, which
// reads the zone file's state on every call; columns repeat their values (dates of entry, of birth),
// so the last texts read are kept with their times.
QDateTime timeStampOf(const char* v, int len) {
    const auto read = [&] {
        // A time stamp without zone is the wall-clock time as stored; one with a zone is shown in
        // local time.
        QDateTime t = QDateTime::fromString(QString::fromLatin1(v, len), Qt::ISODate);
        if (t.isValid() && t.timeSpec() != Qt::LocalTime) t = t.toLocalTime();
        return t;
    };
    constexpr int kLongest = 40;
    if (len <= 0 || len > kLongest) return read();
    struct Kept {
        char text[kLongest];
        int len = 0;
        QDateTime time;
    };
    constexpr std::size_t kSlots = 256;
    thread_local std::array<Kept, kSlots> kept;
    const std::size_t slot = qHash(QByteArrayView(v, len)) % kSlots;
    Kept& k = kept[slot];
    if (k.len == len && std::memcmp(k.text, v, std::size_t(len)) == 0) return k.time;
    k.time = read();
    std::memcpy(k.text, v, std::size_t(len));
    k.len = len;
    return k.time;
}

// The value of one cell, as Qt's driver makes it.
QVariant cellValue(const PGresult* res, int row, int col, QMetaType::Type type) {
    if (PQgetisnull(res, row, col)) return QVariant(QMetaType(type), nullptr);
    const char* v = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type) {
    case QMetaType::Bool:
        return QVariant(v[0] == 't');
    case QMetaType::Int:
        return QVariant(std::atoi(v));
    case QMetaType::LongLong:
        if (v[0] == '-') return QVariant(qlonglong(std::strtoll(v, nullptr, 10)));
        return QVariant(qulonglong(std::strtoull(v, nullptr, 10)));
    case QMetaType::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(v, len).toDouble(&ok);
        if (ok) return QVariant(d);
        if (qstricmp(v, "NaN") == 0) return QVariant(qQNaN());
        if (qstricmp(v, "Infinity") == 0) return QVariant(qInf());
        if (qstricmp(v, "-Infinity") == 0) return QVariant(-qInf());
        return {};
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(v, len), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(v, len), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(timeStampOf(v, len));
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    default:
        return QVariant(QString::fromUtf8(v, len));
    }
}

// The columns of a result: the types Qt's driver gives them, and the record of names and types.
void readColumns(const PGresult* res, QVector<QMetaType::Type>& types, QSqlRecord& record) {
    const int columns = PQnfields(res);
    types.resize(columns);
    record.clear();
    for (int c = 0; c < columns; ++c) {
        types[c] = columnType(PQftype(res, c));
        record.append(QSqlField(QString::fromUtf8(PQfname(res, c)), QMetaType(types[c])));
    }
}

// Sends a statement: with values as the unnamed statement, without as a plain query.
bool sendStatement(PGconn* conn, const QByteArray& sql, const QVector<QVariant>& values, QSqlError& error) {
    if (!conn) {
        error = QSqlError(QString(), QString(), QSqlError::ConnectionError);
        return false;
    }
    int sent = 0;
    if (values.isEmpty()) {
        sent = PQsendQuery(conn, sql.constData());
    } else {
        const int n = int(values.size());
        QVector<QByteArray> texts(n);
        QVector<const char*> pointers(n, nullptr);
        for (int i = 0; i < n; ++i) {
            if (isNullValue(values[i])) continue;
            texts[i] = parameterText(values[i]);
            pointers[i] = texts[i].constData();
        }
        sent =
            PQsendQueryParams(conn, sql.constData(), n, nullptr, pointers.constData(), nullptr, nullptr, 0);
    }
    if (!sent)
        error = QSqlError(QStringLiteral("QPSQL: Unable to send query"),
                          QString::fromUtf8(PQerrorMessage(conn)).trimmed(), QSqlError::StatementError);
    return sent != 0;
}

bool failed(const PGresult* res) {
    const ExecStatusType st = PQresultStatus(res);
    return st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE;
}

// Takes every result left of a statement off the connection.
void drain(PGconn* conn) {
    while (PGresult* res = PQgetResult(conn))
        PQclear(res);
}

} // namespace

QVariant PgRows::value(int row, int col) const {
    if (!m_res || row < 0 || row >= m_rowCount || col < 0 || col >= m_types.size()) return {};
    return cellValue(m_res, row, col, m_types[col]);
}

bool runPgStatement(PGconn* conn, const QByteArray& sql, const QVector<QVariant>& values, PgRows& out,
                    QSqlError& error) {
    out.clear();
    if (!sendStatement(conn, sql, values, error)) return false;
    // Every result of the statement is taken off the connection before anything else happens; the
    // first is the statement's, a failure anywhere fails it.
    PGresult* first = nullptr;
    PGresult* failed = nullptr;
    while (PGresult* res = PQgetResult(conn)) {
        switch (PQresultStatus(res)) {
        case PGRES_COPY_IN: // copying goes through its own path; a copy started here is refused
            PQputCopyEnd(conn, "copy is not supported here");
            PQclear(res);
            continue;
        case PGRES_COPY_OUT: {
            char* buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
            PQclear(res);
            continue;
        }
        case PGRES_BAD_RESPONSE:
        case PGRES_FATAL_ERROR:
            if (!failed) {
                failed = res;
                continue;
            }
            break;
        default:
            if (!first) {
                first = res;
                continue;
            }
            break;
        }
        PQclear(res);
    }
    if (failed || !first) {
        error = statementError(conn, failed);
        if (failed) PQclear(failed);
        if (first) PQclear(first);
        return false;
    }
    out.m_res = first;
    out.m_select = PQresultStatus(first) == PGRES_TUPLES_OK;
    out.m_rowCount = out.m_select ? PQntuples(first) : 0;
    out.m_rowsAffected = QByteArray(PQcmdTuples(first)).toInt();
    readColumns(first, out.m_types, out.m_record);
    return true;
}

PgRowStream::~PgRowStream() {
    finish();
}

void PgRowStream::finish() {
    if (m_row) PQclear(m_row);
    m_row = nullptr;
    m_onRow = false;
    m_started = false;
    if (m_active && m_conn) drain(m_conn);
    m_active = false;
}

void PgRowStream::detach() {
    m_active = false;
    m_conn = nullptr;
    finish();
}

bool PgRowStream::start(PGconn* conn, const QByteArray& sql, const QVector<QVariant>& values,
                        QSqlError& error) {
    finish();
    m_conn = conn;
    if (!sendStatement(conn, sql, values, error)) return false;
    m_active = true;
    PQsetSingleRowMode(conn); // refused only for a text of several statements: those come whole
    PGresult* first = PQgetResult(conn);
    if (!first || failed(first)) {
        error = statementError(conn, first);
        if (first) PQclear(first);
        finish();
        return false;
    }
    readColumns(first, m_types, m_record);
    m_row = first;
    m_started = true;
    if (PQresultStatus(first) != PGRES_SINGLE_TUPLE) {
        // no row at all, or the rows came whole: what is left belongs to nothing that is read
        drain(conn);
        m_active = false;
    }
    return true;
}

bool PgRowStream::next(QSqlError& error) {
    if (!m_row) return false;
    const ExecStatusType st = PQresultStatus(m_row);
    if (m_started) {
        // the first result is already here: a row of its own, or every row of a whole result
        m_started = false;
        m_wholeAt = 0;
        if (st == PGRES_SINGLE_TUPLE || (st == PGRES_TUPLES_OK && PQntuples(m_row) > 0)) {
            m_onRow = true;
            return true;
        }
        finish();
        return false;
    }
    if (st == PGRES_TUPLES_OK && ++m_wholeAt < PQntuples(m_row)) return true;
    PQclear(m_row);
    m_row = nullptr;
    m_onRow = false;
    if (!m_active) return false;
    PGresult* res = PQgetResult(m_conn);
    if (res && PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
        m_row = res;
        m_wholeAt = 0;
        m_onRow = true;
        return true;
    }
    // the end of the rows (an empty result closing them), or a failure on the way
    if (res && failed(res)) error = statementError(m_conn, res);
    if (res) PQclear(res);
    drain(m_conn);
    m_active = false;
    return false;
}

QVariant PgRowStream::value(int col) const {
    if (!m_onRow || col < 0 || col >= m_types.size()) return {};
    return cellValue(m_row, m_wholeAt, col, m_types[col]);
}

QByteArray numberedMarks(const QString& sql, const QVector<qsizetype>& marks) {
    QString out;
    out.reserve(sql.size() + marks.size() * 3);
    qsizetype from = 0;
    for (int i = 0; i < marks.size(); ++i) {
        out += QStringView(sql).sliced(from, marks[i] - from);
        out += QLatin1Char('$') + QString::number(i + 1);
        from = marks[i] + 1;
    }
    out += QStringView(sql).sliced(from);
    return out.toUtf8();
}

pg_conn* pgHandle(const QSqlDatabase& db) {
    const QSqlDriver* driver = db.driver();
    if (!driver) return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "pg_conn*") != 0) return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace tavu::db
