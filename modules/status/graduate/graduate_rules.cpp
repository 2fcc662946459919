/*
 * Carries the database side of class graduation. The search reads bs_Class for classes not yet
 * graduated in the departments the user may see. Graduation writes one xj_Graduate row per ticked
 * class and marks each class graduated. The undo is hooked into the maintenance core, so deleting
 * a graduation row clears its class's mark. searchGraduateClasses builds its statement from the
 * filter and binds the rights' parameters along with its own; graduateClasses runs every class in
 * one transaction and turns each exception into a message text.
 */
#include "modules/status/graduate/graduate_rules.h"

#include "common/core/maintenance.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

#include <exception>

namespace tavu::vardosi {

namespace {

// Reads a column of the command's current row as trimmed text; a null value comes back as an empty
// string.
QString text(const db::Command& c, const char* column) {
    return c.value(QString::fromLatin1(column)).toString().trimmed();
}

// A date column as read from either database (a date, a date-time or its ISO text).
QDate dateOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    // Any other value is read as text and only its first ten characters are parsed, so a text like
    // "YYYY-MM-DD hh:mm:ss" keeps its date part; text that does not parse gives an invalid date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Puts the caller's heading above the exception's own text, on two lines.
QString failure(const QString& prefix, const std::exception& e) {
    return prefix + QLatin1Char('\n') + core::errorTextOf(e);
}

} // namespace

GraduateSearch searchGraduateClasses(db::Connection& conn, const GraduateFilter& filter, int currentYear,
                                     const DeptRightsFilter& rights) {
    GraduateSearch out;
    // With neither radio button checked, the search refuses before any statement is built or run.
    if (filter.mode == GraduateFilter::Mode::None) {
        out.refusal = kGraduateNoMode;
        return out;
    }
    QString sql = QStringLiteral(
        "Select IsGraduated, a.DepartNO, ClassNO, ClassName, MasterName, InDate, StudyYears, ManNum, "
        "b.DepartName from bs_Class AS a LEFT JOIN bs_Depart AS b ON a.DepartNO = b.DepartNO "
        "where (a.IsGraduated=0 or a.IsGraduated is Null) and a.DepartNO in ");
    // The rights text follows "in" directly, and its parameters seed the map that the filter's own
    // parameters are added to, so both are bound through the one loop below.
    sql += rights.sql;
    QVariantMap params = rights.params;
    bool condition = false;
    const bool automatic = filter.mode == GraduateFilter::Mode::Automatic;
    if (automatic) {
        // classes due to graduate: entry year + years of study no later than the current year
        // (overdue ones included); the entry year is taken on this side, so both databases compare
        // alike
        sql += QStringLiteral(" and InDate is not Null and StudyYears is not Null");
        // The year test itself runs as the rows are read (see below); this only keeps the rows
        // that have both values.
        condition = true;
    } else {
        if (filter.byInDate) {
            sql += QStringLiteral(" and InDate>=:Date1 and InDate<:Date2");
            params.insert(QStringLiteral("Date1"), filter.inFrom);
            // Date2 is one day past inTo and compared with "<", so an entry on the last day still
            // matches even if the column carries a time of day.
            params.insert(QStringLiteral("Date2"), filter.inTo.addDays(1)); // the end day included
            condition = true;
        }
        if (filter.byDepart) {
            sql += QStringLiteral(" and a.DepartNO=:DepartNO");
            params.insert(QStringLiteral("DepartNO"), filter.departNo.trimmed());
            condition = true;
        }
        if (filter.byClass) {
            sql += QStringLiteral(" and a.ClassNO=:ClassNO");
            params.insert(QStringLiteral("ClassNO"), filter.classNo.trimmed());
            condition = true;
        }
    }
    // With no condition the statement still runs but returns no rows: a manual search with nothing
    // ticked gives an empty list and not a refusal.
    if (!condition) sql += QStringLiteral(" and 1=2");
    sql += QStringLiteral(" order by a.DepartNO, ClassNO");

    db::Command cmd(conn, sql);
    // Every parameter, from the rights and from the filter, is bound by its name.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        cmd.bind(it.key(), it.value());
    cmd.exec();
    while (cmd.next()) {
        GraduateClass c;
        c.departNo = text(cmd, "DepartNO");
        c.departName = text(cmd, "DepartName");
        c.classNo = text(cmd, "ClassNO");
        c.className = text(cmd, "ClassName");
        c.masterName = text(cmd, "MasterName");
        const QDate in = dateOf(cmd.value(QStringLiteral("InDate")));
        // A missing or unparsable entry date is stored as a null QVariant, which the window shows
        // as an empty cell.
        c.inDate = in.isValid() ? QVariant(in) : QVariant();
        c.studyYears = cmd.value(QStringLiteral("StudyYears"));
        c.manNum = cmd.value(QStringLiteral("ManNum"));
        // Automatic mode filters here. An entry year of 2020 with 3 years of study gives 2023, so
        // the class is kept when currentYear is 2023 or later and skipped in 2022.
        if (automatic && (!in.isValid() || in.year() + c.studyYears.toInt() > currentYear)) continue;
        out.classes << c;
    }
    return out;
}

QString graduateClasses(db::Connection& conn, const QStringList& classNos, const QDate& graduateDate,
                        const QString& opMan) {
    // With nothing ticked, the refusal text is returned before any transaction is opened.
    if (classNos.isEmpty()) return kGraduateNoneTicked;
    // An invalid date falls back to today's local date, which then serves both as the graduation
    // date and as the operation date.
    const QDate date = graduateDate.isValid() ? graduateDate : QDate::currentDate();
    const QString man = opMan.trimmed();
    // All classes share this one transaction, and it is committed only after the loop has
    // finished.
    db::Transaction tx(conn);
    for (const QString& classNo : classNos) {
        try {
            db::Command read(conn, QStringLiteral("Select DepartNO, ClassNO, ClassName, MasterName, InDate, "
                                                  "StudyYears, ManNum from bs_Class where ClassNO=:ClassNO"));
            read.bind(QStringLiteral("ClassNO"), classNo.trimmed());
            read.exec();
            if (!read.next()) continue; // removed meanwhile: nothing to graduate
            const QDate in = dateOf(read.value(QStringLiteral("InDate")));
            db::Command ins(
                conn,
                QStringLiteral("Insert into xj_Graduate (DepartNO, ClassNO, ClassName, MasterName, ManNum, "
                               "GraduateManNum, InDate, GraduateDate, OPID, OPDate, OPMan, CheckID, "
                               "CheckMan) Values (:DepartNO, :ClassNO, :ClassName, :MasterName, :ManNum, "
                               ":GraduateManNum, :InDate, :GraduateDate, :OPID, :OPDate, :OPMan, "
                               ":CheckID, :CheckMan)"));
            // The head count is read once and bound twice, so the number of graduates starts out
            // equal to the original head count.
            const QVariant manNum = read.value(QStringLiteral("ManNum"));
            ins.bind(QStringLiteral("DepartNO"), text(read, "DepartNO"))
                .bind(QStringLiteral("ClassNO"), text(read, "ClassNO"))
                .bind(QStringLiteral("ClassName"), text(read, "ClassName"))
                .bind(QStringLiteral("MasterName"), text(read, "MasterName"))
                .bind(QStringLiteral("ManNum"), manNum)
                .bind(QStringLiteral("GraduateManNum"), manNum)
                .bind(QStringLiteral("InDate"),
                      in.isValid() ? QVariant(in) : QVariant(QMetaType(QMetaType::QDate)))
                .bind(QStringLiteral("GraduateDate"), date)
                .bind(QStringLiteral("OPID"), QStringLiteral("T"))
                .bind(QStringLiteral("OPDate"), date)
                .bind(QStringLiteral("OPMan"), man)
                .bind(QStringLiteral("CheckID"), QStringLiteral("T"))
                .bind(QStringLiteral("CheckMan"), man);
            ins.exec();
        } catch (const std::exception& e) {
            // An error returns at once without committing, so the rows of any earlier classes go
            // back together with this one.
            return failure(QStringLiteral("保存到[毕业班数据库]时出错！原因"), e);
        }
        // The mark has its own try block so that a failure here reports the class table and not
        // the graduation table.
        try {
            db::Command mark(
                conn,
                QStringLiteral("update bs_Class set IsGraduated=1, OutDate=:OutDate where ClassNO=:ClassNO"));
            // OutDate takes the same date that was written as GraduateDate.
            mark.bind(QStringLiteral("OutDate"), date).bind(QStringLiteral("ClassNO"), classNo.trimmed());
            mark.exec();
        } catch (const std::exception& e) {
            return failure(QStringLiteral("更新[班级基本信息]时出错！原因："), e);
        }
    }
    try {
        // A failing commit is reported with the heading of the graduation table.
        tx.commit();
    } catch (const std::exception& e) {
        return failure(QStringLiteral("保存到[毕业班数据库]时出错！原因"), e);
    }
    // An empty text tells the caller that every class was graduated.
    return {};
}

QString graduateUndoQuestion() {
    return QStringLiteral("执行删除操作后，系统将：\n1. 在毕业班信息表里删除当前记录；\n"
                          "2. 在班级信息表里取消该班级的毕业标志位。\n确认删除吗？");
}

void applyGraduateRules(core::Maintenance& m) {
    // The list is written by the graduation's own statements; the core only deletes from it.
    m.duplicateKeyField.clear();
    // The core runs this for the row it deletes, on the same connection; it clears the graduated
    // mark and OutDate of that row's class.
    m.cascade = [](db::Connection& conn, const db::DataSet& ds, int row) {
        // The ClassNO column is looked up by name on every call, so the column order of the list
        // does not matter.
        const int col = ds.fieldIndex(QStringLiteral("ClassNO"));
        db::Command undo(
            conn, QStringLiteral("Update bs_Class set IsGraduated=0, OutDate=NULL where ClassNO=:ClassNO"));
        undo.bind(QStringLiteral("ClassNO"), ds.value(row, col).toString().trimmed());
        undo.exec();
    };
}

} // namespace tavu::vardosi
