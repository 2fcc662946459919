#include "modules/bureau/schoolimport.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "modules/base/student/student_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace tavu::zentaro {

namespace {

void say(const ImportFeedback& fb, const QString& line) {
    if (fb.report) fb.report(line);
}

const QString kRemarkTable = QStringLiteral("Export_Remark");

} // namespace

const QVector<ImportTable>& importTables() {
    static const QVector<ImportTable> tables{
        {QStringLiteral("系/学部信息"), 11, QStringLiteral("bs_Depart"), QStringLiteral("bs_EduDepart"),
         QString(), QStringLiteral("select * from bs_Depart\r\n order by DepartNO"), QString(), QString()},
        {QStringLiteral("专业信息"), 22, QStringLiteral("bs_Major"), QStringLiteral("bs_EduMajor"),
         QStringLiteral("MajorNO"), QStringLiteral("select *  from bs_Major\r\norder by DepartNO, MajorNO"),
         QString(), QString()},
        {QStringLiteral("班级信息"), 33, QStringLiteral("bs_Class"), QStringLiteral("bs_EduClass"),
         QStringLiteral("ClassNO_L"),
         QStringLiteral(
             "select A.*,B.MajorName\r\nfrom bs_Class as A  Left Outer Join bs_Major as B\r\n"
             "On A.MajorNO=B.MajorNO\r\nWhere 1=1\r\nand (A.IsGraduated=0 or  A.IsGraduated is Null)\r\n"),
         QStringLiteral("IsGraduated<>0"), QStringLiteral("另有已毕业的班级 %1 个，不导入；其学生照常导入")},
        {QStringLiteral("学生信息"), 44, QStringLiteral("bs_Student"), QStringLiteral("bs_EduStudent"),
         QStringLiteral("StudentNO"), QStringLiteral("select  * from bs_Student where 1=1"), QString(),
         QString()},
    };
    return tables;
}

int leftOutRows(db::Connection& file, const ImportTable& t) {
    if (t.leftOutWhere.isEmpty()) return 0;
    return file
        .scalar(QStringLiteral("select count(*) from ") + t.fileTable + QStringLiteral(" where ") +
                t.leftOutWhere)
        .toInt();
}

QString countLine(const QString& caption, int rows, const ImportTable& t, int leftOut) {
    QString line = caption + QStringLiteral("：") + QString::number(rows);
    if (leftOut > 0) line += QStringLiteral("（") + t.leftOutNote.arg(leftOut) + QStringLiteral("）");
    return line;
}

QVector<db::ColumnSpec> reportStudentColumns(const db::DataSet& ds) {
    QVector<db::ColumnSpec> out;
    for (const QString& f : ds.fieldNames()) {
        if (f.compare(QLatin1String("WebPassWord"), Qt::CaseInsensitive) == 0) continue;
        db::ColumnSpec c;
        c.field = f;
        c.title = prandel::reportStudentTitle(f);
        out.push_back(c);
    }
    return out;
}

