/*
 * Holds the fee task's save rules and the writing of students' due orders. applyTaskRules fills a
 * core::Maintenance with field checks, refusals for approved tasks, a cascade that drops detail
 * lines, and extraWrites. On save, extraWrites numbers a new task, rewrites all its detail lines
 * from the detail data set, then updates the header's number, sum, department and class. DueWriter
 * prepares the four statements of one student's order once and writes each order in its own
 * transaction. generateDues runs it over many students inside one outer transaction and then marks
 * the task. findStudents builds the filtered student search, limited by the user's rights.
 */
#include "modules/fees/feetasks.h"

#include "common/core/maintenance.h"
#include "common/core/tableno.h"
#include "common/depttree.h"
#include "modules/fees/feecommon.h"
#include "modules/fees/feenumbers.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"

namespace tavu::fees {

// A closed data set gives no lines, and rows without a fee item are skipped, so blank grid rows
// never reach the database.
QVector<TaskLine> taskLinesOf(const db::DataSet& lines) {
    QVector<TaskLine> out;
    if (!lines.isOpen()) return out;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString item = rowText(lines, r, QStringLiteral("FeeItemNO"));
        if (item.isEmpty()) continue;
        out.append({item, rowFen(lines, r, QStringLiteral("NormalFee")),
                    rowText(lines, r, QStringLiteral("Remark"))});
    }
    return out;
}

// Each part is trimmed and the parts are joined with fixed words. For example, class " 101", year
// "2020" and term "1" give 101班2020年第1学期收费标准.
QString proposedTaskName(const QString& classNo, const QString& year, const QString& term) {
    return classNo.trimmed() + QStringLiteral("班") + year.trimmed() + QStringLiteral("年第") +
           term.trimmed() + QStringLiteral("学期收费标准");
}

namespace {

// A database error of a save step, with the step's text after the reason.
[[noreturn]] void rethrowWithStep(const std::exception& e, const QString& step) {
    // The database reason comes first and the step label follows after a carriage return. Every
    // error therefore leaves as db::DbError.
    throw db::DbError(core::errorTextOf(e) + QStringLiteral("\r") + step);
}

} // namespace

