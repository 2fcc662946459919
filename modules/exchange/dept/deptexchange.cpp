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
#include <map>

namespace tavu::lumbrix {

namespace {

const QString kResidents = QStringLiteral("rm_RoomMan");

struct Rows {
    QStringList columns;
    QVector<QMetaType::Type> types;
    QVector<QVariantList> values;
};

void say(const ExchangeFeedback& fb, const QString& line) {
    if (fb.report) fb.report(line);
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

QString liveTable(db::Connection& conn, const QString& name) {
    for (const QString& t : conn.tables())
        if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
    return {};
}

Rows readRows(db::Connection& conn, const QString& sql, const QVariantMap& params, const QStringList& columns,
              int timeout) {
    db::Command cmd(conn, sql);
    // On PostgreSQL the command's time-out is reset after the statement, which would drop the rows
    // of a read still being fetched: reads there go without it.
    if (!conn.dialect().isPostgres()) cmd.setTimeout(timeout);
    for (auto it = params.begin(); it != params.end(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    Rows r;
    r.columns = columns;
    const QSqlRecord rec = cmd.record();
    for (const QString& c : columns)
        r.types << QMetaType::Type(rec.field(c).metaType().id());
    while (cmd.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << cmd.value(i);
        r.values << row;
    }
    return r;
}

QString selectList(const db::Dialect& d, const QStringList& columns) {
    QStringList q;
    for (const QString& c : columns)
        q << d.quoteIdentifier(c);
    return q.join(QStringLiteral(", "));
}

// "insert into t (c0, c1 ...) values (:p0, :p1 ...)"
QString insertSql(const db::Dialect& d, const QString& table, const QStringList& columns) {
    QStringList names;
    for (int i = 0; i < columns.size(); ++i)
        names << QStringLiteral(":p%1").arg(i);
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(d.quoteIdentifier(table), selectList(d, columns), names.join(QStringLiteral(", ")));
}

// One insert prepared once and run for every row of a table.
class RowInserter {
public:
    RowInserter(db::Connection& conn, const QString& sql, int timeout) : m_cmd(conn, sql) {
        m_cmd.setTimeout(timeout);
    }
    void insert(const QVariantList& values) {
        while (m_names.size() < values.size())
            m_names << QStringLiteral("p%1").arg(m_names.size());
        for (int i = 0; i < values.size(); ++i)
            m_cmd.bind(m_names[i], values[i]);
        m_cmd.exec();
    }

private:
    db::Command m_cmd;
    QStringList m_names;
};

// The position of a column among the rows read (letter case ignored); -1 when they lack it.
int columnIndex(const Rows& r, const QString& column) {
    for (int i = 0; i < r.columns.size(); ++i)
        if (r.columns[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

} // namespace

DeptExchange::DeptExchange(db::Connection& account, QString userId, int timeoutSeconds)
    : m_account(account), m_user(std::move(userId)), m_timeout(timeoutSeconds) {}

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

QString DeptExchange::exchangedName(const QString& table) {
    for (const ExchangeEntry& e : offeredTables())
        if (e.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0) return liveTable(m_account, e.table);
    return {};
}

QStringList DeptExchange::addStampColumns(const QString& table) {
    const db::Dialect& d = m_account.dialect();
    const QSqlRecord rec = m_account.db().record(table);
    const struct {
        const char* name;
        QString type;
    } stamps[] = {{"ExportID", d.textType(1)},      {"ExportDate", d.dateTimeType()},
                  {"ExportUserID", d.textType(15)}, {"ImportID", d.textType(1)},
                  {"ImportDate", d.dateTimeType()}, {"ImportUserID", d.textType(15)}};
    QStringList added;
    db::Transaction tx(m_account);
    for (const auto& s : stamps) {
        const QString name = QString::fromLatin1(s.name);
        if (!columnIn(rec, name).isEmpty()) continue;
        m_account.exec(
            QStringLiteral("alter table %1 add column %2 %3").arg(d.quoteIdentifier(table), name, s.type));
        added << name;
    }
    tx.commit();
    return added;
}

bool DeptExchange::showFound(const QString& sql, const ExchangeFeedback& fb) {
    db::Command cmd(m_account, QStringLiteral("select count(*) from (") + sql + QStringLiteral(") found"));
    cmd.exec();
    const bool any = cmd.next() && cmd.value(0).toInt() > 0;
    if (any && fb.errorRows) fb.errorRows(sql);
    return any;
}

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
        if (fb.errorRows) fb.errorRows(QString());
    }
    return true;
}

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
    addStampColumns(live);
    say(fb, QStringLiteral("正在打开来源数据......") + e.caption);
    const QStringList columns = edubase::carriedColumns(m_account, live);
    const QSqlRecord rec = m_account.db().record(live);
    const QString from =
        QStringLiteral("select %1 from %2").arg(selectList(d, columns), d.quoteIdentifier(live));
    QVariantMap params;
    QString sql;
    if (e.table.compare(kResidents, Qt::CaseInsensitive) == 0) {
        // The residents of the department's classes, always whole.
        sql = from +
              QStringLiteral(" where ClassNO in (select ClassNO from bs_Class where DepartNO = :DepartNO)");
        params.insert(QStringLiteral("DepartNO"), departNo);
    } else {
        sql = from + QStringLiteral(" where 1=1");
        if (onlyNew) {
            sql += QStringLiteral(" and (ExportID is null or ExportID = :Empty or ExportID = :Reset)");
            params.insert(QStringLiteral("Empty"), QString(QLatin1String("")));
            params.insert(QStringLiteral("Reset"), QStringLiteral("F"));
        }
        const QString depart = columnIn(rec, QStringLiteral("DepartNO"));
        if (!depart.isEmpty()) {
            sql += QStringLiteral(" and %1 = :DepartNO").arg(d.quoteIdentifier(depart));
            params.insert(QStringLiteral("DepartNO"), departNo);
        }
    }
    Rows rows;
    try {
        rows = readRows(m_account, sql, params, columns, m_timeout);
    } catch (const db::DbError& err) {
        if (fb.error) fb.error(QStringLiteral("#1 打开来源数据集时出错！原因：\r") + err.text());
        return true;
    }
    e.source = rows.values.size();
    say(fb, QStringLiteral("==>成功打开来源数据......%1，记录数：%2").arg(e.caption).arg(e.source));

    // The file side: the table built anew, its rows and its line of OutTables in one scope.
    const QDateTime now = QDateTime::currentDateTime();
    QVector<bool> sent; // the rows the file took
    sent.reserve(rows.values.size());
    {
        db::Transaction tx(file);
        say(fb, QStringLiteral("正准备建立空表......"));
        QSqlQuery probe(m_account.db());
        probe.prepare(from + QStringLiteral(" where 1=0"));
        probe.exec();
        const auto built =
            edubase::buildExchangeTable(file, e.table, edubase::fileColumnsOf(e.table, probe.record()));
        say(fb, QStringLiteral("#1成功：建立所有字段。"));
        say(fb, QStringLiteral("正在向目标表输出数据...") + e.caption);
        RowInserter inserter(file, insertSql(file.dialect(), e.table, built.columns), m_timeout);
        gauge(fb, 0, e.source);
        // Where each file column's value comes from: a stamp (-1 ExportID, -2 ExportDate, -3
        // ExportUserID) or a column of the rows read.
        QVector<int> source;
        for (const QString& c : built.columns) {
            if (c.compare(QLatin1String("ExportID"), Qt::CaseInsensitive) == 0)
                source << -1;
            else if (c.compare(QLatin1String("ExportDate"), Qt::CaseInsensitive) == 0)
                source << -2;
            else if (c.compare(QLatin1String("ExportUserID"), Qt::CaseInsensitive) == 0)
                source << -3;
            else
                source << columnIndex(rows, c);
        }
        const QVariant exported = QStringLiteral("T"), when = now, by = m_user;
        int copied = 0;
        for (const QVariantList& row : rows.values) {
            if (stopAsked(fb)) {
                tx.rollback();
                say(fb, QStringLiteral("已取消：[%1] 未导出，停在第 %2 条记录；此前的表已导出完毕。")
                            .arg(e.caption)
                            .arg(copied + 1));
                e.done = 0;
                return false;
            }
            QVariantList values;
            values.reserve(source.size());
            for (const int i : source)
                values << (i == -1 ? exported : i == -2 ? when : i == -3 ? by : i >= 0 ? row[i] : QVariant());
            if (rowByRow) {
                // Each row on its own: a refused row is reported, left unstamped, and the next follows.
                try {
                    db::Transaction one(file);
                    inserter.insert(values);
                    one.commit();
                } catch (const db::DbError& err) {
                    if (fb.error)
                        fb.error(showReason ? QStringLiteral("向目标表输出数据失败！\r 原因：\r") + err.text()
                                            : QStringLiteral("向目标表输出数据失败！"));
                    sent << false;
                    gauge(fb, sent.size(), e.source);
                    continue;
                }
            } else {
                inserter.insert(values);
            }
            sent << true;
            ++copied;
            gauge(fb, sent.size(), e.source);
        }
        file.exec(QStringLiteral("delete from OutTables where TableName_EN = :t"),
                  {{QStringLiteral("t"), e.table}});
        file.exec(QStringLiteral("insert into OutTables (TableName_EN, TableName_CN, RecordNum, SortIndex) "
                                 "values (:t, :c, :n, :s)"),
                  {{QStringLiteral("t"), e.table},
                   {QStringLiteral("c"), e.caption},
                   {QStringLiteral("n"), copied},
                   {QStringLiteral("s"), sortIndex}});
        tx.commit();
        e.done = copied;
    }

    // The rows went out: stamp those still as they were read, in one scope.
    int stamped = 0;
    {
        db::Transaction tx(m_account);
        QStringList quoted;
        for (const QString& c : rows.columns)
            quoted << d.quoteIdentifier(c);
        // One prepared statement for each pattern of empty columns.
        std::map<QString, QSqlQuery> prepared;
        for (int r = 0; r < rows.values.size(); ++r) {
            if (!sent[r]) continue;
            const QVariantList& row = rows.values[r];
            QStringList where;
            QVariantList binds;
            for (int i = 0; i < rows.columns.size(); ++i) {
                const QString& qc = quoted[i];
                if (rows.types[i] == QMetaType::QByteArray) continue;
                if (row[i].isNull()) {
                    where << qc + QStringLiteral(" is null");
                    continue;
                }
                const auto m = d.exactEquals(qc, rows.types[i]);
                where << m.sql;
                for (int b = 0; b < m.binds; ++b)
                    binds << row[i];
            }
            const QString sql =
                QStringLiteral("update %1 set ExportID = ?, ExportDate = ?, ExportUserID = ? where %2")
                    .arg(d.quoteIdentifier(live), where.join(QStringLiteral(" and ")));
            auto at = prepared.find(sql);
            if (at == prepared.end()) {
                at = prepared.emplace(sql, QSqlQuery(m_account.db())).first;
                if (!at->second.prepare(sql))
                    throw db::DbError(m_account.failureText(at->second.lastError()));
            }
            QSqlQuery& q = at->second;
            q.addBindValue(QStringLiteral("T"));
            q.addBindValue(now);
            q.addBindValue(m_user);
            for (const QVariant& v : binds)
                q.addBindValue(v);
            if (!q.exec()) throw db::DbError(m_account.failureText(q.lastError()));
            stamped += q.numRowsAffected() > 0 ? 1 : 0;
        }
        tx.commit();
    }
    if (stamped < e.done)
        say(fb, QStringLiteral("[%1] 有 %2 条记录在读取后已被修改，未标记为已导出，下次将再次导出。")
                    .arg(e.caption)
                    .arg(e.done - stamped));
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(e.source).arg(e.done));
    say(fb, QStringLiteral("---------------------"));
    return true;
}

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

bool DeptExchange::importTable(db::Connection& file, const QString& live, const QString& departNo,
                               ExchangeEntry& e, bool rowByRow, bool showReason, const ExchangeFeedback& fb) {
    addStampColumns(live);
    say(fb, QStringLiteral("正在打开来源数据......") + e.caption);
    const QString fileTable = liveTable(file, e.table);
    const QSqlRecord fileRec = file.db().record(fileTable);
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
    QString sql = QStringLiteral("select %1 from %2 where 1=1")
                      .arg(selectList(fd, fileCols), fd.quoteIdentifier(fileTable));
    QVariantMap params;
    const QString depart = columnIn(fileRec, QStringLiteral("DepartNO"));
    if (!depart.isEmpty()) {
        sql += QStringLiteral(" and %1 = :DepartNO").arg(fd.quoteIdentifier(depart));
        params.insert(QStringLiteral("DepartNO"), departNo);
    }
    Rows rows = readRows(file, sql, params, fileCols, m_timeout);
    e.source = rows.values.size();
    say(fb, QStringLiteral("==>成功打开来源数据......%1，记录数：%2").arg(e.caption).arg(e.source));

    QStringList target = accCols;
    const QSqlRecord accRec = m_account.db().record(live);
    for (const char* s : {"ImportID", "ImportDate", "ImportUserID"})
        if (!target.contains(QString::fromLatin1(s), Qt::CaseInsensitive))
            target << columnIn(accRec, QString::fromLatin1(s));
    RowInserter inserter(m_account, insertSql(m_account.dialect(), live, target), m_timeout);
    const QDateTime now = QDateTime::currentDateTime();
    say(fb, QStringLiteral("正在向目标表输出数据...") + e.caption);
    gauge(fb, 0, e.source);
    db::Transaction tx(m_account);
    int written = 0, at = 0;
    for (const QVariantList& row : rows.values) {
        if (stopAsked(fb)) {
            tx.rollback();
            say(fb, QStringLiteral("已取消：[%1] 未导入，停在第 %2 条记录；此前的表已导入完毕。")
                        .arg(e.caption)
                        .arg(at + 1));
            e.done = 0;
            return false;
        }
        ++at;
        QVariantList values;
        for (const QString& c : target) {
            if (c.compare(QLatin1String("ImportID"), Qt::CaseInsensitive) == 0)
                values << QStringLiteral("T");
            else if (c.compare(QLatin1String("ImportDate"), Qt::CaseInsensitive) == 0)
                values << now;
            else if (c.compare(QLatin1String("ImportUserID"), Qt::CaseInsensitive) == 0)
                values << m_user;
            else
                values << row[int(accCols.indexOf(c))];
        }
        if (!rowByRow) {
            try {
                inserter.insert(values);
            } catch (const db::DbError& err) {
                tx.rollback();
                e.done = 0;
                say(fb, QStringLiteral("[%1] 第 %2 条记录写入失败，本表未导入，导入已停止。")
                            .arg(e.caption)
                            .arg(at));
                throw db::DbError(QStringLiteral("向目标表输出数据失败！\r 原因：\r") + err.text());
            }
            ++written;
        } else {
            db::Transaction one(m_account);
            try {
                inserter.insert(values);
                one.commit();
                ++written;
            } catch (const db::DbError& err) {
                one.rollback();
                const QString text = showReason
                                         ? QStringLiteral("向目标表输出数据失败！\r 原因：\r") + err.text()
                                         : QStringLiteral("向目标表输出数据失败！");
                say(fb, text);
                if (fb.error) fb.error(text);
            }
        }
        gauge(fb, at, e.source);
    }
    tx.commit();
    e.done = written;
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(e.source).arg(e.done));
    say(fb, QStringLiteral("---------------------"));
    return true;
}

bool DeptExchange::importResidents(db::Connection& file, const QString& live, const QString& departNo,
                                   ExchangeEntry& e, bool showReason, const ExchangeFeedback& fb) {
    addStampColumns(live);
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
    Rows rows =
        readRows(file,
                 QStringLiteral("select %1 from %2")
                     .arg(selectList(file.dialect(), fileCols), file.dialect().quoteIdentifier(fileTable)),
                 {}, needed, m_timeout);
    QVector<QVariantList> mine;
    for (const QVariantList& r : rows.values)
        if (classes.contains(r[5].toString().trimmed().toUpper())) mine << r;
    if (mine.size() < rows.values.size())
        say(fb, QStringLiteral("有 %1 条入住记录不属于所选科系的班级，已跳过。")
                    .arg(rows.values.size() - mine.size()));
    e.source = mine.size();
    const QDateTime now = QDateTime::currentDateTime();
    db::Transaction tx(m_account);
    RowInserter inserter(
        m_account,
        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, "
                       "BedNO, ClassNO, ImportID, ImportDate, ImportUserID) values (:p0, :p1, "
                       ":p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
        m_timeout);
    db::Command del(m_account, QStringLiteral("delete from rm_RoomMan where StudentNO = :s"));
    int written = 0, at = 0;
    gauge(fb, 0, e.source);
    for (const QVariantList& r : mine) {
        if (stopAsked(fb)) {
            tx.rollback();
            say(fb, QStringLiteral("已取消：[%1] 未导入，停在第 %2 条记录；此前的表已导入完毕。")
                        .arg(e.caption)
                        .arg(at + 1));
            e.done = 0;
            return false;
        }
        ++at;
        // One student's old bed and new bed together, or neither.
        db::Transaction one(m_account);
        QString step = QStringLiteral("[删除当前数据库一条旧记录]");
        try {
            del.bind(QStringLiteral("s"), r[2]).exec();
            step = QStringLiteral("[插入一条新记录]");
            QVariantList values = r;
            values << QStringLiteral("T") << now << m_user;
            inserter.insert(values);
            one.commit();
            ++written;
        } catch (const db::DbError& err) {
            one.rollback();
            QString text = QStringLiteral("数据写入失败！ 学号：%1,姓名:%2,楼宇代码：%3,宿舍代码：%4\r%5")
                               .arg(r[2].toString(), r[3].toString(), r[0].toString(), r[1].toString(), step);
            if (showReason) text += QStringLiteral("\r后台返回原因：") + err.text();
            say(fb, text);
        }
        gauge(fb, at, e.source);
    }
    tx.commit();
    e.done = written;
    say(fb, QStringLiteral("宿舍入住人员信息导入完毕。来源表：%1，目标表：%2").arg(e.source).arg(e.done));
    return true;
}

} // namespace tavu::lumbrix