QVector<db::ColumnSpec> reportColumns(const db::DataSet& ds, const QString& table) {
    if (table.compare(QLatin1String("bs_Student"), Qt::CaseInsensitive) == 0) return reportStudentColumns(ds);
    QVector<db::ColumnSpec> out;
    for (const QString& f : ds.fieldNames()) {
        db::ColumnSpec c;
        c.field = f;
        c.title = f.toUpper();
        // The report's own table first, then the others (the major's name beside a class).
        const QString own =
            f.compare(QLatin1String("ClassNO_L"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ClassNO") : f;
        for (const QString& t :
             {table, QStringLiteral("bs_Depart"), QStringLiteral("bs_Major"), QStringLiteral("bs_Class")}) {
            const core::TableDesc* d = core::findTable(t);
            if (const core::ColumnDesc* col = d ? d->column(own) : nullptr) {
                c.title = col->caption;
                if (col->has(core::Check)) c.kind = db::ColumnSpec::Kind::Check;
                break;
            }
        }
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

ReportFile::ReportFile(std::unique_ptr<db::Connection> conn) : m_conn(std::move(conn)) {}
ReportFile::~ReportFile() = default;

std::unique_ptr<ReportFile> ReportFile::open(const QString& fileName) {
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile())
        throw db::DbError(QStringLiteral("文件“%1”不存在。").arg(fileName));
    db::ConnectionSpec spec;
    spec.database = fileName;
    spec.options = QStringLiteral("QSQLITE_OPEN_READONLY"); // the school's file is only read
    std::unique_ptr<ReportFile> f(new ReportFile(db::Connection::open(spec)));
    QStringList needed;
    for (const ImportTable& t : importTables())
        needed << t.fileTable;
    needed << kRemarkTable;
    for (const QString& t : needed)
        if (!f->m_conn->hasTable(t))
            throw db::DbError(QStringLiteral("文件中没有数据表“%1”，它不是学校上报的数据文件。").arg(t));
    const QVariant remark = f->m_conn->scalar(QStringLiteral(" Select Remark from Export_Remark "));
    f->m_remark = remark.isNull() ? QString() : remark.toString();
    return f;
}

QString ReportFile::senderSchool() const {
    return remarkSchool(m_remark);
}

QString remarkSchool(const QString& remark) {
    const QString tag = QStringLiteral("学校名：");
    for (QString line : remark.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(tag)) return line.mid(tag.size()).trimmed();
    }
    return {};
}

QString senderQuestion(const QString& sender, const QString& schoolNo, const QString& schoolName) {
    const QString s = sender.trimmed();
    if (s.isEmpty() || s.compare(schoolName.trimmed(), Qt::CaseInsensitive) == 0) return {};
    const QString target = schoolName.trimmed().isEmpty() ? schoolNo.trimmed()
                                                          : schoolName.trimmed() + QLatin1Char('[') +
                                                                schoolNo.trimmed() + QLatin1Char(']');
    return QStringLiteral("来源文件是“%1”上报的数据，与选定的目标学校“%2”不同。\n确实要把它导入到“%2”吗？")
        .arg(s, target);
}

// ---------------------------------------------------------------------------------------------

ImportOutcome importTable(db::Connection& bureau, db::Connection& file, const ImportTable& t,
                          const QString& schoolNo, const ImportFeedback& fb) {
    ImportOutcome out;
    const QString school = schoolNo.trimmed();
    say(fb, QStringLiteral("\r"));
    say(fb, QStringLiteral("==================================="));
    say(fb, QStringLiteral("=== 以下导入 ") + t.caption);
    say(fb, QStringLiteral("==================================="));

    // The rows of the file, counted first for the gauge, then read one by one into the batch (the
    // batch holds them; the bureau's side is touched only when it is written).
    const int total =
        file.scalar(QStringLiteral("select count(*) from (") + t.fileSql + QStringLiteral(") counted"))
            .toInt();
    if (fb.gauge) fb.gauge(0, total);
    db::Command read(file, t.fileSql);
    read.exec();
    const QSqlRecord fileRecord = read.record();

    // The collecting data set: no rows, the bureau table's columns; each filled from the file's
    // column of the same name, the school's code from the choice. A column the file lacks stays
    // empty; one the bureau table lacks is left behind.
    db::DataSet collect(&bureau);
    collect.setCommandText(QStringLiteral("Select * from ") + t.bureauTable + QStringLiteral(" Where 1=2"));
    core::Maintenance core(collect, &core::table(t.bureauTable));
    core.duplicateKeyField = t.keyColumn.isEmpty() ? QStringLiteral("DepartNO") : t.keyColumn;
    collect.open();
    QVector<int> from(collect.fieldCount(), -1);
    int schoolColumn = -1;
    for (int c = 0; c < collect.fieldCount(); ++c) {
        const QString name = collect.fieldName(c);
        if (name.compare(QLatin1String("SchoolNO"), Qt::CaseInsensitive) == 0)
            schoolColumn = c;
        else
            from[c] = fileRecord.indexOf(name);
    }
    const int keyInFile = t.keyColumn.isEmpty() ? -1 : fileRecord.indexOf(t.keyColumn);
    QVariantList keys; // the key of each source row, in order
    int done = 0;
    // A key is stored trimmed, so the row it replaces is looked up trimmed as well: a student
    // number written " S001" in the report replaces the school's "S001".
    const auto trimmedKey = [](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v;
    };
    while (read.next()) {
        keys << (keyInFile >= 0 ? trimmedKey(read.value(keyInFile)) : QVariant());
        collect.append();
        const int at = collect.recNo();
        for (int c = 0; c < collect.fieldCount(); ++c) {
            if (c == schoolColumn) {
                collect.setValue(at, c, school);
            } else if (from[c] >= 0) {
                const QVariant v = read.value(from[c]);
                if (!v.isNull()) collect.setValue(at, c, from[c] == keyInFile ? trimmedKey(v) : v);
            }
        }
        collect.post();
        ++done;
        if (fb.gauge && (done % 200 == 0 || done == total)) fb.gauge(done, std::max(total, done));
    }
    out.sourceRows = done;
    if (fb.gauge && done != total) fb.gauge(done, done);

    // Before the batch, in its transaction: the school's row of each source row's key goes. The keys
    // go a few hundred to a statement, each statement in a savepoint of its own; when one fails, its
    // keys go again one by one, so that each failed delete is reported and the import goes on.
    const QString table = t.bureauTable;
    core.writesBeforeBatch = [&](db::Connection& conn) {
        // One import of a school at a time: a second import of the same school waits here until
        // the first one's table is written, then replaces its rows instead of colliding with them.
        if (const QString lock = conn.dialect().keyLockSql(); !lock.isEmpty())
            conn.exec(lock,
                      {{QStringLiteral("LockKey"), QStringLiteral("bureau-import:") + school.toUpper()}});
        const QString head =
            QStringLiteral(" delete from ") + table + QStringLiteral(" Where 1=1  and SchoolNO=:SchoolNO");
        const auto failed = [&](const db::DbError& e) {
            say(fb, QStringLiteral("删除") + table + QStringLiteral("数据出错，原因：") + e.text());
        };
        if (t.keyColumn.isEmpty()) {
            // No key of its own (the departments): every row of the school goes, once for each row.
            db::Command del(conn, head);
            for (qsizetype i = 0; i < keys.size(); ++i) {
                try {
                    db::Transaction one(conn);
                    del.bind(QStringLiteral("SchoolNO"), school).exec();
                    one.commit();
                } catch (const db::DbError& e) {
                    failed(e);
                }
            }
            return;
        }
        db::Command single(conn, head + QStringLiteral(" and ") + t.keyColumn + QStringLiteral("=:KeyValue"));
        const auto deleteOne = [&](const QVariant& key) {
            try {
                db::Transaction one(conn);
                single.bind(QStringLiteral("SchoolNO"), school).bind(QStringLiteral("KeyValue"), key).exec();
                one.commit();
            } catch (const db::DbError& e) {
                failed(e);
            }
        };
        constexpr qsizetype kPart = 500;
        std::optional<db::Command> whole; // the statement of a full part, kept for the next one
        for (qsizetype from = 0; from < keys.size(); from += kPart) {
            const qsizetype count = std::min(kPart, keys.size() - from);
            QStringList marks;
            for (qsizetype i = 0; i < count; ++i)
                marks << QStringLiteral(":K%1").arg(i);
            const QString sql = head + QStringLiteral(" and ") + t.keyColumn + QStringLiteral(" in (") +
                                marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            std::optional<db::Command> last;
            db::Command& del =
                count == kPart ? (whole ? *whole : whole.emplace(conn, sql)) : last.emplace(conn, sql);
            del.bind(QStringLiteral("SchoolNO"), school);
            for (qsizetype i = 0; i < count; ++i)
                del.bind(QStringLiteral("K%1").arg(i), keys[from + i]);
            try {
                db::Transaction part(conn);
                del.exec();
                part.commit();
            } catch (const db::DbError&) {
                for (qsizetype i = 0; i < count; ++i)
                    deleteOne(keys[from + i]);
            }
        }
    };

    if (done > 0) {
        say(fb, QStringLiteral("正准备批次提交数据......"));
        const core::Result r = core.save();
        if (!r.done()) {
            QString why = r.outcome == core::Result::Outcome::Refused ? r.refusal.text : r.error;
            if (r.outcome == core::Result::Outcome::Refused && r.refusal.row >= 0)
                why += QStringLiteral("\n(来源文件第%1行)").arg(r.refusal.row + 1);
            say(fb, QStringLiteral("批次提交数据时出错！ 表名：") + table);
            if (fb.error)
                fb.error(QStringLiteral("批次提交数据时出错！\r表名：") + table +
                         QStringLiteral("\r原因如下：\r") + why);
            out.failed = true;
            collect.close();
            return out;
        }
        out.written = done;
    }
    say(fb, QStringLiteral("记录读取完毕！源表记录数：%1  目标表记录数：%2").arg(done).arg(out.written));
    if (const int left = leftOutRows(file, t); left > 0)
        say(fb, t.leftOutNote.arg(left) + QStringLiteral("。"));
    collect.close();
    return out;
}

QVector<ImportOutcome> importReport(db::Connection& bureau, db::Connection& file, const QString& schoolNo,
                                    const ImportFeedback& fb) {
    QVector<ImportOutcome> out;
    for (const ImportTable& t : importTables())
        out << importTable(bureau, file, t, schoolNo, fb);
    return out;
}

} // namespace tavu::zentaro