void applyTaskRules(core::Maintenance& m, const db::DataSet& lines, QString* savedNumber) {
    m.duplicateKeyField.clear();
    m.checkCodesOf(lines, core::table(QStringLiteral("fee_TaskDetail")), QStringLiteral("FeeItemNO"),
                   {QStringLiteral("NormalFee")});
    // The year is tested first, so when both are empty the year field is the one reported.
    m.requiredCheck = [](const db::DataSet& ds, int row, bool) -> core::Refusal {
        const bool noYear = rowText(ds, row, QStringLiteral("TheYear")).isEmpty();
        if (noYear || rowText(ds, row, QStringLiteral("TheTerm")).isEmpty())
            return core::refuse(QStringLiteral("[学年]和[学期]不可为空！请输入值！"), row,
                                noYear ? QStringLiteral("TheYear") : QStringLiteral("TheTerm"));
        return {};
    };
    // Any row that is not an insert is refused when its stored CheckID was "T". originalValue
    // reads the value from before the edit, so clearing the approval in the same edit does not get
    // past this check.
    m.rowCheck = [](const db::DataSet& ds, int row, bool inserting) -> core::Refusal {
        if (!inserting &&
            ds.originalValue(row, ds.fieldIndex(QStringLiteral("CheckID"))).toString().trimmed() ==
                QLatin1String("T"))
            return core::refuse(QStringLiteral("此收费任务已审核，不能再修改！"), row,
                                QStringLiteral("TaskNO"));
        // The class one of the user's departments.
        if (!ds.connection()) return {};
        // The class is checked through documentHeaderRefusal with only the class filled in.
        // Without a connection the row passes.
        return documentHeaderRefusal(*ds.connection(),
                                     {QString(), rowText(ds, row, QStringLiteral("ClassNO")), {}, {}}, row);
    };
    // Unlike rowCheck, this guard reads the current CheckID and not the stored one.
    m.deleteGuard = [](const db::DataSet& ds, int row) -> core::Refusal {
        if (rowText(ds, row, QStringLiteral("CheckID")) == QLatin1String("T"))
            return core::refuse(QStringLiteral("此收费任务已审核，不能删除！"), row,
                                QStringLiteral("TaskNO"));
        return {};
    };
    // Deleting a task first deletes all of its detail lines by task number.
    m.cascade = [](db::Connection& conn, const db::DataSet& ds, int row) {
        conn.exec(QStringLiteral("Delete from fee_TaskDetail where TaskNO=:TaskNO"),
                  {{QStringLiteral("TaskNO"), rowText(ds, row, QStringLiteral("TaskNO"))}});
    };
    db::DataSet* main = &m.dataSet();
    // lines is captured by reference, so the detail data set must outlive every save of this
    // maintenance. savedNumber receives the final number only when all writes succeed.
    m.extraWrites = [main, &lines, savedNumber](db::Connection& conn) {
        const int row = main->recNo();
        const QString was = rowText(*main, row, QStringLiteral("TaskNO"));
        QString number = was;
        const QVector<TaskLine> taskLines = taskLinesOf(lines);
        qint64 sum = 0;
        // An existing task is checked against the database's own approval before anything is
        // written.
        if (was != kNewTaskNo)
            refuseApprovedDocument(conn, QStringLiteral("fee_Task"), was,
                                   QStringLiteral("此收费任务已审核，不能再修改！"));
        try {
            // A row that still holds kNewTaskNo gets a number from the table counter.
            // CounterMissing passes through unchanged, and any other error gets the detail step's
            // label.
            if (was == kNewTaskNo) number = taskNumber(GetNextTableNo(conn, QStringLiteral("fee_Task")));
            // All old lines are deleted before inserting, so a save replaces the lines and does
            // not merge them. For a freshly drawn number, this clears any leftovers.
            conn.exec(QStringLiteral("Delete from fee_TaskDetail where TaskNO=:TaskNO"),
                      {{QStringLiteral("TaskNO"), number}});
            db::Command insert(
                conn, QStringLiteral("Insert into fee_TaskDetail(TaskNO, FeeItemNO, NormalFee, Remark) "
                                     "values (:TaskNO, :FeeItemNO, :NormalFee, :Remark)"));
            for (const TaskLine& l : taskLines) {
                insert.bind(QStringLiteral("TaskNO"), number)
                    .bind(QStringLiteral("FeeItemNO"), l.itemNo)
                    .bind(QStringLiteral("NormalFee"), l.normalFee)
                    .bind(QStringLiteral("Remark"), l.remark);
                insert.exec();
                // The sum uses the same units as NormalFee. For example, lines of 1500 and 2500
                // give a SumFee of 4000.
                sum += l.normalFee;
            }
        } catch (const core::CounterMissing&) {
            throw;
        } catch (const std::exception& e) {
            rethrowWithStep(e, QStringLiteral("(保存从表时出错)"));
        }
        try {
            // The class as its own row spells it, and its department.
            const QString classNo = rowText(*main, row, QStringLiteral("ClassNO"));
            // The class code is written as stored by storedDocumentHeader. An empty class gives an
            // empty department.
            const DocumentHeader h = storedDocumentHeader(conn, {QString(), classNo, {}, {}});
            // The where clause matches the old number (Was), so a new task's header row is renamed
            // to its drawn number in the same statement.
            conn.exec(QStringLiteral(
                          "update fee_Task set TaskNO = :TaskNO, SumFee = :SumFee, DepartNO = :DepartNO, "
                          "ClassNO = :ClassNO where TaskNO = :Was"),
                      {{QStringLiteral("TaskNO"), number},
                       {QStringLiteral("SumFee"), sum},
                       {QStringLiteral("DepartNO"),
                        classNo.isEmpty() ? QString() : GetClassDepartNO(conn, classNo)},
                       {QStringLiteral("ClassNO"), codeOrNull(h.classNo)},
                       {QStringLiteral("Was"), was}});
        } catch (const std::exception& e) {
            rethrowWithStep(e, QStringLiteral("(保存主表时出错)"));
        }
        if (savedNumber) *savedNumber = number;
    };
}

// ---------------------------------------------------------------------------------------------

