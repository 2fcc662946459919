// 1,000 class-change approvals in a row, each as a status window runs it (a transaction, the approval
// library, the document's mark, commit), beside the same work as plain prepared statements. The
// school: 50,000 students in 1,000 classes, 20,000 earlier documents and as many history lines.
#include "bench/fixtures.h"
#include "libs/approval/fendrix_api.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// All four sizes pass through fixtureSize; the worked numbers in these comments take it as
// returning its argument, e.g. 50,000 students and 1,000 approvals.
const int kStudents = tavu::bench::fixtureSize(50000);
const int kClasses = tavu::bench::fixtureSize(1000);
const int kEarlierDocuments = tavu::bench::fixtureSize(20000);
const int kApprovals = tavu::bench::fixtureSize(1000);

// The operation day of every pending document. approved() counts marked documents whose OPDate is
// on or after a cut that lies between the earlier documents' day and this one, so only the rows
// marked by a run are counted.
const QDateTime kOpDay(QDate(2026, 11, 2), QTime(0, 0));

// Zero-padded to six digits, so studentNo(42) gives "S000042" and text order matches number order.
QString studentNo(int i) {
    return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
}
// Four digits, e.g. classNo(7) gives "C0007".
QString classNo(int c) {
    return QStringLiteral("C%1").arg(c, 4, 10, QLatin1Char('0'));
}
// The students whose class change waits: one every 50, so each sits in another class.
int pendingStudent(int k) {
    // The step is kStudents / kApprovals in integer division: 50,000 / 1,000 = 50, so k = 3 names
    // student 150, who sits in class C0150. If kApprovals exceeded kStudents, the step would be 0
    // and every k would name student 0.
    return k * (kStudents / kApprovals);
}

// The school, built once into a file that each run copies.
class Template {
public:
    // The function-local static builds the template on the first call only and lives until the
    // program exits, which keeps its temporary directory, and the file in it, for all runs.
    static const QString& file() {
        static Template t;
        return t.m_file;
    }

private:
    // Builds everything in one transaction: a single department, the classes, students spread over
    // the classes in turn, earlier documents each with a history line, and one pending
    // class-change document per approval.
    Template() {
        m_file = m_dir.filePath(QStringLiteral("school.db"));
        tavu::db::ConnectionSpec spec;
        spec.database = m_file;
        auto conn = tavu::db::Connection::open(spec);
        tavu::schema::ensureSchema(*conn, tavu::schema::DbRole::Account);
        auto& db = conn->db();
        // Wrapping all the inserts in one transaction lets them land in a single commit instead of
        // one commit per row.
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('D1', 'D1')"));
        // Every class starts with a head count of 50, which the approvals then move down and up.
        q.prepare(QStringLiteral("insert into bs_Class (ClassNO, DepartNO, ManNum) values (?, 'D1', 50)"));
        for (int c = 0; c < kClasses; ++c) {
            q.addBindValue(classNo(c));
            q.exec();
        }
        q.prepare(
            QStringLiteral("insert into bs_Student (StudentNO, StudentName, DepartNO, ClassNO, NotInSCH) "
                           "values (?, ?, 'D1', ?, 'F')"));
        // Student s goes to class s % kClasses, e.g. student 1,234 to C0234.
        for (int s = 0; s < kStudents; ++s) {
            q.addBindValue(studentNo(s));
            q.addBindValue(QStringLiteral("学生%1").arg(s));
            q.addBindValue(classNo(s % kClasses));
            q.exec();
        }
        // The earlier documents rotate through these eight tables, and i % 8 picks the table.
        const char* const tables[] = {"xj_TurnSchIn", "xj_TurnSchOut", "xj_TurnClass", "xj_BorrIn",
                                      "xj_BorrOut",   "xj_FailGrade",  "xj_DropOut",   "xj_Suspend"};
        QSqlQuery h(db);
        h.prepare(QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason) "
                                 "values (?, ?, '2025-03-01 00:00:00', '休学', '旧记录')"));
        // Earlier document i belongs to student (i*7+3) % kStudents, e.g. i = 2 gives student 17
        // in tables[2] = xj_TurnClass. It is already marked 'T' with an earlier date, and it gets
        // one history line in xj_Unusal through h, which is prepared once.
        for (int i = 0; i < kEarlierDocuments; ++i) {
            const int s = (i * 7 + 3) % kStudents;
            // A table name cannot be bound, so q is prepared again for every row with tables[i %
            // 8] placed in the text.
            q.prepare(
                QStringLiteral("insert into %1 (StudentNO, DepartNO, ClassNO, OPDate, CheckID, CheckMan) "
                               "values (?, 'D1', ?, '2025-03-01 00:00:00', 'T', 'admin')")
                    .arg(QLatin1String(tables[i % 8])));
            q.addBindValue(studentNo(s));
            q.addBindValue(classNo(s % kClasses));
            q.exec();
            h.addBindValue(classNo(s % kClasses));
            h.addBindValue(studentNo(s));
            h.exec();
        }
        // One pending document per approval, with CheckID 'F' and OPDate set to the operation day.
        // The target class is one past the current one, e.g. student 150 moves from C0150 to
        // C0151.
        q.prepare(QStringLiteral(
            "insert into xj_TurnClass (StudentNO, StudentName, DepartNO, ClassNO, NewDepartNO, "
            "NewClassNO, TheReason, OPDate, CheckID) values (?, ?, 'D1', ?, 'D1', ?, "
            "'调整专业', ?, 'F')"));
        for (int k = 0; k < kApprovals; ++k) {
            const int s = pendingStudent(k);
            q.addBindValue(studentNo(s));
            q.addBindValue(QStringLiteral("学生%1").arg(s));
            q.addBindValue(classNo(s % kClasses));
            q.addBindValue(classNo((s + 1) % kClasses));
            q.addBindValue(kOpDay.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.exec();
        }
        db.commit();
    }
    QTemporaryDir m_dir;
    QString m_file;
};

