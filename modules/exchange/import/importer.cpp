#include "modules/exchange/import/importer.h"

#include "common/core/fieldrules.h"
#include "common/core/owntable.h"
#include "common/core/tabledesc.h"
#include "modules/edubase/exchangefile.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/spreadsheet/firstsheet.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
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

// Rows staged in one pass: the server's copy protocol where the connection has one, otherwise
// one statement prepared once in the database file and run for each row. Values are bound, never
// written into the text.
void insertRows(db::Connection& conn, const QString& table, const QStringList& columns,
                const QVector<QVector<QVariant>>& rows, int from, int count) {
    if (count <= 0) return;
    if (conn.dialect().copyIn(conn.db(), table, columns, count,
                              [&](int r, int c) { return rows[from + r][c]; }))
        return;
    edubase::FileTableWriter writer(conn, table, columns);
    for (int r = from; r < from + count; ++r)
        writer.write(rows[r]);
}

// A cell a staging column plainly takes as it is (a text within its length, a safe code, a whole
// number): the common case, told apart without the general rules. Anything else goes through
// checkCell(), which also words the refusal.
bool plainlyFits(const core::ColumnDesc& c, bool smallInt, const QString& text, const QString& trimmed) {
    switch (c.kind) {
    case core::ColumnKind::Text:
        return c.length <= 0 || text.size() <= c.length;
    case core::ColumnKind::Code: {
        if (c.length > 0 && trimmed.size() > c.length) return false;
        QChar last;
        for (const QChar ch : trimmed) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == '/' || u == '\\' || (u == '.' && last == u))
                return false;
            last = ch;
        }
        return true;
    }
    case core::ColumnKind::Integer: {
        bool ok = false;
        const int n = trimmed.toInt(&ok);
        return ok && (!smallInt || (n >= -32768 && n <= 32767));
    }
    default:
        return false;
    }
}

// Rows of a sheet shown line by line in the status memo; the cells a staging column refuses are
// listed for every row.
constexpr int kDetailedRows = 500;
// Rows sent to the staging table at a time (cancelling is possible between two batches).
constexpr int kStageBatch = 5000;

bool report(const Progress& progress, int done, int total) {
    return !progress || progress(done, total);
}

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Midnight of a birthday as the date-time written to the tables. Only its wall-clock text is ever
// stored, so it is made without a zone: a local date-time looks the zone up again for every value.
QDateTime birthdayValue(const QDate& d) {
    return QDateTime(d, QTime(0, 0), Qt::UTC);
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

sheet::ReadResult readImportSheet(const QString& path, int firstDataRow) {
    // Every column as shown: the lists hold codes and texts (department, class and student numbers,
    // telephone numbers), and a code typed as a number in a "000" column is 001.
    sheet::Limits limits;
    limits.firstDataRow = firstDataRow;
    return sheet::readFirstSheet(path, limits);
}

QString otherSheetsNotice(const QStringList& sheetNames) {
    if (sheetNames.size() < 2) return {};
    return QStringLiteral("这个工作簿有 %1 个工作表，只读取第一个工作表“%2”，以下工作表没有读取：“%3”。\r"
                          "如要导入其他工作表中的数据，请把它移到第一个，或另存为单独的文件后再导入。")
        .arg(sheetNames.size())
        .arg(sheetNames.first(), sheetNames.mid(1).join(QStringLiteral("”、“")));
}

QDate readBirthday(const QString& raw) {
    QStringView t = QStringView(raw).trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank > 0) t = t.left(blank);
    qsizetype at = 0;
    // min to max digits at `at`; -1 when there are fewer.
    const auto number = [&](int min, int max) {
        int n = 0, digits = 0;
        while (digits < max && at < t.size() && t[at] >= u'0' && t[at] <= u'9') {
            n = n * 10 + (t[at].unicode() - u'0');
            ++at;
            ++digits;
        }
        return digits >= min ? n : -1;
    };
    const auto take = [&](char16_t c) {
        if (at >= t.size() || t[at] != c) return false;
        ++at;
        return true;
    };
    const int year = number(4, 4);
    if (year < 0 || at >= t.size()) return {};
    // "yyyy-M-d", "yyyy/M/d", "yyyy.M.d" or "yyyy年M月d日".
    const char16_t first = t[at++].unicode();
    char16_t second = first, end = 0;
    if (first == u'年') {
        second = u'月';
        end = u'日';
    } else if (first != u'-' && first != u'/' && first != u'.') {
        return {};
    }
    const int month = number(1, 2);
    if (month < 0 || !take(second)) return {};
    const int day = number(1, 2);
    if (day < 0 || (end && !take(end)) || at != t.size()) return {};
    return QDate(year, month, day);
}