namespace {

struct DueLine {
    QString item;
    qint64 fee;
};

// The lines come in RowID order, so each student's IndexNO follows the task's line order.
QVector<DueLine> dueLinesOf(db::Connection& conn, const QString& taskNo) {
    db::Command lines(conn,
                      QStringLiteral("select FeeItemNO, NormalFee from fee_TaskDetail Where TaskNO = :TaskNO "
                                     "order by RowID"));
    lines.bind(QStringLiteral("TaskNO"), taskNo);
    lines.exec();
    QVector<DueLine> out;
    while (lines.next())
        out.append({lines.value(0).toString(), lines.value(1).toLongLong()});
    return out;
}

// The statements of one student's order, prepared once for a whole run.
class DueWriter {
public:
    // The four statements are prepared once and rebound for each student, which keeps a long run
    // from preparing them again every time.
    explicit DueWriter(db::Connection& conn)
        : m_conn(conn),
          m_delHead(conn, QStringLiteral(
                              "Delete from fee_DueOrder Where TaskNO = :TaskNO and StudentNO = :StudentNO")),
          m_delLines(conn,
                     QStringLiteral(
                         "Delete from fee_DueOrderDetail Where TaskNO = :TaskNO and StudentNO = :StudentNO")),
          m_line(conn, QStringLiteral(
                           "Insert into fee_DueOrderDetail(StudentNO, IndexNO, TaskNO, FeeItemNO, NormalFee, "
                           "ThisManNormalFee) values (:StudentNO, :IndexNO, :TaskNO, :FeeItemNO, :NormalFee, "
                           ":ThisManNormalFee)")),
          m_head(conn, QStringLiteral(
                           "Insert into fee_DueOrder(TaskNO, TheYear, TheTerm, DepartNO, ClassNO, StudentNO, "
                           "SumThisManNormalFee, CreateMan, CreateDate, CheckID) values (:TaskNO, :TheYear, "
                           ":TheTerm, :DepartNO, :ClassNO, :StudentNO, :SumThisManNormalFee, :CreateMan, "
                           ":CreateDate, :CheckID)")) {}

    // One student's order in one transaction (a savepoint inside an open one).
    void write(const DueTask& task, const QVector<DueLine>& lines, const DueStudent& student,
               const QString& createMan, const QDateTime& now) {
        // The student's old header and lines for this task are deleted first, so writing a student
        // again replaces the order. The lines are numbered 1, 2, … and each one's own standard
        // starts equal to the task's standard. A header for lines of 300 and 200 gets a sum of 500
        // and CheckID "F".
        db::Transaction tx(m_conn);
        m_delHead.bind(QStringLiteral("TaskNO"), task.taskNo)
            .bind(QStringLiteral("StudentNO"), student.studentNo);
        m_delHead.exec();
        m_delLines.bind(QStringLiteral("TaskNO"), task.taskNo)
            .bind(QStringLiteral("StudentNO"), student.studentNo);
        m_delLines.exec();
        qint64 sum = 0;
        int index = 0;
        for (const DueLine& l : lines) {
            m_line.bind(QStringLiteral("StudentNO"), student.studentNo)
                .bind(QStringLiteral("IndexNO"), ++index)
                .bind(QStringLiteral("TaskNO"), task.taskNo)
                .bind(QStringLiteral("FeeItemNO"), l.item)
                .bind(QStringLiteral("NormalFee"), l.fee)
                .bind(QStringLiteral("ThisManNormalFee"), l.fee);
            m_line.exec();
            sum += l.fee;
        }
        m_head.bind(QStringLiteral("TaskNO"), task.taskNo)
            .bind(QStringLiteral("TheYear"), task.year)
            .bind(QStringLiteral("TheTerm"), task.term)
            .bind(QStringLiteral("DepartNO"), student.departNo)
            .bind(QStringLiteral("ClassNO"), student.classNo)
            .bind(QStringLiteral("StudentNO"), student.studentNo)
            .bind(QStringLiteral("SumThisManNormalFee"), sum)
            .bind(QStringLiteral("CreateMan"), createMan)
            .bind(QStringLiteral("CreateDate"), now)
            .bind(QStringLiteral("CheckID"), QStringLiteral("F"));
        m_head.exec();
        tx.commit();
    }

private:
    db::Connection& m_conn;
    db::Command m_delHead, m_delLines, m_line, m_head;
};

} // namespace

void createStudentDueOrder(db::Connection& conn, const DueTask& task, const DueStudent& student,
                           const QString& createMan, const QDateTime& now) {
    // For a single student, the task's lines are read and a fresh DueWriter is built for this call
    // only.
    DueWriter(conn).write(task, dueLinesOf(conn, task.taskNo), student, createMan, now);
}

