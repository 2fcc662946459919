// Speed of the fee module's two heavy paths (file database):
// - dues generation for 5,000 students of a 10-item task, one transaction per student as the run
//   writes them, beside raw prepared statements writing the same rows in one transaction;
// - one student's dues with the history of every item, on 500,000 receipt lines, beside the three
//   raw sum statements alone.
// The ratio of each pair is printed after the runs.
//
// The module's code is compiled into this program directly (its library exports only its entry).
#include "modules/fees/feecommon.cpp"
#include "modules/fees/feedesk.cpp"
#include "modules/fees/feehistory.cpp"
#include "modules/fees/feenumbers.cpp"
#include "modules/fees/feetasks.cpp"

#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;

namespace {

constexpr int kStudents = 5000;
constexpr int kItems = 10;
constexpr int kReceiptLines = 500000;
const QString kTask = QStringLiteral("RW001/BENCH");

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QVector<fees::DueStudent> students;
    Data() {
        db::ConnectionSpec spec;
        spec.database = dir.filePath(QStringLiteral("fees.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        conn->inTransactionScope([&] {
            conn->exec(
                QStringLiteral("insert into fee_Task (TaskNO, TheYear, TheTerm, GetFeeRangeID, CheckID) "
                               "values (:t, 2025, 1, 0, 'T')"),
                {{QStringLiteral("t"), kTask}});
            for (int i = 1; i <= kItems; ++i) {
                conn->exec(QStringLiteral("insert into fee_FeeItem (ItemNO, ItemName, StyleNO, IsEnabled) "
                                          "values (:i, :i, '001', 1)"),
                           {{QStringLiteral("i"), QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0'))}});
                conn->exec(
                    QStringLiteral(
                        "insert into fee_TaskDetail (TaskNO, FeeItemNO, NormalFee) values (:t, :i, :f)"),
                    {{QStringLiteral("t"), kTask},
                     {QStringLiteral("i"), QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0'))},
                     {QStringLiteral("f"), 10000 * i}});
            }
            for (int s = 0; s < kStudents; ++s)
                students.append({QStringLiteral("S%1").arg(s, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("C%1").arg(s / 50, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("001")});
            // 500,000 receipt lines: 50,000 receipts of ten lines over the students; the student
            // looked at has ten receipts among them.
            db::Command head(
                *conn,
                QStringLiteral(
                    "insert into fee_Income (OS_NO, TaskNO, StudentNO, CancelID) values (:o, :t, :s, 'F')"));
            db::Command line(
                *conn,
                QStringLiteral(
                    "insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisFactFee) values (:o, :i, 100)"));
            for (int r = 0; r < kReceiptLines / kItems; ++r) {
                const QString os = QStringLiteral("SK%1").arg(r, 8, 10, QLatin1Char('0'));
                head.bind(QStringLiteral("o"), os)
                    .bind(QStringLiteral("t"), kTask)
                    .bind(QStringLiteral("s"), students[r % kStudents].studentNo);
                head.exec();
                for (int i = 1; i <= kItems; ++i) {
                    line.bind(QStringLiteral("o"), os)
                        .bind(QStringLiteral("i"), QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')));
                    line.exec();
                }
            }
        });
        fees::generateDues(*conn, {kTask, 2025, 1}, {students[0]}, QStringLiteral("bench"));
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_GenerateDues5000x10(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        fees::generateDues(*d.conn, {kTask, 2025, 1}, d.students, QStringLiteral("bench"));
    }
    state.counters["students"] = kStudents;
}

void BM_GenerateDues5000x10_Raw(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        d.conn->inTransactionScope([&] {
            db::Command delHead(
                *d.conn, QStringLiteral("delete from fee_DueOrder where TaskNO = :t and StudentNO = :s"));
            db::Command delLines(
                *d.conn,
                QStringLiteral("delete from fee_DueOrderDetail where TaskNO = :t and StudentNO = :s"));
            db::Command line(
                *d.conn,
                QStringLiteral(
                    "insert into fee_DueOrderDetail (StudentNO, IndexNO, TaskNO, FeeItemNO, NormalFee, "
                    "ThisManNormalFee) values (:s, :n, :t, :i, :f, :f)"));
            db::Command head(
                *d.conn,
                QStringLiteral(
                    "insert into fee_DueOrder (TaskNO, TheYear, TheTerm, DepartNO, ClassNO, StudentNO, "
                    "SumThisManNormalFee, CreateMan, CreateDate, CheckID) values (:t, 2025, 1, :d, :c, "
                    ":s, :sum, 'bench', :at, 'F')"));
            const QDateTime at = QDateTime::currentDateTime();
            for (const fees::DueStudent& s : d.students) {
                delHead.bind(QStringLiteral("t"), kTask).bind(QStringLiteral("s"), s.studentNo);
                delHead.exec();
                delLines.bind(QStringLiteral("t"), kTask).bind(QStringLiteral("s"), s.studentNo);
                delLines.exec();
                qint64 sum = 0;
                for (int i = 1; i <= kItems; ++i) {
                    line.bind(QStringLiteral("s"), s.studentNo)
                        .bind(QStringLiteral("n"), i)
                        .bind(QStringLiteral("t"), kTask)
                        .bind(QStringLiteral("i"), QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')))
                        .bind(QStringLiteral("f"), 10000 * i);
                    line.exec();
                    sum += 10000 * i;
                }
                head.bind(QStringLiteral("t"), kTask)
                    .bind(QStringLiteral("d"), s.departNo)
                    .bind(QStringLiteral("c"), s.classNo)
                    .bind(QStringLiteral("s"), s.studentNo)
                    .bind(QStringLiteral("sum"), sum)
                    .bind(QStringLiteral("at"), at);
                head.exec();
            }
        });
    }
    state.counters["students"] = kStudents;
}

void BM_StudentDuesWithHistory(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        const auto lines = fees::loadStudentDues(*d.conn, kTask, d.students[0].studentNo, true);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_StudentDuesWithHistory_RawSums(benchmark::State& state) {
    Data& d = data();
    const QStringList sums = {
        QStringLiteral("select b.FeeItemNO, sum(b.ThisReduceFee) from fee_ReduceDetail b join fee_Reduce a "
                       "on a.OS_NO = b.OS_NO "
                       "where a.TaskNO = :t and a.StudentNO = :s and (a.CancelID is null or a.CancelID = "
                       "'F') group by b.FeeItemNO"),
        QStringLiteral("select b.FeeItemNO, sum(b.ThisFactFee) from fee_IncomeDetail b join fee_Income a on "
                       "a.OS_NO = b.OS_NO "
                       "where a.TaskNO = :t and a.StudentNO = :s and (a.CancelID is null or a.CancelID = "
                       "'F') group by b.FeeItemNO"),
        QStringLiteral("select b.FeeItemNO, sum(b.ThisRefundFee) from fee_RefundDetail b join fee_Refund a "
                       "on a.OS_NO = b.OS_NO "
                       "where a.TaskNO = :t and b.StudentNO = :s and (a.CancelID is null or a.CancelID = "
                       "'F') group by b.FeeItemNO"),
    };
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& sql : sums) {
            db::Command c(*d.conn, sql);
            c.bind(QStringLiteral("t"), kTask).bind(QStringLiteral("s"), d.students[0].studentNo);
            c.exec();
            while (c.next())
                total += c.value(1).toLongLong();
        }
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

BENCHMARK(BM_GenerateDues5000x10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GenerateDues5000x10_Raw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StudentDuesWithHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentDuesWithHistory_RawSums)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* module, const char* raw) {
        for (const auto& [name, t] : reporter.times) {
            if (name.rfind(module, 0) != 0 || name.find("_Raw") != std::string::npos) continue;
            for (const auto& [rawName, rt] : reporter.times)
                if (rawName.rfind(raw, 0) == 0 && rt > 0)
                    std::printf("ratio %s / %s: %.2f\n", name.c_str(), rawName.c_str(), t / rt);
        }
    };
    ratio("BM_GenerateDues5000x10", "BM_GenerateDues5000x10_Raw");
    ratio("BM_StudentDuesWithHistory", "BM_StudentDuesWithHistory_RawSums");
    benchmark::Shutdown();
    return 0;
}
