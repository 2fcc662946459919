#include "modules/exchange/import/importer.h"

#include "common/core/fieldrules.h"
#include "common/core/tabledesc.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/spreadsheet/firstsheet.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QVariant>
#include <QVector>
#include <algorithm>

namespace tavu::lumbrix {

namespace {

const QString kRowId = QStringLiteral("RowID");
const QString kCBirthDay = QStringLiteral("CBirthDay");
const QString kBirthDay = QStringLiteral("BirthDay");

QString staging(const ImportKindInfo& info) {
    return QString::fromLatin1(info.staging);
}

// The columns of a table's description other than the database's row number, in table order.
QStringList dataColumns(const core::TableDesc& desc) {
    QStringList out;
    for (const core::ColumnDesc& c : desc.columns)
        if (c.kind != core::ColumnKind::Identity) out << c.name;
    return out;
}

// Small-integer columns hold -32768..32767 on every database.
bool isSmallIntColumn(const QString& table, const QString& column) {
    return column.compare(QLatin1String("BedNO"), Qt::CaseInsensitive) == 0 &&
           (table.compare(QLatin1String("bsMod_Student"), Qt::CaseInsensitive) == 0 ||
            table.compare(QLatin1String("bsMod_RoomMan"), Qt::CaseInsensitive) == 0 ||
            table.compare(QLatin1String("bs_Student"), Qt::CaseInsensitive) == 0);
}

// The fault of one value against its column, the small-integer range included.
core::Refusal checkCell(const core::TableDesc& desc, const core::ColumnDesc& col, const QVariant& v) {
    core::Refusal r = core::checkValue(col, v);
    if (r) return r;
    if (!core::isEmptyValue(v) && isSmallIntColumn(desc.name, col.name)) {
        const int n = v.toString().trimmed().toInt();
        if (n < -32768 || n > 32767)
            return core::refuse(QStringLiteral("[%1]超出允许的范围(-32768~32767)！\n错误的内容:%2")
                                    .arg(col.caption, v.toString()));
    }
    return {};
}

// A checked cell in the form its column stores.
QVariant storedValue(const core::ColumnDesc& col, const QString& text) {
    switch (col.kind) {
    case core::ColumnKind::Integer:
        return text.trimmed().toInt();
    case core::ColumnKind::Real:
        return text.trimmed().toDouble();
    case core::ColumnKind::Code:
        return text.trimmed();
    default:
        return text;
    }
}

QString insertSql(const QString& table, const QStringList& columns) {
    QStringList names;
    for (int i = 0; i < columns.size(); ++i)
        names << QStringLiteral(":p%1").arg(i);
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
}

bool report(const Progress& progress, int done, int total) {
    return !progress || progress(done, total);
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

SheetLayout measureSheet(const sheet::Sheet& sheet, int headerRow, int firstDataRow) {
    SheetLayout out;
    for (int r = firstDataRow; r <= sheet.rowCount() && !sheet.cell(r, 1).trimmed().isEmpty(); ++r)
        ++out.rows;
    for (int c = 1; c <= sheet.columnCount(); ++c) {
        const QString h = sheet.cell(headerRow, c);
        if (h.trimmed().isEmpty()) break;
        out.headers << h;
    }
    return out;
}

QDate readBirthday(const QString& raw) {
    QString t = raw.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    if (blank > 0) t = t.left(blank);
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})(?:(-)(\\d{1,2})-(\\d{1,2})|(/)(\\d{1,2})/(\\d{1,2})|(\\.)(\\d{1,2})\\.(\\d{1,2})|"
        "(年)(\\d{1,2})月(\\d{1,2})日)$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) return {};
    for (int sep : {2, 5, 8, 11}) {
        if (m.captured(sep).isEmpty()) continue;
        return QDate(m.captured(1).toInt(), m.captured(sep + 1).toInt(), m.captured(sep + 2).toInt());
    }
    return {};
}

QString countRefusal(const SheetLayout& layout, const QStringList& chosenCaptions) {
    if (chosenCaptions.size() != layout.headers.size())
        return QStringLiteral("要导入到系统中的字段数与当前Excel文件中的字段数不相同!请重新选择!");
    return {};
}

StageResult stageSheet(db::Connection& conn, const ImportKindInfo& info, const sheet::Sheet& sheet,
                       const SheetLayout& layout, int firstDataRow, const QStringList& chosenCaptions,
                       bool deleteOld, const Progress& progress) {
    StageResult out;
    out.error = countRefusal(layout, chosenCaptions);
    if (!out.error.isEmpty()) return out;
    const core::TableDesc& desc = core::table(staging(info));

    out.lines << QStringLiteral("开始读取Excel中的数据到数据库中的临时表中......");
    // The field of each sheet column, by position.
    QStringList fields;
    QVector<const core::ColumnDesc*> columns;
    for (const QString& caption : chosenCaptions) {
        const QString field = fieldOfCaption(info, caption);
        const core::ColumnDesc* col = field.isEmpty() ? nullptr : desc.column(field);
        if (!col) throw db::DbError(QStringLiteral("临时表%1中没有字段[%2]！").arg(desc.name, caption));
        fields << col->name;
        columns << col;
        out.lines << QStringLiteral("中文字段:") + caption + QStringLiteral("   英文:") + col->name;
    }
    out.lines << QStringLiteral("Excel文件中总记录行数:") + QString::number(layout.rows)
              << QStringLiteral("******准备读取Excel中字段的具体值......")
              << QStringLiteral("******************");

    const int total = layout.rows * 2;
    QVector<QVector<QVariant>> rows;
    rows.reserve(layout.rows);
    for (int i = 0; i < layout.rows; ++i) {
        const int r = firstDataRow + i;
        QVector<QVariant> values(fields.size());
        for (int c = 0; c < fields.size(); ++c) {
            const QString cell = sheet.cell(r, c + 1);
            if (cell.trimmed().isEmpty()) continue;
            const core::Refusal refusal = checkCell(desc, *columns[c], cell);
            if (refusal) {
                out.lines << QStringLiteral("向临时表写数据时出错！行号(字符型字段):") + QString::number(r) +
                                 QLatin1Char(' ') + refusal.text;
                continue;
            }
            values[c] = storedValue(*columns[c], cell);
        }
        rows << values;
        if (!report(progress, i + 1, total)) {
            out.cancelled = true;
            out.lines << QStringLiteral("读取已取消，临时表未作改动。");
            return out;
        }
    }

    db::Transaction tx(conn);
    if (deleteOld) conn.exec(QStringLiteral("Delete from ") + QLatin1Char(' ') + desc.name);
    db::Command insert(conn, insertSql(desc.name, fields));
    for (int i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < fields.size(); ++c)
            insert.bind(QStringLiteral("p%1").arg(c), rows[i][c]);
        insert.exec();
        if (!report(progress, layout.rows + i + 1, total)) {
            out.cancelled = true;
            out.lines << QStringLiteral("读取已取消，临时表未作改动。");
            return out; // the scope rolls back
        }
    }
    tx.commit();
    out.done = true;
    out.stagedRows = conn.scalar(QStringLiteral("select count(*) from ") + desc.name).toInt();
    return out;
}

CheckResult duplicatesInside(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    const QString key = QString::fromLatin1(info.keyField);
    QStringList keys;
    db::Command read(conn, QStringLiteral("select %1 from %2 order by RowID").arg(key, staging(info)));
    read.exec();
    while (read.next())
        keys << read.value(0).toString().trimmed();
    if (keys.size() <= 1) return out;
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString detail = QString::fromLatin1(info.detailField);
    for (int i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].isEmpty() || keys[i].compare(keys[i + 1], Qt::CaseInsensitive) != 0) continue;
        ++out.found;
        out.lines << QStringLiteral("  #") + QString::number(out.found) + text(info.keyCaption) +
                         QStringLiteral(" 重复:") + keys[i];
        db::Command rows(
            conn, QStringLiteral("Select * from  %1 Where %2=:Key order by RowID").arg(staging(info), key));
        rows.bind(QStringLiteral("Key"), keys[i]);
        rows.exec();
        while (rows.next())
            out.lines << text(info.detailCaption) + rows.value(detail).toString();
        out.lines << QStringLiteral("--------------------");
    }
    return out;
}

