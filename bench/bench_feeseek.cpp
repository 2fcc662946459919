// Speed of the fee queries (file database):
// - the arrears search over 50,000 due lines (5,000 students × 10 items) with 200,000 document lines
//   behind them (100,000 receipt, 50,000 reduction and 50,000 refund lines), beside one raw grouped
//   select that computes the same figures without the work table;
// - the paid query opening 100,000 receipt lines into a grid, beside the raw select read row by row.
// The ratio of each pair is printed after the runs.
//
// The module's code is compiled into this program directly (its library exports only its entry).
#include "bench/fixtures.h"
#include "modules/fees/feeseek_query.cpp"

#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;

namespace {

const int kStudents = tavu::bench::fixtureSize(5000);
constexpr int kItems = 10;
const QString kTask = QStringLiteral("RW001/BENCH");

// Pads to two digits, e.g. 3 gives "I03" and 10 gives "I10", so text order of item numbers matches
// numeric order for 1 to 10.
QString item(int i) {
    return QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0'));
}

// dir is declared before conn, so the directory exists before the database file is opened in it
// and is removed only after conn is destroyed.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    Data() {
        db::ConnectionSpec spec;
        spec.database = dir.filePath(QStringLiteral("feeseek.db"));
        conn = db::Connection::open(spec);
        // Runs before any insert so the tables used below exist.
        schema::ensureSchema(*conn, schema::DbRole::Account);
        conn->inTransactionScope([&] {
            // Clears the table so department '001' is the only department row the queries see.
            conn->exec(QStringLiteral("delete from bs_Depart"));
            conn->exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', "
                                      "'001', 0)"));
            conn->exec(
                QStringLiteral("insert into fee_Task (TaskNO, TaskName, TheYear, TheTerm, GetFeeRangeID, "
                               "CheckID) values (:t, :t, 2025, 1, 0, 'T')"),
                {{QStringLiteral("t"), kTask}});
            for (int i = 1; i <= kItems; ++i)
                conn->exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) "
                                          "values (:i, :i, '001', 1)"),
                           {{QStringLiteral("i"), item(i)}});
            // The insert commands are prepared once and rebound for every row instead of being
            // rebuilt inside the loops.
            db::Command order(
                *conn, QStringLiteral("insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, ClassNO, "
                                      "TheYear, TheTerm, CheckID) values (:t, :s, '001', :c, 2025, "
                                      "1, 'F')"));
            db::Command due(
                *conn,
                QStringLiteral("insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, "
                               "NormalFee, ThisManNormalFee) values (:n, :t, :s, :i, 10000, 10000)"));
            // Inserts one checked, not cancelled document header; withStudent false leaves
            // StudentNO out for refund heads, whose lines carry StudentNO themselves.
            const auto head = [&](const QString& table, const QString& os, const QString& s,
                                  bool withStudent) {
                db::Command c(
                    *conn, withStudent
                               ? QStringLiteral("insert into %1 (OS_NO, TaskNO, StudentNO, DepartNO, "
                                                "CheckID, CancelID, CreateDate) values (:o, :t, :s, '001', "
                                                "'T', 'F', '2025-03-01 10:00:00')")
                                     .arg(table)
                               : QStringLiteral("insert into %1 (OS_NO, TaskNO, DepartNO, CheckID, CancelID, "
                                                "CreateDate) values (:o, :t, '001', 'T', 'F', "
                                                "'2025-03-01 10:00:00')")
                                     .arg(table));
                c.bind(QStringLiteral("o"), os).bind(QStringLiteral("t"), kTask);
                if (withStudent) c.bind(QStringLiteral("s"), s);
                c.exec();
            };
            db::Command paid(*conn,
                             QStringLiteral("insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) "
                                            "values (:o, :i, 1000)"));
            db::Command reduced(*conn, QStringLiteral("insert into fee_ReduceDetail (OS_NO, FeeItemNO, "
                                                      "ThisReduceFee) values (:o, :i, 500)"));
            db::Command refunded(*conn,
                                 QStringLiteral("insert into fee_RefundDetail (OS_NO, StudentNO, FeeItemNO, "
                                                "ThisRefundFee) values (:o, :s, :i, 100)"));
            // Per due line the figures are due 10000, paid 2 × 1000, reduced 500 and refunded 100,
            // so each line's arrear is 10000 - 500 - 2000 + 100 = 7600.
            for (int s = 0; s < kStudents; ++s) {
                // Zero padded to six digits, e.g. 42 gives "S000042", so student order by text
                // matches numeric order.
                const QString st = QStringLiteral("S%1").arg(s, 6, 10, QLatin1Char('0'));
                order.bind(QStringLiteral("t"), kTask)
                    .bind(QStringLiteral("s"), st)
                    .bind(QStringLiteral("c"), QStringLiteral("C%1").arg(s / 50));
                order.exec();
                for (int i = 1; i <= kItems; ++i) {
                    due.bind(QStringLiteral("n"), i)
                        .bind(QStringLiteral("t"), kTask)
                        .bind(QStringLiteral("s"), st)
                        .bind(QStringLiteral("i"), item(i));
                    due.exec();
                }
                for (int k = 0; k < 2; ++k) {
                    // Receipt numbers are unique per student and k, e.g. student 7, k 1 gives
                    // "SK7-1".
                    const QString os = QStringLiteral("SK%1-%2").arg(s).arg(k);
                    head(QStringLiteral("fee_Income"), os, st, true);
                    for (int i = 1; i <= kItems; ++i) {
                        paid.bind(QStringLiteral("o"), os).bind(QStringLiteral("i"), item(i));
                        paid.exec();
                    }
                }
                const QString jm = QStringLiteral("JM%1").arg(s);
                head(QStringLiteral("fee_Reduce"), jm, st, true);
                const QString tk = QStringLiteral("TK%1").arg(s);
                head(QStringLiteral("fee_Refund"), tk, st, false);
                for (int i = 1; i <= kItems; ++i) {
                    reduced.bind(QStringLiteral("o"), jm).bind(QStringLiteral("i"), item(i));
                    reduced.exec();
                    refunded.bind(QStringLiteral("o"), tk)
                        .bind(QStringLiteral("s"), st)
                        .bind(QStringLiteral("i"), item(i));
                    refunded.exec();
                }
            }
        });
    }
};

