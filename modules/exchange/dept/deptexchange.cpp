/*
 * Moves a department's tables between the account database and exchange files. On export, preCheck
 * refuses known duplicate data. Each offered table then gets stamp columns, and its department's
 * rows are copied into a freshly built table of the file and listed in OutTables. The copied rows
 * are stamped ExportID "T" in the same account transaction that chose them. On import, the file's
 * tables, listed by OutTables, are copied into the live tables with Import stamps, and residents
 * (rm_RoomMan) are replaced student by student. Progress, messages and cancelling go through the
 * ExchangeFeedback callbacks, each of which may be empty.
 */
#include "modules/exchange/dept/deptexchange.h"

#include "common/core/tabledesc.h"
#include "modules/edubase/exchangefile.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <map>
#include <optional>

namespace tavu::lumbrix {

namespace {

// The residents' table, treated apart both ways: on export it always takes all rows of the
// department's classes, and on import it replaces rows one student at a time.
const QString kResidents = QStringLiteral("rm_RoomMan");
// What ExportID holds while the rows of a table are being exported: a value the exchange never
// writes otherwise, seen by no other connection (the rows are marked, copied and stamped in one
// transaction).
const QString kExportMark = QStringLiteral("*");

// These wrappers allow any ExchangeFeedback callback to be empty; each does nothing, or answers
// "not cancelled", when its callback is missing.
void say(const ExchangeFeedback& fb, const QString& line) {
    if (fb.report) fb.report(line);
}
void logLine(const ExchangeFeedback& fb, const QString& line) {
    if (fb.log) fb.log(line);
}
bool stopAsked(const ExchangeFeedback& fb) {
    return fb.cancelled && fb.cancelled();
}
void gauge(const ExchangeFeedback& fb, int v, int m) {
    if (fb.part) fb.part(v, m);
}

// The live name of a column of a record (letter case ignored); empty when the record lacks it.
QString columnIn(const QSqlRecord& rec, const QString& name) {
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return rec.fieldName(i);
    return {};
}

// The database's own spelling of a table, or empty when there is no such table, which callers
// treat as "not exchangeable".
QString liveTable(db::Connection& conn, const QString& name) {
    for (const QString& t : conn.tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    return {};
}

// The same quoting as quotedColumns, joined into one list for a select or an insert.
QString selectList(const db::Dialect& d, const QStringList& columns) {
    QStringList q;
    for (const QString& c : columns)
        q << d.quoteIdentifier(c);
    return q.join(QStringLiteral(", "));
}

QStringList quotedColumns(const db::Dialect& d, const QStringList& columns) {
    QStringList q;
    for (const QString& c : columns)
        q << d.quoteIdentifier(c);
    return q;
}

// A read whose rows are fetched as they are used (from the server one by one), so that a table of
// any size passes through without being held whole; nothing else runs on its connection until its
// last row. The time-out applies where it does not cut the fetch short (not on PostgreSQL, where
// the rows are still coming).
void startRead(db::Command& cmd, const QVariantMap& params, int timeout) {
    if (!cmd.connection().dialect().isPostgres()) cmd.setTimeout(timeout);
    for (auto it = params.begin(); it != params.end(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.execStreamed();
}

// One insert prepared once and run for every row of a table, its values bound by position.
class RowWriter {
public:
    // A failing prepare throws at construction, so a bad column list is reported before any row is
    // read. write binds values.size() values by position, each converted through the dialect, so
    // callers pass exactly one value per column.
    RowWriter(db::Connection& conn, const QString& table, const QStringList& columns)
        : m_conn(conn), m_query(conn.db()) {
        const db::Dialect& d = conn.dialect();
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_query.setForwardOnly(true);
        if (!m_query.prepare(
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(d.quoteIdentifier(table), selectList(d, columns), marks.join(QStringLiteral(", ")))))
            throw db::DbError(conn.failureText(m_query.lastError()));
    }
    void write(const QVector<QVariant>& values) {
        const db::Dialect& d = m_conn.dialect();
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, d.toBindValue(values[i]));
        if (!m_query.exec()) throw db::DbError(m_conn.failureText(m_query.lastError()));
    }

private:
    db::Connection& m_conn;
    QSqlQuery m_query;
};

// The position of a column in a list (letter case ignored); -1 when it is not there.
int columnIndex(const QStringList& columns, const QString& column) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Where each written value comes from: a column of the rows read, or one of the run's three stamps
// (the mark "T", the time and the user, under the names given), the same for every row.
class StampedRow {
public:
    // Each written column is checked against the three stamp names first and only then looked up
    // in `read`. So with written {"Name", "ExportID"} and read {"Name", "ExportID"}, m_from is {0,
    // kStamp}: a carried ExportID column is written as the stamp "T", never as its read value.
    StampedRow(const QStringList& written, const QStringList& read,
               const std::array<const char*, 3>& stampNames, const QDateTime& when, const QString& user)
        : m_stamps{QVariant(QStringLiteral("T")), QVariant(when), QVariant(user)} {
        for (const QString& c : written) {
            int from = -1;
            for (int s = 0; s < 3 && from < 0; ++s)
                if (c.compare(QLatin1String(stampNames[s]), Qt::CaseInsensitive) == 0) from = kStamp + s;
            m_from << (from >= 0 ? from : columnIndex(read, c));
        }
    }
    // The select list of a straight copy: the read columns by the names given, each stamp a value
    // bound in its place (added to binds).
    QString selectList(const db::Dialect& d, const QStringList& names, QVector<QVariant>& binds) const {
        return selectItems(d, names, binds).join(QStringLiteral(", "));
    }
    // `names` is indexed by read position, so it must run parallel to the `read` list given to the
    // constructor. Each stamp adds a "?" and appends its value to binds, in column order, so these
    // binds come before any the caller adds for a later where clause.
    QStringList selectItems(const db::Dialect& d, const QStringList& names, QVector<QVariant>& binds) const {
        QStringList picked;
        for (const int i : m_from) {
            if (i >= kStamp) {
                picked << QStringLiteral("?");
                binds << m_stamps[i - kStamp];
            } else {
                picked << d.quoteIdentifier(names[i]);
            }
        }
        return picked;
    }
    // The values to write for the row the read stands on.
    void fill(QVector<QVariant>& values, db::Command& read) const {
        for (int k = 0; k < m_from.size(); ++k) {
            const int i = m_from[k];
            values[k] = i >= kStamp ? m_stamps[i - kStamp] : read.value(i);
        }
    }

private:
    // Far above any column position, so a stamp entry of m_from can never be taken for a position
    // in the read.
    static constexpr int kStamp = 1 << 20;
    QVector<int> m_from;
    std::array<QVariant, 3> m_stamps;
};

// With showReason false, the database's text is left out of the message.
QString rowFailure(bool showReason, const db::DbError& err) {
    return showReason ? QStringLiteral("向目标表输出数据失败！\r 原因：\r") + err.text()
                      : QStringLiteral("向目标表输出数据失败！");
}

} // namespace

DeptExchange::DeptExchange(db::Connection& account, QString userId, int timeoutSeconds)
    : m_account(account), m_user(std::move(userId)), m_timeout(timeoutSeconds) {}

// sy_Tables gives the exchangeable tables in display order (by type, then sort index). A table is
// offered only when the account has it with a plain name, and the entry keeps sy_Tables' spelling,
// trimmed, with both counts at 0.
QVector<ExchangeEntry> DeptExchange::offeredTables() {
    const QStringList live = m_account.tables();
    db::Command cmd(m_account, QStringLiteral("select TableName_EN, TableName_CN from sy_Tables "
                                              "order by TheType, SortIndex"));
    cmd.exec();
    QVector<ExchangeEntry> out;
    while (cmd.next()) {
        const QString name = cmd.value(0).toString().trimmed();
        for (const QString& t : live)
            if (t.compare(name, Qt::CaseInsensitive) == 0 && edubase::isPlainName(t)) {
                out << ExchangeEntry{name, cmd.value(1).toString(), 0, 0};
                break;
            }
    }
    return out;
}

// The account's spelling of the table, or empty when sy_Tables does not offer it. Each call reads
// sy_Tables again.
QString DeptExchange::exchangedName(const QString& table) {
    for (const ExchangeEntry& e : offeredTables())
        if (e.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0) return liveTable(m_account, e.table);
    return {};
}

// Two groups, export and import, each added in a transaction of its own, so a group that fails
// leaves the other in place. When every column of a group is already there, a line worded as a
// failure is logged listing them. Otherwise only the missing columns are added. The names are
// returned by taking field 5 of "alter table T add column Name type" split on spaces, which is
// Name.
QStringList DeptExchange::addStampColumns(const QString& table, const ExchangeFeedback& fb) {
    const db::Dialect& d = m_account.dialect();
    const QSqlRecord rec = m_account.db().record(table);
    struct Stamp {
        const char* name;
        QString type;
    };
    // The ID columns are one character wide, enough for the "T", "F" and "*" the exchange uses;
    // user IDs get 15 characters.
    const Stamp groups[2][3] = {
        {{"ExportID", d.textType(1)}, {"ExportDate", d.dateTimeType()}, {"ExportUserID", d.textType(15)}},
        {{"ImportID", d.textType(1)}, {"ImportDate", d.dateTimeType()}, {"ImportUserID", d.textType(15)}}};
    QStringList added;
    for (int g = 0; g < 2; ++g) {
        const QString step = QStringLiteral("#%1").arg(g + 1);
        QStringList statements, present;
        for (const Stamp& s : groups[g]) {
            const QString name = QString::fromLatin1(s.name);
            if (!columnIn(rec, name).isEmpty()) {
                present << name;
                continue;
            }
            statements << QStringLiteral("alter table %1 add column %2 %3")
                              .arg(d.quoteIdentifier(table), name, s.type);
        }
        if (statements.isEmpty()) {
            logLine(fb,
                    step + QStringLiteral("更新数据库失败！\r") +
                        QStringLiteral("表 %1 中已有字段 %2").arg(table, present.join(QStringLiteral(", "))));
            continue;
        }
        for (const QString& sql : statements)
            logLine(fb, sql);
        try {
            db::Transaction tx(m_account);
            for (const QString& sql : statements)
                m_account.exec(sql);
            tx.commit();
        } catch (const db::DbError& e) {
            // The table stays as it was; its rows then cannot be stamped, which the copy reports.
            logLine(fb, step + QStringLiteral("更新数据库失败！\r") + e.text());
            continue;
        }
        for (const QString& sql : statements)
            added << sql.section(QLatin1Char(' '), 5, 5);
        logLine(fb, step + QStringLiteral("更新数据库成功！"));
    }
    return added;
}

// The query is counted as a derived table, and it is handed to errorRows only when it finds rows,
// so the caller can show exactly those rows.
bool DeptExchange::showFound(const QString& sql, const ExchangeFeedback& fb) {
    db::Command cmd(m_account, QStringLiteral("select count(*) from (") + sql + QStringLiteral(") found"));
    cmd.exec();
    const bool any = cmd.next() && cmd.value(0).toInt() > 0;
    if (any && fb.errorRows) fb.errorRows(sql);
    return any;
}

// Only bs_ClassCourse and bs_Room are checked. For any other table errorRows is just told an empty
// query. A false return stops the export before any file is created or touched.
bool DeptExchange::preCheck(const QVector<ExchangeEntry>& entries, const ExchangeFeedback& fb) {
    const db::Dialect& d = m_account.dialect();
    const auto as = [&d](const char* column, const char* title) {
        return QString::fromLatin1(column) + QStringLiteral(" as ") +
               d.quoteIdentifier(QString::fromUtf8(title));
    };
    const QStringList fixLines{
        QStringLiteral(
            "如果[错误数据]为空，但错误记录数不为0，则表示系统找到的是没有输入有效数据的错误记录。"),
        QStringLiteral("请打开相关模块，修改对应的数据。")};
    for (const ExchangeEntry& e : entries) {
        const QString table = e.table.trimmed();
        // Duplicates are grouped on the five-column key. The left join keeps a duplicate whose
        // course is missing from bs_Course, which then shows an empty name.
        if (table.compare(QLatin1String("bs_ClassCourse"), Qt::CaseInsensitive) == 0) {
            const QString sql =
                QStringLiteral(
                    "select %1, %2, %3, %4, %5, %6 from (select DepartNO, ClassNO, TheYear, TheTerm, "
                    "CourseNO from bs_ClassCourse group by DepartNO, ClassNO, TheYear, TheTerm, "
                    "CourseNO having count(*) > 1) T1 left outer join (select CourseName, CourseNO "
                    "as CourseNO_T2 from bs_Course) T2 on T1.CourseNO = T2.CourseNO_T2")
                    .arg(as("T1.DepartNO", "科系代码"), as("T1.ClassNO", "班级代码"),
                         as("T1.TheYear", "学年"), as("T1.TheTerm", "学期"), as("T1.CourseNO", "课程代码"),
                         as("T2.CourseName", "课程名称"));
            if (showFound(sql, fb)) {
                say(fb, QStringLiteral(
                            "检测 [班级课程设置] 信息时，发现有 重复 的数据：同一班级、同一学年和学期、"
                            "同一课程只能存在一条记录。"));
                for (const QString& l : fixLines)
                    say(fb, l);
                return false;
            }
        } else if (table.compare(QLatin1String("bs_Room"), Qt::CaseInsensitive) == 0) {
            const QString columns = as("RoomBuildNO", "楼宇代码") + QStringLiteral(", ") +
                                    as("RoomNO", "宿舍代码") + QStringLiteral(", ") +
                                    as("RoomName", "宿舍名称");
            const QString noCode = QStringLiteral(" where RoomNO is null or RoomNO = ''");
            // Rooms with no code are deleted without asking, in a transaction committed at once.
            // The duplicate check that follows then sees the table without them.
            if (showFound(QStringLiteral("select ") + columns + QStringLiteral(" from bs_Room") + noCode,
                          fb)) {
                say(fb, QStringLiteral("检测 [宿舍信息] 时，发现有 [宿舍代码]为空 的数据。"));
                db::Transaction tx(m_account);
                m_account.exec(QStringLiteral("delete from bs_Room") + noCode);
                tx.commit();
                say(fb, QStringLiteral("\r"));
                say(fb, QStringLiteral("系统已自动删除上述数据。"));
            }
            const QString twice = QStringLiteral("select ") + columns +
                                  QStringLiteral(" from bs_Room where RoomNO in (select RoomNO from bs_Room "
                                                 "group by RoomNO having count(RoomNO) > 1)");
            if (showFound(twice, fb)) {
                say(fb, QStringLiteral("检测宿舍信息时，发现有 [宿舍代码]重复 的数据。"));
                for (const QString& l : fixLines)
                    say(fb, l);
                return false;
            }
        }
        // After a table passes, errorRows is told an empty query.
        if (fb.errorRows) fb.errorRows(QString());
    }
    return true;
}

// An existing file is reused: OutTables is created only when missing, and each exported table is
// rebuilt in it. counter numbers only the tables actually exported, and that number becomes their
// SortIndex in OutTables. A false from exportTable means a cancel: the loop stops, and the tables
// exported before stay exported.
bool DeptExchange::exportTo(const QString& fileName, const QString& departNo, QVector<ExchangeEntry>& entries,
                            bool onlyNew, const ExchangeFeedback& fb, bool rowByRow, bool showReason) {
    if (!preCheck(entries, fb)) return false;
    if (!QFileInfo::exists(fileName) && edubase::CreateMDB(fileName, QString()) != 1) return false;
    db::ConnectionSpec spec;
    spec.database = fileName;
    auto file = db::Connection::open(spec);
    if (!file->hasTable(QStringLiteral("OutTables"))) {
        file->exec(
            QStringLiteral("create table OutTables (TableName_EN varchar(50), TableName_CN varchar(100), "
                           "RecordNum int, SortIndex int)"));
        say(fb, QStringLiteral("成功：建立[导出表清单]。"));
    }
    int counter = 0;
    for (ExchangeEntry& e : entries) {
        e.source = e.done = 0;
        const QString live = exchangedName(e.table);
        if (live.isEmpty()) {
            say(fb, QStringLiteral("[%1] 不在可交换的表清单中，已跳过。").arg(e.table));
            continue;
        }
        // e.table takes sy_Tables' spelling. That name is the one the file's table and its line of
        // OutTables get.
        for (const ExchangeEntry& o : offeredTables())
            if (o.table.compare(e.table.trimmed(), Qt::CaseInsensitive) == 0) e.table = o.table;
        if (!exportTable(*file, live, departNo, e, ++counter, onlyNew, rowByRow, showReason, fb))
            return false;
        if (fb.tableDone) fb.tableDone(e);
    }
    return true;
}

bool DeptExchange::exportTable(db::Connection& file, const QString& live, const QString& departNo,
                               ExchangeEntry& e, int sortIndex, bool onlyNew, bool rowByRow, bool showReason,
                               const ExchangeFeedback& fb) {
    const db::Dialect& d = m_account.dialect();
    addStampColumns(live, fb);
    say(fb, QStringLiteral("正在打开来源数据......") + e.caption);
    const QStringList columns = edubase::carriedColumns(m_account, live);
    const QSqlRecord rec = m_account.db().record(live);
    const QString table = d.quoteIdentifier(live);
    // The rows that go: the department's (for the residents: those of its classes, always all of
    // them), and only the ones not exported yet when asked.
    // The condition twice: with named values for the data layer, and with "?" marks and the values
    // in their order for the straight copy.
    QString where, markedWhere;
    // Each condition is added twice, in step. For example, " and X = %1" with the name DepartNO
    // adds " and X = :DepartNO" to where, " and X = ?" to markedWhere, and the value to both
    // params and whereBinds. So the values of whereBinds follow the order of the "?" marks.
    QVariantMap params;
    QVector<QVariant> whereBinds;
    const auto condition = [&](const QString& sql, const QString& name, const QVariant& value) {
        where += sql.arg(QLatin1Char(':') + name);
        markedWhere += sql.arg(QStringLiteral("?"));
        params.insert(name, value);
        whereBinds << value;
    };
    // Residents ignore onlyNew: every row of the department's classes goes, whatever its ExportID.
    if (e.table.compare(kResidents, Qt::CaseInsensitive) == 0) {
        where = markedWhere = QStringLiteral(" where 1=1");
        condition(QStringLiteral(" and ClassNO in (select ClassNO from bs_Class where DepartNO = %1)"),
                  QStringLiteral("DepartNO"), departNo);
    } else {
        where = markedWhere = QStringLiteral(" where 1=1");
        // A row counts as not exported when its ExportID is null, empty or "F". Rows stamped "T",
        // and rows still holding the mark, are left out.
        if (onlyNew) {
            where += QStringLiteral(" and (ExportID is null or ExportID = :Empty or ExportID = :Reset)");
            markedWhere += QStringLiteral(" and (ExportID is null or ExportID = ? or ExportID = ?)");
            params.insert(QStringLiteral("Empty"), QString(QLatin1String("")));
            params.insert(QStringLiteral("Reset"), QStringLiteral("F"));
            whereBinds << QString(QLatin1String("")) << QStringLiteral("F");
        }
        const QString depart = columnIn(rec, QStringLiteral("DepartNO"));
        // Only a table with a DepartNO column is limited to the department; any other table goes
        // whole.
        if (!depart.isEmpty())
            condition(QStringLiteral(" and %1 = ").arg(d.quoteIdentifier(depart)) + QStringLiteral("%1"),
                      QStringLiteral("DepartNO"), departNo);
    }

    // The rows are copied and stamped in one transaction: nobody changes them in between, so the
    // stamp says exactly what the file holds. A transaction on a database file holds its write lock
    // from the start: the rows are read by the condition itself and stamped by it after the copy.
    // Elsewhere (and when rows may be refused one by one) they are marked first, and the mark is
    // what is copied and stamped.
    const bool straight = !rowByRow && edubase::FileTableWriter::isDatabaseFile(m_account);
    // Straight from a database file, the exchange file is opened on the database's own connection:
    // one statement copies the rows, and the file's table and line of OutTables commit together
    // with the stamps.
    std::optional<edubase::AttachedFile> attached;
    // Created before the Transaction below, because a file cannot be attached once a transaction
    // is open. Being declared first, it is also destroyed last, so the detach comes after tx has
    // ended.
    if (straight) attached.emplace(m_account, file.spec().database);
    const bool inOne = attached && attached->active();
    db::Transaction tx(m_account);
    QString scanned; // how the straight copy and its stamps read the table
    try {
        if (straight) {
            // The straight path marks nothing. The rows are found again by the same condition in
            // the copy and in the stamp, within tx.
            db::Command count(m_account, QStringLiteral("select count(*) from %1").arg(table) + where);
            count.setTimeout(m_timeout);
            for (auto it = params.begin(); it != params.end(); ++it)
                count.bind(it.key(), it.value());
            e.source = count.scalar().toInt();
            // A good part of the table: read straight through in the order the rows are stored (the
            // order they go in), rather than found one by one through an index and sorted.
            const int all = m_account.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
            // For example, with 1000 rows in all, 50 or more selected rows gives " not indexed",
            // which is placed after the table name in the copy and in the stamp. Below 20 rows in
            // all, all / 20 is 0, so any selected row qualifies.
            if (e.source > 0 && e.source >= all / 20) scanned = QStringLiteral(" not indexed");
        } else {
            // Marks the chosen rows with "*". The number marked is the source count, and the read
            // and the final stamp find the rows by this mark alone.
            db::Command mark(m_account, QStringLiteral("update %1 set ExportID = :Mark").arg(table) + where);
            mark.setTimeout(m_timeout);
            QVariantMap marking = params;
            marking.insert(QStringLiteral("Mark"), kExportMark);
            for (auto it = marking.begin(); it != marking.end(); ++it)
                mark.bind(it.key(), it.value());
            mark.exec();
            e.source = mark.numRowsAffected();
        }
    } catch (const db::DbError& err) {
        // Nothing was marked or written. The failure is reported, and true lets exportTo go on
        // with the next table.
        tx.rollback();
        if (fb.error) fb.error(QStringLiteral("#1 打开来源数据集时出错！原因：\r") + err.text());
        return true;
    }
    say(fb, QStringLiteral("==>成功打开来源数据......%1，记录数：%2").arg(e.caption).arg(e.source));

    // The file side: the table built anew, its rows and its line of OutTables in one scope.
    const QDateTime now = QDateTime::currentDateTime();
    QVector<QVector<QVariant>> refused; // rows the file did not take (row by row only)
    int copied = 0;
    {
        // Not attached: the file is written through its own connection, in a transaction of its own.
        std::optional<db::Transaction> ftx;
        // Attached, the file's changes ride on the account's tx instead, so its table and line of
        // OutTables commit or roll back with the stamps.
        if (!inOne) ftx.emplace(file);
        db::Connection& target = inOne ? m_account : file;
        const QString schema = inOne ? edubase::AttachedFile::schema() : QString();
        const QString outTables =
            inOne ? d.quoteIdentifier(schema) + QStringLiteral(".OutTables") : QStringLiteral("OutTables");
        say(fb, QStringLiteral("正准备建立空表......"));
        // A select that returns no row but gives a record with the carried columns and their types
        // for fileColumnsOf. It is finished before the file is written, which goes through this
        // same connection when the file is attached.
        QSqlQuery probe(m_account.db());
        probe.prepare(QStringLiteral("select %1 from %2 where 1=0").arg(selectList(d, columns), table));
        probe.exec();
        const auto built = edubase::buildExchangeTable(
            target, e.table, edubase::fileColumnsOf(e.table, probe.record()), schema);
        probe.finish();
        say(fb, QStringLiteral("#1成功：建立无字段的空表。"));
        say(fb, QStringLiteral("#1成功：建立所有字段。"));
        say(fb, QStringLiteral("正在向目标表输出数据...") + e.caption);
        std::optional<edubase::FileTableWriter> writer;
        // A writer is needed only when the file has its own connection. Attached, the rows go
        // through copyInOneStatement instead.
        if (!inOne) writer.emplace(file, e.table, built.columns);
        gauge(fb, 0, e.source);
        // Built columns named like the export stamps take the run's stamp values, so the file's
        // copy of each row already reads as exported by this user at this time.
        const StampedRow stamped(built.columns, columns, {"ExportID", "ExportDate", "ExportUserID"}, now,
                                 m_user);
        // Rolls back the file's transaction, where there is one, and the account's tx. The marks,
        // and a table built in the attached file, are undone; only the file's own commits of
        // earlier tables stay. The message gives at + 1, the row that was being reached.
        const auto cancelled = [&](int at) {
            if (ftx) ftx->rollback();
            tx.rollback();
            say(fb, QStringLiteral("已取消：[%1] 未导出，停在第 %2 条记录；此前的表已导出完毕。")
                        .arg(e.caption)
                        .arg(at + 1));
            e.done = 0;
            return false;
        };
        // In one batch from a database file: the file takes the rows straight from it, the stamps
        // given as values of the read.
        if (straight) {
            // binds starts with the stamp values that selectItems added for their "?" in the
            // select list, followed by whereBinds. This matches the order of the "?" marks in
            // "select ... from ... where ...".
            QVector<QVariant> binds;
            const QStringList picked = stamped.selectItems(d, columns, binds);
            binds << whereBinds;
            int stoppedAt = -1;
            const auto step = [&](int written) {
                if (stopAsked(fb)) {
                    stoppedAt = written;
                    return false;
                }
                gauge(fb, written, e.source);
                return true;
            };
            // In the order the rows are stored, as a read of the whole table gives them.
            const QString rest = QStringLiteral("from %1").arg(table) + scanned + markedWhere +
                                 QStringLiteral(" order by rowid");
            // Attached, the whole table goes in one insert...select on the account's connection.
            // Otherwise copyRows reads on the account and writes through the file's own
            // connection.
            if (inOne)
                copied = edubase::copyInOneStatement(
                    m_account, d.quoteIdentifier(schema) + QLatin1Char('.') + d.quoteIdentifier(e.table),
                    built.columns, picked, rest, binds, step);
            else
                copied = writer->copyRows(
                    m_account, QStringLiteral("select %1 ").arg(picked.join(QStringLiteral(", "))) + rest,
                    binds, step);
            if (stoppedAt >= 0) return cancelled(stoppedAt);
        } else {
            // Otherwise row by row through the data layer.
            db::Command read(m_account, QStringLiteral("select %1 from %2 where ExportID = :Mark")
                                            .arg(selectList(d, columns), table));
            startRead(read, {{QStringLiteral("Mark"), kExportMark}}, m_timeout);
            QVector<QVariant> values(built.columns.size());
            int at = 0;
            while (read.next()) {
                if (stopAsked(fb)) {
                    read.finish();
                    return cancelled(at);
                }
                ++at;
                stamped.fill(values, read);
                // Each row is written inside its own db::Transaction on the file. A refused row is
                // reported through fb.error, and its read values are kept, in the order of
                // `columns`, so it can be unmarked after the copy.
                if (rowByRow) {
                    // Each row on its own: a refused row is reported, left unstamped, and the next
                    // follows.
                    try {
                        db::Transaction one(file);
                        writer->write(values);
                        one.commit();
                        ++copied;
                    } catch (const db::DbError& err) {
                        if (fb.error) fb.error(rowFailure(showReason, err));
                        QVector<QVariant> row(columns.size());
                        for (int i = 0; i < columns.size(); ++i)
                            row[i] = read.value(i);
                        refused << row;
                    }
                } else {
                    writer->write(values);
                    ++copied;
                }
                gauge(fb, at, e.source);
            }
        }
        // A table exported again keeps one line in OutTables: the old line is deleted and a new
        // one inserted, with RecordNum set to the rows actually copied.
        const bool batch = !rowByRow && copied > 0;
        if (batch) say(fb, QStringLiteral("正在批次提交：[") + e.caption + QStringLiteral("]......"));
        target.exec(QStringLiteral("delete from %1 where TableName_EN = :t").arg(outTables),
                    {{QStringLiteral("t"), e.table}});
        target.exec(QStringLiteral("insert into %1 (TableName_EN, TableName_CN, RecordNum, SortIndex) "
                                   "values (:t, :c, :n, :s)")
                        .arg(outTables),
                    {{QStringLiteral("t"), e.table},
                     {QStringLiteral("c"), e.caption},
                     {QStringLiteral("n"), copied},
                     {QStringLiteral("s"), sortIndex}});
        // The file's own transaction commits here, before the account's stamps. When attached
        // there is no ftx, and everything waits for tx.commit below.
        if (ftx) ftx->commit();
        if (batch) say(fb, QStringLiteral("成功：批次提交。"));
        e.done = copied;
    }

    // Rows the file refused stay not exported (they go with the next export); the rest are stamped
    // in one statement.
    if (!refused.isEmpty()) {
        QStringList quoted;
        QVector<QMetaType::Type> types;
        for (const QString& c : columns) {
            quoted << d.quoteIdentifier(c);
            types << QMetaType::Type(rec.field(c).metaType().id());
        }
        for (const QVector<QVariant>& row : refused) {
            QStringList match;
            QVariantList binds;
            for (int i = 0; i < columns.size(); ++i) {
                if (types[i] == QMetaType::QByteArray) continue;
                if (row[i].isNull()) {
                    match << quoted[i] + QStringLiteral(" is null");
                    continue;
                }
                const auto m = d.exactEquals(quoted[i], types[i]);
                match << m.sql;
                for (int b = 0; b < m.binds; ++b)
                    binds << d.toBindValue(row[i]);
            }
            QSqlQuery q(m_account.db());
            if (!q.prepare(QStringLiteral("update %1 set ExportID = null where %2")
                               .arg(table, match.join(QStringLiteral(" and ")))))
                throw db::DbError(m_account.failureText(q.lastError()));
            for (const QVariant& v : binds)
                q.addBindValue(v);
            if (!q.exec()) throw db::DbError(m_account.failureText(q.lastError()));
        }
        say(fb, QStringLiteral("[%1] 有 %2 条记录未能写入文件，未标记为已导出，下次将再次导出。")
                    .arg(e.caption)
                    .arg(refused.size()));
    }
    // Straight, the stamp uses the same condition as the copy, so it hits the rows just copied.
    // Otherwise it looks only for the mark, which refused rows no longer carry.
    QVariantMap stamps = params;
    if (!straight) stamps = {{QStringLiteral("Mark"), kExportMark}};
    stamps.insert(QStringLiteral("T"), QStringLiteral("T"));
    stamps.insert(QStringLiteral("Now"), now);
    stamps.insert(QStringLiteral("User"), m_user);
    m_account.exec(QStringLiteral("update %1 set ExportID = :T, ExportDate = :Now, ExportUserID = :User")
                           .arg(table + scanned) +
                       (straight ? where : QStringLiteral(" where ExportID = :Mark")),
                   stamps);
    // One commit covers the stamps, the unmarking and, when attached, the file's table and its
    // line of OutTables.
    tx.commit();
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(e.source).arg(e.done));
    say(fb, QStringLiteral("---------------------"));
    return true;
}

// A file without OutTables is not an export and is refused. The tables are listed in the order of
// their SortIndex.
QVector<ExchangeEntry> DeptExchange::fileTables(db::Connection& file) {
    if (liveTable(file, QStringLiteral("OutTables")).isEmpty())
        throw db::DbError(QStringLiteral("文件中没有导出表清单 OutTables。"));
    db::Command cmd(file,
                    QStringLiteral("select TableName_EN, TableName_CN from OutTables order by SortIndex"));
    cmd.exec();
    QVector<ExchangeEntry> out;
    while (cmd.next())
        out << ExchangeEntry{cmd.value(0).toString().trimmed(), cmd.value(1).toString(), 0, 0};
    return out;
}

// A table is imported only when it is offered here and also present in the file under a plain
// name; the residents' table goes through importResidents. A false return means a cancel. A
// DbError from a refused batch passes on out of this method and ends the import.
bool DeptExchange::importFrom(db::Connection& file, const QString& departNo, QVector<ExchangeEntry>& entries,
                              bool rowByRow, bool showReason, const ExchangeFeedback& fb) {
    for (ExchangeEntry& e : entries) {
        e.source = e.done = 0;
        const QString live = exchangedName(e.table);
        const QString inFile = liveTable(file, e.table);
        if (live.isEmpty() || inFile.isEmpty() || !edubase::isPlainName(inFile)) {
            say(fb, QStringLiteral("[%1] 不在可交换的表清单中，已跳过。").arg(e.table));
            continue;
        }
        const bool ok = live.compare(kResidents, Qt::CaseInsensitive) == 0
                            ? importResidents(file, live, departNo, e, showReason, fb)
                            : importTable(file, live, departNo, e, rowByRow, showReason, fb);
        if (!ok) return false;
        if (fb.tableDone) fb.tableDone(e);
    }
    return true;
}

// Only the columns both sides carry are copied, read by the file's names and written by the
// account's. The identity column is skipped, so the account gives the rows its own identity
// values.
bool DeptExchange::importTable(db::Connection& file, const QString& live, const QString& departNo,
                               ExchangeEntry& e, bool rowByRow, bool showReason, const ExchangeFeedback& fb) {
    addStampColumns(live, fb);
    say(fb, QStringLiteral("正在打开来源数据......") + e.caption);
    const QString fileTable = liveTable(file, e.table);
    const QSqlRecord fileRec = file.db().record(fileTable);
    const QSqlRecord accRec = m_account.db().record(live);
    const core::TableDesc* desc = core::findTable(live);
    // The columns both sides have, by the account table's names.
    QStringList accCols, fileCols;
    for (const QString& c : edubase::carriedColumns(m_account, live)) {
        if (desc && desc->identityColumn().compare(c, Qt::CaseInsensitive) == 0) continue;
        const QString fc = columnIn(fileRec, c);
        if (fc.isEmpty() || !edubase::isPlainName(fc)) continue;
        accCols << c;
        fileCols << fc;
    }
    const db::Dialect& fd = file.dialect();
    QString where = QStringLiteral(" where 1=1");
    QVariantMap params;
    // The file has DepartNO: only the department's rows. The file lacks it but the account has it:
    // the table is skipped, and true lets the import go on. Neither has it: the whole table.
    const QString depart = columnIn(fileRec, QStringLiteral("DepartNO"));
    if (!depart.isEmpty()) {
        where += QStringLiteral(" and %1 = :DepartNO").arg(fd.quoteIdentifier(depart));
        params.insert(QStringLiteral("DepartNO"), departNo);
    } else if (!columnIn(accRec, QStringLiteral("DepartNO")).isEmpty()) {
        // Rows that belong to a department here, but the file does not say to which one.
        say(fb, QStringLiteral("[%1] 文件中的这张表没有科系代码(DepartNO)，无法确定其记录属于哪个科系，"
                               "未导入。")
                    .arg(e.caption));
        say(fb, QStringLiteral("---------------------"));
        return true;
    } else {
        say(fb, QStringLiteral("[%1] 不分科系，整表导入。").arg(e.caption));
    }
    const QString from = QStringLiteral(" from ") + fd.quoteIdentifier(fileTable) + where;
    e.source = file.scalar(QStringLiteral("select count(*)") + from, params).toInt();
    say(fb, QStringLiteral("==>成功打开来源数据......%1，记录数：%2").arg(e.caption).arg(e.source));

    // Import stamp columns the account has but the carried list lacks are added at the end.
    // StampedRow fills every column named like a stamp with the stamp's value, whether carried or
    // added.
    QStringList target = accCols;
    for (const char* s : {"ImportID", "ImportDate", "ImportUserID"})
        if (!target.contains(QString::fromLatin1(s), Qt::CaseInsensitive)) {
            const QString c = columnIn(accRec, QString::fromLatin1(s));
            if (!c.isEmpty()) target << c;
        }
    const StampedRow stamped(target, accCols, {"ImportID", "ImportDate", "ImportUserID"},
                             QDateTime::currentDateTime(), m_user);
    say(fb, QStringLiteral("正在向目标表输出数据...") + e.caption);
    gauge(fb, 0, e.source);
    db::Transaction tx(m_account);
    int written = 0;
    const auto cancelled = [&](int at) {
        tx.rollback();
        say(fb, QStringLiteral("已取消：[%1] 未导入，停在第 %2 条记录；此前的表已导入完毕。")
                    .arg(e.caption)
                    .arg(at + 1));
        e.done = 0;
        return false;
    };
    // In one batch a refused row ends the run; the table stays as it was.
    const auto refused = [&](const db::DbError& err, int at) {
        tx.rollback();
        e.done = 0;
        say(fb,
            at > 0
                ? QStringLiteral("[%1] 第 %2 条记录写入失败，本表未导入，导入已停止。").arg(e.caption).arg(at)
                : QStringLiteral("[%1] 写入失败，本表未导入，导入已停止。").arg(e.caption));
        return db::DbError(QStringLiteral("向目标表输出数据失败！\r 原因：\r") + err.text());
    };
    // Both sides are database files here: copyRows reads the file's rows on the file's handle and
    // passes the values to the account's insert unconverted. The binds follow the "?" order: the
    // stamps of the select list first, then the department.
    if (!rowByRow && edubase::FileTableWriter::isDatabaseFile(m_account)) {
        // From the file into a database file: the rows pass straight, the stamps given as values
        // of the read.
        QVector<QVariant> binds;
        // Built with the file's column names, since this select runs on the file.
        const QString picked = stamped.selectList(fd, fileCols, binds);
        QString plainWhere = QStringLiteral(" where 1=1");
        if (!depart.isEmpty()) {
            plainWhere += QStringLiteral(" and %1 = ?").arg(fd.quoteIdentifier(depart));
            binds << departNo;
        }
        int stoppedAt = -1;
        try {
            edubase::FileTableWriter writer(m_account, live, target);
            written = writer.copyRows(
                file,
                QStringLiteral("select %1 from %2").arg(picked, fd.quoteIdentifier(fileTable)) + plainWhere,
                binds, [&](int n) {
                    if (stopAsked(fb)) {
                        stoppedAt = n;
                        return false;
                    }
                    gauge(fb, n, e.source);
                    return true;
                });
        } catch (const db::DbError& err) {
            // Any failure in the straight copy rolls back the whole table and ends the import.
            throw refused(err, 0);
        }
        if (stoppedAt >= 0) return cancelled(stoppedAt);
    } else {
        RowWriter writer(m_account, live, target);
        // In one batch the rows go in parts (the server's copy protocol where it has one): memory
        // holds one part at a time.
        constexpr int kPart = 2000;
        QVector<QVector<QVariant>> part;
        const auto sendPart = [&](int at) {
            if (part.isEmpty()) return;
            try {
                // copyIn answering false means it did not take the part, and the part's rows then
                // go one by one through the prepared insert. With more than one row in the part,
                // the failing row is not known, so the message gives no row number.
                if (!m_account.dialect().copyIn(m_account.db(), m_account.dialect().quoteIdentifier(live),
                                                quotedColumns(m_account.dialect(), target), int(part.size()),
                                                [&](int r, int c) { return part[r][c]; })) {
                    for (const QVector<QVariant>& row : part)
                        writer.write(row);
                }
            } catch (const db::DbError& err) {
                throw refused(err, part.size() == 1 ? at : 0);
            }
            written += int(part.size());
            part.clear();
        };
        db::Command read(file, QStringLiteral("select ") + selectList(fd, fileCols) + from);
        startRead(read, params, m_timeout);
        QVector<QVariant> values(target.size());
        int at = 0;
        while (read.next()) {
            if (stopAsked(fb)) {
                read.finish();
                return cancelled(at);
            }
            ++at;
            stamped.fill(values, read);
            if (!rowByRow) {
                part << values;
                if (part.size() >= kPart) sendPart(at);
            } else {
                // Each row is written in its own transaction inside tx. A refused row is rolled
                // back and reported both as a message and through fb.error, and the import goes on
                // with the next row.
                db::Transaction one(m_account);
                try {
                    writer.write(values);
                    one.commit();
                    ++written;
                } catch (const db::DbError& err) {
                    one.rollback();
                    const QString text = rowFailure(showReason, err);
                    say(fb, text);
                    if (fb.error) fb.error(text);
                }
            }
            gauge(fb, at, e.source);
        }
        // Sends the last, partial part. With rowByRow the part stays empty, so this does nothing.
        sendPart(at);
    }
    const bool batch = !rowByRow && written > 0;
    if (batch) say(fb, QStringLiteral("正在批次提交：[") + e.caption + QStringLiteral("]......"));
    // A batch import commits only here, so a failure anywhere before leaves the account table as
    // it was.
    tx.commit();
    if (batch) say(fb, QStringLiteral("成功：批次提交。"));
    e.done = written;
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(e.source).arg(e.done));
    say(fb, QStringLiteral("---------------------"));
    return true;
}

// Every one of the six needed columns must be in the file, and with the three Import stamps in the
// account, or this throws before anything is written. For each file row of the department's
// classes, the student's old rows are deleted and the new row inserted in one transaction inside
// the table's tx. Each failure is reported, and the import goes on with the next row.
bool DeptExchange::importResidents(db::Connection& file, const QString& live, const QString& departNo,
                                   ExchangeEntry& e, bool showReason, const ExchangeFeedback& fb) {
    addStampColumns(live, fb);
    say(fb, QStringLiteral("\r正在导入[宿舍入住人员信息]方法：逐条删除旧数据--添加新数据......"));
    const QString fileTable = liveTable(file, e.table);
    const QSqlRecord fileRec = file.db().record(fileTable);
    const QStringList needed = {QStringLiteral("RoomBuildNO"), QStringLiteral("RoomNO"),
                                QStringLiteral("StudentNO"),   QStringLiteral("StudentName"),
                                QStringLiteral("BedNO"),       QStringLiteral("ClassNO")};
    QStringList fileCols;
    for (const QString& c : needed) {
        const QString fc = columnIn(fileRec, c);
        if (fc.isEmpty()) throw db::DbError(QStringLiteral("文件中的宿舍入住人员表缺少字段 %1。").arg(c));
        fileCols << fc;
    }
    // The classes of the chosen department, known here or sent along in the file's own class table.
    QSet<QString> classes;
    {
        db::Command cmd(m_account, QStringLiteral("select ClassNO from bs_Class where DepartNO = :d"));
        cmd.bind(QStringLiteral("d"), departNo).exec();
        while (cmd.next())
            classes.insert(cmd.value(0).toString().trimmed().toUpper());
        const QString fileClass = liveTable(file, QStringLiteral("bs_Class"));
        const QSqlRecord cr = fileClass.isEmpty() ? QSqlRecord() : file.db().record(fileClass);
        if (!columnIn(cr, QStringLiteral("ClassNO")).isEmpty() &&
            !columnIn(cr, QStringLiteral("DepartNO")).isEmpty()) {
            db::Command fc(file, QStringLiteral("select ClassNO from %1 where DepartNO = :d")
                                     .arg(file.dialect().quoteIdentifier(fileClass)));
            fc.bind(QStringLiteral("d"), departNo).exec();
            while (fc.next())
                classes.insert(fc.value(0).toString().trimmed().toUpper());
        }
    }
    const QString from = QStringLiteral(" from ") + file.dialect().quoteIdentifier(fileTable);
    // The residents of those classes, counted first so that the gauge knows the end.
    int others = 0;
    {
        db::Command count(file,
                          QStringLiteral("select ") + file.dialect().quoteIdentifier(fileCols[5]) + from);
        startRead(count, {}, m_timeout);
        while (count.next())
            (classes.contains(count.value(0).toString().trimmed().toUpper()) ? e.source : others) += 1;
    }
    if (others > 0) say(fb, QStringLiteral("有 %1 条入住记录不属于所选科系的班级，已跳过。").arg(others));
    const QVariant imported = QStringLiteral("T"), when = QDateTime::currentDateTime(), by = m_user;
    db::Transaction tx(m_account);
    // The account table's own names (PostgreSQL keeps them in lower case).
    const QSqlRecord accRec = m_account.db().record(live);
    QStringList target;
    for (const QString& c : needed + QStringList{QStringLiteral("ImportID"), QStringLiteral("ImportDate"),
                                                 QStringLiteral("ImportUserID")}) {
        const QString a = columnIn(accRec, c);
        if (a.isEmpty()) throw db::DbError(QStringLiteral("宿舍入住人员表缺少字段 %1。").arg(c));
        target << a;
    }
    RowWriter writer(m_account, live, target);
    db::Command del(m_account, QStringLiteral("delete from rm_RoomMan where StudentNO = :s"));
    db::Command read(file, QStringLiteral("select ") + selectList(file.dialect(), fileCols) + from);
    startRead(read, {}, m_timeout);
    QVector<QVariant> values(target.size());
    int written = 0, at = 0;
    gauge(fb, 0, e.source);
    while (read.next()) {
        if (!classes.contains(read.value(5).toString().trimmed().toUpper())) continue;
        if (stopAsked(fb)) {
            read.finish();
            tx.rollback();
            say(fb, QStringLiteral("已取消：[%1] 未导入，停在第 %2 条记录；此前的表已导入完毕。")
                        .arg(e.caption)
                        .arg(at + 1));
            e.done = 0;
            return false;
        }
        ++at;
        // Slots 0 to 5 take the needed columns in their order and 6 to 8 the stamps, which matches
        // the order of `target`.
        for (int i = 0; i < needed.size(); ++i)
            values[i] = read.value(i);
        values[6] = imported;
        values[7] = when;
        values[8] = by;
        // The message names the student number, the name, the building and the room, taken from
        // slots 2, 3, 0 and 1.
        const auto failed = [&](const QString& step, const QString& reason) {
            QString text = QStringLiteral("数据写入失败！ 学号：%1,姓名:%2,楼宇代码：%3,宿舍代码：%4\r%5")
                               .arg(values[2].toString(), values[3].toString(), values[0].toString(),
                                    values[1].toString(), step);
            if (!reason.isEmpty()) text += QStringLiteral("\r后台返回原因：") + reason;
            say(fb, text);
        };
        // One student's old bed and new bed together, or neither.
        db::Transaction one(m_account);
        QString step = QStringLiteral("[删除当前数据库一条旧记录]");
        try {
            del.bind(QStringLiteral("s"), values[2]).exec();
            // Replacing an existing record needs m_mayReplace. Without it the rollback restores
            // the deleted rows and the student is skipped. A student with no earlier record is
            // still inserted.
            if (del.numRowsAffected() > 0 && !m_mayReplace) {
                one.rollback();
                failed(step, QStringLiteral("没有修改权限，不能替换已有的入住记录。"));
                gauge(fb, at, e.source);
                continue;
            }
            step = QStringLiteral("[插入一条新记录]");
            writer.write(values);
            one.commit();
            ++written;
        } catch (const db::DbError& err) {
            one.rollback();
            failed(step, showReason ? err.text() : QString());
        }
        gauge(fb, at, e.source);
    }
    // Commits every student written; students that failed were already rolled back one by one.
    tx.commit();
    e.done = written;
    say(fb, QStringLiteral("宿舍入住人员信息导入完毕。来源表：%1，目标表：%2").arg(e.source).arg(e.done));
    return true;
}

} // namespace tavu::lumbrix
