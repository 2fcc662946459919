/*
 * Turns the search window's criteria into one bound SELECT, and carries out the comprehensive
 * student delete. studentSearchQuery appends one condition per ticked criterion through addText,
 * stops adding after the first refusal, then limits the rows to the user's departments and orders
 * them. studentDeleteGroups lists the tables of each delete group in run order.
 * studentDeleteRefusal checks department rights, either against the student table or, when the
 * student is gone from it, against the rows about to be deleted. deleteStudentInfo runs that check
 * and then deletes group by group inside one transaction. Table names are compared in lower case
 * against the connection's own table list, and tables the database lacks are skipped.
 */
#include "modules/base/stdsearch/stdsearch_rules.h"

#include "common/core/maintenance.h"
#include "common/core/tabledesc.h"
#include "common/depttree.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/transaction.h"

#include <QSet>

namespace tavu::prandel {

// The edition is fixed by a flag in the window names, not read from the database.
bool isBureauEdition(const StudentWindowNames& n) {
    return n.bureauBuild;
}

namespace {

// Adds " and <column>=:<param>", or the like of a part when the criterion is not exact. A text with a
// control character (a NUL pasted from elsewhere) is no text any student holds: both databases end a
// text at a NUL, so "%<NUL>%" would find every student; the search is refused instead.
void addText(StudentSearchQuery& q, const TextCriterion& c, const QString& column, bool canBePart,
             const QString& caption) {
    // Unticked criteria add nothing. Once a refusal is set, later criteria add nothing either, so
    // the first offending criterion in window order is the one reported.
    if (!c.on || !q.refusal.isEmpty()) return;
    // The parameter name follows the column. Example: StudentName binds as :SeekStudentName. The
    // class column comes from n.classNo, so its parameter follows the edition's column name.
    const QString param = QStringLiteral("Seek") + column;
    // Only the trimmed text is matched and checked. A criterion of spaces alone therefore binds an
    // empty string.
    const QString text = c.text.trimmed();
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control) {
            q.refusal = controlCharRefusal(caption);
            return;
        }
    }
    // Part matching applies only where the caller allows it and the exact box is unticked. The
    // dialect supplies both the condition and the pattern for the database in use.
    if (canBePart && !c.exact) {
        q.sql += QStringLiteral(" and ") + db::Dialect::containsText(column, QLatin1Char(':') + param);
        q.params.insert(param, db::Dialect::containsPattern(text));
    } else {
        q.sql += QStringLiteral(" and ") + column + QStringLiteral("=:") + param;
        q.params.insert(param, text);
    }
}

} // namespace

