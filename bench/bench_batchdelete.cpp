// The batch delete of a department of 20,000 students, beside the same deletes as plain statements.
#include "main/batchdelete.h"
#include "platform/db/connection.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// D1 gets kStudents of the 2 * kStudents students made below, and D2 gets the rest.
constexpr int kStudents = 20000;
constexpr int kClasses = 400;

// Each instance is a new database file with two departments, 400 classes split between them by
// parity, and 40,000 students, each with a matching rm_RoomMan row.
struct Database {
    QTemporaryDir dir;
    std::unique_ptr<tavu::db::Connection> conn;
    Database() {
        tavu::db::ConnectionSpec spec;
        spec.database = dir.filePath(QStringLiteral("bench.db"));
        conn = tavu::db::Connection::open(spec);
        tavu::schema::ensureSchema(*conn, tavu::schema::DbRole::Account);
        // rm_RoomMan is created only when the schema did not create it, so both delete paths find
        // the table.
        if (!conn->hasTable(QStringLiteral("rm_RoomMan")))
            conn->exec(QStringLiteral("create table rm_RoomMan (StudentNO varchar(15), DepartNO varchar(3), "
                                      "ClassNO varchar(15))"));
        QSqlQuery q(conn->db());
        conn->db().transaction();
        for (const char* d : {"D1", "D2"})
            conn->exec(
                QStringLiteral("insert into bs_Depart (DepartNO) values ('%1')").arg(QLatin1String(d)));
        // Odd classes go to D2 and even ones to D1, e.g. C7 to D2 and C8 to D1.
        for (int c = 0; c < kClasses; ++c)
            conn->exec(QStringLiteral("insert into bs_Class (ClassNO, DepartNO) values ('C%1', '%2')")
                           .arg(c)
                           .arg(c % 2 ? QStringLiteral("D2") : QStringLiteral("D1")));
        q.prepare(QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO) values (?, ?, ?)"));
        QSqlQuery r(conn->db());
        r.prepare(QStringLiteral("insert into rm_RoomMan (StudentNO, DepartNO, ClassNO) values (?, ?, ?)"));
        // D1 holds 20,000 students in its classes, D2 as many again.
        for (int s = 0; s < 2 * kStudents; ++s) {
            // Student s sits in class s % 400 and takes that class's department, so 20,000
            // students land in each department.
            const int c = s % kClasses;
            const QString dept = c % 2 ? QStringLiteral("D2") : QStringLiteral("D1");
            // Binds the same three values to both inserts, giving each student one resident row
            // with the same department and class.
            for (QSqlQuery* x : {&q, &r}) {
                x->addBindValue(QStringLiteral("S%1").arg(s));
                x->addBindValue(dept);
                x->addBindValue(QStringLiteral("C%1").arg(c));
                x->exec();
            }
        }
        conn->db().commit();
    }
};

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

// Each iteration builds two fresh databases. It times runBatchDelete for D1 on the first and the
// six plain deletes on the second; only the tool's time goes into the iteration time.
void BM_BatchDeleteVsRawDeletes(benchmark::State& state) {
    double toolTotal = 0, rawTotal = 0;
    for (auto _ : state) {
        double tool = 0, raw = 0;
        {
            Database db;
            tavu::BatchDeleteRequest r;
            r.code = QStringLiteral("D1");
            // Asks for every kind of row of D1 to be deleted.
            r.depart = r.major = r.classes = r.students = r.residents = true;
            QString report;
            QElapsedTimer t;
            t.start();
            tavu::runBatchDelete(*db.conn, r, &report);
            tool = seconds(t);
            // Once D1 is gone, exactly D2's kStudents students should remain.
            if (db.conn->scalar(QStringLiteral("select count(*) from bs_Student")).toInt() != kStudents)
                state.SkipWithError("wrong rows left");
        }
        {
            Database db;
            QSqlQuery q(db.conn->db());
            QElapsedTimer t;
            t.start();
            // The rm_RoomMan delete by class runs before bs_Class loses D1's classes, because its
            // subquery reads bs_Class.
            for (const char* sql :
                 {"Delete from bs_Depart Where DepartNO='D1'", "Delete from bs_Major Where DepartNO='D1'",
                  "Delete from rm_RoomMan Where DepartNO ='D1'",
                  "Delete from rm_RoomMan Where ClassNO in  ( Select ClassNO from bs_Class  Where "
                  "DepartNO ='D1' ) ",
                  "Delete from bs_Class Where DepartNO='D1'", "Delete from bs_Student Where DepartNO='D1'"})
                q.exec(QLatin1String(sql));
            raw = seconds(t);
        }
        toolTotal += tool;
        rawTotal += raw;
        state.SetIterationTime(tool);
    }
    // Both totals are averaged over the iterations for the counters.
    const double n = double(state.iterations());
    state.counters["raw_ms"] = rawTotal / n * 1000;
    state.counters["tool_ms"] = toolTotal / n * 1000;
    // speed of the batch delete relative to the plain statements (1 = as fast)
    state.counters["speed_ratio"] = rawTotal / toolTotal;
    state.counters["students"] = kStudents;
}
BENCHMARK(BM_BatchDeleteVsRawDeletes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