CheckResult duplicatesExisting(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    db::Command q(conn, QString::fromLatin1(info.existingSql));
    q.exec();
    QStringList rows;
    while (q.next()) {
        auto v = [&](const char* f) { return q.value(QString::fromLatin1(f)).toString(); };
        switch (info.kind) {
        case ImportKind::Students:
            rows << QStringLiteral("学号:") + v("StudentNO") + QStringLiteral("==姓名:") + v("StudentName") +
                        QStringLiteral("==班级:") + v("ClassNO");
            break;
        case ImportKind::Teachers:
            rows << QStringLiteral("教师代码:") + v("TeacherNO") + QStringLiteral("==姓名:") +
                        v("TeacherName") + QStringLiteral("==系/学部:") + v("DepartNO");
            break;
        case ImportKind::Rooms:
            rows << QStringLiteral("宿舍代码:") + v("RoomNO") + QStringLiteral("==名称:") + v("RoomName");
            break;
        case ImportKind::Residents:
            rows << QStringLiteral("宿舍代码:") + v("RoomNO") + QStringLiteral("==学号:") + v("StudentNO");
            break;
        }
    }
    out.found = rows.size();
    if (rows.isEmpty()) return out;
    switch (info.kind) {
    case ImportKind::Students:
        out.lines << QStringLiteral("发现以下学生学号已经存在于学生基本信息中!")
                  << QStringLiteral("以下是已有学号相关信息!");
        break;
    case ImportKind::Teachers:
        out.lines << QStringLiteral("发现以下教师代码已经存在于教师基本信息中!")
                  << QStringLiteral("以下是已有教师代码相关信息!");
        break;
    case ImportKind::Rooms:
        out.lines << QStringLiteral("发现以下[宿舍代码]已经存在于宿舍基本信息中!")
                  << QStringLiteral("以下是已有[宿舍代码]相关信息!");
        break;
    case ImportKind::Residents:
        out.lines << QStringLiteral("发现以下学生代码已经存在于宿舍基本信息中!")
                  << QStringLiteral("以下是已有学生代码相关信息!");
        break;
    }
    out.lines << rows;
    return out;
}