QString countRefusal(const SheetLayout& layout, const QStringList& chosenCaptions) {
    if (chosenCaptions.size() != layout.headers.size())
        return QStringLiteral("要导入到系统中的字段数与当前Excel文件中的字段数不相同!请重新选择!");
    return {};
}

void useStaging(db::Connection& conn, const ImportKindInfo& info) {
    core::useOwnTable(conn, core::table(staging(info)));
}

StageResult stageSheet(db::Connection& conn, const ImportKindInfo& info, const sheet::Sheet& sheet,
                       const SheetLayout& layout, int firstDataRow, const QStringList& chosenCaptions,
                       bool deleteOld, const Progress& progress) {
    StageResult out;
    out.error = countRefusal(layout, chosenCaptions);
    if (!out.error.isEmpty()) return out;
    const core::TableDesc& desc = core::table(staging(info));
    useStaging(conn, info);

    out.lines << QStringLiteral("开始读取Excel中的数据到数据库中的临时表中......");
    // The field of each sheet column, by position.
    QStringList fields;
    QVector<const core::ColumnDesc*> columns;
    QVector<bool> smallInt;
    for (const QString& caption : chosenCaptions) {
        const QString field = fieldOfCaption(info, caption);
        const core::ColumnDesc* col = field.isEmpty() ? nullptr : desc.column(field);
        if (!col) throw db::DbError(QStringLiteral("临时表%1中没有字段[%2]！").arg(desc.name, caption));
        fields << col->name;
        columns << col;
        smallInt << isSmallIntColumn(desc.name, col->name);
    }
    // The birthday as the sheet wrote it goes to CBirthDay; its date, when it reads as one, is kept
    // beside it in BirthDay at once.
    const int birthdayText = fields.indexOf(kCBirthDay);
    const core::ColumnDesc* birthday = birthdayText >= 0 ? desc.column(kBirthDay) : nullptr;
    QStringList stored = fields;
    if (birthday) stored << birthday->name;

    out.lines << QStringLiteral("Excel文件中总记录行数:") + QString::number(layout.rows)
              << QStringLiteral("******准备读取Excel中字段的具体值......")
              << QStringLiteral("******************");

    const int total = layout.rows * 2;
    QVector<QVector<QVariant>> rows;
    rows.reserve(layout.rows);
    for (int i = 0; i < layout.rows; ++i) {
        const int r = firstDataRow + i;
        const bool detailed = i < kDetailedRows;
        if (detailed)
            out.lines << QStringLiteral("以下开始读取Excel中第 %1行:").arg(r)
                      << QStringLiteral(">>正在追加空行......")
                      << QStringLiteral(">>正在遍历当前行的所有列......");
        else if (i == kDetailedRows)
            out.lines << QStringLiteral("第 %1 行以后的逐行状态从略，读取出错的单元格仍逐一列出。").arg(r);
        QVector<QVariant> values(stored.size());
        for (int c = 0; c < fields.size(); ++c) {
            if (detailed)
                out.lines << QStringLiteral("中文字段:") + chosenCaptions[c] + QStringLiteral("   英文:") +
                                 fields[c];
            const QString cell = sheet.cell(r, c + 1);
            const QString trimmed = cell.trimmed();
            if (trimmed.isEmpty()) continue;
            if (!plainlyFits(*columns[c], smallInt[c], cell, trimmed)) {
                const core::Refusal refusal = checkCell(desc, *columns[c], cell);
                if (refusal) {
                    out.lines << QStringLiteral("向临时表写数据时出错！行号(字符型字段):") +
                                     QString::number(r) + QLatin1Char(' ') + refusal.text;
                    continue;
                }
            }
            values[c] = storedValue(*columns[c], cell);
        }
        if (birthday && !values[birthdayText].isNull()) {
            const QDate d = readBirthday(values[birthdayText].toString());
            if (d.isValid()) values[fields.size()] = birthdayValue(d);
        }
        if (detailed) out.lines << QStringLiteral("----------");
        rows << values;
        if (!report(progress, i + 1, total)) {
            out.cancelled = true;
            out.lines << QStringLiteral("读取已取消，临时表未作改动。");
            return out;
        }
    }

    db::Transaction tx(conn);
    if (deleteOld) conn.exec(QStringLiteral("Delete from ") + QLatin1Char(' ') + desc.name);
    for (int from = 0; from < rows.size(); from += kStageBatch) {
        const int count = std::min<int>(kStageBatch, rows.size() - from);
        for (int i = from; i < from + count; ++i)
            if (!report(progress, layout.rows + i + 1, total)) {
                out.cancelled = true;
                out.lines << QStringLiteral("读取已取消，临时表未作改动。");
                return out; // the scope rolls back
            }
        insertRows(conn, desc.name, stored, rows, from, count);
    }
    tx.commit();
    out.done = true;
    out.stagedRows = conn.scalar(QStringLiteral("select count(*) from ") + desc.name).toInt();
    return out;
}

