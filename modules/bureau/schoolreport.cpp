#include "modules/bureau/schoolreport.h"

#include "modules/edubase/exchangefile.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlRecord>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace tavu::zentaro {

namespace {

void say(const ReportFeedback& fb, const QString& line) {
    if (fb.report) fb.report(line);
}

// The table's name as the database keeps it (PostgreSQL folds unquoted names to lower case).
QString liveName(db::Connection& conn, const QString& table) {
    for (const QString& t : conn.tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0) return t;
    return table;
}

// The select list of a table's carried columns under an alias; the class code as ClassNO_L.
QString selectList(db::Connection& conn, const QString& table, const QString& alias) {
    const db::Dialect& d = conn.dialect();
    QStringList out;
    for (const QString& c : edubase::carriedColumns(conn, liveName(conn, table))) {
        const QString col = alias + QLatin1Char('.') + d.quoteIdentifier(c);
        if (c.compare(QLatin1String("ClassNO"), Qt::CaseInsensitive) == 0)
            out << col + QStringLiteral(" as ") + d.quoteIdentifier(QStringLiteral("ClassNO_L"));
        else
            out << col;
    }
    return out.join(QStringLiteral(", "));
}

QStringList namesOf(const QSqlRecord& rec) {
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

// Copies one table: its rows gathered at home in the work table, then the file table built and
// filled. False when the rows could not be gathered (reported; the table is skipped).
void copyTable(db::Connection& school, db::Connection& file, const ReportTable& t, const ReportFeedback& fb) {
    const db::Dialect& d = school.dialect();
    say(fb, QStringLiteral("\r"));
    say(fb, QStringLiteral("==================================="));
    say(fb, QStringLiteral("=== 以下导出 ") + t.caption);
    say(fb, QStringLiteral("==================================="));
    const QString& work = t.workTable; // a fixed plain name, unquoted like the schema's tables
    try {
        db::Transaction tx(school);
        school.exec(QStringLiteral("drop table if exists ") + work);
        // Made empty with the source's columns, then filled: the conditions' values stay bound.
        school.exec(d.createTableAs(t.workTable, QStringLiteral("select ") + t.columns + t.from +
                                                     QStringLiteral(" where 1=0")));
        const QSqlRecord made = school.db().record(liveName(school, t.workTable));
        QStringList cols;
        for (const QString& c : namesOf(made))
            cols << d.quoteIdentifier(c);
        school.exec(QStringLiteral("insert into %1 (%2) select %3%4%5")
                        .arg(work, cols.join(QStringLiteral(", ")), t.columns, t.from, t.where),
                    t.params);
        tx.commit();
    } catch (const db::DbError& e) {
        say(fb, QStringLiteral("  失败：导出指定数据-->原数据库.") + t.workTable);
        if (fb.error)
            fb.error(QStringLiteral("导出指定数据-->原数据库.") + t.workTable + QStringLiteral(" 失败!\r") +
                     e.text());
        return;
    }
    say(fb, QStringLiteral("成功：导出指定数据-->原数据库.") + t.workTable);

    // The rows pass from the work table into the file one at a time.
    int rowCount = 0;
    QStringList names;
    try {
        rowCount = school.scalar(QStringLiteral("select count(*) from ") + work).toInt();
        names = namesOf(school.db().record(liveName(school, t.workTable)));
    } catch (const db::DbError& e) {
        say(fb, QStringLiteral("  失败：adoTemp打开 [原数据库.") + t.workTable);
        if (fb.error)
            fb.error(QStringLiteral("adoTemp打开临时保存在原数据库的表 ") + t.workTable +
                     QStringLiteral(" 时失败！原因：\r") + e.text());
        return;
    }
    say(fb, QStringLiteral("成功：adoTemp打开 [原数据库. ") + t.workTable);

    // The file table takes its column kinds from the description of the school's table.
    const QSqlRecord rec = school.db().record(liveName(school, t.workTable));
    const edubase::BuiltTable built =
        edubase::buildExchangeTable(file, t.fileTable, edubase::fileColumnsOf(t.fileTable, rec));
    say(fb, QStringLiteral("成功：建立空表。"));
    say(fb, QStringLiteral("-------------"));
    if (fb.showSql) say(fb, built.createSql);
    say(fb, QStringLiteral("成功：建立所有字段。"));
    say(fb, QStringLiteral("正在逐条读取") + t.workTable + QStringLiteral("表中的记录到外部数据库中......"));
    if (fb.gauge) fb.gauge(0, rowCount);

    // Only the columns the file table has are copied.
    QVector<int> from;
    QStringList target;
    for (const QString& c : built.columns)
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(c, Qt::CaseInsensitive) == 0) {
                from << i;
                target << c;
                break;
            }
    int written = 0;
    {
        db::Transaction tx(file);
        edubase::FileTableWriter writer(file, t.fileTable, target);
        db::Command read(school, QStringLiteral("select * from ") + work);
        read.exec();
        QVector<QVariant> values(from.size());
        while (read.next()) {
            for (int k = 0; k < from.size(); ++k)
                values[k] = read.value(from[k]);
            writer.write(values);
            ++written;
            if (fb.gauge) fb.gauge(written, rowCount);
        }
        if (written > 0) say(fb, QStringLiteral("正准备批次提交数据......"));
        tx.commit();
    }
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(rowCount).arg(written));
}

} // namespace

