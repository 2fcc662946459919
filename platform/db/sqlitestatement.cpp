/*
 * Runs SQL on a SQLite connection through the engine's own statement interface instead of Qt's
 * query classes, while binding, reading and reporting failures the way Qt's driver would.
 * SqliteStatement prepares the text once, keeps one value, one "bound" flag and one UTF-8 buffer
 * per mark, and binds them all in start() just before stepping. SqliteWrite::exec steps once and
 * records the change count and last row id. SqliteRead::exec only binds; rows then come one at a
 * time from next(), and the *At accessors read the current row. Every failure throws DbError,
 * worded by the connection's failureText.
 */
#include "platform/db/sqlitestatement.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>
#include <QTime>
#include <QUuid>
#include <cstring>
#include <sqlite3.h>

namespace tavu::db {

sqlite3* sqliteHandle(Connection& conn) {
    // Both the connection kind and the driver are checked before the handle is asked for, so a
    // PostgreSQL connection or a closed driver throws instead of returning a foreign handle.
    if (conn.kind() != DbKind::SQLite || !conn.db().driver())
        throw DbError(QStringLiteral("连接的不是 SQLite 数据库文件。"));
    const QVariant handle = conn.db().driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库文件的连接无法使用。"));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    if (!h) throw DbError(QStringLiteral("数据库文件没有打开。"));
    return h;
}

namespace {

// Whether Qt's driver writes the value as null: no value, or a text, binary data, date, time or
// identifier that is null itself.
bool writtenAsNull(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    const void* d = v.constData();
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(d)->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(d)->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(d)->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(d)->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(d)->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(d)->isNull();
    default:
        return false;
    }
}

} // namespace

int bindSqliteValue(sqlite3_stmt* st, int mark, const QVariant& v, QByteArray& keep, const Dialect& d) {
    // A text goes in as UTF-8, the files' encoding: the engine then compares it as it stands instead
    // of converting it first. Its room in `keep` stays from value to value.
    const auto text = [&](QStringView s) {
        // Each UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair, two units, becomes
        // four), so this room is always enough and appendToBuffer never writes past it.
        keep.resize(s.size() * 3);
        char* out = keep.data();
        const QChar* in = s.data();
        qsizetype ascii = 0; // codes and numbers are plain ASCII, copied as they are
        while (ascii < s.size() && in[ascii].unicode() < 0x80) {
            out[ascii] = char(in[ascii].unicode());
            ++ascii;
        }
        const char* end = out + ascii;
        if (ascii < s.size()) {
            thread_local QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            end = toUtf8.appendToBuffer(out + ascii, s.sliced(ascii));
        }
        // SQLITE_STATIC means the engine does not copy the text: `keep` must stay unchanged until
        // the statement has run, which holds because the caller passes the statement's own
        // per-mark buffer.
        return sqlite3_bind_text(st, mark, out, int(end - out), SQLITE_STATIC);
    };
    if (writtenAsNull(v)) return sqlite3_bind_null(st, mark);
    switch (v.typeId()) {
    case QMetaType::QString:
        return text(*static_cast<const QString*>(v.constData()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Bool and every integer type go in as a 64-bit integer, so true is stored as 1.
        return sqlite3_bind_int64(st, mark, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, mark, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        // The blob is also bound without a copy and points into the QVariant, which stays alive in
        // m_values for as long as the statement uses it.
        return sqlite3_bind_blob(st, mark, b.constData(), int(b.size()), SQLITE_STATIC);
    }
    default:
        // Any other type, a float included, is turned into a bind value by the dialect and then
        // bound as text.
        return text(d.toBindValue(v).toString());
    }
}

namespace {

// A failure as Qt's driver reports it, so that the connection tells a busy, damaged or lost database
// file the same way whichever path ran the statement.
QSqlError engineError(sqlite3* h, const char* what, int code) {
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(h)),
                     QSqlError::StatementError, QString::number(code));
}

} // namespace

SqliteStatement::SqliteStatement(Connection& conn, const QString& sql) : m_conn(conn) {
    m_conn.ensureOpen();
    sqlite3* h = sqliteHandle(conn); // reads still open on the connection are read into memory
    const QByteArray text = sql.toUtf8();
    // On failure SQLite may still have set m_statement, which is why it is finalized before the
    // throw.
    const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        const QSqlError e = engineError(h, "Unable to execute statement", rc);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DbError(m_conn.failureText(e));
    }
    const int marks = sqlite3_bind_parameter_count(m_statement);
    // Marks are counted from zero here, while SQLite counts them from one; start() adds the one.
    m_values.resize(marks);
    m_bound.resize(marks, false);
    m_texts.resize(marks);
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bindAt(int mark, const QVariant& value) {
    if (mark < 0 || mark >= m_values.size())
        throw DbError(QStringLiteral("参数位置 %1 超出语句的参数个数 %2").arg(mark).arg(m_values.size()));
    // Values stay bound after a run, so a later run needs only the marks that change.
    m_values[mark] = value;
    m_bound[mark] = true;
}