// Built once on the first call and shared by all four benchmarks; each benchmark calls it before
// its timed loop, so setup is never timed.
Data& data() {
    static Data d;
    return d;
}

void BM_ArrearSearch50k(benchmark::State& state) {
    Data& d = data();
    const fees::ArrearOptions options{false, false, false, false};
    for (auto _ : state) {
        // The work table is rebuilt on every iteration, so its build time and the list select are
        // both measured.
        fees::buildArrearTable(*d.conn, {}, options, DepartRightsSQL(false));
        db::DataSet ds(d.conn.get());
        ds.setCommandText(fees::arrearListSql(false));
        ds.open();
        benchmark::DoNotOptimize(ds.rowCount());
        // Reports the number of result rows next to the timing.
        state.counters["rows"] = ds.rowCount();
    }
}

void BM_ArrearSearch50k_RawGrouped(benchmark::State& state) {
    Data& d = data();
    // Each document kind is summed per task, student and item in a subquery, then left joined, so
    // a due line with no documents still appears and coalesce turns its missing sums into 0. A
    // null CancelID counts as not cancelled.
    const QString sql = QStringLiteral(
        "select a.StudentNO, b.FeeItemNO, b.ThisManNormalFee, coalesce(rd.t, 0), coalesce(pd.t, 0), "
        "coalesce(fd.t, 0) from fee_DueOrderDetail b join fee_DueOrder a on a.TaskNO = b.TaskNO and "
        "a.StudentNO = "
        "b.StudentNO "
        "left join (select h.TaskNO, h.StudentNO, r.FeeItemNO, sum(r.ThisReduceFee) t from fee_ReduceDetail "
        "r "
        "join fee_Reduce h on h.OS_NO = r.OS_NO where coalesce(h.CancelID, 'F') = 'F' group by 1, 2, 3) rd "
        "on rd.TaskNO = a.TaskNO and rd.StudentNO = a.StudentNO and rd.FeeItemNO = b.FeeItemNO "
        "left join (select h.TaskNO, h.StudentNO, r.FeeItemNO, sum(r.ThisFactFee) t from fee_IncomeDetail r "
        "join fee_Income h on h.OS_NO = r.OS_NO where coalesce(h.CancelID, 'F') = 'F' group by 1, 2, 3) pd "
        "on pd.TaskNO = a.TaskNO and pd.StudentNO = a.StudentNO and pd.FeeItemNO = b.FeeItemNO "
        "left join (select h.TaskNO, r.StudentNO, r.FeeItemNO, sum(r.ThisRefundFee) t from fee_RefundDetail "
        "r "
        "join fee_Refund h on h.OS_NO = r.OS_NO where coalesce(h.CancelID, 'F') = 'F' group by 1, 2, 3) fd "
        "on fd.TaskNO = a.TaskNO and fd.StudentNO = b.StudentNO and fd.FeeItemNO = b.FeeItemNO "
        "order by a.StudentNO, a.TaskNO");
    for (auto _ : state) {
        db::Command c(*d.conn, sql);
        c.exec();
        qint64 total = 0;
        int rows = 0;
        // Reads every row and folds it into a running total, so the whole result is fetched, as
        // the dataset does.
        while (c.next()) {
            // Column 2 is the due fee, 3 the reductions, 4 the payments and 5 the refunds; here
            // every row adds 7600.
            total += c.value(2).toLongLong() - c.value(3).toLongLong() - c.value(4).toLongLong() +
                     c.value(5).toLongLong();
            ++rows;
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_PaidQueryIntoGrid100k(benchmark::State& state) {
    Data& d = data();
    // The grid is bound to the dataset once, outside the loop, so each reopen also refreshes the
    // grid's model.
    db::DataSet ds(d.conn.get());
    DataGrid grid;
    grid.setDataSet(&ds);
    fees::SeekFilter f;
    const fees::SeekStatement s = fees::seekStatement(fees::SeekKind::Paid, f, DepartRightsSQL(false));
    for (auto _ : state) {
        // Closing and clearing parameters before setting the text again makes each iteration a
        // full reopen with fresh bindings.
        ds.close();
        ds.clearParams();
        ds.setCommandText(s.sql);
        for (auto it = s.params.constBegin(); it != s.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        // Reads the row count through the grid's model, so the grid's side of the load is part of
        // the measure.
        benchmark::DoNotOptimize(grid.model()->rowCount());
    }
    // Taken after the loop from the last open.
    state.counters["rows"] = ds.rowCount();
}

void BM_PaidQueryIntoGrid100k_RawSelect(benchmark::State& state) {
    Data& d = data();
    // Builds the same statement kind but runs it through a plain command, with no dataset or grid.
    const fees::SeekStatement s = fees::seekStatement(fees::SeekKind::Paid, {}, DepartRightsSQL(false));
    for (auto _ : state) {
        db::Command c(*d.conn, s.sql);
        for (auto it = s.params.constBegin(); it != s.params.constEnd(); ++it)
            c.bind(it.key(), it.value());
        c.exec();
        int rows = 0;
        while (c.next()) {
            // Only the first column is read; the comparison measures fetching rows, not converting
            // every field.
            benchmark::DoNotOptimize(c.value(0));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

// Three fixed iterations in milliseconds keep the 50,000 and 100,000 row runs short.
BENCHMARK(BM_ArrearSearch50k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArrearSearch50k_RawGrouped)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaidQueryIntoGrid100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaidQueryIntoGrid100k_RawSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller set one, so a QApplication can be created
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // DataGrid is a widget, so an application object must exist before any benchmark runs.
    QApplication app(argc, argv);
    // Set before any benchmark runs, ahead of the module queries.
    gUserID = QStringLiteral("admin");
    benchmark::Initialize(&argc, argv);
    // Collects each run's time by benchmark name for the ratios printed below.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names are matched by prefix. The raw name is tested first because the module name is also a
    // prefix of it; otherwise the raw run would overwrite the module time.
    const auto ratio = [&](const char* module, const char* raw) {
        double t = 0, rt = 0;
        for (const auto& [name, v] : reporter.times) {
            if (name.rfind(raw, 0) == 0)
                rt = v;
            else if (name.rfind(module, 0) == 0)
                t = v;
        }
        // Nothing is printed if the raw run has no time, which also avoids dividing by zero.
        if (rt > 0) std::printf("ratio %s / %s: %.2f\n", module, raw, t / rt);
    };
    ratio("BM_ArrearSearch50k", "BM_ArrearSearch50k_RawGrouped");
    ratio("BM_PaidQueryIntoGrid100k", "BM_PaidQueryIntoGrid100k_RawSelect");
    // Called after the ratios are printed.
    benchmark::Shutdown();
    return 0;
}
