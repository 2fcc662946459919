// Speed of the spreadsheet import of 50,000 students of 20 columns (reading the workbook, staging
// its rows with the cell checks, the duplicate and validity checks, the write into the students
// table) from .xlsx and .xls, on a file database and on the PostgreSQL test server when
// TAVU_TEST_PG_HOST is set, beside plain prepared inserts of the same rows in one transaction (and on
// PostgreSQL beside the same rows through COPY); the same import from .xlsx of 10,000 and of 50,000
// rows on PostgreSQL (the time must grow with the rows, not faster); and a department export of the 50,000
// students into an exchange file beside a plain copy into an attached database that stamps the rows as
// exported with one statement. Rows per second and the ratios are printed at the end (on the standard error
// when JSON is asked for).

#include "common/globals.h"
#include "modules/exchange/dept/deptexchange.h"
#include "modules/exchange/import/importer.h"
#include "modules/exchange/import/importkinds.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/spreadsheet/firstsheet.h"
#include "schema/schema.h"
#include "tests/support/sheetfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/fixtures.h"
#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;
using namespace tavu::lumbrix;

namespace {

const int kStudents = tavu::bench::fixtureSize(50000);

const ImportKindInfo& students() {
    return kindInfo(ImportKind::Students);
}

// The vocabulary's captions in order: the sheet's 20 columns are mapped one to one.
QStringList captions() {
    QStringList out;
    for (const QString& v : students().vocabulary)
        out << vocabularyCaption(v);
    return out;
}

// One student's 20 cells as texts, in vocabulary order.
QStringList studentCells(int i) {
    const QString no = QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
    return {QStringLiteral("001"),
            QStringLiteral("C%1").arg(i / 40, 4, 10, QLatin1Char('0')),
            QString::number(i % 40 + 1),
            no,
            QStringLiteral("学生%1").arg(i),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("2008-%1-%2")
                .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                .arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            QStringLiteral("1101012008%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("汉族"),
            QStringLiteral("团员"),
            QStringLiteral("北京"),
            QStringLiteral("R%1").arg(i / 4 % 9999, 4, 10, QLatin1Char('0')),
            QString::number(i % 4 + 1),
            QStringLiteral("北京市海淀区%1号").arg(i),
            QStringLiteral("家长%1").arg(i),
            QStringLiteral("010-%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("100080"),
            QStringLiteral("s%1@school.cn").arg(i),
            QStringLiteral("第%1中学").arg(i % 50 + 1)};
}

// The header and the first `students` students.
test::XRows sheetRows(int students) {
    test::XRows rows;
    QVector<test::XCell> head;
    for (const QString& c : captions())
        head << test::XCell::t(c);
    rows << head;
    for (int i = 0; i < students; ++i) {
        QVector<test::XCell> row;
        const QStringList cells = studentCells(i);
        for (int c = 0; c < cells.size(); ++c)
            row << (c == 2 || c == 12 ? test::XCell::n(cells[c].toInt()) : test::XCell::t(cells[c]));
        rows << row;
    }
    return rows;
}

struct Workbooks {
    QTemporaryDir dir;
    QString xlsx, xls;
    Workbooks() {
        const test::XRows rows = sheetRows(kStudents);
        xlsx = dir.filePath(QStringLiteral("students.xlsx"));
        xls = dir.filePath(QStringLiteral("students.xls"));
        test::writeXlsx(xlsx, rows);
        test::writeXls(xls, rows);
    }
    // An .xlsx of the first `students` students.
    QString xlsxOf(int students) {
        if (students == kStudents) return xlsx;
        const QString path = dir.filePath(QStringLiteral("students-%1.xlsx").arg(students));
        if (!QFile::exists(path)) test::writeXlsx(path, sheetRows(students));
        return path;
    }
};

Workbooks& workbooks() {
    static Workbooks w;
    return w;
}

struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    explicit School(db::DbKind kind) {
        db::ConnectionSpec spec;
        spec.kind = kind;
        if (kind == db::DbKind::SQLite) {
            spec.database = dir.filePath(QStringLiteral("school.db"));
        } else {
            spec.host = qEnvironmentVariable("TAVU_TEST_PG_HOST");
            spec.port = qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT");
            spec.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
            db::ConnectionSpec admin = spec;
            admin.database = QStringLiteral("postgres");
            spec.database = QStringLiteral("tavu_bench_import_%1").arg(QCoreApplication::applicationPid());
            auto a = db::Connection::open(admin);
            a->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + spec.database);
            a->exec(QStringLiteral("CREATE DATABASE ") + spec.database);
        }
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // The department and classes the students' codes name.
        db::Transaction tx(*conn);
        conn->exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName) values ('001', '信息系')"));
        db::Command c(*conn,
                      QStringLiteral("insert into bs_Class (DepartNO, ClassNO) values ('001', :ClassNO)"));
        for (int i = 0; i * 40 < kStudents; ++i) {
            c.bind(QStringLiteral("ClassNO"), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
            c.exec();
        }
        tx.commit();
    }
    ~School() {
        if (conn && conn->kind() == db::DbKind::PostgreSQL) {
            db::ConnectionSpec admin = conn->spec();
            const QString name = admin.database;
            admin.database = QStringLiteral("postgres");
            conn.reset();
            try {
                db::Connection::open(admin)->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
            } catch (...) {
            }
        }
    }
    // Every run starts on an empty students table, as a new school's is: on PostgreSQL emptied
    // whole (the rows of earlier runs would stay behind as dead rows and slow the later runs).
    void empty() {
        conn->exec(conn->dialect().isPostgres() ? QStringLiteral("truncate table bs_Student")
                                                : QStringLiteral("delete from bs_Student"));
        conn->exec(QStringLiteral("delete from bsMod_Student"));
    }
};

std::map<int, std::unique_ptr<School>>& schools() {
    static std::map<int, std::unique_ptr<School>> s;
    return s;
}
School& school(int kind) {
    auto& s = schools()[kind];
    if (!s) s = std::make_unique<School>(kind ? db::DbKind::PostgreSQL : db::DbKind::SQLite);
    return *s;
}

// The import as the wizard runs it.
void importFrom(benchmark::State& state, School& s, const QString& file, int rowCount) {
    const QStringList chosen = captions();
    for (auto _ : state) {
        state.PauseTiming();
        s.empty();
        state.ResumeTiming();
        const sheet::ReadResult read = sheet::readFirstSheet(file);
        if (!read.ok()) {
            state.SkipWithError(read.error.toStdString().c_str());
            return;
        }
        const SheetLayout layout = measureSheet(*read.sheet, 1, 2);
        const StageResult staged = stageSheet(*s.conn, students(), *read.sheet, layout, 2, chosen, true);
        if (!staged.done || staged.stagedRows != rowCount) {
            state.SkipWithError(("staging failed: " + staged.error).toStdString().c_str());
            return;
        }
        if (duplicatesInside(*s.conn, students()).found || duplicatesExisting(*s.conn, students()).found ||
            checkValidity(*s.conn, students()).found) {
            state.SkipWithError("checks refused the rows");
            return;
        }
        const WriteResult w = writeStaged(*s.conn, students());
        if (!w.done || w.rows != rowCount) {
            state.SkipWithError(("write failed: " + w.error + w.memoLine).toStdString().c_str());
            return;
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rowCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportStudentsXlsx(benchmark::State& state) {
    importFrom(state, school(int(state.range(0))), workbooks().xlsx, kStudents);
}
void BM_ImportStudentsXls(benchmark::State& state) {
    importFrom(state, school(int(state.range(0))), workbooks().xls, kStudents);
}
// The .xlsx import on PostgreSQL by the number of rows.
void BM_ImportStudentsXlsxRows(benchmark::State& state) {
    const int students = tavu::bench::fixtureSize(int(state.range(0)));
    importFrom(state, school(1), workbooks().xlsxOf(students), students);
}

// Plain prepared inserts of the same rows in one transaction.
void BM_ImportStudents_Raw(benchmark::State& state) {
    School& s = school(int(state.range(0)));
    QVector<QStringList> rows;
    for (int i = 0; i < kStudents; ++i)
        rows << studentCells(i);
    QStringList fields, holders;
    for (const QString& v : students().vocabulary) {
        fields << vocabularyField(v);
        holders << QStringLiteral(":") + vocabularyField(v);
    }
    const QString sql = QStringLiteral("insert into bs_Student (%1) values (%2)")
                            .arg(fields.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
    for (auto _ : state) {
        state.PauseTiming();
        s.empty();
        state.ResumeTiming();
        db::Transaction tx(*s.conn);
        db::Command ins(*s.conn, sql);
        for (const QStringList& r : rows) {
            for (int c = 0; c < fields.size(); ++c)
                ins.bind(fields[c], c == 6 ? QVariant(QDate::fromString(r[c], QStringLiteral("yyyy-MM-dd")))
                                           : QVariant(r[c]));
            ins.exec();
        }
        tx.commit();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kStudents), benchmark::Counter::kIsIterationInvariantRate);
}

// The same rows through the server's copy protocol in one transaction (PostgreSQL only).
void BM_ImportStudents_Copy(benchmark::State& state) {
    School& s = school(int(state.range(0)));
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < kStudents; ++i) {
        const QStringList cells = studentCells(i);
        QVector<QVariant> row;
        for (int c = 0; c < cells.size(); ++c)
            row << (c == 6 ? QVariant(QDate::fromString(cells[c], QStringLiteral("yyyy-MM-dd")))
                           : QVariant(cells[c]));
        rows << row;
    }
    QStringList fields;
    for (const QString& v : students().vocabulary)
        fields << vocabularyField(v);
    for (auto _ : state) {
        state.PauseTiming();
        s.empty();
        state.ResumeTiming();
        db::Transaction tx(*s.conn);
        if (!s.conn->dialect().copyIn(s.conn->db(), QStringLiteral("bs_Student"), fields, int(rows.size()),
                                      [&](int r, int c) { return rows[r][c]; })) {
            state.SkipWithError("no copy protocol");
            return;
        }
        tx.commit();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kStudents), benchmark::Counter::kIsIterationInvariantRate);
}

// The students of one department, filled once (kept with the import's schools as number 2).
School& exportSchool() {
    std::unique_ptr<School>& s = schools()[2];
    if (!s) {
        s = std::make_unique<School>(db::DbKind::SQLite);
        // The school's department 001 is there already: only its name and kind are this export's own.
        s->conn->exec(QStringLiteral(
            "update bs_Depart set DepartName = '信息技术系', HasMajor = 0 where DepartNO = '001'"));
        db::Transaction tx(*s->conn);
        db::Command ins(*s->conn,
                        QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, "
                                       "StudentName, Sex, Address, MobileNO) values (:N, '001', :C, "
                                       ":SN, :Name, :Sex, :A, :M)"));
        for (int i = 0; i < kStudents; ++i) {
            const QStringList c = studentCells(i);
            ins.bind(QStringLiteral("N"), c[3])
                .bind(QStringLiteral("C"), c[1])
                .bind(QStringLiteral("SN"), c[2].toInt())
                .bind(QStringLiteral("Name"), c[4])
                .bind(QStringLiteral("Sex"), c[5])
                .bind(QStringLiteral("A"), c[13])
                .bind(QStringLiteral("M"), c[16])
                .exec();
        }
        tx.commit();
    }
    return *s;
}

void BM_DeptExport(benchmark::State& state) {
    School& s = exportSchool();
    const QString file = s.dir.filePath(QStringLiteral("out.db"));
    DeptExchange ex(*s.conn, QStringLiteral("admin"), 120);
    // The rows start as the plain side finds them, stamped by an earlier export: the first stamp
    // makes every row longer (its pages are split once), a cost only the very first run would pay.
    {
        QVector<ExchangeEntry> entries{{QStringLiteral("bs_Student"), QStringLiteral("学生信息"), 0, 0}};
        QFile::remove(file);
        if (!ex.exportTo(file, QStringLiteral("001"), entries, false, ExchangeFeedback{})) {
            state.SkipWithError("export failed");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        QVector<ExchangeEntry> entries{{QStringLiteral("bs_Student"), QStringLiteral("学生信息"), 0, 0}};
        state.ResumeTiming();
        // Every row of the department each time (not only the ones not exported yet).
        if (!ex.exportTo(file, QStringLiteral("001"), entries, false, ExchangeFeedback{}) ||
            entries[0].done != kStudents) {
            state.SkipWithError("export failed");
            return;
        }
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kStudents), benchmark::Counter::kIsIterationInvariantRate);
}

// A plain copy of the same rows into an attached database, and one statement stamping them as
// exported.
void BM_DeptExport_Raw(benchmark::State& state) {
    School& s = exportSchool();
    const QString file = s.dir.filePath(QStringLiteral("raw.db"));
    DeptExchange(*s.conn, QStringLiteral("admin"), 120).addStampColumns(QStringLiteral("bs_Student"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
        s.conn->exec(QStringLiteral("attach database :f as x"), {{QStringLiteral("f"), file}});
        s.conn->exec(
            QStringLiteral("create table x.bs_Student as select * from bs_Student where DepartNO = '001'"));
        s.conn->exec(QStringLiteral("detach database x"));
        s.conn->exec(QStringLiteral("update bs_Student set ExportID = 'T', ExportDate = :d, ExportUserID = "
                                    "'admin' where DepartNO = '001'"),
                     {{QStringLiteral("d"), QDateTime::currentDateTime()}});
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kStudents), benchmark::Counter::kIsIterationInvariantRate);
}

void kinds(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) b->Arg(1);
}

} // namespace

