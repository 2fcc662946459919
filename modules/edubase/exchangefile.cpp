/*
 * Creates exchange files, which are SQLite databases, and moves tables into them. CreateMDB makes
 * an empty file. fileColumnsOf and carriedColumns decide which source columns go and with what
 * kinds, and buildExchangeTable turns those into a freshly created table. The rows then go one of
 * two ways. FileTableWriter prepares one insert on the file's connection through SQLite's C
 * interface and binds each row by position; its copyRows passes values from another SQLite
 * connection without converting them. AttachedFile attaches the file to the database's own
 * connection, so that copyInOneStatement can move all rows in one insert...select, reporting
 * progress through a registered row function.
 */
#include "modules/edubase/exchangefile.h"

#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlitestatement.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <exception>
#include <memory>
#include <sqlite3.h>

namespace tavu::edubase {

using core::ColumnKind;

namespace {

// Returned by FieldTypeToSQL only for a kind that none of its cases names; buildExchangeTable
// refuses a column with this type just as it refuses "ftUnknown".
const QString kUnknownMarker = QStringLiteral("类型未知-in-FieldTypeToSQL");

// Every failure of CreateMDB is shown through here, so each message has the same heading with the
// reason after a carriage return.
void failCreate(const QString& reason) {
    ErrMsg(QStringLiteral("建立MDB文件失败！原因：\r") + reason);
}

// Gives a kind to a column the table description does not know, judged from the value type the
// driver reports. Every integer width, signed or not, becomes Integer. Any other type gives no
// kind, so FieldTypeToSQL returns "ftUnknown" and buildExchangeTable refuses the column.
std::optional<ColumnKind> kindOfValueType(QMetaType type) {
    switch (type.id()) {
    case QMetaType::QString:
        return ColumnKind::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Real;
    case QMetaType::QDate:
        return ColumnKind::Date;
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    case QMetaType::QByteArray:
        return ColumnKind::Blob;
    default:
        return std::nullopt;
    }
}

} // namespace

bool isPlainName(const QString& name) {
    // A letter or underscore first, then at most 62 letters, digits or underscores, so a name is 1
    // to 63 characters. For example "Class_1" passes, while "1Class" and "Room-No" fail. The
    // expression is built once, at the first call.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// Checks run from the cheapest to the costliest: a password, a blank name, an existing file, a
// missing folder. Each failure shows its own reason and returns -1, and only after all of them is
// SQLite asked to create the file.
int CreateMDB(const QString& fileName, const QString& password) {
    if (!password.isEmpty()) {
        failCreate(QStringLiteral("交换文件不能设置密码。"));
        return -1;
    }
    if (fileName.trimmed().isEmpty()) {
        failCreate(QStringLiteral("没有指定文件名。"));
        return -1;
    }
    const QFileInfo info(fileName);
    if (info.exists()) {
        failCreate(QStringLiteral("文件已存在：%1").arg(fileName));
        return -1;
    }
    if (!info.absoluteDir().exists()) {
        failCreate(QStringLiteral("文件夹不存在：%1").arg(info.absolutePath()));
        return -1;
    }
    // A fresh, unique connection name keeps this short-lived connection apart from every other
    // named QSqlDatabase connection, including another CreateMDB running at the same time.
    const QString name = QStringLiteral("tavu-mdb-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QString reason;
    {
        // The QSqlDatabase copy and the query live only inside this block. removeDatabase below
        // must run after every copy of the connection is gone, or Qt reports the connection as
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            reason = db::errorText(db.lastError());
        } else {
            // The file is written at the first change; a version stamp makes it a database at once.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("pragma user_version = 1"))) reason = db::errorText(q.lastError());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // Even when opening and writing raised no error, 1 is returned only if the path now exists on
    // disk.
    if (reason.isEmpty() && !QFileInfo::exists(fileName))
        reason = QStringLiteral("文件未能写入：%1").arg(fileName);
    if (!reason.isEmpty()) {
        failCreate(reason);
        return -1;
    }
    return 1;
}

// Code and Text both become varchar, so buildExchangeTable can give them a length. Real becomes
// "Float" and Decimal becomes "Real", and buildExchangeTable gives neither of them a length. The
// names keep the mixed case that buildExchangeTable compares against.
QString FieldTypeToSQL(std::optional<ColumnKind> kind) {
    if (!kind) return QStringLiteral("ftUnknown");
    switch (*kind) {
    case ColumnKind::Code:
    case ColumnKind::Text:
        return QStringLiteral("varchar");
    case ColumnKind::Memo:
        return QStringLiteral("text");
    case ColumnKind::Integer:
    case ColumnKind::Identity:
        return QStringLiteral("integer");
    case ColumnKind::Real:
        return QStringLiteral("Float");
    case ColumnKind::Decimal:
        return QStringLiteral("Real");
    case ColumnKind::Money:
        return QStringLiteral("Money");
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return QStringLiteral("DateTime");
    case ColumnKind::Blob:
        return QStringLiteral("Blob");
    }
    // Reached only for a kind value that is not one of the enumerators named above.
    return kUnknownMarker;
}

// Name and label start as the driver's field name. They are replaced only when the description has
// the column, so the description's spelling of the name wins. Length is kept only for Code and
// Text, the kinds that get varchar(n). For example, an undescribed string field the driver reports
// with length 20 gives Text, length 20, and later "varchar(20) NULL". An undescribed column is
// never required.
QVector<FileColumn> fileColumnsOf(const QString& table, const QSqlRecord& record) {
    const core::TableDesc* desc = core::findTable(table);
    QVector<FileColumn> out;
    out.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        FileColumn c;
        c.name = f.name();
        c.label = f.name();
        const core::ColumnDesc* cd = desc ? desc->column(f.name()) : nullptr;
        if (cd) {
            c.name = cd->name;
            c.label = cd->caption.isEmpty() ? cd->name : cd->caption;
            c.kind = cd->kind;
            c.length = (cd->kind == ColumnKind::Code || cd->kind == ColumnKind::Text) ? cd->length : 0;
            // A described column is NOT NULL in the file when it carries the Required flag or when
            // the description's isKey accepts it.
            c.required = cd->has(core::Required) || desc->isKey(cd->name);
        } else {
            c.kind = kindOfValueType(f.metaType());
            c.length = (c.kind == ColumnKind::Text && f.length() > 0) ? f.length() : 0;
        }
        out.push_back(c);
    }
    return out;
}

// Columns come in the live record's order. A column is dropped when its name is not plain
// (buildExchangeTable would refuse it anyway), when it is WebPassWord in any letter case, or when
// the description flags it Masked.
QStringList carriedColumns(db::Connection& conn, const QString& table) {
    const QSqlRecord rec = conn.db().record(table);
    const core::TableDesc* desc = core::findTable(table);
    QStringList out;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        if (!isPlainName(name)) continue;
        if (name.compare(QLatin1String("WebPassWord"), Qt::CaseInsensitive) == 0) continue;
        const core::ColumnDesc* cd = desc ? desc->column(name) : nullptr;
        if (cd && cd->has(core::Masked)) continue;
        out << name;
    }
    return out;
}

// Each column is judged on its own: a name that is not plain, a kind with no SQL type, or a name
// already accepted (letter case ignored) is refused, reported and skipped, and the rest go on.
// Only afterwards is the table dropped and created from the accepted parts, so a second build
// replaces the table rather than adding to it.
BuiltTable buildExchangeTable(db::Connection& file, const QString& table, const QVector<FileColumn>& columns,
                              const QString& schema) {
    if (!isPlainName(table)) throw db::DbError(QStringLiteral("表名不合规：%1").arg(table));
    const db::Dialect& d = file.dialect();
    BuiltTable built;
    QStringList parts;
    for (const FileColumn& c : columns) {
        const QString type = FieldTypeToSQL(c.kind);
        QString reason;
        if (!isPlainName(c.name))
            reason = QStringLiteral("字段名不合规。");
        else if (type == QLatin1String("ftUnknown") || type == kUnknownMarker)
            reason = QStringLiteral("无法识别的字段类型：%1").arg(type);
        else if (built.columns.contains(c.name, Qt::CaseInsensitive))
            reason = QStringLiteral("字段名重复。");
        if (!reason.isEmpty()) {
            const QString text =
                QStringLiteral("字段建立失败！\r 字段名：%1\r 原因：\r%2").arg(c.label, reason);
            built.refusals << text;
            ErrMsg(text);
            continue;
        }
        QString part = d.quoteIdentifier(c.name) + QLatin1Char(' ') + type;
        // Only types that take a length get one. A Text column of length 20 gives "Name
        // varchar(20)", while DateTime, Float and Real never get "(n)", whatever length the column
        // has. A column that is not required is declared NULL explicitly.
        const bool sized = type.compare(QLatin1String("DateTime"), Qt::CaseInsensitive) != 0 &&
                           type.compare(QLatin1String("real"), Qt::CaseInsensitive) != 0 &&
                           type.compare(QLatin1String("Float"), Qt::CaseInsensitive) != 0;
        if (sized && c.length > 0) part += QStringLiteral("(%1)").arg(c.length);
        if (!c.required) part += QStringLiteral(" NULL");
        parts << part;
        built.columns << c.name;
    }
    // Checked before the drop, so a table with no usable column leaves any table of that name
    // already in the file untouched.
    if (parts.isEmpty()) throw db::DbError(QStringLiteral("表 %1 没有可以建立的字段。").arg(table));
    // With a schema the table is named as schema.table, which is how a file attached under
    // AttachedFile::schema() is reached through the database's connection.
    const QString quoted = schema.isEmpty()
                               ? d.quoteIdentifier(table)
                               : d.quoteIdentifier(schema) + QLatin1Char('.') + d.quoteIdentifier(table);
    file.exec(QStringLiteral("drop table if exists ") + quoted);
    built.createSql = QStringLiteral("create table ") + quoted + QStringLiteral(" (") +
                      parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    file.exec(built.createSql);
    return built;
}

namespace {

QString sqliteError(sqlite3* h) {
    return QString::fromUtf8(sqlite3_errmsg(h));
}

// Lets unique_ptr finalize a prepared statement on every way out, including the throws in prepared
// and copyRows.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The engine's answer to preparing the statement; `out` holds it when it is SQLITE_OK.
int prepareInto(sqlite3* h, const QByteArray& sql, Statement& out) {
    sqlite3_stmt* st = nullptr;
    // The statement is stored even when preparing fails; sqlite3_prepare_v2 leaves it null then,
    // so `out` ends empty and any statement it held before is finalized.
    const int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    out.reset(st);
    return rc;
}

// Prepares or throws with the engine's message. The caller owns the result, and it is finalized
// when the Statement goes.
Statement prepared(sqlite3* h, const QByteArray& sql) {
    Statement st;
    if (prepareInto(h, sql, st) != SQLITE_OK) throw db::DbError(sqliteError(h));
    return st;
}

// A table of an exchange file is written in one transaction: a page cache that holds it (up to 32 MB)
// writes it once at the commit instead of spilling pages to the file on the way.
const char kLargePageCache[] = "cache_size = -32768";

} // namespace

// Any SQLite connection qualifies, since the writer works on the connection's raw SQLite handle.
bool FileTableWriter::isDatabaseFile(db::Connection& conn) {
    return conn.kind() == db::DbKind::SQLite;
}

FileTableWriter::FileTableWriter(db::Connection& file, const QString& table, const QStringList& columns)
    : m_file(file), m_columns(int(columns.size())), m_texts(columns.size()) {
    const db::Dialect& d = file.dialect();
    QStringList names, marks;
    for (const QString& c : columns) {
        names << d.quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QByteArray sql =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(d.quoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
            .toUtf8();
    sqlite3* h = db::sqliteHandle(file);
    sqlite3_exec(h, QByteArray("pragma ").append(kLargePageCache).constData(), nullptr, nullptr, nullptr);
    m_statement = prepared(h, sql).release();
}

FileTableWriter::~FileTableWriter() {
    sqlite3_finalize(static_cast<sqlite3_stmt*>(m_statement));
}

// Binds through the file's dialect. Both callers pass a `keep` buffer that lives on until the
// statement has been stepped: a member for write, a local vector for copyRows.
int FileTableWriter::bind(void* statement, int index, const QVariant& v, QByteArray& keep) {
    return db::bindSqliteValue(static_cast<sqlite3_stmt*>(statement), index, v, keep, m_file.dialect());
}

// A column beyond the end of `values` is bound as null, and extra values are ignored. For example,
// with 3 columns and values {a, b}, column 3 gets null. The error text is read before
// sqlite3_reset, and the reset comes before the throw, so the statement is ready for the next row
// even after a refused one.
void FileTableWriter::write(const QVector<QVariant>& values) {
    auto* st = static_cast<sqlite3_stmt*>(m_statement);
    static const QVariant none;
    int rc = SQLITE_OK;
    for (int c = 0; c < m_columns && rc == SQLITE_OK; ++c)
        rc = bind(st, c + 1, c < values.size() ? values[c] : none, m_texts[c]);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString why = rc == SQLITE_DONE ? QString() : sqliteError(sqlite3_db_handle(st));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) throw db::DbError(why.isEmpty() ? QStringLiteral("写入交换文件失败。") : why);
}

// The select runs on the source's own SQLite handle, and each column value goes to the insert
// through sqlite3_bind_value, so it keeps its storage class with no QVariant in between. A false
// from step returns the count with that row already written: if step refuses at 3, three rows are
// in the file and 3 is returned. Rolling back is left to the caller's transaction.
int FileTableWriter::copyRows(db::Connection& source, const QString& select, const QVector<QVariant>& binds,
                              const std::function<bool(int)>& step) {
    if (!isDatabaseFile(source)) return -1;
    sqlite3* src = db::sqliteHandle(source);
    const Statement statement = prepared(src, select.toUtf8());
    sqlite3_stmt* read = statement.get();
    QVector<QByteArray> kept(binds.size());
    for (int i = 0; i < binds.size(); ++i)
        if (bind(read, i + 1, binds[i], kept[i]) != SQLITE_OK) throw db::DbError(sqliteError(src));
    // Checked before the first row is read, so a select of the wrong width writes nothing.
    if (sqlite3_column_count(read) != m_columns)
        throw db::DbError(QStringLiteral("读出的字段数与交换文件中的表不一致。"));
    auto* write = static_cast<sqlite3_stmt*>(m_statement);
    int written = 0;
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        int bound = SQLITE_OK;
        for (int c = 0; c < m_columns && bound == SQLITE_OK; ++c)
            bound = sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
        const int done = bound == SQLITE_OK ? sqlite3_step(write) : bound;
        const QString why = done == SQLITE_DONE ? QString() : sqliteError(sqlite3_db_handle(write));
        sqlite3_reset(write);
        if (done != SQLITE_DONE)
            throw db::DbError(why.isEmpty() ? QStringLiteral("写入交换文件失败。") : why);
        ++written;
        if (step && !step(written)) return written;
    }
    // The loop ended for a reason other than the end of the rows, so reading the source failed.
    if (rc != SQLITE_DONE) throw db::DbError(sqliteError(src));
    return written;
}

// The one name used to attach, tune, reach and detach the file.
QString AttachedFile::schema() {
    return QStringLiteral("tavu_file");
}

// Each refusal returns quietly with m_active false, so the caller can always fall back to writing
// the file through its own connection. SQLite refuses ATTACH while a transaction is open, which is
// why an open transaction ends the attempt here.
AttachedFile::AttachedFile(db::Connection& conn, const QString& fileName) : m_conn(conn) {
    if (!FileTableWriter::isDatabaseFile(conn) || conn.inTransaction() || fileName.isEmpty()) return;
    try {
        // A database held in memory or in a passing file has no file name; the exchange file must
        // not be the database itself.
        const char* own = sqlite3_db_filename(db::sqliteHandle(conn), "main");
        const QString path = QFileInfo(fileName).absoluteFilePath();
        // QFileInfo equality compares the resolved paths, so a relative or absolute spelling of
        // the database's own file is caught alike.
        if (!own || !*own || QFileInfo(QString::fromUtf8(own)) == QFileInfo(path)) return;
        // The path is bound as a parameter, so a file name with quotes in it needs no escaping in
        // the SQL.
        conn.exec(QStringLiteral("attach database :f as ") + schema(), {{QStringLiteral("f"), path}});
        m_active = true;
        conn.exec(QStringLiteral("pragma %1.%2").arg(schema(), QLatin1String(kLargePageCache)));
    } catch (const db::DbError&) {
        // Not attached: the caller writes the file through its own connection. (Attached without the
        // larger cache: it works as well, a little slower.)
    }
}

// Detaches only what the constructor attached. A failure is swallowed, because a destructor must
// not throw.
AttachedFile::~AttachedFile() {
    if (!m_active) return;
    try {
        m_conn.exec(QStringLiteral("detach database ") + schema());
    } catch (const db::DbError&) {
    }
}

namespace {

// The run of one copying statement, handed to the row function through a bound pointer.
struct CopyRun {
    // Points at the caller's step. The run lives on copyInOneStatement's stack for exactly the one
    // sqlite3_step that uses it.
    const std::function<bool(int)>* step = nullptr;
    int passed = 0; // rows handed on to be written
    // True only when step returned false on its own, never when it threw, so the caller can tell a
    // cancelled copy from a failed one.
    bool stopped = false;
    // An exception from step cannot pass through SQLite's C frames, so it is kept here and
    // rethrown after the step.
    std::exception_ptr failure;
};

// Used as both the SQL function name and the pointer type tag. sqlite3_value_pointer hands the
// pointer back only to a value bound with this same tag.
const char kRowFunction[] = "tavu_row";

// tavu_row(run, value): passes the value on, once for every row the select gives; before each row
// but the first, tells the run's step of the rows written so far, and stops the statement when the
// step says so.
void rowPassed(sqlite3_context* ctx, int, sqlite3_value** args) {
    // Null when the first argument was not bound with this tag, for example when tavu_row is
    // called from some other SQL.
    auto* run = static_cast<CopyRun*>(sqlite3_value_pointer(args[0], kRowFunction));
    if (!run) {
        sqlite3_result_error(ctx, "tavu_row: no copy in progress", -1);
        return;
    }
    // Step is told of the rows before the current one, so at the third row it is told 2. The last
    // row is told by copyInOneStatement after the statement ends. `*run->step` tests whether the
    // std::function holds a target.
    if (run->passed > 0 && *run->step) {
        bool go = false;
        try {
            go = (*run->step)(run->passed);
        } catch (...) {
            run->failure = std::current_exception();
        }
        // A result error aborts the insert statement, which undoes the rows it had already
        // inserted.
        if (!go) {
            // Stays false after an exception, so the caller rethrows it instead of returning the
            // count.
            run->stopped = !run->failure;
            sqlite3_result_error(ctx, "copy stopped", -1);
            return;
        }
    }
    ++run->passed;
    sqlite3_result_value(ctx, args[1]);
}

} // namespace

// The first picked expression is wrapped as tavu_row(?, expr), so the run's pointer takes bind 1
// and the caller's binds start at 2. For example, picked {"a", "?"} gives "select tavu_row(?, a),
// ?": the run goes to bind 1 and binds[0] to bind 2. Every value of every row passes through the
// select, so the row function runs once per row inserted.
int copyInOneStatement(db::Connection& conn, const QString& into, const QStringList& columns,
                       const QStringList& picked, const QString& rest, const QVector<QVariant>& binds,
                       const std::function<bool(int)>& step) {
    if (picked.isEmpty() || picked.size() != columns.size())
        throw db::DbError(QStringLiteral("读出的字段数与交换文件中的表不一致。"));
    sqlite3* h = db::sqliteHandle(conn);
    const db::Dialect& d = conn.dialect();
    QStringList names;
    for (const QString& c : columns)
        names << d.quoteIdentifier(c);
    // The row function wraps the first value: it runs once for each row written.
    QStringList values = picked;
    values[0] = QStringLiteral("%1(?, %2)").arg(QLatin1String(kRowFunction), picked[0]);
    const QByteArray sql = QStringLiteral("insert into %1 (%2) select %3 ")
                               .arg(into, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))
                               .toUtf8() +
                           rest.toUtf8();
    Statement statement;
    int rc = prepareInto(h, sql, statement);
    // The function is registered only when a prepare reports it missing, and the prepare is then
    // retried once. SQLITE_DIRECTONLY keeps it out of triggers and views.
    if (rc != SQLITE_OK && sqliteError(h).startsWith(QLatin1String("no such function: tavu_row"))) {
        // Made once for the connection; usable in statements only, never from the schema.
        sqlite3_create_function_v2(h, kRowFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, rowPassed,
                                   nullptr, nullptr, nullptr);
        rc = prepareInto(h, sql, statement);
    }
    if (rc != SQLITE_OK) throw db::DbError(sqliteError(h));
    sqlite3_stmt* st = statement.get();
    CopyRun run;
    run.step = &step;
    // No destructor is given, since `run` is a local that outlives the one step below.
    rc = sqlite3_bind_pointer(st, 1, &run, kRowFunction, nullptr);
    QVector<QByteArray> kept(binds.size());
    for (int i = 0; i < binds.size() && rc == SQLITE_OK; ++i)
        rc = db::bindSqliteValue(st, i + 2, binds[i], kept[i], d);
    if (rc != SQLITE_OK) throw db::DbError(sqliteError(h));
    rc = sqlite3_step(st);
    // An exception from step is passed on first, then a cancel returns, and only then is an engine
    // error turned into a DbError.
    if (run.failure) std::rethrow_exception(run.failure);
    // The count last told to step. The statement was aborted, so nothing it inserted is kept.
    if (run.stopped) return run.passed;
    if (rc != SQLITE_DONE) {
        const QString why = sqliteError(h);
        throw db::DbError(why.isEmpty() ? QStringLiteral("写入交换文件失败。") : why);
    }
    // The row function never tells the last row, so this tells it. With 5 rows, the function tells
    // 1 to 4 and this call tells 5.
    if (step && run.passed > 0) step(run.passed);
    return run.passed;
}

} // namespace tavu::edubase