CheckResult checkValidity(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    QStringList fields;
    for (const RequiredField& f : info.required)
        fields << QString::fromLatin1(f.field);
    const QString label = QString::fromLatin1(info.rowLabel);
    db::Command q(conn, QStringLiteral("select %1,%2 from %3 order by RowID")
                            .arg(fields.join(QLatin1Char(',')), label, staging(info)));
    q.exec();
    while (q.next()) {
        QString messages;
        for (int i = 0; i < info.required.size(); ++i)
            if (q.value(i).toString().trimmed().isEmpty()) messages += text(info.required[i].message);
        if (messages.isEmpty()) continue;
        ++out.found;
        out.lines << q.value(fields.size()).toString() + QStringLiteral(">>") + messages;
    }
    out.lines << QStringLiteral("数据有效性检测完毕！");
    return out;
}

namespace {

// Copies a student's field into the staged residents whose student number matches (letter case
// ignored); the number of rows changed.
int fillFromStudents(db::Connection& conn, const QString& field) {
    QHash<QString, QString> byNumber;
    {
        db::Command s(
            conn, QStringLiteral("Select ClassNO,StudentNO,StudentName from bs_Student Order by StudentNO"));
        s.exec();
        while (s.next())
            byNumber.insert(s.value(1).toString().trimmed().toUpper(), s.value(field).toString());
    }
    QVector<std::pair<QVariant, QString>> changes;
    {
        db::Command r(conn, QStringLiteral("select RowID,StudentNO from bsMod_RoomMan order by RowID"));
        r.exec();
        while (r.next()) {
            const auto it = byNumber.constFind(r.value(1).toString().trimmed().toUpper());
            if (it != byNumber.constEnd()) changes.push_back({r.value(0), it.value()});
        }
    }
    db::Transaction tx(conn);
    db::Command u(conn, QStringLiteral("update bsMod_RoomMan set %1=:Value where RowID=:RowID").arg(field));
    for (const auto& [rowId, value] : changes) {
        u.bind(QStringLiteral("Value"), value);
        u.bind(QStringLiteral("RowID"), rowId);
        u.exec();
    }
    tx.commit();
    return changes.size();
}

} // namespace

int fillResidentClass(db::Connection& conn) {
    return fillFromStudents(conn, QStringLiteral("ClassNO"));
}

int fillResidentName(db::Connection& conn) {
    return fillFromStudents(conn, QStringLiteral("StudentName"));
}

int fillResidentBuilding(db::Connection& conn) {
    fillResidentName(conn);
    db::Transaction tx(conn);
    const int n = conn.exec(QStringLiteral("update bsMod_RoomMan set RoomBuildNO=(select r.RoomBuildNO from "
                                           "bs_Room r where r.RoomNO=bsMod_RoomMan.RoomNO) "
                                           "where RoomNO in (select RoomNO from bs_Room)"));
    tx.commit();
    return n;
}

