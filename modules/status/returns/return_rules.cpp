/*
 * Builds the queries of the two return windows and applies a return. Each ReturnKind names a
 * document table and a bs_Student flag column. Every query builder joins the department rights
 * filter's SQL and merges the filter's parameters with its own. applyReturn checks the user's
 * rights and the input, then looks up the new class's department. For each distinct student it
 * marks the documents returned, moves the student into the new class, writes a history row and
 * adjusts the class head counts. All of this runs in one transaction, which is committed only
 * after every step has succeeded.
 */
#include "modules/status/returns/return_rules.h"

#include "common/core/maintenance.h"
#include "libs/approval/fendrix_api.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/transaction.h"

#include <QSet>
#include <exception>

namespace tavu::vardosi {

namespace {

// The condition of an open document: not returned yet (ReturnID NULL or 'F').
const QString kOpen = QStringLiteral(" ((ReturnID is Null) or (ReturnID=:ReturnOpen)) ");
// This value is bound as :ReturnOpen, not written into the SQL text, so every statement that
// embeds kOpen must also bind this parameter; each builder here merges it.
const QString kOpenValue = QStringLiteral("F");

// Puts a fixed prefix and the error's text on two lines, the shape of each database failure that
// applyReturn reports.
QString failure(const QString& prefix, const std::exception& e) {
    return prefix + QLatin1Char('\n') + core::errorTextOf(e);
}

} // namespace

// Built once on the first call and returned by reference, so callers can keep the reference.
const ReturnKind& resumeKind() {
    static const ReturnKind k{QStringLiteral("fmxj_Resume"), QStringLiteral("休学学生复学"),
                              QStringLiteral("xj_Suspend"), QStringLiteral("IsSuspend"),
                              QStringLiteral("以下只会显示有休学的学生相关信息。")};
    return k;
}

// This is the only kind whose flag text matches the IsDropOut test in applyReturn, so only its
// returns can find a student who is already out of the head count.
const ReturnKind& dropOutBackKind() {
    static const ReturnKind k{QStringLiteral("fmxj_DropOutBack"), QStringLiteral("退学/开除/流失  复学"),
                              QStringLiteral("xj_DropOut"), QStringLiteral("IsDropOut"),
                              QStringLiteral("以下只会显示因[退学/开除/流失/伤亡]而离校的学生相关信息。")};
    return k;
}

// Lists the open documents of the permitted departments, ordered by class and then by student; the
// rights parameters are merged with ReturnOpen bound to 'F'.
BoundQuery openDocumentsQuery(const ReturnKind& kind, const DeptRightsFilter& rights) {
    return {QStringLiteral("select * from ") + kind.table + QStringLiteral(" where ") + kOpen +
                QStringLiteral(" and DepartNO in ") + rights.sql +
                QStringLiteral(" order by ClassNO, StudentNO"),
            rights.merged({{QStringLiteral("ReturnOpen"), kOpenValue}})};
}

// Uses the same open-document condition, narrowed to one student; the student number is trimmed
// before it is bound.
BoundQuery studentDocumentsQuery(const ReturnKind& kind, const QString& studentNo,
                                 const DeptRightsFilter& rights) {
    return {QStringLiteral("select * from ") + kind.table + QStringLiteral(" where ") + kOpen +
                QStringLiteral(" and StudentNO=:StudentNO and DepartNO in ") + rights.sql,
            rights.merged({{QStringLiteral("ReturnOpen"), kOpenValue},
                           {QStringLiteral("StudentNO"), studentNo.trimmed()}})};
}

// The statement adds no parameters of its own, so only the rights filter's parameters are passed.
BoundQuery departmentsQuery(const DeptRightsFilter& rights) {
    return {QStringLiteral("select DepartNO, DepartName from bs_Depart where DepartNO in ") + rights.sql +
                QStringLiteral(" order by DepartNO"),
            rights.params};
}

// Lists the department's classes that have at least one document of this kind. The exists subquery
// does not test ReturnID, so classes whose documents are all returned are listed too.
BoundQuery documentClassesQuery(const ReturnKind& kind, const QString& departNo,
                                const DeptRightsFilter& rights) {
    return {
        QStringLiteral("select distinct c.ClassNO, c.ClassName from bs_Class c where c.DepartNO=:DepartNO "
                       "and c.DepartNO in ") +
            rights.sql + QStringLiteral(" and exists (select 1 from ") + kind.table +
            QStringLiteral(" d where d.ClassNO=c.ClassNO) order by c.ClassNO"),
        rights.merged({{QStringLiteral("DepartNO"), departNo.trimmed()}})};
}

// Unlike the class list, this keeps only students with an open document in the class. Rights are
// checked against the document's department, not the student's.
BoundQuery openStudentsQuery(const ReturnKind& kind, const QString& classNo, const DeptRightsFilter& rights) {
    return {
        QStringLiteral("select s.StudentNO, s.StudentName from bs_Student s where exists (select 1 from ") +
            kind.table + QStringLiteral(" d where d.StudentNO=s.StudentNO and d.ClassNO=:ClassNO and ") +
            kOpen + QStringLiteral(" and d.DepartNO in ") + rights.sql +
            QStringLiteral(") order by s.StudentNO"),
        rights.merged(
            {{QStringLiteral("ClassNO"), classNo.trimmed()}, {QStringLiteral("ReturnOpen"), kOpenValue}})};
}

// Lists every class of the department, with no rights filter and no document test.
BoundQuery newClassesQuery(const QString& departNo) {
    return {
        QStringLiteral("select ClassNO, ClassName from bs_Class where DepartNO=:DepartNO order by ClassNO"),
        {{QStringLiteral("DepartNO"), departNo.trimmed()}}};
}

ReturnOutcome applyReturn(db::Connection& conn, const ReturnKind& kind, const ReturnRequest& request,
                          const TmyUserFlag& rights) {
    // Refuses before any database work when the user has no right at all or no edit right.
    if (rights.NoRight != 0 || rights.CanEdit == 0) return {core::kNoEditRight};
    if (request.rows.isEmpty()) return {kReturnNoRows};
    const QString newClass = request.newClassNo.trimmed();
    if (newClass.isEmpty()) return {kReturnNoNewClass};
    // An invalid return date falls back to today. The chosen date is used both for FactReturnDate
    // and for the history row.
    const QDate date = request.returnDate.isValid() ? request.returnDate : QDate::currentDate();

    // Each failure below returns before tx.commit, so none of its writes is committed by this
    // function.
    db::Transaction tx(conn);
    // The new class names its department: the student joins both, as an approved class change does.
    QVariant newDepart;
    try {
        newDepart = conn.scalar(QStringLiteral("select DepartNO from bs_Class where ClassNO=:ClassNO"),
                                {{QStringLiteral("ClassNO"), newClass}});
    } catch (const std::exception& e) {
        return {failure(QStringLiteral("更新[学生表]时出错！原因："), e)};
    }
    // A null department stops the return before any student is touched; the message ends with the
    // trimmed class code.
    if (newDepart.isNull()) return {kReturnUnknownClass + newClass};
    const QString newDepartNo = newDepart.toString().trimmed();

    // A student listed with several documents comes back once.
    QSet<QString> done;
    for (const ReturnRow& row : request.rows) {
        const QString studentNo = row.studentNo.trimmed();
        // Duplicates are matched on the upper-cased number: rows "s01" and "S01" count as one
        // student, and only the first of those rows is used.
        if (done.contains(studentNo.toUpper())) continue;
        done.insert(studentNo.toUpper());
        try {
            // Marks every document of the student in this table as returned, not only the open
            // ones, and records the new department, class and return date.
            db::Command close(conn,
                              QStringLiteral("Update ") + kind.table +
                                  QStringLiteral(" set ReturnID=:ReturnID, NewDepartNO=:NewDepartNO, "
                                                 "NewClassNO=:NewClassNO, FactReturnDate=:FactReturnDate "
                                                 "where StudentNO=:StudentNO"));
            close.bind(QStringLiteral("ReturnID"), QStringLiteral("T"))
                .bind(QStringLiteral("NewDepartNO"), newDepartNo)
                .bind(QStringLiteral("NewClassNO"), newClass)
                .bind(QStringLiteral("FactReturnDate"), date)
                .bind(QStringLiteral("StudentNO"), studentNo);
            close.exec();
        } catch (const std::exception& e) {
            return {failure(QStringLiteral("更新[学生休学/复学表]时出错！原因："), e)};
        }
        // The class he leaves and whether its head count still holds him (an approved drop-out took
        // him out of it; a suspension never does).
        bool exists = false;
        bool counted = false;
        QString oldClass = row.classNo.trimmed();
        try {
            db::Command student(conn, QStringLiteral("select ClassNO, ") + kind.flagColumn +
                                          QStringLiteral(" from bs_Student where StudentNO=:StudentNO"));
            student.bind(QStringLiteral("StudentNO"), studentNo);
            student.exec();
            if (student.next()) {
                exists = true;
                // The class stored in bs_Student takes precedence; the row's class is kept only
                // when the stored class is empty.
                if (!student.value(0).toString().trimmed().isEmpty())
                    oldClass = student.value(0).toString().trimmed();
                // counted is always true for a suspension. For a drop-out it is false only when
                // IsDropOut is 1; for example, IsDropOut=1 gives counted=false, so the old class
                // is not decremented.
                counted = kind.flagColumn.compare(QLatin1String("IsDropOut"), Qt::CaseInsensitive) != 0 ||
                          student.value(1).toInt() != 1;
            }
            // Clears the kind's flag, marks the student as in school again and moves them to the
            // new class and department.
            db::Command update(conn, QStringLiteral("Update bs_Student set ") + kind.flagColumn +
                                         QStringLiteral("=0, XJUnusual=:XJUnusual, NotInSCH=:NotInSCH, "
                                                        "ClassNO=:ClassNO, DepartNO=:DepartNO "
                                                        "where StudentNO=:StudentNO"));
            update.bind(QStringLiteral("XJUnusual"), QStringLiteral("已复学"))
                .bind(QStringLiteral("NotInSCH"), QStringLiteral("F"))
                .bind(QStringLiteral("ClassNO"), newClass)
                .bind(QStringLiteral("DepartNO"), newDepartNo)
                .bind(QStringLiteral("StudentNO"), studentNo);
            update.exec();
        } catch (const std::exception& e) {
            return {failure(QStringLiteral("更新[学生表]时出错！原因："), e)};
        }
        try {
            db::Command history(conn, QStringLiteral("Insert into xj_Unusal (ClassNO, StudentNO, TheDate, "
                                                     "ItemName, Remark) values (:ClassNO, :StudentNO, "
                                                     ":TheDate, :ItemName, :Remark)"));
            // The history row records the class the student leaves, not the new class.
            history.bind(QStringLiteral("ClassNO"), oldClass)
                .bind(QStringLiteral("StudentNO"), studentNo)
                .bind(QStringLiteral("TheDate"), date)
                .bind(QStringLiteral("ItemName"), QStringLiteral("复学"))
                .bind(QStringLiteral("Remark"), QStringLiteral("已复学"));
            history.exec();
        } catch (const std::exception& e) {
            return {failure(QStringLiteral("更新[学生学籍异动表]时出错！原因："), e)};
        }
        // A student with no bs_Student row still gets the document update and the history row, but
        // no head count change.
        if (!exists) continue;
        try {
            // Worked cases: a counted student moving from A to B lowers A and raises B; a counted
            // student staying in A changes nothing; an uncounted drop-out staying in A raises A
            // once.
            const bool sameClass = oldClass.compare(newClass, Qt::CaseInsensitive) == 0;
            if (counted && !sameClass) approval::changeHeadCount(conn, oldClass, false);
            if (!counted || !sameClass) approval::changeHeadCount(conn, newClass, true);
        } catch (const std::exception& e) {
            return {failure(QStringLiteral("更改班级人数时出错！原因："), e)};
        }
    }
    try {
        // A commit failure is reported with the document table's message.
        tx.commit();
    } catch (const std::exception& e) {
        return {failure(QStringLiteral("更新[学生休学/复学表]时出错！原因："), e)};
    }
    return {};
}

} // namespace tavu::vardosi