int generateDues(db::Connection& conn, const DueTask& task, const QVector<DueStudent>& students,
                 const QString& createMan, const std::function<void(int done)>& progress) {
    int done = 0;
    // Every order in the run is stamped with the same creation time.
    const QDateTime now = QDateTime::currentDateTime();
    // One transaction for the run, a savepoint per student: a failing student's savepoint is rolled
    // back (his old order stays whole) and the students before him are committed all the same.
    db::Transaction run(conn);
    try {
        const QVector<DueLine> lines = dueLinesOf(conn, task.taskNo);
        DueWriter writer(conn);
        for (const DueStudent& s : students) {
            writer.write(task, lines, s, createMan, now);
            ++done;
            // progress gets the running count after each student is written, for example 1, 2, 3
            // for three students.
            if (progress) progress(done);
        }
    } catch (...) {
        run.commit();
        throw;
    }
    // The task is marked only after every student was written. On a failure the earlier students
    // stay committed, but the mark is not set.
    conn.exec(QStringLiteral("Update fee_Task set CreatedDueID = 'T' Where TaskNO = :TaskNO"),
              {{QStringLiteral("TaskNO"), task.taskNo}});
    run.commit();
    return done;
}

// Each enabled filter adds one bound condition. Codes are trimmed, while sex and household values
// are bound as given. A lodge value of "T" keeps LodgeCode '1', and any other value keeps '0' or
// null. The department rights are always added, and every returned field is trimmed.
QVector<FoundStudent> findStudents(db::Connection& conn, const StudentFilter& f) {
    QString sql = QStringLiteral(
        "Select a.StudentNO, a.StudentName, a.Sex, a.ClassNO, b.ClassName, a.DepartNO, c.DepartName From "
        "(bs_Student a left join bs_Class b on a.ClassNO = b.ClassNO) left join bs_Depart c on a.DepartNO = "
        "c.DepartNO "
        "where 1=1");
    const DeptRightsFilter rights = DepartRightsSQL(false);
    QVariantMap p;
    if (f.useDepart) {
        // The department filter tests the joined bs_Depart row, so a student whose department has
        // no bs_Depart row is dropped while this filter is on.
        sql += QStringLiteral(" and c.DepartNO = :DepartNO");
        p.insert(QStringLiteral("DepartNO"), f.departNo.trimmed());
    }
    if (f.useClass) {
        sql += QStringLiteral(" and b.ClassNO = :ClassNO");
        p.insert(QStringLiteral("ClassNO"), f.classNo.trimmed());
    }
    if (f.useStudent) {
        sql += QStringLiteral(" and a.StudentNO = :StudentNO");
        p.insert(QStringLiteral("StudentNO"), f.studentNo.trimmed());
    }
    if (f.useSex) {
        sql += QStringLiteral(" and a.Sex = :Sex");
        p.insert(QStringLiteral("Sex"), f.sex);
    }
    if (f.useHuKou) {
        sql += QStringLiteral(" and a.HuKou = :HuKou");
        p.insert(QStringLiteral("HuKou"), f.huKou);
    }
    if (f.useLodge) {
        if (f.lodge == QLatin1String("T"))
            sql += QStringLiteral(" and a.LodgeCode = '1'");
        else
            sql += QStringLiteral(" and (a.LodgeCode = '0' or a.LodgeCode is null)");
    }
    sql += QStringLiteral(" and a.DepartNO in ") + rights.sql +
           QStringLiteral(" Order by a.DepartNO, a.ClassNO, a.StudentNO");
    db::Command c(conn, sql);
    for (auto it = p.begin(); it != p.end(); ++it)
        c.bind(it.key(), it.value());
    rights.bindTo(c);
    c.exec();
    QVector<FoundStudent> out;
    while (c.next()) {
        FoundStudent s;
        s.studentNo = c.value(0).toString().trimmed();
        s.studentName = c.value(1).toString().trimmed();
        s.sex = c.value(2).toString().trimmed();
        s.classNo = c.value(3).toString().trimmed();
        s.className = c.value(4).toString().trimmed();
        s.departNo = c.value(5).toString().trimmed();
        s.departName = c.value(6).toString().trimmed();
        out.append(s);
    }
    return out;
}

} // namespace tavu::fees