void SqliteStatement::start() {
    // Earlier reads are settled before binding, so the connection is free when this statement
    // steps.
    m_conn.settleReads();
    m_conn.ensureOpen();
    const Dialect& dialect = m_conn.dialect();
    for (int i = 0; i < m_values.size(); ++i) {
        // An unbound mark throws with its 1-based number: with three marks and only marks 0 and 2
        // bound, the message names parameter 2.
        if (!m_bound[i]) throw DbError(QStringLiteral("参数 %1 没有赋值").arg(i + 1));
        const int rc = bindSqliteValue(m_statement, i + 1, m_values[i], m_texts[i], dialect);
        if (rc != SQLITE_OK) fail(rc);
    }
}

// Always throws; code after a call to fail() never runs.
void SqliteStatement::fail(int rc) {
    // the reset gives the statement's own answer where the step gave a generic one
    const int why = sqlite3_reset(m_statement);
    const QSqlError e =
        engineError(sqlite3_db_handle(m_statement), "Unable to fetch row", why != SQLITE_OK ? why : rc);
    throw DbError(m_conn.failureText(e));
}

void SqliteWrite::exec() {
    start();
    const int rc = sqlite3_step(m_statement);
    // A write that yields a row (SQLITE_ROW) counts as a failure too.
    if (rc != SQLITE_DONE) fail(rc);
    sqlite3* h = sqlite3_db_handle(m_statement);
    // The counts are read before the reset, which returns the statement to its start for the next
    // exec().
    m_rowsAffected = sqlite3_changes(h);
    m_lastInsertId = qlonglong(sqlite3_last_insert_rowid(h));
    sqlite3_reset(m_statement);
}

SqliteRead::SqliteRead(Connection& conn, const QString& sql) : SqliteStatement(conn, sql) {
    m_columns = sqlite3_column_count(m_statement);
}

void SqliteRead::exec() {
    finish();
    // Nothing is stepped here: the first row comes with the first next().
    start();
}

bool SqliteRead::next() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (rc != SQLITE_DONE) fail(rc);
    // After the reset, one more call to next() would run the statement again from its first row.
    sqlite3_reset(m_statement);
    return false;
}

void SqliteRead::finish() {
    m_onRow = false;
    sqlite3_reset(m_statement);
}

SqliteRead::Kind SqliteRead::kindAt(int column) const {
    if (!m_onRow || column < 0 || column >= m_columns) return Kind::Null;
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Float;
    case SQLITE_TEXT:
        return Kind::Text;
    case SQLITE_BLOB:
        return Kind::Blob;
    default:
        return Kind::Null;
    }
}

qint64 SqliteRead::integerAt(int column) const {
    if (!m_onRow || column < 0 || column >= m_columns) return 0;
    return sqlite3_column_int64(m_statement, column);
}

QStringView SqliteRead::textAt(int column) const {
    if (!m_onRow || column < 0 || column >= m_columns) return {};
    // The view points into the engine's memory and is valid only until the next step or reset; a
    // null column gives an empty view.
    const void* text = sqlite3_column_text16(m_statement, column);
    const int bytes = sqlite3_column_bytes16(m_statement, column);
    return QStringView(static_cast<const char16_t*>(text), bytes / qsizetype(sizeof(char16_t)));
}

QVariant SqliteRead::value(int column) const {
    switch (kindAt(column)) {
    case Kind::Integer:
        // Integers come out as qlonglong and floats as double, whatever type the column declares.
        return qlonglong(sqlite3_column_int64(m_statement, column));
    case Kind::Float:
        return sqlite3_column_double(m_statement, column);
    case Kind::Blob: {
        const void* data = sqlite3_column_blob(m_statement, column);
        const int bytes = sqlite3_column_bytes(m_statement, column);
        return QByteArray(static_cast<const char*>(data), bytes);
    }
    case Kind::Null:
        // Qt's driver gives every null as a null text, whatever the column's type
        return QVariant(QMetaType::fromType<QString>());
    case Kind::Text:
        break;
    }
    return textAt(column).toString();
}

} // namespace tavu::db