QString numberResidentBeds(db::Connection& conn) {
    QVector<std::pair<QVariant, int>> beds;
    {
        db::Command q(
            conn, QStringLiteral("Select RowID,RoomNO from bsMod_RoomMan Order by RoomNO,StudentNO,RowID"));
        q.exec();
        QString room;
        int bed = 0;
        bool first = true;
        while (q.next()) {
            const QString r = q.value(1).toString().trimmed();
            bed = (!first && r.compare(room, Qt::CaseInsensitive) == 0) ? bed + 1 : 1;
            first = false;
            room = r;
            if (bed > 200)
                return QStringLiteral(
                    "床位号太大！现在自动编排的床位号已大于200！\r引起此错误的原因可能是您要导入的数据中，"
                    "[宿舍代码]相同的记录太多。\r请检测数据后再导入。系统现在已停止执行后续语句！");
            beds.push_back({q.value(0), bed});
        }
    }
    db::Transaction tx(conn);
    db::Command u(conn, QStringLiteral("update bsMod_RoomMan set BedNO=:BedNO where RowID=:RowID"));
    for (const auto& [rowId, bed] : beds) {
        u.bind(QStringLiteral("BedNO"), bed);
        u.bind(QStringLiteral("RowID"), rowId);
        u.exec();
    }
    tx.commit();
    return {};
}

WriteResult writeStaged(db::Connection& conn, const ImportKindInfo& info, const Progress& progress) {
    WriteResult out;
    const core::TableDesc& from = core::table(staging(info));
    const core::TableDesc& to = core::table(QString::fromLatin1(info.target));
    const QStringList stagedColumns = dataColumns(from);
    QStringList copied; // every staged column but the birthday text, under the real table's name
    QVector<const core::ColumnDesc*> targetColumns;
    for (const QString& c : stagedColumns) {
        if (c.compare(kCBirthDay, Qt::CaseInsensitive) == 0) continue;
        const core::ColumnDesc* t = to.column(c);
        if (!t) {
            out.memoLine =
                QStringLiteral("数据写入时出错！原因：") + QStringLiteral("[%1]中没有字段%2").arg(to.name, c);
            return out;
        }
        copied << t->name;
        targetColumns << t;
    }
    const bool hasBirthday = from.column(kCBirthDay) != nullptr;

    QVector<QVector<QVariant>> rows;
    {
        db::Command q(conn, QStringLiteral("select RowID,%1 from %2 order by RowID")
                                .arg(stagedColumns.join(QLatin1Char(',')), from.name));
        q.exec();
        while (q.next()) {
            QVector<QVariant> values;
            QString birthdayText;
            for (int i = 0; i < stagedColumns.size(); ++i) {
                if (stagedColumns[i].compare(kCBirthDay, Qt::CaseInsensitive) == 0)
                    birthdayText = q.value(i + 1).toString();
                else
                    values << q.value(i + 1);
            }
            if (hasBirthday && !birthdayText.trimmed().isEmpty()) {
                const QDate d = readBirthday(birthdayText);
                if (d.isValid()) values[copied.indexOf(kBirthDay)] = QDateTime(d, QTime(0, 0));
            }
            rows << values;
        }
    }

    db::Transaction tx(conn);
    db::Command insert(conn, insertSql(to.name, copied));
    const int atPos = copied.indexOf(QStringLiteral("AtPOS"));
    const int birthday = copied.indexOf(kBirthDay);
    for (int i = 0; i < rows.size(); ++i) {
        QVector<QVariant>& values = rows[i];
        // A teacher imported without the column is at post, as the table's default says.
        if (atPos >= 0 && values[atPos].isNull()) values[atPos] = 1;
        for (int c = 0; c < copied.size(); ++c) {
            const core::Refusal r = checkCell(to, *targetColumns[c], values[c]);
            if (r) {
                out.memoLine =
                    QStringLiteral("数据写入时出错！原因：") + QStringLiteral("第%1行 ").arg(i + 1) + r.text;
                return out; // the scope rolls back
            }
        }
        try {
            for (int c = 0; c < copied.size(); ++c)
                insert.bind(QStringLiteral("p%1").arg(c), values[c]);
            insert.exec();
        } catch (const db::DbError& e) {
            out.error = e.text();
            return out;
        }
        if (!report(progress, i + 1, rows.size())) {
            out.cancelled = true;
            return out;
        }
    }
    try {
        // The staging rows get the converted birthdays of the rows just written, in one statement.
        if (hasBirthday && birthday >= 0) {
            const QString key = QString::fromLatin1(info.keyField);
            conn.exec(
                QStringLiteral("update %1 set BirthDay = (select t.BirthDay from %2 t where t.%3 = %1.%3) "
                               "where exists (select 1 from %2 t where t.%3 = %1.%3)")
                    .arg(from.name, to.name, key));
        }
        tx.commit();
    } catch (const db::DbError& e) {
        out.error = e.text();
        return out;
    }
    out.done = true;
    out.rows = rows.size();
    return out;
}

} // namespace tavu::lumbrix