QString ReportTable::gridSql() const {
    return QStringLiteral("select ") + columns + from + where + orderBy;
}

QVector<ReportTable> reportTables(db::Connection& school, const ReportCriteria& c) {
    QVariantMap params;
    QString onStudent; // the criteria on the students' own columns
    if (c.byDepart) {
        onStudent += QStringLiteral(" and DepartNO = :DepartNO");
        params.insert(QStringLiteral("DepartNO"), c.departNo);
    }
    if (c.byClass) {
        onStudent += QStringLiteral(" and ClassNO = :ClassNO");
        params.insert(QStringLiteral("ClassNO"), c.classNo);
    }
    QString onClass; // the entrance date of the class, both days included
    if (c.byInDate) {
        onClass = QStringLiteral(" and a.InDate >= :InDate1 and a.InDate < :InDate2");
        params.insert(QStringLiteral("InDate1"), c.from.toString(QStringLiteral("yyyy-MM-dd")));
        params.insert(QStringLiteral("InDate2"), c.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    }
    QString onStudentB = onStudent;
    onStudentB.replace(QStringLiteral(" and DepartNO"), QStringLiteral(" and b.DepartNO"));
    onStudentB.replace(QStringLiteral(" and ClassNO"), QStringLiteral(" and b.ClassNO"));

    QVector<ReportTable> out;
    out << ReportTable{QStringLiteral("系/学部信息"),
                       QStringLiteral("Export_Depart"),
                       QStringLiteral("bs_Depart"),
                       selectList(school, QStringLiteral("bs_Depart"), QStringLiteral("d")),
                       QStringLiteral(" from bs_Depart d"),
                       QString(),
                       QStringLiteral(" order by d.DepartNO"),
                       {}};
    out << ReportTable{QStringLiteral("专业信息"),
                       QStringLiteral("Export_Major"),
                       QStringLiteral("bs_Major"),
                       selectList(school, QStringLiteral("bs_Major"), QStringLiteral("m")),
                       QStringLiteral(" from bs_Major m"),
                       QString(),
                       QStringLiteral(" order by m.DepartNO, m.MajorNO"),
                       {}};
    QVariantMap classParams = params;
    out << ReportTable{QStringLiteral("班级信息"),
                       QStringLiteral("Export_Class"),
                       QStringLiteral("bs_Class"),
                       selectList(school, QStringLiteral("bs_Class"), QStringLiteral("a")),
                       QStringLiteral(" from bs_Class a"),
                       QStringLiteral(" where a.ClassNO in (select ClassNO from bs_Student where 1=1") +
                           onStudent + QStringLiteral(" group by ClassNO)") + onClass,
                       QStringLiteral(" order by a.DepartNO, a.ClassNO"),
                       classParams};
    out << ReportTable{QStringLiteral("学生信息"),
                       QStringLiteral("Export_Student"),
                       QStringLiteral("bs_Student"),
                       selectList(school, QStringLiteral("bs_Student"), QStringLiteral("b")),
                       QStringLiteral(" from bs_Class a, bs_Student b"),
                       QStringLiteral(" where b.ClassNO = a.ClassNO") + onClass + onStudentB,
                       QStringLiteral(" order by b.DepartNO, b.ClassNO, b.SN_NO, b.StudentNO"),
                       params};
    return out;
}

QString reportRemark(const QString& schoolName, const QString& userId, const QDateTime& at) {
    // The time as the program writes dates everywhere, whatever language the machine is set to.
    return QStringLiteral("学校名：") + schoolName + QStringLiteral("\r\n数据导出人：") + userId +
           QStringLiteral("\r\n数据导出时间：") + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("\r\n------------------");
}

bool writeReportFile(db::Connection& school, const QString& fileName, const QVector<ReportTable>& tables,
                     const QString& remark, const ReportFeedback& fb) {
    // The report is written into a new file beside the one it is to become and takes its place at
    // the end: a file of that name (the save dialog asked before it is replaced) is replaced whole,
    // and a report that fails half-way leaves it as it was.
    const QFileInfo target(fileName);
    const QString part = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    if (edubase::CreateMDB(part, QString()) != 1) return false;
    struct PartFile {
        QString path;
        bool kept = false;
        ~PartFile() {
            if (!kept) QFile::remove(path);
        }
    } guard{part};
    {
        db::ConnectionSpec spec;
        spec.database = part;
        auto file = db::Connection::open(spec);
        say(fb, QStringLiteral("成功：打开空白临时数据库"));
        for (const ReportTable& t : tables)
            copyTable(school, *file, t, fb);
        say(fb, QStringLiteral("\r------------"));
        say(fb, QStringLiteral("写入附加信息......"));
        db::Transaction tx(*file);
        file->exec(QStringLiteral("drop table if exists Export_Remark"));
        file->exec(QStringLiteral("create table Export_Remark (Remark varchar(250) null)"));
        file->exec(QStringLiteral("insert into Export_Remark (Remark) values (:Remark)"),
                   {{QStringLiteral("Remark"), remark}});
        tx.commit();
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(part).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec)
        throw db::DbError(QStringLiteral("报告文件“%1”无法写入，原有的文件未作改动。请检查该文件所在的文件夹"
                                         "是否允许写入。")
                              .arg(fileName));
    guard.kept = true;
    return true;
}

} // namespace tavu::zentaro
