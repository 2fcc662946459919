// Speed of the fee module's two heavy paths (file database):
// - dues generation for 5,000 students of a 10-item task, one transaction per student as the run
//   writes them, beside raw prepared statements writing the same rows in one transaction;
// - one student's dues with the history of every item, on 500,000 receipt lines, beside the three
//   raw sum statements alone.
// - on PostgreSQL (when TAVU_TEST_PG_HOST names a server): 16 cashier desks at once, each client with
//   its own connection saving receipts of 10 lines through the desk's own save, beside the desk's own
//   statements each prepared once, holding the counter lock as the desk does; time per save, and every
//   receipt number distinct afterwards.
// The ratio of each pair is printed after the runs.
//
// The module's code is compiled into this program directly (its library exports only its entry).
#include "bench/fixtures.h"
#include "modules/fees/feecommon.cpp"
#include "modules/fees/feedesk.cpp"
#include "modules/fees/feehistory.cpp"
#include "modules/fees/feenumbers.cpp"
#include "modules/fees/feetasks.cpp"

#include "common/depttree.h"
#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;

namespace {

// Fixture sizes; the receipt count follows from kReceiptLines, at one receipt per kItems lines.
constexpr int kStudents = 5000;
constexpr int kItems = 10;
const int kReceiptLines = tavu::bench::fixtureSize(500000);
// The one fee task that all of the file fixture's dues and receipts belong to.
const QString kTask = QStringLiteral("RW001/BENCH");

// File-database fixture shared by the dues and history benchmarks, built once in its constructor
// inside one transaction.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QVector<fees::DueStudent> students;
    Data() {
        db::ConnectionSpec spec;
        spec.database = dir.filePath(QStringLiteral("fees.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        // Task, items, task lines and receipts all go in under one transaction.
        conn->inTransactionScope([&] {
            conn->exec(
                QStringLiteral("insert into fee_Task (TaskNO, TheYear, TheTerm, GetFeeRangeID, CheckID) "
                               "values (:t, 2025, 1, 0, 'T')"),
                {{QStringLiteral("t"), kTask}});
            // Item i is numbered I01 … I10 and costs 10000 * i in the task, so a student's full
            // dues are 10000 * 55 = 550,000.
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
            // Students S000000 … S004999 fall into classes of 50 (C000 … C099), all in department
            // 001; they are not inserted here, only passed to the dues generation.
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
            // Receipt r goes to student r % 5000 with ten lines of 100 each; with 500,000 lines
            // that is 50,000 receipts, and student 0 gets receipts 0, 5000, 10000 and so on.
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
        // Dues are generated once for student 0 here, so the history benchmarks read an existing
        // due order whichever benchmark runs first.
        fees::generateDues(*conn, {kTask, 2025, 1}, {students[0]}, QStringLiteral("bench"));
    }
};

// Function-local static: the fixture is built on the first benchmark's first call, before its
// timed loop, and kept for the rest of the run.
Data& data() {
    static Data d;
    return d;
}

void BM_GenerateDues5000x10(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        // Each iteration generates dues for all 5,000 students of the task; the benchmark is
        // registered with exactly two iterations.
        fees::generateDues(*d.conn, {kTask, 2025, 1}, d.students, QStringLiteral("bench"));
    }
    state.counters["students"] = kStudents;
}

void BM_GenerateDues5000x10_Raw(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        // The whole raw run goes in one transaction.
        d.conn->inTransactionScope([&] {
            // The four statements are prepared once per iteration and rebound for each student.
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
            // One timestamp serves every header of the run.
            const QDateTime at = QDateTime::currentDateTime();
            for (const fees::DueStudent& s : d.students) {
                // A student's old header and lines are deleted first, so repeated iterations
                // rewrite the same rows instead of adding to them.
                delHead.bind(QStringLiteral("t"), kTask).bind(QStringLiteral("s"), s.studentNo);
                delHead.exec();
                delLines.bind(QStringLiteral("t"), kTask).bind(QStringLiteral("s"), s.studentNo);
                delLines.exec();
                qint64 sum = 0;
                // Lines carry IndexNO 1 … 10 and the item's task fee as both NormalFee and
                // ThisManNormalFee, through the one :f placeholder.
                for (int i = 1; i <= kItems; ++i) {
                    line.bind(QStringLiteral("s"), s.studentNo)
                        .bind(QStringLiteral("n"), i)
                        .bind(QStringLiteral("t"), kTask)
                        .bind(QStringLiteral("i"), QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')))
                        .bind(QStringLiteral("f"), 10000 * i);
                    line.exec();
                    // The header's sum is added up as the lines are written: 10000 + 20000 + … +
                    // 100000 = 550,000.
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
        // The true flag asks for the items' history with the dues lines; DoNotOptimize keeps the
        // result from being discarded.
        const auto lines = fees::loadStudentDues(*d.conn, kTask, d.students[0].studentNo, true);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_StudentDuesWithHistory_RawSums(benchmark::State& state) {
    Data& d = data();
    // Three sums by item, over reductions, receipts and refunds of the task and student, each
    // counting only rows whose CancelID is null or 'F'.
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
        // Each statement is prepared anew in every iteration and bound to the same task and
        // student.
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

// ---------------------------------------------------------------------------------------------
// Desks at once (PostgreSQL)

constexpr int kDeskLines = 10;
// Saves per client per iteration; with 16 clients one iteration writes 400 receipts.
constexpr int kSavesPerClient = 25;
// A task of its own, separate from the file fixture's.
const QString kDeskTask = QStringLiteral("RW001/DESK");

// PostgreSQL fixture for the desk runs: a database named after the process id, one student per
// client with a due order of ten lines, and the receipt counter reset. Instances are keyed by
// client count, so the module and raw desk runs at 16 clients share one.
struct DeskSchool {
    db::ConnectionSpec spec;
    std::unique_ptr<db::Connection> conn;
    int maxClients = 0;

    explicit DeskSchool(int clients) : maxClients(clients) {
        spec.kind = db::DbKind::PostgreSQL;
        spec.host = qEnvironmentVariable("TAVU_TEST_PG_HOST");
        spec.port = qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT");
        spec.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
        db::ConnectionSpec admin = spec;
        admin.database = QStringLiteral("postgres");
        spec.database = QStringLiteral("tavu_bench_desk_%1").arg(QCoreApplication::applicationPid());
        {
            auto a = db::Connection::open(admin);
            a->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + spec.database);
            a->exec(QStringLiteral("CREATE DATABASE ") + spec.database);
        }
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        conn->inTransactionScope([&] {
            conn->exec(
                QStringLiteral("insert into fee_Task (TaskNO, TheYear, TheTerm, GetFeeRangeID, CheckID) "
                               "values (:t, 2025, 1, 0, 'T')"),
                {{QStringLiteral("t"), kDeskTask}});
            // Client c gets student S0000, S0001, …, each owing 100000 on each of items I01 … I10.
            for (int c = 0; c < clients; ++c) {
                const QVariantMap p{{QStringLiteral("t"), kDeskTask}, {QStringLiteral("s"), student(c)}};
                conn->exec(QStringLiteral("insert into fee_DueOrder (TaskNO, StudentNO, DepartNO, CheckID) "
                                          "values (:t, :s, '001', 'F')"),
                           p);
                for (int i = 1; i <= kDeskLines; ++i)
                    conn->exec(QStringLiteral(
                                   "insert into fee_DueOrderDetail (IndexNO, TaskNO, StudentNO, FeeItemNO, "
                                   "NormalFee, ThisManNormalFee) values (:n, :t, :s, :i, 100000, 100000)"),
                               {{QStringLiteral("n"), i},
                                {QStringLiteral("t"), kDeskTask},
                                {QStringLiteral("s"), student(c)},
                                {QStringLiteral("i"), item(i)}});
            }
            // The fee_Income counter row gets ChangeDate today at midnight, NowNo 1 and MaxLength
            // 6.
            conn->exec(QStringLiteral("update bs_TableNo set ChangeDate = :d, NowNo = 1, MaxLength = 6 where "
                                      "TableName = 'fee_Income'"),
                       {{QStringLiteral("d"), QDateTime(QDate::currentDate(), QTime(0, 0))}});
        });
    }
    // Closes its own connection before dropping the database, since PostgreSQL will not drop a
    // database with open sessions; a failed drop is swallowed.
    ~DeskSchool() {
        db::ConnectionSpec admin = spec;
        admin.database = QStringLiteral("postgres");
        conn.reset();
        try {
            db::Connection::open(admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + spec.database);
        } catch (...) {
        }
    }
    // Zero-padded numbers: student(7) is "S0007" and item(3) is "I03".
    static QString student(int c) { return QStringLiteral("S%1").arg(c, 4, 10, QLatin1Char('0')); }
    static QString item(int i) { return QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0')); }
    // Every receipt number distinct, and as many receipts as saves.
    bool numbersDistinct(int expected) const {
        // Both counts must equal expected: a repeated number makes the distinct count smaller, and
        // a missing save makes the total smaller.
        const QVariant all = conn->scalar(QStringLiteral("select count(*) from fee_Income"));
        const QVariant distinct =
            conn->scalar(QStringLiteral("select count(distinct OS_NO) from fee_Income"));
        return all.toInt() == expected && distinct.toInt() == expected;
    }
};

// The databases of the runs, dropped before the program ends (the SQL drivers go at exit).
std::map<int, std::unique_ptr<DeskSchool>>& deskSchools() {
    static std::map<int, std::unique_ptr<DeskSchool>> schools;
    return schools;
}

// Built on first request for a client count, before any thread starts, so its setup stays outside
// the measured time.
DeskSchool& deskSchool(int clients) {
    auto& s = deskSchools()[clients];
    if (!s) s = std::make_unique<DeskSchool>(clients);
    return *s;
}

// One desk's saves on its own connection: save(n) writes receipt n.
using DeskClient = std::function<void(int n)>;
using MakeClient = std::function<DeskClient(db::Connection& conn, int client)>;

// Runs `clients` threads, each with its own connection, each saving kSavesPerClient receipts; the
// seconds from the moment every client is connected to the last commit.
double runDesks(const DeskSchool& school, int clients, const MakeClient& make, std::atomic<int>& failures) {
    // Start barrier: each thread counts itself ready after connecting and building its client,
    // then waits for go.
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    bool go = false;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            std::unique_ptr<db::Connection> conn;
            DeskClient save;
            try {
                // Each thread opens its own connection from the shared spec; a failure here counts
                // one failure and leaves save empty, so that thread still reaches the barrier but
                // saves nothing.
                conn = db::Connection::open(school.spec);
                save = make(*conn, c);
            } catch (...) {
                ++failures;
            }
            {
                std::unique_lock<std::mutex> lock(m);
                // notify_all wakes the main thread, which waits for ready to reach clients.
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return go; });
            }
            // Each save is tried on its own; one that throws counts a failure, and the thread goes
            // on with the next.
            for (int n = 0; save && n < kSavesPerClient; ++n) {
                try {
                    save(n);
                } catch (...) {
                    ++failures;
                }
            }
            save = nullptr; // its statements go before the connection
        });
    std::chrono::steady_clock::time_point start;
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready == clients; });
        // The clock starts only once every connection is open, so connecting is not timed.
        start = std::chrono::steady_clock::now();
        go = true;
        cv.notify_all();
    }
    // The elapsed time runs until the last thread is joined, that is, until the slowest desk's
    // final save.
    for (std::thread& t : threads)
        t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fixed time, today at 10:00, is passed to every save, so all receipt numbers of a run share one
// yyMM.
const QDateTime kDeskNow(QDate::currentDate(), QTime(10, 0));

// The desk's own save.
DeskClient deskClient(db::Connection& conn, int client) {
    // The connection is captured by reference and the client by number; the save index is ignored,
    // so every save of a client writes the same receipt for its student.
    return [&conn, client](int) {
        fees::DeskReceipt r;
        r.studentNo = DeskSchool::student(client);
        r.departNo = QStringLiteral("001");
        r.taskNo = kDeskTask;
        r.year = 2025;
        r.term = 1;
        r.createMan = QStringLiteral("出纳");
        // Ten lines, one per item, each with 100000 due and 100 paid now.
        for (int i = 1; i <= kDeskLines; ++i) {
            fees::DeskLine l;
            l.itemNo = DeskSchool::item(i);
            l.due = 100000;
            l.thisFact = 100;
            r.lines.append(l);
        }
        fees::saveDeskReceipt(conn, r, kDeskNow);
    };
}

// The desk's own statements, each prepared once per desk, in the desk's order: the student's dues
// locked and read, the items' history read, the counter moved on (its row locked from here to the commit),
// the header and the ten lines in one statement.
struct RawDesk {
    // Columns per line in the multi-row insert.
    static constexpr int kLineColumns = 9;
    db::Connection& conn;
    db::Command lock, dues, history, draw, head, lines;
    // All six statements are prepared here, once per desk, and bound anew in every save.
    explicit RawDesk(db::Connection& c)
        : conn(c), lock(c, QStringLiteral("update fee_DueOrder set CheckID = CheckID where TaskNO = :TaskNO "
                                          "and StudentNO = :StudentNO")),
          dues(c, QStringLiteral("Select FeeItemNO, ThisManNormalFee from fee_DueOrderDetail Where TaskNO = "
                                 ":TaskNO and StudentNO = :StudentNO order by IndexNO, RowID")),
          history(c, QStringLiteral("select 1, x.* from (") + fees::reducedSql(false, false) +
                         QStringLiteral(") x union all select 2, y.* from (") + fees::paidSql(false, false) +
                         QStringLiteral(") y union all select 3, z.* from (") +
                         fees::refundedSql(false, false) + QStringLiteral(") z")),
          draw(c, QStringLiteral("update bs_TableNo set NowNo = coalesce(NowNo, 0) + 1 where TableName = "
                                 ":TableName returning ChangeDate, NowNo, MaxLength")),
          head(c, QStringLiteral(
                      "Insert into fee_Income(OS_NO, InvoiceNO, UserSelfNO, TheYear, TheTerm, DepartNO, "
                      "ClassNO, StudentNO, TaskNO, Remark, SumThisManNormalFee, SumReduceFee, SumFactFee, "
                      "CreateMan, CreateDate, CancelID) values (:OS_NO, :InvoiceNO, :UserSelfNO, :TheYear, "
                      ":TheTerm, :DepartNO, :ClassNO, :StudentNO, :TaskNO, :Remark, :SumDue, :SumReduce, "
                      ":SumFact, :CreateMan, :CreateDate, 'F')")),
          lines(c, lineInsert()) {}
    // Builds one insert of ten value rows with nine named placeholders each, :v<row>_<column>: row
    // 0 is "(:v0_0, :v0_1, …, :v0_8)", 90 placeholders in all.
    static QString lineInsert() {
        QStringList rows;
        for (int r = 0; r < kDeskLines; ++r) {
            QStringList marks;
            for (int k = 0; k < kLineColumns; ++k)
                marks << QStringLiteral(":v%1_%2").arg(r).arg(k);
            rows << QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return QStringLiteral("insert into fee_IncomeDetail (OS_NO, FeeItemNO, ThisManNormalFee, "
                              "BeforeReduceFee, BeforePayFee, BeforeRefundFee, ThisReduceFee, ThisFactFee, "
                              "Remark) values ") +
               rows.join(QStringLiteral(", "));
    }
    // Every step runs in one transaction, so the counter row stays locked from the draw until the
    // commit.
    void save(int client) {
        const QString student = DeskSchool::student(client);
        db::Transaction tx(conn);
        // The no-op update locks the student's due order row before anything is read.
        lock.bind(QStringLiteral("TaskNO"), kDeskTask).bind(QStringLiteral("StudentNO"), student).exec();
        // Due amount per item, keyed by FeeItemNO.
        dues.bind(QStringLiteral("TaskNO"), kDeskTask).bind(QStringLiteral("StudentNO"), student).exec();
        QHash<QString, qint64> due;
        while (dues.next())
            due[dues.value(0).toString()] = dues.value(1).toLongLong();
        history.bind(QStringLiteral("TaskNO"), kDeskTask).bind(QStringLiteral("StudentNO"), student).exec();
        QHash<QString, qint64> paid;
        // Of the three tagged parts only tag 2, the paid history, is kept, summed per item from
        // columns 1 and 2.
        while (history.next())
            if (history.value(0).toInt() == 2)
                paid[history.value(1).toString()] += history.value(2).toLongLong();
        // Incrementing the counter locks its row; the returned NowNo is the value after the step.
        draw.bind(QStringLiteral("TableName"), QStringLiteral("fee_Income")).exec();
        if (!draw.next()) throw db::DbError(QStringLiteral("no counter"));
        // The number used is the one before the step: a counter at 1 moves to 2, returns 2, and
        // this receipt takes 1.
        const qint64 no = draw.value(1).toLongLong() - 1;
        // Any further returned rows are read through before the next statement runs.
        while (draw.next()) {
        }
        // The receipt number is "SK001/", the yyMM of kDeskNow and the counter padded to six
        // digits, so counter 1 gives "SK001/" + yyMM + "000001".
        const QString number = QStringLiteral("SK001/") + kDeskNow.toString(QStringLiteral("yyMM")) +
                               QString::number(no).rightJustified(6, QLatin1Char('0'));
        // Header sums are fixed: 10 lines of 100000 due make 1,000,000, and 10 of 100 paid make
        // 1,000.
        head.bind(QStringLiteral("OS_NO"), number)
            .bind(QStringLiteral("InvoiceNO"), QString())
            .bind(QStringLiteral("UserSelfNO"), QString())
            .bind(QStringLiteral("TheYear"), 2025)
            .bind(QStringLiteral("TheTerm"), 1)
            .bind(QStringLiteral("DepartNO"), QStringLiteral("001"))
            .bind(QStringLiteral("ClassNO"), QString())
            .bind(QStringLiteral("StudentNO"), student)
            .bind(QStringLiteral("TaskNO"), kDeskTask)
            .bind(QStringLiteral("Remark"), QString())
            .bind(QStringLiteral("SumDue"), qint64(100000) * kDeskLines)
            .bind(QStringLiteral("SumReduce"), qint64(0))
            .bind(QStringLiteral("SumFact"), qint64(100) * kDeskLines)
            .bind(QStringLiteral("CreateMan"), QStringLiteral("出纳"))
            .bind(QStringLiteral("CreateDate"), kDeskNow)
            .exec();
        for (int r = 0; r < kDeskLines; ++r) {
            const QString item = DeskSchool::item(r + 1);
            // Values in the insert's column order: number, item, due, before-reduce 0, before-pay
            // from the paid history, before-refund 0, this-reduce 0, this-fact 100, empty remark.
            const QVariantList v{number,    item,      due.value(item), qint64(0), paid.value(item),
                                 qint64(0), qint64(0), qint64(100),     QString()};
            for (int k = 0; k < kLineColumns; ++k)
                lines.bind(QStringLiteral("v%1_%2").arg(r).arg(k), v[k]);
        }
        // One statement writes all ten lines.
        lines.exec();
        tx.commit();
    }
};

DeskClient rawClient(db::Connection& conn, int client) {
    // The returned function shares ownership of the desk, so the desk and its statements go when
    // runDesks clears save, before the thread's connection.
    auto desk = std::make_shared<RawDesk>(conn);
    return [desk, client](int) { desk->save(client); };
}

void deskBench(benchmark::State& state, const MakeClient& make) {
    // The client count comes from the benchmark argument, 16 as registered in main.
    const int clients = int(state.range(0));
    DeskSchool& school = deskSchool(clients);
    gUserID = QStringLiteral("admin");
    std::atomic<int> failures{0};
    for (auto _ : state) {
        const double seconds = runDesks(school, clients, make, failures);
        // Manual time per save: the run's seconds divided by clients × saves, here 16 × 25 = 400.
        state.SetIterationTime(seconds / (clients * kSavesPerClient));
    }
    // With three iterations at 16 clients, 3 × 16 × 25 = 1,200 receipts must be stored, each with
    // a distinct number.
    const int stored = school.conn->scalar(QStringLiteral("select count(*) from fee_Income")).toInt();
    const bool distinct =
        school.numbersDistinct(stored) && stored == int(state.iterations()) * clients * kSavesPerClient;
    state.counters["failures"] = failures.load();
    state.counters["distinct"] = distinct ? 1 : 0;
    // A failed save, or a repeated or missing number, marks the run as errored.
    if (failures.load() > 0 || !distinct)
        state.SkipWithError("a save failed or a receipt number was given twice");
    // Receipts are deleted so the next desk benchmark on this shared database starts from an empty
    // fee_Income; the counter is not reset, so its numbers keep rising.
    school.conn->exec(QStringLiteral("delete from fee_IncomeDetail"));
    school.conn->exec(QStringLiteral("delete from fee_Income"));
}

void BM_DeskSaveConcurrent(benchmark::State& state) {
    deskBench(state, &deskClient);
}

void BM_DeskSaveConcurrentRaw(benchmark::State& state) {
    deskBench(state, &rawClient);
}

} // namespace

// The dues benchmarks are fixed at two iterations each.
BENCHMARK(BM_GenerateDues5000x10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GenerateDues5000x10_Raw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StudentDuesWithHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentDuesWithHistory_RawSums)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The desk benchmarks are registered at run time, and only when a PostgreSQL host is named: 16
    // clients, manually set time, three iterations.
    if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) {
        for (auto* b : {benchmark::RegisterBenchmark("BM_DeskSaveConcurrent", BM_DeskSaveConcurrent),
                        benchmark::RegisterBenchmark("BM_DeskSaveConcurrentRaw", BM_DeskSaveConcurrentRaw)})
            b->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Pairs every run whose name starts with the module prefix and lacks "_Raw" with every run
    // starting with the raw prefix; matching by prefix keeps any suffix the library adds to a
    // name.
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
    // The trailing '/' keeps "BM_DeskSaveConcurrentRaw/…", whose name has no "_Raw", off the
    // module side of the pair.
    ratio("BM_DeskSaveConcurrent/", "BM_DeskSaveConcurrentRaw/");
    // The ratio lines are flushed before teardown.
    std::fflush(stdout);
    deskSchools().clear();
    benchmark::Shutdown();
    return 0;
}