CheckResult duplicatesInside(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    useStaging(conn, info);
    const QString key = QString::fromLatin1(info.keyField);
    // Each key with its letter case folded once, so that the sort compares plain texts.
    QVector<std::pair<QString, QString>> keys;
    db::Command read(conn, QStringLiteral("select %1 from %2").arg(key, staging(info)));
    read.exec();
    while (read.next()) {
        QString k = read.value(0).toString().trimmed();
        QString folded = k.toCaseFolded();
        keys.push_back({std::move(folded), std::move(k)});
    }
    if (keys.size() <= 1) return out;
    std::sort(keys.begin(), keys.end());
    const QString detail = QString::fromLatin1(info.detailField);
    for (int i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].first.isEmpty() || keys[i].first != keys[i + 1].first) continue;
        ++out.found;
        out.lines << QStringLiteral("  #") + QString::number(out.found) + text(info.keyCaption) +
                         QStringLiteral(" 重复:") + keys[i].second;
        db::Command rows(
            conn, QStringLiteral("Select * from  %1 Where %2=:Key order by RowID").arg(staging(info), key));
        rows.bind(QStringLiteral("Key"), keys[i].second);
        rows.exec();
        while (rows.next())
            out.lines << text(info.detailCaption) + rows.value(detail).toString();
        out.lines << QStringLiteral("--------------------");
    }
    return out;
}

