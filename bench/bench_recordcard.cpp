// Speed of the record-card transfer of a 1,000-row overall sheet (file database): the transfer as
// the overall sheet runs it (the term's place from the class's entry year, then for each student
// an update of his card row or a new row, in both card tables, each student in a savepoint of one
// transaction, with the report lines) beside plain prepared statements doing the same writes in one
// transaction. Half of the students have card rows before each run. The ratio is printed at the end.
#include "modules/scores/xjcard_transfer.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/fixtures.h"
#include "bench/ratioreporter.h"

using tavu::bench::RatioReporter;

using namespace tavu;

namespace {

// Both benchmarks write one row per student into each of the two card tables, and BM_CardTransfer
// counts a run as failed unless the transfer reports exactly this many inserted.
constexpr int kStudents = 1000;
// Every student belongs to this class. It is stored with InYear 2024, and BM_CardTransfer hands it
// to cardTermOf with year 2026 and term 2.
const QString kClass = QStringLiteral("2024001BIG");

// A file database with one department, one class and kStudents students, plus the CardRow values
// both benchmarks write; reset puts the card tables back into the same state before each timed
// run.
struct Card {
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the connection closes before dir removes the
    // directory holding card.db.
    std::unique_ptr<db::Connection> conn;
    // One row per student in number order, S00000 to S00999; both benchmarks use them as input.
    QVector<ovelti::CardRow> rows;

    Card() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("card.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        db::Connection& c = *conn;
        // All 1,001 seeding inserts go into one transaction, committed after the loop.
        db::Transaction tx(c);
        c.exec(QStringLiteral(
            "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '一系', 0)"));
        c.exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, IsGraduated) "
                              "values ('001', :c, '大班', 2024, 0)"),
               {{QStringLiteral("c"), kClass}});
        db::Command student(c, QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, "
                                              "StudentName) values (:s, '001', :c, :n, :m)"));
        for (int i = 0; i < kStudents; ++i) {
            ovelti::CardRow r;
            r.studentNo = QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
            // For example, i = 203 gives sumScore 303.5, rank 204, failed 3, evaluation 63 and
            // evaluationRank 797.
            r.sumScore = 300.5 + i % 200;
            r.rank = i + 1;
            r.failed = i % 4;
            r.evaluation = 60 + i % 40;
            r.evaluationRank = kStudents - i;
            rows << r;
            student.bind(QStringLiteral("s"), r.studentNo);
            student.bind(QStringLiteral("c"), kClass);
            student.bind(QStringLiteral("n"), i + 1);
            student.bind(QStringLiteral("m"), QStringLiteral("学生%1").arg(i));
            student.exec();
        }
        tx.commit();
    }

    // Half of the students have card rows, the others none.
    void reset() {
        db::Connection& c = *conn;
        db::Transaction tx(c);
        // Both tables are emptied first, so rows written by the previous run do not change which
        // students already have a card row.
        c.exec(QStringLiteral("delete from xjCard_SumScore"));
        c.exec(QStringLiteral("delete from xjCard_ZongHeCP"));
        db::Command a(c, QStringLiteral("insert into xjCard_SumScore (StudentNO, Year11) values (:s, 1)"));
        db::Command b(c, QStringLiteral("insert into xjCard_ZongHeCP (StudentNO, Year11) values (:s, 1)"));
        // Only even indices get rows, 500 in each table, so the update path and the insert path
        // each run 500 times per table.
        for (int i = 0; i < kStudents; i += 2)
            for (db::Command* cmd : {&a, &b}) {
                cmd->bind(QStringLiteral("s"), rows[i].studentNo);
                cmd->exec();
            }
        tx.commit();
    }
};

Card& card() {
    return tavu::bench::fixture<Card>();
}

void BM_CardTransfer(benchmark::State& state) {
    Card& c = card();
    int lines = 0;
    for (auto _ : state) {
        // The reset and the clearing of the line counter stay outside the measured time.
        state.PauseTiming();
        c.reset();
        // Cleared on each run, so the lines counter reports the report lines of the last run, not
        // a sum over all runs.
        lines = 0;
        state.ResumeTiming();
        // The term lookup is timed as part of the transfer; the raw benchmark writes the fixed
        // columns Year32 and MingCi32 directly.
        const ovelti::CardTerm term = ovelti::cardTermOf(*c.conn, kClass, 2026, 2);
        const ovelti::CardResult r =
            ovelti::transferToCard(*c.conn, term, c.rows, [&lines](const QString&) { ++lines; });
        if (r.failed != 0 || r.inserted != kStudents) state.SkipWithError("transfer failed");
    }
    state.counters["rows"] = kStudents;
    state.counters["lines"] = lines;
}

void BM_CardTransfer_Raw(benchmark::State& state) {
    Card& c = card();
    db::Connection& conn = *c.conn;
    for (auto _ : state) {
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
        // One transaction per run; the four statements are prepared inside the timed loop, so
        // their preparation is measured too.
        db::Transaction tx(conn);
        db::Command u1(conn, QStringLiteral("update xjCard_SumScore set Year32=:a, MingCi32=:b, FailNum32=:f "
                                            "where StudentNO=:s"));
        db::Command i1(conn,
                       QStringLiteral("insert into xjCard_SumScore (StudentNO, Year32, MingCi32, FailNum32) "
                                      "values (:s, :a, :b, :f)"));
        db::Command u2(
            conn, QStringLiteral("update xjCard_ZongHeCP set Year32=:a, MingCi32=:b where StudentNO=:s"));
        db::Command i2(conn, QStringLiteral("insert into xjCard_ZongHeCP (StudentNO, Year32, MingCi32) "
                                            "values (:s, :a, :b)"));
        for (const ovelti::CardRow& r : c.rows) {
            // Update and insert get the same values, and the insert runs only when the update
            // touched no row, which happens for the 500 odd-indexed students.
            for (db::Command* cmd : {&u1, &i1}) {
                cmd->bind(QStringLiteral("s"), r.studentNo);
                cmd->bind(QStringLiteral("a"), r.sumScore);
                cmd->bind(QStringLiteral("b"), r.rank);
                cmd->bind(QStringLiteral("f"), r.failed);
            }
            u1.exec();
            if (u1.numRowsAffected() == 0) i1.exec();
        }
        // The second table is written in its own pass, with evaluation and evaluationRank and no
        // fail count.
        for (const ovelti::CardRow& r : c.rows) {
            for (db::Command* cmd : {&u2, &i2}) {
                cmd->bind(QStringLiteral("s"), r.studentNo);
                cmd->bind(QStringLiteral("a"), r.evaluation);
                cmd->bind(QStringLiteral("b"), r.evaluationRank);
            }
            u2.exec();
            if (u2.numRowsAffected() == 0) i2.exec();
        }
        tx.commit();
    }
    state.counters["rows"] = kStudents;
}

} // namespace

// No iteration count is fixed, so the library chooses it; the paused reset keeps runs comparable.
BENCHMARK(BM_CardTransfer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardTransfer_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tavu::bench::FixtureScope fixtures; // the card database goes before the application object
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