// Each School copies the template into its own fresh temporary directory, so every iteration
// starts from the same unapproved state. QFile::copy does not overwrite, and the new directory
// leaves no file in its way.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<tavu::db::Connection> conn;
    School() {
        const QString file = dir.filePath(QStringLiteral("run.db"));
        QFile::copy(Template::file(), file);
        tavu::db::ConnectionSpec spec;
        spec.database = file;
        conn = tavu::db::Connection::open(spec);
    }
    // Earlier xj_TurnClass documents are also marked 'T' but are dated before the cut, so a
    // complete run returns exactly kApprovals.
    int approved() {
        return conn
            ->scalar(QStringLiteral("select count(*) from xj_TurnClass where CheckID = 'T' "
                                    "and OPDate >= '2026-01-01'"))
            .toInt();
    }
};

// Turns the timer's nanoseconds into the seconds that SetIterationTime expects.
double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

// Through the library, as the window does it.
void BM_Approve1000(benchmark::State& state) {
    for (auto _ : state) {
        // The copy happens before t.start(), and manual time is used, so building the school stays
        // out of the reported time.
        School school;
        auto& conn = *school.conn;
        const QString window = QStringLiteral("fmxj_TurnClass");
        const QString day = kOpDay.toString(QStringLiteral("yyyy-MM-dd"));
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < kApprovals; ++k) {
            const QString no = studentNo(pendingStudent(k));
            tavu::db::Transaction tx(conn);
            const tavu::approval::Outcome r =
                tavu::approval::applyStatusChange(conn, tavu::approval::Request{window, no, day, 1});
            if (!r.ok) {
                // On a library failure the benchmark reports the library's message and stops the
                // whole run, not just this iteration.
                state.SkipWithError(r.message.toUtf8().constData());
                return;
            }
            // Marks only the student's rows still at 'F', so an earlier document of the same
            // student, already at 'T', keeps its own mark and date.
            conn.exec(
                QStringLiteral("update xj_TurnClass set CheckID = 'T', CheckMan = :Man, CheckDate = :Day "
                               "where StudentNO = :No and CheckID = 'F'"),
                {{QStringLiteral("Man"), QStringLiteral("admin")},
                 {QStringLiteral("Day"), kOpDay},
                 {QStringLiteral("No"), no}});
            tx.commit();
        }
        // Only the loop of approvals is reported; the check that follows is not timed.
        state.SetIterationTime(seconds(t));
        if (school.approved() != kApprovals) state.SkipWithError("not every document was approved");
    }
    // Counting kApprovals items per iteration makes the reported rate approvals per second.
    state.SetItemsProcessed(state.iterations() * kApprovals);
}