BENCHMARK(BM_ImportStudentsXlsx)->Apply(kinds)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportStudentsXls)->Apply(kinds)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportStudents_Raw)->Apply(kinds)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportStudents_Copy)
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) b->Arg(1);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ImportStudentsXlsxRows)
    ->Apply([](benchmark::internal::Benchmark* b) {
        if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) b->Arg(10000)->Arg(50000);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_DeptExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeptExport_Raw)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool json = tavu::bench::jsonAsked(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter console;
    tavu::bench::BasicTimeCollector<benchmark::JSONReporter> jsonOut;
    if (json)
        benchmark::RunSpecifiedBenchmarks(&jsonOut);
    else
        benchmark::RunSpecifiedBenchmarks(&console);
    const std::map<std::string, double>& times = json ? jsonOut.times : console.times;
    // The summary goes where it does not spoil the JSON.
    std::FILE* out = json ? stderr : stdout;
    std::fprintf(out, "\nRows per second, and time against plain SQL (1.0 = as fast):\n");
    const auto line = [&](const char* name, const std::string& run, const std::string& raw) {
        const auto t = times.find(run);
        const auto r = times.find(raw);
        if (t == times.end() || r == times.end() || t->second <= 0) return;
        // GetAdjustedRealTime is in the benchmark's unit (ms).
        std::fprintf(out, "  %-34s %10.0f rows/s  ratio %6.2f\n", name, kStudents / (t->second / 1000.0),
                     t->second / r->second);
    };
    for (const char* arg : {"0", "1"}) {
        const std::string a = std::string("/") + arg + "/iterations:2";
        const std::string where = arg[0] == '0' ? " (file)" : " (pg)";
        line(("import .xlsx" + where).c_str(), "BM_ImportStudentsXlsx" + a, "BM_ImportStudents_Raw" + a);
        line(("import .xls" + where).c_str(), "BM_ImportStudentsXls" + a, "BM_ImportStudents_Raw" + a);
    }
    line("import .xlsx (pg) beside copy", "BM_ImportStudentsXlsx/1/iterations:2",
         "BM_ImportStudents_Copy/1/iterations:2");
    line("department export (file)", "BM_DeptExport/iterations:2", "BM_DeptExport_Raw/iterations:2");
    // Linear on PostgreSQL: five times the rows take at most six times as long.
    const auto small = times.find("BM_ImportStudentsXlsxRows/10000/iterations:2");
    const auto large = times.find("BM_ImportStudentsXlsxRows/50000/iterations:2");
    if (small != times.end() && large != times.end() && small->second > 0)
        std::fprintf(out, "  %-34s %10.0f ms / %.0f ms   ratio %6.2f (linear: 5.00)\n",
                     "import .xlsx (pg) 50000 / 10000", large->second, small->second,
                     large->second / small->second);
    schools().clear();
    benchmark::Shutdown();
    return 0;
}