CheckResult duplicatesExisting(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    useStaging(conn, info);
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

namespace {

// The caption the staging grid shows over a staged column.
QString stagedCaption(const ImportKindInfo& info, const char* field) {
    const core::ColumnDesc* c = core::table(staging(info)).column(QString::fromLatin1(field));
    return c ? c->caption : QString::fromLatin1(field);
}

// A staged column as the hint about the workbook names it: by the caption the clerk maps it to (as
// the workbook's title row names it), and by the grid's caption where that differs
// ("[科系代码]（上表的[学部代码]）").
QString sheetColumn(const ImportKindInfo& info, const QString& gridCaption) {
    const QString column = QLatin1Char('[') + gridCaption + QLatin1Char(']');
    for (const QString& e : info.vocabulary) {
        const QString mapped = vocabularyCaption(e);
        const QByteArray field = vocabularyField(e).toLatin1();
        if (stagedCaption(info, field.constData()) == gridCaption && mapped != gridCaption)
            return QLatin1Char('[') + mapped + QStringLiteral("]（上表的") + column + QStringLiteral("）");
    }
    return column;
}

// The validity lines of codes found at staged rows, one line per row ("上表第 n 行 label>>" and what
// is wrong with each of its codes), then the hint to keep the sheet's code columns as text, led by
// `lead`. Rows are counted in `found`.
template <typename Code, typename Describe>
void listCodes(CheckResult& out, const ImportKindInfo& info, const QVector<Code>& codes,
               const Describe& describe, const QString& lead) {
    QStringList columns;
    for (int i = 0; i < codes.size();) {
        const Code& first = codes[i];
        QString line = QStringLiteral("上表第 %1 行").arg(first.row);
        if (!first.label.trimmed().isEmpty()) line += QLatin1Char(' ') + first.label.trimmed();
        line += QStringLiteral(">>");
        for (; i < codes.size() && codes[i].row == first.row; ++i) {
            line += describe(codes[i]) + QStringLiteral("  ");
            const QString column = sheetColumn(info, codes[i].caption);
            if (!columns.contains(column)) columns << column;
        }
        ++out.found;
        out.lines << line.trimmed();
    }
    if (!codes.isEmpty())
        out.lines << lead + QStringLiteral(
                                "电子表格会把以 0 开头的数字代码（如 001）当作数字存成 1：请把电子表格中的"
                                "%1列设为文本格式，重新输入这些代码后再导入，或在上表中直接改正。")
                                .arg(columns.join(QStringLiteral("、")));
}

// The places (from 1) of staged rows in the grid's order, by RowID. The row numbers are read
// unsorted and sorted here: a sort of the whole staging table on the server spills to disk on a
// long sheet, so the checks ask the server only for the rows they report.
class GridOrder {
public:
    GridOrder(db::Connection& conn, const ImportKindInfo& info) {
        db::Command q(conn, QStringLiteral("select RowID from %1").arg(staging(info)));
        q.exec();
        while (q.next())
            m_ids.push_back(q.value(0).toLongLong());
        std::sort(m_ids.begin(), m_ids.end());
    }
    int place(qint64 rowId) const {
        return int(std::lower_bound(m_ids.begin(), m_ids.end(), rowId) - m_ids.begin()) + 1;
    }

private:
    QVector<qint64> m_ids;
};

// Rows paired with their RowID, put in the grid's order.
template <typename Row> void sortByRowId(QVector<std::pair<qint64, Row>>& rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool isDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

CheckResult checkValidity(db::Connection& conn, const ImportKindInfo& info) {
    CheckResult out;
    useStaging(conn, info);
    QStringList fields;
    for (const RequiredField& f : info.required)
        fields << QString::fromLatin1(f.field);
    const QString label = QString::fromLatin1(info.rowLabel);
    QVector<std::pair<qint64, QString>> missing;
    {
        db::Command q(conn, QStringLiteral("select RowID,%1,%2 from %3")
                                .arg(fields.join(QLatin1Char(',')), label, staging(info)));
        q.exec();
        while (q.next()) {
            QString messages;
            for (int i = 0; i < info.required.size(); ++i)
                if (q.value(1 + i).toString().trimmed().isEmpty()) messages += text(info.required[i].message);
            if (!messages.isEmpty())
                missing.push_back({q.value(0).toLongLong(),
                                   q.value(1 + fields.size()).toString() + QStringLiteral(">>") + messages});
        }
    }
    sortByRowId(missing);
    for (const auto& [rowId, line] : missing)
        out.lines << line;
    out.found += int(missing.size());
    listCodes(
        out, info, unknownCodes(conn, info),
        [](const UnknownCode& u) { return QStringLiteral("[%1]“%2”在系统中找不到.").arg(u.caption, u.code); },
        QStringLiteral("以上代码在系统中找不到，这些行不能写入数据库。"));
    listCodes(
        out, info, codesWithoutZeros(conn, info),
        [](const ShortCode& c) {
            return QStringLiteral("[%1]“%2”可能丢了开头的 0（系统中已有的代码如“%3”）.")
                .arg(c.caption, c.code, c.example);
        },
        QStringLiteral(
            "以上新代码比系统中已有的同类代码少了开头的 0 或位数，写入后按带 0 的代码将找不到它们。"));
    out.lines << QStringLiteral("数据有效性检测完毕！");
    return out;
}

QVector<UnknownCode> unknownCodes(db::Connection& conn, const ImportKindInfo& info) {
    QVector<UnknownCode> out;
    if (info.references.isEmpty()) return out;
    useStaging(conn, info);
    // Every referenced table joined once on its key (each key names at most one row), so the codes
    // are looked up in one pass rather than one search per staged row; only the rows with a code
    // that names nothing come back.
    QStringList columns{QStringLiteral("s.RowID"), QStringLiteral("s.") + QString::fromLatin1(info.rowLabel)};
    QStringList joins, missing;
    for (int i = 0; i < info.references.size(); ++i) {
        const CodeReference& r = info.references[i];
        const QString field = QString::fromLatin1(r.field), key = QString::fromLatin1(r.key);
        const QString found =
            QStringLiteral("s.%1 is null or s.%1 = '' or t%2.%3 is not null").arg(field).arg(i).arg(key);
        columns << QStringLiteral("s.") + field
                << QStringLiteral("case when %1 then 1 else 0 end").arg(found);
        joins << QStringLiteral(" left join %1 t%2 on t%2.%3 = s.%4")
                     .arg(QString::fromLatin1(r.table))
                     .arg(i)
                     .arg(key, field);
        missing << QStringLiteral("not (%1)").arg(found);
    }
    QVector<std::pair<qint64, QVector<QVariant>>> rows;
    {
        db::Command q(conn, QStringLiteral("select %1 from %2 s%3 where %4")
                                .arg(columns.join(QLatin1Char(',')), staging(info), joins.join(QString()),
                                     missing.join(QStringLiteral(" or "))));
        q.exec();
        while (q.next()) {
            QVector<QVariant> values;
            for (int c = 1; c < columns.size(); ++c)
                values << q.value(c);
            rows.push_back({q.value(0).toLongLong(), values});
        }
    }
    if (rows.isEmpty()) return out;
    sortByRowId(rows);
    const GridOrder order(conn, info);
    for (const auto& [rowId, values] : rows) {
        for (int i = 0; i < info.references.size(); ++i) {
            if (values[2 + 2 * i].toInt() == 1) continue;
            out.push_back({order.place(rowId), values[0].toString(),
                           stagedCaption(info, info.references[i].field), values[1 + 2 * i].toString()});
        }
    }
    return out;
}

QVector<ShortCode> codesWithoutZeros(db::Connection& conn, const ImportKindInfo& info) {
    QVector<ShortCode> out;
    const QString key = QString::fromLatin1(info.keyField);
    // A key that must name an existing row is no new code: unknownCodes() looks at it.
    for (const CodeReference& r : info.references)
        if (key.compare(QLatin1String(r.field), Qt::CaseInsensitive) == 0) return out;
    useStaging(conn, info);
    // How the table writes its codes of digits (only those can have lost a 0 in a number cell): the
    // longest one led by a 0, and the one width they all have, if they have one; with a code of
    // each form to show.
    int zeroLed = 0, fixedWidth = -1;
    QString zeroExample, widthExample;
    {
        db::Command form(conn,
                         QStringLiteral("select %1 from %2").arg(key, QString::fromLatin1(info.target)));
        form.exec();
        while (form.next()) {
            const QString code = form.value(0).toString().trimmed();
            if (!isDigits(code)) continue;
            if (code.startsWith(QLatin1Char('0')) &&
                (code.size() > zeroLed || (code.size() == zeroLed && code < zeroExample))) {
                zeroLed = int(code.size());
                zeroExample = code;
            }
            if (fixedWidth < 0 || (fixedWidth > 0 && code.size() == fixedWidth)) {
                fixedWidth = int(code.size());
                if (widthExample.isEmpty() || code < widthExample) widthExample = code;
            } else {
                fixedWidth = 0;
            }
        }
    }
    fixedWidth = std::max(fixedWidth, 0);
    const int bound = std::max(zeroLed, fixedWidth);
    if (bound <= 1) return out;
    // New codes as a spreadsheet shows a number (digits, no leading 0) shorter than that form.
    QVector<std::pair<qint64, ShortCode>> rows;
    {
        db::Command q(conn, QStringLiteral("select RowID,%1,%2 from %3 where length(%2) < :Bound")
                                .arg(QString::fromLatin1(info.rowLabel), key, staging(info)));
        q.bind(QStringLiteral("Bound"), bound);
        q.exec();
        const QString caption = stagedCaption(info, info.keyField);
        while (q.next()) {
            const QString code = q.value(2).toString().trimmed();
            if (!isDigits(code) || code.startsWith(QLatin1Char('0'))) continue;
            if (code.size() < zeroLed)
                rows.push_back(
                    {q.value(0).toLongLong(), {0, q.value(1).toString(), caption, code, zeroExample}});
            else if (code.size() < fixedWidth)
                rows.push_back(
                    {q.value(0).toLongLong(), {0, q.value(1).toString(), caption, code, widthExample}});
        }
    }
    if (rows.isEmpty()) return out;
    sortByRowId(rows);
    const GridOrder order(conn, info);
    for (auto& [rowId, code] : rows) {
        code.row = order.place(rowId);
        out << code;
    }
    return out;
}

namespace {

// Copies a student's field into the staged residents whose student number matches (letter case
// ignored); the number of rows changed.
int fillFromStudents(db::Connection& conn, const QString& field) {
    useStaging(conn, kindInfo(ImportKind::Residents));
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
    useStaging(conn, kindInfo(ImportKind::Residents));
    db::Transaction tx(conn);
    const int n = conn.exec(QStringLiteral("update bsMod_RoomMan set RoomBuildNO=(select r.RoomBuildNO from "
                                           "bs_Room r where r.RoomNO=bsMod_RoomMan.RoomNO) "
                                           "where RoomNO in (select RoomNO from bs_Room)"));
    tx.commit();
    return n;
}

QString numberResidentBeds(db::Connection& conn) {
    useStaging(conn, kindInfo(ImportKind::Residents));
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

namespace {

// True when every value the staging column accepts is one the real column accepts too, so the
// staged values need no second look.
bool stagingHolds(const core::ColumnDesc& staged, const core::ColumnDesc& real) {
    using core::ColumnKind;
    const auto fits = [&] { return real.length <= 0 || (staged.length > 0 && staged.length <= real.length); };
    switch (real.kind) {
    case ColumnKind::Code:
        return staged.kind == ColumnKind::Code && fits();
    case ColumnKind::Text:
        return (staged.kind == ColumnKind::Code || staged.kind == ColumnKind::Text) && fits();
    case ColumnKind::Memo:
        return staged.isTextual();
    case ColumnKind::Integer:
        return staged.kind == ColumnKind::Integer;
    case ColumnKind::Real:
        return staged.kind == ColumnKind::Integer || staged.kind == ColumnKind::Real;
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return staged.isDate();
    default:
        return false;
    }
}

} // namespace

WriteResult writeStaged(db::Connection& conn, const ImportKindInfo& info, const Progress& progress) {
    WriteResult out;
    const core::TableDesc& from = core::table(staging(info));
    const core::TableDesc& to = core::table(QString::fromLatin1(info.target));
    useStaging(conn, info);
    // A code that names nothing (a department "1" where the sheet held 001) would lose its rows from
    // every list of their department or class: nothing is written while there is one.
    if (const QVector<UnknownCode> unknown = unknownCodes(conn, info); !unknown.isEmpty()) {
        QSet<int> rows;
        for (const UnknownCode& u : unknown)
            rows.insert(u.row);
        out.memoLine =
            QStringLiteral("数据写入时出错！原因：") +
            QStringLiteral("上表中有 %1 行的代码在系统中找不到（第一处：上表第 %2 行[%3]“%4”），"
                           "没有写入任何数据。请用“数据检测>>检测数据的有效性”查看这些行，改正后再写入。")
                .arg(rows.size())
                .arg(unknown.first().row)
                .arg(unknown.first().caption, unknown.first().code);
        return out;
    }
    const QStringList stagedColumns = dataColumns(from);
    // Every staged column but the birthday text, under the real table's name; the columns whose
    // staged values the real table may refuse are looked at before anything is written.
    QStringList copied, selected;
    QVector<const core::ColumnDesc*> checked;
    QStringList checkedNames;
    for (const QString& c : stagedColumns) {
        if (c.compare(kCBirthDay, Qt::CaseInsensitive) == 0) continue;
        const core::ColumnDesc* t = to.column(c);
        if (!t) {
            out.memoLine =
                QStringLiteral("数据写入时出错！原因：") + QStringLiteral("[%1]中没有字段%2").arg(to.name, c);
            return out;
        }
        copied << t->name;
        // A teacher imported without the column is at post, as the table's default says.
        selected << (t->name.compare(QLatin1String("AtPOS"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("coalesce(%1, 1)").arg(c)
                         : c);
        const bool smallInt = isSmallIntColumn(to.name, t->name) && !isSmallIntColumn(from.name, c);
        if (!stagingHolds(*from.column(c), *t) || smallInt) {
            checked << t;
            checkedNames << c;
        }
    }
    const bool hasBirthday = from.column(kCBirthDay) != nullptr && from.column(kBirthDay) != nullptr;

    // One pass over the staged rows: the values to look at, and each birthday text read as a date
    // (a text that is no date leaves BirthDay as it is).
    QVector<std::pair<QVariant, QDateTime>> birthdays;
    {
        QStringList read{kRowId};
        if (hasBirthday) read << kCBirthDay << kBirthDay;
        read << checkedNames;
        const int firstChecked = hasBirthday ? 3 : 1;
        const int total = conn.scalar(QStringLiteral("select count(*) from ") + from.name).toInt();
        // With no value to look at, only the rows whose birthday text may give another date than the
        // one kept beside it are read: a text in the stored form of that very date gives that date.
        QString which;
        if (checked.isEmpty())
            which = hasBirthday ? QStringLiteral(" where %1 is not null and (%2 is null or %1 <> "
                                                 "substr(cast(%2 as varchar(30)), 1, 10))")
                                      .arg(kCBirthDay, kBirthDay)
                                : QStringLiteral(" where 1=0");
        db::Command q(conn, QStringLiteral("select %1 from %2%3 order by RowID")
                                .arg(read.join(QLatin1Char(',')), from.name, which));
        q.exec();
        int row = 0;
        while (q.next()) {
            ++row;
            for (int c = 0; c < checked.size(); ++c) {
                QVariant v = q.value(firstChecked + c);
                if (checked[c]->name.compare(QLatin1String("AtPOS"), Qt::CaseInsensitive) == 0 && v.isNull())
                    v = 1;
                const core::Refusal r = checkCell(to, *checked[c], v);
                if (r) {
                    out.memoLine = QStringLiteral("数据写入时出错！原因：") +
                                   QStringLiteral("第%1行 ").arg(row) + r.text;
                    return out;
                }
            }
            if (hasBirthday) {
                const QString text = q.value(1).toString();
                if (!text.trimmed().isEmpty()) {
                    const QDate d = readBirthday(text);
                    if (d.isValid() && (q.value(2).isNull() || q.value(2).toString().left(10) !=
                                                                   d.toString(QStringLiteral("yyyy-MM-dd"))))
                        birthdays.push_back({q.value(0), birthdayValue(d)});
                }
            }
            if (!report(progress, row, std::max(total, row))) {
                out.cancelled = true;
                return out;
            }
        }
        if (row < total && !report(progress, total, total)) {
            out.cancelled = true;
            return out;
        }
    }

    try {
        db::Transaction tx(conn);
        if (!birthdays.isEmpty()) {
            db::Command u(
                conn,
                QStringLiteral("update %1 set BirthDay = :BirthDay where RowID = :RowID").arg(from.name));
            for (const auto& [rowId, day] : birthdays) {
                u.bind(QStringLiteral("BirthDay"), day).bind(QStringLiteral("RowID"), rowId);
                u.exec();
            }
        }
        // The staged rows go into the real table in one statement, in the order they were staged.
        out.rows = conn.exec(
            QStringLiteral("insert into %1 (%2) select %3 from %4 order by RowID")
                .arg(to.name, copied.join(QLatin1Char(',')), selected.join(QLatin1Char(',')), from.name));
        tx.commit();
    } catch (const db::DbError& e) {
        out.error = e.text();
        out.rows = 0;
        return out;
    }
    out.done = true;
    return out;
}

} // namespace tavu::lumbrix
