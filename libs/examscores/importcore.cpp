/*
 * Keeps the import's column layout in the settings file and runs its two database steps. preRead
 * fills the connection's own Mod_ExternalCJ rows for a sheet from a spreadsheet's first sheet, and
 * applyImport copies those staged rows into one score column of ks_CJDetail. Both check with
 * isSheetOfUser that the sheet belongs to one of the user's departments, make the staging table
 * the connection's own, and run their writes in one db::Transaction. A db::DbError becomes a
 * clerk's message through failureCause. targetOf records the sheet, column and course when the
 * window opens, and applyImport refuses the import if that column now carries another course; the
 * unreadable cells from preRead are passed back to applyImport to name those students.
 */
#include "libs/examscores/importcore.h"

#include "common/core/owntable.h"
#include "common/core/scorerules.h"
#include "common/core/tabledesc.h"
#include "common/depttree.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"
#include "platform/rights/rights.h"
#include "platform/settings/ini.h"
#include "platform/spreadsheet/firstsheet.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tavu::examscores {

namespace {

// One integer key of the settings section: its name, the ImportLayout member it fills through a
// pointer to member, and the inclusive range load clamps the read value into.
struct Key {
    const char* name;
    int ImportLayout::*field;
    int low, high;
};

// The integer keys and the ranges the window offers.
const Key kKeys[] = {
    {"FieldName", &ImportLayout::fieldName, 1, 99},
    {"FieldValue", &ImportLayout::fieldValue, 1, 99},
    {"STDNO_Col", &ImportLayout::studentNoCol, 1, 5},
    {"Name_Col", &ImportLayout::nameCol, 1, 99},
    {"Score_Col", &ImportLayout::scoreCol, 1, 99},
    {"FailedNums_Col", &ImportLayout::failedNumsCol, 1, 9},
    {"ZongHeCPScore_Col", &ImportLayout::zongHeCPCol, 1, 9},
};

// A value that is not a whole number after trimming, empty text included, gives def, so load keeps
// the member's default.
int readInt(const IniFile& ini, const char* key, int def) {
    bool ok = false;
    const int v = ini.read(kSettingsSection, QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok ? v : def;
}

// A stored or staged value in hundredths, rounded to nearest: 85.456 gives 8546 and 85.5 gives
// 8550. applyImport compares these integers rather than doubles, so a stored 85.5 and a staged
// 85.50000001 count as equal. Null, invalid or non-numeric values give nullopt.
std::optional<qint64> cents(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return std::llround(d * 100.0);
}

// The same as cents but rounded to a whole number, for the failed-course count; llround sends
// halves away from zero, so 2.5 gives 3.
std::optional<qint64> whole(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return std::llround(d);
}

// The key student numbers are matched by in applyImport: " s001" and "S001" both give "S001". An
// empty key is never matched.
QString studentKey(const QVariant& v) {
    return v.toString().trimmed().toUpper();
}

// The refusal used by both preRead and applyImport when isSheetOfUser fails; both set badSheet
// with it.
const QString kBadSheet = QStringLiteral("无此考试流水号！请重新输入！");

} // namespace

void useOwnStaging(db::Connection& conn) {
    core::useOwnTable(conn, core::table(QStringLiteral("Mod_ExternalCJ")));
}

namespace {

// A sheet of one of the user's departments; a number with quotes is no sheet number.
bool isSheetOfUser(db::Connection& conn, const QString& userCode, const QString& ksno) {
    // The number itself is bound, not spliced into the text; only the department filter's SQL is
    // appended, and bindTo binds its values.
    if (ksno.isEmpty() || ksno.contains(QLatin1Char('\'')) || ksno.contains(QLatin1Char('"'))) return false;
    const DeptRightsFilter depts = DepartRightsSQL(false, userCode);
    db::Command c(conn, QStringLiteral("select KSNO from ks_CJMain where KSNO = :KSNO and DepartNO in") +
                            depts.sql);
    c.bind(QStringLiteral("KSNO"), ksno);
    depts.bindTo(c);
    c.exec();
    // True when any ks_CJMain row matched both the number and a department of the user.
    return c.next();
}

} // namespace

// Each integer key falls back to its default, then is clamped into the window's range: a STDNO_Col
// of 0 gives 1 and 12 gives 5. A flag is on only when its value is exactly 1. A missing flag reads
// as 1 and stays on, while 0 or 2 turns it off.
ImportLayout ImportLayout::load(const QString& settingsFile) {
    ImportLayout l;
    const IniFile ini(settingsFile);
    for (const Key& k : kKeys)
        l.*k.field = std::clamp(readInt(ini, k.name, l.*k.field), k.low, k.high);
    l.importFailedNums = readInt(ini, "ImportFailedNums", 1) == 1;
    l.importZongHeCP = readInt(ini, "ImportZongHeCP", 1) == 1;
    return l;
}

// Never creates a missing file. The integers are written as they stand in the layout (not
// clamped), and the flags as 1 or 0; the result is that of ini.save.
bool ImportLayout::save(const QString& settingsFile) const {
    IniFile ini(settingsFile);
    if (!ini.exists()) return false;
    for (const Key& k : kKeys)
        ini.write(kSettingsSection, QString::fromLatin1(k.name), QString::number(this->*k.field));
    ini.write(kSettingsSection, QStringLiteral("ImportFailedNums"),
              importFailedNums ? QStringLiteral("1") : QStringLiteral("0"));
    ini.write(kSettingsSection, QStringLiteral("ImportZongHeCP"),
              importZongHeCP ? QStringLiteral("1") : QStringLiteral("0"));
    return ini.save();
}

// Text that is no number, or is not finite, gives 0: " 3 " gives 3 and "abc" gives 0.
double numberOfCell(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// The groups are tried in a fixed order and the first match wins, so a text naming both a lock and
// a missing table is reported as busy. The match is on lower-cased text.
QString failureCause(const QString& databaseText) {
    const QString t = databaseText.toLower();
    const auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (t.contains(QLatin1String(w))) return true;
        return false;
    };
    if (has({"database is locked", "database table is locked", "busy", "could not obtain lock",
             "lock timeout", "deadlock"}))
        return QStringLiteral("数据库正被其他用户或程序占用，请稍后再试。");
    if (has({"readonly", "read-only", "read only"})) return QStringLiteral("数据库文件是只读的，不能写入。");
    if (has({"disk is full", "no space left", "disk full"}))
        return QStringLiteral("磁盘空间已满，不能写入。");
    if (has({"malformed", "not a database", "corrupt"})) return QStringLiteral("数据库文件已损坏。");
    // Both lists must match: "column" alone would be too broad, so it also needs "no such column"
    // or "does not exist"; "no such column x" passes both.
    if (has({"no such column", "column"}) && has({"no such column", "does not exist"}))
        return QStringLiteral("数据库中缺少成绩导入所需的字段。");
    // Paired tests like the column case: "relation" needs "does not exist" beside it.
    if (has({"no such table", "relation"}) && has({"no such table", "does not exist"}))
        return QStringLiteral("数据库中缺少成绩导入所需的表。");
    if (has({"constraint", "violates", "unique"}))
        return QStringLiteral("数据不符合数据库表的规则（约束）。");
    if (has({"connection", "server closed", "terminating"})) return QStringLiteral("与数据库的连接已断开。");
    // already told in Chinese by the data layer, or a cause without a known name
    for (const QChar c : databaseText)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return databaseText;
    return QStringLiteral("数据库返回：") + databaseText;
}

// The empty file name, a refused sheet, a failed sheet check and an unreadable file all return
// before the staging rows are touched. In those cases ok stays false and rows stays 0.
PreReadResult preRead(db::Connection& conn, const QString& userCode, const QString& ksnoIn,
                      const QString& fileName, const ImportLayout& layout,
                      const std::function<void(const QString&)>& log) {
    const QString ksno = ksnoIn.trimmed();
    auto say = [&](const QString& s) {
        if (log) log(s);
    };
    PreReadResult res;
    if (fileName.trimmed().isEmpty()) {
        res.message = QStringLiteral("请选择 Excel文件！");
        return res;
    }
    try {
        // The check query can throw; it is caught here so that a failure is reported with the same
        // prefix as the writes.
        if (!isSheetOfUser(conn, userCode, ksno)) {
            res.message = kBadSheet;
            res.badSheet = true;
            return res;
        }
    } catch (const db::DbError& e) {
        res.message = QStringLiteral("读取数据时失败！ 原因:\n") + failureCause(e.text());
        return res;
    }
    say(QStringLiteral("打开电子表格文件..."));
    // Marks are taken as the numbers the cells hold: 85.5 in a column formatted "0" is 85.5, not the
    // 86 it shows. The student numbers stay as shown, as the student import took them ("000" 001).
    sheet::Limits limits;
    limits.storedValueColumns << layout.scoreCol;
    if (layout.importFailedNums) limits.storedValueColumns << layout.failedNumsCol;
    if (layout.importZongHeCP) limits.storedValueColumns << layout.zongHeCPCol;
    const sheet::ReadResult book = sheet::readFirstSheet(fileName, limits);
    // The spreadsheet layer's error is both logged and shown after a fixed prompt.
    if (!book.ok()) {
        say(book.error);
        res.message = QStringLiteral("请选择EXCEL电子表格！\n") + book.error;
        return res;
    }
    say(QStringLiteral("连接工作簿..."));
    const sheet::Sheet& s = *book.sheet;

    say(QStringLiteral("计算总行数..."));
    // Rows are counted from fieldValue down to the first row whose column 1 is empty, whatever the
    // student-number column is. For example, with fieldValue 4 and rows 4 to 33 filled, last ends
    // at 34 and rows is 30. A gap in column 1 ends the data there.
    int last = layout.fieldValue;
    while (!s.cell(last, 1).trimmed().isEmpty())
        ++last;
    res.rows = last - layout.fieldValue;
    say(QStringLiteral("总行数:") + QString::number(res.rows));

    try {
        // Done before the transaction, so the delete and inserts below reach this connection's own
        // staging table.
        useOwnStaging(conn);
        db::Transaction tx(conn);
        say(QStringLiteral("删除模板中的数据..."));
        // Only this sheet's staging rows are replaced; rows of other sheets stay. The delete and
        // all inserts are committed together at the tx.commit call.
        conn.exec(QStringLiteral("delete from Mod_ExternalCJ where KSNO = :KSNO"),
                  {{QStringLiteral("KSNO"), ksno}});
        say(QStringLiteral("正在从Excel文件中读入成绩到数据库中..."));
        db::Command ins(
            conn,
            QStringLiteral("insert into Mod_ExternalCJ (KSNO, StudentNO, StudentName, Score, FailedNums, "
                           "ZongHeCPScore, IsEditID) values (:KSNO, :StudentNO, :StudentName, :Score, "
                           ":FailedNums, :ZongHeCPScore, 'T')"));
        for (int r = layout.fieldValue; r < last; ++r) {
            ins.bind(QStringLiteral("KSNO"), ksno);
            ins.bind(QStringLiteral("StudentNO"), s.cell(r, layout.studentNoCol).trimmed());
            ins.bind(QStringLiteral("StudentName"), s.cell(r, layout.nameCol).trimmed());
            // an empty cell and one that is no score are staged without a score
            const QString cell = s.cell(r, layout.scoreCol);
            // parseScore gives nullopt for a cell that is no score, and a null value for one
            // staged without a score.
            const std::optional<QVariant> score = core::scores::parseScore(cell);
            // The row is counted from 0 at fieldValue, so the window can mark it in the staged
            // grid.
            if (!score)
                res.unreadable.append({r - layout.fieldValue, s.cell(r, layout.studentNoCol).trimmed(),
                                       s.cell(r, layout.nameCol).trimmed(), cell.trimmed()});
            // Both an empty cell and an unreadable one are bound as a typed null double.
            ins.bind(QStringLiteral("Score"),
                     score && !score->isNull() ? *score : QVariant(QMetaType(QMetaType::Double)));
            // The count is clamped to ±1e9 before the int cast, so a huge cell cannot overflow:
            // 5e12 stores 1000000000. The cast truncates, so 2.7 stores 2. With the flag off, a
            // typed null int is stored.
            ins.bind(QStringLiteral("FailedNums"),
                     layout.importFailedNums ? QVariant(static_cast<int>(std::clamp(
                                                   numberOfCell(s.cell(r, layout.failedNumsCol)), -1e9, 1e9)))
                                             : QVariant(QMetaType(QMetaType::Int)));
            ins.bind(QStringLiteral("ZongHeCPScore"),
                     layout.importZongHeCP ? QVariant(numberOfCell(s.cell(r, layout.zongHeCPCol)))
                                           : QVariant(QMetaType(QMetaType::Double)));
            ins.exec();
        }
        say(QStringLiteral("提交数据..."));
        tx.commit();
    } catch (const db::DbError& e) {
        res.message = QStringLiteral("读取数据时失败！ 原因:\n") + failureCause(e.text());
        res.unreadable.clear();
        say(res.message);
        return res;
    }
    // Only staged: the sheet is written by the apply.
    say(QStringLiteral("预读完毕，共读入 %1 行；成绩尚未写入成绩单。").arg(res.rows));
    // A file with no data rows is still a successful pre-read; the message points at the
    // first-data-row setting instead.
    res.ok = true;
    if (res.rows == 0) {
        res.message = QStringLiteral("没有读到数据：文件第 %1 行第 1 列为空。\n"
                                     "请检查“第几行开始是具体数据(字段值)?”的设置。成绩单没有任何改动。")
                          .arg(layout.fieldValue);
        return res;
    }
    // With 40 rows and 2 unreadable cells, the message gives both counts; with none, only the
    // first.
    res.message =
        QStringLiteral("读取数据成功！共读入 %1 名学生的成绩").arg(res.rows) +
        (res.unreadable.isEmpty() ? QString()
                                  : QStringLiteral("，其中 %1 个成绩无法识别（表格中以红色显示），不会导入")
                                        .arg(res.unreadable.size())) +
        QStringLiteral("。\n成绩尚未写入成绩单：请核对表格中的数据，按“确定”导入。");
    return res;
}

// Both inputs are trimmed. A column that quotedScoreColumn rejects leaves courseNo empty, and
// applyImport refuses that target. The scalar query is outside the try, so a failure there reaches
// the caller.
ImportTarget targetOf(db::Connection& conn, const QString& ksno, const QString& column) {
    ImportTarget t;
    t.ksno = ksno.trimmed();
    t.column = column.trimmed();
    QString quoted;
    try {
        quoted = core::scores::quotedScoreColumn(conn, QStringLiteral("ks_CJMain"), t.column);
    } catch (const db::DbError&) {
        return t; // no score column: no course
    }
    t.courseNo =
        conn.scalar(QStringLiteral("select ") + quoted + QStringLiteral(" from ks_CJMain where KSNO = :KSNO"),
                    {{QStringLiteral("KSNO"), t.ksno}})
            .toString()
            .trimmed();
    return t;
}

QString otherSheetText(const ImportTarget& target, const QString& typedKsno) {
    // Trimmed and case-insensitive: " ab12" matches "AB12" and gives the empty text.
    if (typedKsno.trimmed().compare(target.ksno.trimmed(), Qt::CaseInsensitive) == 0) return {};
    return QStringLiteral("考试流水号“%1”不是打开导入窗口的成绩单（%2），不能导入！\n"
                          "成绩只导入到打开导入窗口的成绩单中。")
        .arg(typedKsno.trimmed(), target.ksno.trimmed());
}

// The "nothing imported" opening is used only when no score was taken and no row changed.
// Otherwise the heading depends on whether any score was refused.
QString applyMessage(const ApplyResult& r) {
    QString text =
        r.taken == 0 && r.changedRows == 0
            ? QStringLiteral("没有导入任何成绩，成绩单没有改动。")
            : (r.refused.isEmpty() ? QStringLiteral("成绩已成功导入！") : QStringLiteral("成绩导入完毕：")) +
                  QStringLiteral("共导入 %1 个成绩，%2 名学生的成绩有改动。").arg(r.taken).arg(r.changedRows);
    if (!r.missing.isEmpty())
        text += QStringLiteral("\n%1 名学生不在文件中，成绩未改动。").arg(r.missing.size());
    if (!r.unknown.isEmpty())
        text += QStringLiteral("\n文件中有 %1 个学号不在成绩单中，未导入。").arg(r.unknown.size());
    if (!r.refused.isEmpty()) {
        // The students to correct, by name; a long list ends in the status report.
        constexpr int kNamed = 10;
        text += QStringLiteral("\n以下 %1 名学生的成绩未导入，原成绩未改动：\n").arg(r.refused.size()) +
                r.refused.mid(0, kNamed).join(QLatin1Char('\n'));
        if (r.refused.size() > kNamed)
            text += QStringLiteral("\n……其余 %1 名见状态报告").arg(r.refused.size() - kNamed);
    }
    // The refresh hint is added only when some row was written.
    return r.changedRows > 0 ? text + QStringLiteral("\n请在原成绩单表格上刷新数据！") : text;
}

ApplyResult applyImport(db::Connection& conn, const QString& userCode, const ImportTarget& target,
                        const QString& typedKsno, bool failedNums, bool zongHeCP,
                        const QVector<UnreadableCell>& unreadable,
                        const std::function<void(int, int)>& progress) {
    ApplyResult res;
    const QString ksno = target.ksno.trimmed();
    try {
        // One transaction for the checks and the writes (a savepoint inside the caller's).
        db::Transaction tx(conn);
        // The user must be allowed to enter or change scores in one of the score-entry windows.
        auto canWrite = [&](const QString& windowKey) {
            // The right needs NoRight to be 0 and CanNew or CanEdit to be above 0; either of the
            // two windows is enough.
            const TmyUserFlag f = myGetThisUserFlag(userCode, windowKey, QString(), 1, &conn);
            return f.NoRight == 0 && (f.CanNew > 0 || f.CanEdit > 0);
        };
        if (!canWrite(QStringLiteral("fmcj_OneScore")) && !canWrite(QStringLiteral("fmCJ_ZHScore"))) {
            res.message = QStringLiteral("您没有录入或修改成绩的权限，不能导入成绩！");
            return res;
        }

        // Only into the sheet the calling window chose, one of the user's departments.
        res.message = otherSheetText(target, typedKsno);
        if (!res.message.isEmpty()) {
            res.badSheet = true;
            return res;
        }
        if (!isSheetOfUser(conn, userCode, ksno)) {
            res.message = kBadSheet;
            res.badSheet = true;
            return res;
        }

        QString column;
        QString sheetColumn;
        try {
            // The same column is quoted for the detail rows it writes and for the main row it
            // reads the course from; a rejection on either table means it is no score column.
            column = core::scores::quotedScoreColumn(conn, QStringLiteral("ks_CJDetail"), target.column);
            sheetColumn = core::scores::quotedScoreColumn(conn, QStringLiteral("ks_CJMain"), target.column);
        } catch (const db::DbError&) {
            res.message =
                QStringLiteral("成绩字段代码“%1”不是成绩单中的成绩列，不能导入！").arg(target.column);
            return res;
        }

        // ... and only into the course the column carried when the import was opened.
        const QString course = conn.scalar(QStringLiteral("select ") + sheetColumn +
                                               QStringLiteral(" from ks_CJMain where KSNO = :KSNO"),
                                           {{QStringLiteral("KSNO"), ksno}})
                                   .toString()
                                   .trimmed();
        if (target.courseNo.isEmpty() || course.compare(target.courseNo, Qt::CaseInsensitive) != 0) {
            res.message =
                target.courseNo.isEmpty()
                    ? QStringLiteral("成绩字段“%1”在成绩单中没有对应的课程，不能导入！").arg(target.column)
                    : QStringLiteral("成绩字段“%1”现在已不是课程[%2]的成绩列，不能导入！\n"
                                     "请关闭导入窗口，在成绩单中重新打开。")
                          .arg(target.column, target.courseNo);
            return res;
        }

        // An audited course is locked (read so that no audit can be set beside this write).
        if (core::scores::auditedCoursesOf(conn, ksno).contains(course, Qt::CaseInsensitive)) {
            res.message = QStringLiteral("该课程的成绩已审核，不能导入！已审核成绩不能修改。");
            return res;
        }
        // The course's grading system, read as text, decides for each score through
        // fitsGradingSystem and gives maxMark for the refusal text.
        const QString grading =
            conn.scalar(QStringLiteral(
                            "select JiFenZhi_ID from ks_CJNote where KSNO = :KSNO and CourseNO = :CourseNO"),
                        {{QStringLiteral("KSNO"), ksno}, {QStringLiteral("CourseNO"), course}})
                .toString();

        // Unreadable cells keyed by student, with the first cell of each student kept, as the
        // staged rows below keep the first row.
        QHash<QString, QString> unreadableText;
        for (const UnreadableCell& c : unreadable) {
            const QString key = studentKey(c.studentNo);
            if (!key.isEmpty() && !unreadableText.contains(key)) unreadableText.insert(key, c.text);
        }

        struct Staged {
            QVariant score, failed, zongHe;
        };
        QHash<QString, Staged> staged;
        QStringList stagedOrder;
        useOwnStaging(conn);
        {
            db::Command c(
                conn, QStringLiteral("select StudentNO, Score, FailedNums, ZongHeCPScore from Mod_ExternalCJ "
                                     "where KSNO = :KSNO order by RowID"));
            c.bind(QStringLiteral("KSNO"), ksno);
            c.exec();
            while (c.next()) {
                const QString key = studentKey(c.value(0));
                if (key.isEmpty() || staged.contains(key)) continue; // the first row of a student counts
                staged.insert(key, {c.value(1), c.value(2), c.value(3)});
                // The trimmed number in its own case is kept in file order for the unknown list.
                stagedOrder << c.value(0).toString().trimmed();
            }
        }

        struct Row {
            QString studentNo, name;
            QVariant score, failed, zongHe;
        };
        // Sheet rows in SN_NO, then StudentNO order; progress and the missing list follow this
        // order.
        QVector<Row> rows;
        {
            db::Command c(
                conn, QStringLiteral("select StudentNO, StudentName, ") + column +
                          QStringLiteral(", FailedNums, ZongHeCPScore from ks_CJDetail where KSNO = :KSNO "
                                         "order by SN_NO, StudentNO"));
            c.bind(QStringLiteral("KSNO"), ksno);
            c.exec();
            while (c.next())
                rows.append({c.value(0).toString(), c.value(1).toString().trimmed(), c.value(2), c.value(3),
                             c.value(4)});
        }

        // The SET clause is built once. The score is always set, and the flags decide whether the
        // other two columns are written at all.
        QString set = column + QStringLiteral(" = :Score");
        if (failedNums) set += QStringLiteral(", FailedNums = :FailedNums");
        if (zongHeCP) set += QStringLiteral(", ZongHeCPScore = :ZongHeCPScore");
        db::Command upd(conn, QStringLiteral("update ks_CJDetail set ") + set +
                                  QStringLiteral(" where KSNO = :KSNO and StudentNO = :StudentNO"));
        QSet<QString> onSheet;
        for (int i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const QString key = studentKey(r.studentNo);
            const QString who = (r.studentNo.trimmed() + QLatin1Char(' ') + r.name).trimmed();
            onSheet.insert(key);
            // Called for every sheet row, including the skipped ones: with 40 rows it runs (1,40)
            // to (40,40).
            if (progress) progress(i + 1, static_cast<int>(rows.size()));
            auto it = staged.constFind(key);
            // A student with no staged row is listed and keeps all values.
            if (it == staged.constEnd()) {
                res.missing << who;
                continue;
            }
            // The score: a fitting one is taken; an empty cell keeps the stored score; a cell that is
            // no score, or one out of the course's range, keeps it too and names the student.
            bool scoreTaken = false;
            const std::optional<qint64> fileScore = cents(it->score);
            if (fileScore) {
                const double value = static_cast<double>(*fileScore) / 100.0;
                if (core::scores::fitsGradingSystem(value, grading)) {
                    scoreTaken = true;
                    ++res.taken;
                } else {
                    res.refused << who + QStringLiteral("：“%1”超出范围（0～%2）")
                                             .arg(core::scores::displayScore(value))
                                             .arg(core::scores::maxMark(grading));
                }
            } else if (unreadableText.contains(key)) {
                res.refused << who + QStringLiteral("：“%1”不是成绩").arg(unreadableText.value(key));
            }
            // A null staged value counts as 0 for both numbers.
            const qint64 newFailed = whole(it->failed).value_or(0);
            const qint64 newZongHe = cents(it->zongHe).value_or(0);
            // The row is skipped when every part that would be written already matches: scores are
            // compared in hundredths, and a score not taken counts as matching. With both flags
            // off and a refused score, nothing is written.
            const bool same = (!scoreTaken || cents(r.score) == fileScore) &&
                              (!failedNums || whole(r.failed) == newFailed) &&
                              (!zongHeCP || cents(r.zongHe) == newZongHe);
            if (same) continue;
            // A score not taken is written back as stored, a null one as a typed null double, so
            // only the flagged columns change.
            upd.bind(QStringLiteral("Score"), scoreTaken ? QVariant(static_cast<double>(*fileScore) / 100.0)
                                              : r.score.isNull() ? QVariant(QMetaType(QMetaType::Double))
                                                                 : r.score);
            if (failedNums) upd.bind(QStringLiteral("FailedNums"), static_cast<int>(newFailed));
            if (zongHeCP) upd.bind(QStringLiteral("ZongHeCPScore"), static_cast<double>(newZongHe) / 100.0);
            upd.bind(QStringLiteral("KSNO"), ksno);
            upd.bind(QStringLiteral("StudentNO"), r.studentNo);
            upd.exec();
            ++res.changedRows;
        }
        // s is already trimmed, so its upper case equals the studentKey the sheet rows were put in
        // onSheet with.
        for (const QString& s : stagedOrder)
            if (!onSheet.contains(s.toUpper())) res.unknown << s;
        tx.commit();
    } catch (const db::DbError& e) {
        // Any DbError in the checks or the writes lands here with ok false.
        res.message = QStringLiteral("成绩导入出错！原因：\n") + failureCause(e.text());
        return res;
    }
    // ok and the summary are set only after commit.
    res.ok = true;
    res.message = applyMessage(res);
    return res;
}

} // namespace tavu::examscores