// The same effects as plain prepared statements: read the document, move the student, write the
// history line, the two head counts and the mark, commit.
void BM_Approve1000Raw(benchmark::State& state) {
    for (auto _ : state) {
        School school;
        auto& db = school.conn->db();
        QElapsedTimer t;
        t.start();
        // The six statements are prepared after t.start(), so their preparation is part of the
        // timed work.
        QSqlQuery doc(db), student(db), history(db), leave(db), join(db), mark(db);
        // Finds the pending document: CheckID null or anything but 'T'. The student's earlier
        // documents are at 'T' and are left out.
        doc.prepare(
            QStringLiteral("select RowID, ClassNO, NewDepartNO, NewClassNO, TheReason, OPDate from "
                           "xj_TurnClass where StudentNO = ? and (CheckID is null or CheckID <> 'T')"));
        student.prepare(QStringLiteral("update bs_Student set XJUnusual = ?, ClassNO = ?, DepartNO = ? where "
                                       "StudentNO = ?"));
        history.prepare(
            QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason, "
                           "Remark) values (?, ?, ?, '转班', ?, ?)"));
        // Decrements a head count with a floor at 0: null or below 1 becomes 0, otherwise it drops
        // by one, e.g. 50 becomes 49.
        leave.prepare(
            QStringLiteral("update bs_Class set ManNum = case when ManNum is null or ManNum < 1 then 0 "
                           "else ManNum - 1 end where ClassNO = ?"));
        // Increments a head count: null or negative becomes 1, otherwise it rises by one, e.g. 50
        // becomes 51.
        join.prepare(
            QStringLiteral("update bs_Class set ManNum = case when ManNum is null or ManNum < 0 then 1 "
                           "else ManNum + 1 end where ClassNO = ?"));
        // Marks by the RowID read from doc, so exactly the one document found is touched.
        mark.prepare(
            QStringLiteral("update xj_TurnClass set CheckID = 'T', CheckMan = 'admin', CheckDate = ? "
                           "where RowID = ?"));
        // Binds the day as text with a time, where the library path binds kOpDay itself.
        const QString day = kOpDay.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (int k = 0; k < kApprovals; ++k) {
            const QString no = studentNo(pendingStudent(k));
            db.transaction();
            doc.addBindValue(no);
            doc.exec();
            // No pending document for this student means the school is not in its expected state,
            // so the run stops.
            if (!doc.next()) {
                state.SkipWithError("document not found");
                return;
            }
            const QVariant rowId = doc.value(0);
            const QString from = doc.value(1).toString(), depart = doc.value(2).toString(),
                          to = doc.value(3).toString();
            const QVariant reason = doc.value(4);
            // Releases doc's active result so it can run again for the next student inside the
            // next transaction.
            doc.finish();
            // The student's XJUnusual text names the old class, and the new class and department
            // come from the document.
            student.addBindValue(QStringLiteral("从%1班转入").arg(from));
            student.addBindValue(to);
            student.addBindValue(depart);
            student.addBindValue(no);
            student.exec();
            history.addBindValue(from);
            history.addBindValue(no);
            history.addBindValue(day);
            history.addBindValue(reason);
            history.addBindValue(QStringLiteral("从%1班转入%2班").arg(from, to));
            history.exec();
            leave.addBindValue(from);
            leave.exec();
            join.addBindValue(to);
            join.exec();
            mark.addBindValue(day);
            mark.addBindValue(rowId);
            mark.exec();
            // One commit per approval, matching the one Transaction per approval of the library
            // path.
            db.commit();
        }
        state.SetIterationTime(seconds(t));
        if (school.approved() != kApprovals) state.SkipWithError("not every document was approved");
    }
    state.SetItemsProcessed(state.iterations() * kApprovals);
}

// Three iterations each, timed by hand, reported in milliseconds.
BENCHMARK(BM_Approve1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Approve1000Raw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

// The application object exists for the whole run of the benchmarks.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