StudentSearchQuery studentSearchQuery(const StudentWindowNames& n, const StudentSearchCriteria& c,
                                      const DeptRightsFilter& rights) {
    StudentSearchQuery q;
    // Sex ticked with neither choice is refused before any SQL is built, so sql is left empty.
    if (c.sexOn && c.sex == SexChoice::None) {
        q.refusal = kNoSexChosen;
        return q;
    }
    // The always-true 1=1 lets every later condition start with " and", whichever criteria are
    // ticked.
    q.sql = QStringLiteral("Select * from ") + n.studentTable + QStringLiteral(" where 1=1  ");
    // Department, class and number always match exactly, whatever their exact flag holds.
    addText(q, c.depart, QStringLiteral("DepartNO"), false, QStringLiteral("系部/学部"));
    addText(q, c.classNo, n.classNo, false, QStringLiteral("班级代码"));
    addText(q, c.studentNo, QStringLiteral("StudentNO"), false, QStringLiteral("学号"));
    addText(q, c.name, QStringLiteral("StudentName"), true, QStringLiteral("姓名"));
    if (c.sexOn) {
        q.sql += QStringLiteral(" and Sex=:SeekSex");
        q.params.insert(QStringLiteral("SeekSex"),
                        c.sex == SexChoice::Male ? QStringLiteral("男") : QStringLiteral("女"));
    }
    addText(q, c.nation, QStringLiteral("Nation"), false, QStringLiteral("民族"));
    addText(q, c.league, QStringLiteral("League"), false, QStringLiteral("政治面貌"));
    addText(q, c.jiGuan, QStringLiteral("JiGuan"), true, QStringLiteral("籍贯"));
    addText(q, c.bodyId, QStringLiteral("BodyID"), false, QStringLiteral("身份证号"));
    addText(q, c.zipCode, QStringLiteral("ZipCode"), false, QStringLiteral("邮编"));
    addText(q, c.address, QStringLiteral("Address"), true, QStringLiteral("家庭住址"));
    if (c.birthOn) {
        // The last day counts whole, whatever time of day a birth date was stored with.
        q.sql += QStringLiteral(" and BirthDay >=:SeekBirthFrom and BirthDay <:SeekBirthBefore");
        q.params.insert(QStringLiteral("SeekBirthFrom"), c.birthFrom);
        // Example: a range ending on the 31st of March binds a bound before the 1st of April, so a
        // birth stored at 14:00 on the 31st still matches.
        q.params.insert(QStringLiteral("SeekBirthBefore"), c.birthTo.addDays(1));
    }
    addText(q, c.fromSchool, QStringLiteral("FromSchool"), true, QStringLiteral("来源学校"));
    addText(q, c.parentName, QStringLiteral("ParentName"), true, QStringLiteral("家长姓名"));
    // Lodging is searched only in the school build. Boarders are stored as '1' and day students as
    // '0'; [空] matches null or blank codes.
    if (c.lodgeOn && !isBureauEdition(n)) {
        if (c.lodge == LodgeChoice::Empty) {
            q.sql += QStringLiteral(" and  ( LodgeCode is Null or LodgeCode='')");
        } else {
            q.sql += QStringLiteral(" and LodgeCode=:SeekLodgeCode");
            q.params.insert(QStringLiteral("SeekLodgeCode"),
                            c.lodge == LodgeChoice::Boarder ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    // A refusal raised by addText returns a partly built statement, so callers must check refusal
    // before running sql.
    if (!q.refusal.isEmpty()) return q;
    // A user bound to departments finds only their students; the others find every student.
    if (!rights.params.isEmpty()) {
        // merged adds the filter's own parameters to the criteria's parameters, so one bind covers
        // both.
        q.sql += QStringLiteral(" and DepartNO in ") + rights.sql;
        q.params = rights.merged(q.params);
    }
    // The class column is the edition's own, so the ordering works in either build.
    q.sql += QStringLiteral(" order by DepartNO,") + n.classNo + QStringLiteral(",StudentNO");
    return q;
}

// The vector order is the order the delete runs, starting with the student table itself. Scores
// and the make-up list share one step text, so both show the same status line.
QVector<StudentDeleteGroupInfo> studentDeleteGroups(const StudentWindowNames& n) {
    const QString scoreStep = QStringLiteral("正在成绩信息......");
    return {
        {DeleteBaseInfo,
         QStringLiteral("正在基本信息......"),
         {n.studentTable, QStringLiteral("xj_STDHistoryEdu"), QStringLiteral("bs_StdFamily"),
          QStringLiteral("xj_XJCardYD"), QStringLiteral("xjCard_SumScore"),
          QStringLiteral("xjCard_ZongHeCP")}},
        {DeleteStatus,
         QStringLiteral("正在学籍异动信息......"),
         {QStringLiteral("xj_TurnSchIn"), QStringLiteral("xj_TurnSchOut"), QStringLiteral("xj_TurnClass"),
          QStringLiteral("xj_Unusal"), QStringLiteral("xj_Suspend"), QStringLiteral("xj_BorrIn"),
          QStringLiteral("xj_BorrOut"), QStringLiteral("xj_FailGrade"), QStringLiteral("xj_DropOut"),
          QStringLiteral("xj_Award_Punish")}},
        {DeleteScores,
         scoreStep,
         {QStringLiteral("ks_CJDetail"), QStringLiteral("ks_CJDetail_XueF"),
          QStringLiteral("ks_CJDetail_JiD")}},
        {DeleteMakeUp, scoreStep, {QStringLiteral("ks_BukaoList")}},
        {DeleteGradScores, QStringLiteral("正在毕业成绩信息......"), {QStringLiteral("ks_BiYeCJ")}},
    };
}

QString visibleStudentName(db::Connection& conn, const StudentWindowNames& n, const QString& studentNo,
                           const DeptRightsFilter& rights) {
    const QString number = studentNo.trimmed();
    // An empty or all-space number returns "" without touching the database.
    if (number.isEmpty()) return {};
    QString sql = QStringLiteral("Select StudentName from ") + n.studentTable +
                  QStringLiteral(" Where StudentNO=:StudentNO");
    // With no rights parameters the user sees every department, and no filter is added.
    if (!rights.params.isEmpty()) sql += QStringLiteral(" and DepartNO in ") + rights.sql;
    db::Command c(conn, sql);
    c.bind(QStringLiteral("StudentNO"), number);
    rights.bindTo(c);
    const QVariant v = c.scalar();
    // No matching row gives a null scalar, returned as "".
    return v.isNull() ? QString() : v.toString().trimmed();
}

namespace {

// Names are lowered so that a difference in case between the group lists and the database's names
// does not hide a table.
QSet<QString> lowerTableNames(db::Connection& conn) {
    QSet<QString> names;
    for (const QString& t : conn.tables())
        names.insert(t.toLower());
    return names;
}

} // namespace

QString studentDeleteRefusal(db::Connection& conn, const StudentWindowNames& n, const QString& studentNo,
                             int groups, const DeptRightsFilter& rights) {
    // A user without department limits is never refused.
    if (rights.params.isEmpty()) return {};
    const QString number = studentNo.trimmed();
    const QString refusal =
        QStringLiteral("学号[%1]的学生不属于您有权访问的%2，不能删除！").arg(number, n.departCaption);
    const QVariantMap own{{QStringLiteral("StudentNO"), number}};

    // The student's own department decides while the student table holds him.
    const int rows = conn.scalar(QStringLiteral("select count(*) from ") + n.studentTable +
                                     QStringLiteral(" where StudentNO=:StudentNO"),
                                 own)
                         .toInt();
    if (rows > 0) {
        const int visible =
            conn.scalar(QStringLiteral("select count(*) from ") + n.studentTable +
                            QStringLiteral(" where StudentNO=:StudentNO and DepartNO in ") + rights.sql,
                        rights.merged(own))
                .toInt();
        // While the student row exists, any row inside the user's departments allows the delete,
        // and none refuses it.
        return visible > 0 ? QString() : refusal;
    }
    // Otherwise the departments recorded on the rows that would go.
    const QSet<QString> present = lowerTableNames(conn);
    for (const StudentDeleteGroupInfo& g : studentDeleteGroups(n)) {
        if (!(groups & g.group)) continue;
        for (const QString& t : g.tables) {
            // A table the database lacks can hold nothing to check.
            if (!present.contains(t.toLower())) continue;
            const core::TableDesc* desc = core::findTable(t);
            // Only tables whose description has a DepartNO column can be checked; the others pass
            // unchecked.
            if (!desc || !desc->column(QStringLiteral("DepartNO"))) continue;
            // Only rows naming a department outside the user's count. Example: with rights over
            // department A, a row with B refuses, while a row with a null or blank department does
            // not.
            const int foreign =
                conn.scalar(QStringLiteral("select count(*) from ") + t +
                                QStringLiteral(" where StudentNO=:StudentNO and DepartNO is not null and "
                                               "DepartNO<>'' and DepartNO not in ") +
                                rights.sql,
                            rights.merged(own))
                    .toInt();
            // The first table holding a foreign row ends the check with the refusal.
            if (foreign > 0) return refusal;
        }
    }
    return {};
}

StudentDeleteResult deleteStudentInfo(db::Connection& conn, const StudentWindowNames& n,
                                      const QString& studentNo, int groups, const DeptRightsFilter& rights,
                                      const std::function<void(const QString&)>& step) {
    StudentDeleteResult result;
    const QString number = studentNo.trimmed();
    try {
        // The rights check runs before the transaction opens, so a refusal deletes nothing.
        if (const QString refusal = studentDeleteRefusal(conn, n, number, groups, rights);
            !refusal.isEmpty()) {
            result.outcome = StudentDeleteResult::Outcome::Refused;
            result.text = refusal;
            return result;
        }
        // The table list is read once, before the transaction, and reused for every group.
        const QSet<QString> present = lowerTableNames(conn);
        // Commit comes only after every chosen table is done. A thrown error skips it, so none of
        // the deletes stays.
        db::Transaction tx(conn);
        for (const StudentDeleteGroupInfo& g : studentDeleteGroups(n)) {
            if (!(groups & g.group)) continue;
            // The step callback runs once per chosen group, before that group's first table.
            if (step) step(g.stepText);
            for (const QString& t : g.tables) {
                // A table the database does not have holds nothing of the student.
                if (!present.contains(t.toLower())) continue;
                db::Command del(conn, QStringLiteral("Delete from ") + t +
                                          QStringLiteral("  Where StudentNO=:StudentNO "));
                del.bind(QStringLiteral("StudentNO"), number);
                del.exec();
                // A driver that cannot report the affected rows gives a negative count, which is
                // counted as 0.
                result.rows += qMax(0, del.numRowsAffected());
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        result.outcome = StudentDeleteResult::Outcome::Failed;
        // After a failure nothing stays deleted, so any rows counted so far are dropped.
        result.rows = 0;
        // The report is the prefix, a line break, the error's text and the note that the delete
        // was undone.
        result.text = kDeleteFailedPrefix + QLatin1Char('\n') + core::errorTextOf(e) + kStudentDeleteUndone;
    }
    return result;
}

} // namespace tavu::prandel
