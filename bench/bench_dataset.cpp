// Speed of the client-side data set, each case beside its plain counterpart:
// - a batch of 50,000 new rows of a 30-column table applied through the data set, beside the same
//   rows written by plain prepared inserts in one transaction; 50,000 rows opened into the grid model;
// - saving one edited row of a 500,000-row set (undo copy and batch), beside the same update through
//   a plain prepared statement in one transaction;
// - opening 500,000 rows of 30 columns (memory per row, also after a sort);
// - sorting 500,000 rows by one integer column, beside std::stable_sort over the same keys in one array;
// - removing rows from a large set;
// - on PostgreSQL (when TAVU_TEST_PG_HOST is set): 50,000 new rows through the data set, beside the
//   same rows through COPY ... FROM STDIN with libpq; 50,000 rows opened into a data set, and read
//   through a command beside Qt's driver reading them row by row; 1,000 keyed updates each through
//   its own statement, beside one prepared statement executed 1,000 times.
#include "bench/fixtures.h"
#include "bench/ratioreporter.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <memory>
#include <random>

using namespace tavu::db;

namespace {

// The benchmarks' argument, and the rows made for it (fewer in the test that runs every benchmark).
constexpr int kRowsArg = 50000;
// The number of rows sourceRows builds and the filled table holds.
const int kRows = tavu::bench::fixtureSize(kRowsArg);
constexpr int kColumns = 30;

// The rows a benchmark's argument asks for.
int rowsAsked(const benchmark::State& state) {
    // Scales the argument the same way kRows is scaled, so an argument of kRowsArg asks for
    // exactly kRows rows.
    return tavu::bench::fixtureSize(int(state.range(0)));
}

// Column 0 is StudentNO; the others are numbered, e.g. columnName(7) gives "Col07".
QString columnName(int c) {
    return c == 0 ? QStringLiteral("StudentNO") : QStringLiteral("Col%1").arg(c, 2, 10, QLatin1Char('0'));
}

// Column c: 0 key code, then texts, integers, numbers and dates in turn.
QString columnType(const Dialect& d, int c) {
    // The types come from the dialect, so the same table works on SQLite and PostgreSQL. By c % 4,
    // Col01 is text, Col02 an integer, Col03 a float and Col04 a date-time.
    if (c == 0) return d.codeType(20) + QStringLiteral(" primary key");
    switch (c % 4) {
    case 0:
        return d.dateTimeType();
    case 1:
        return d.textType(40);
    case 2:
        return QStringLiteral("integer");
    default:
        return d.floatType();
    }
}

// Values are fixed by row and column. For row 10, column 0 gives "S000010", column 2 gives 10*31+2
// = 312, column 3 gives 10*0.25+3 = 5.5, and date columns give the year's first day plus row % 365
// days at 08:c.
QVariant cellValue(int row, int c) {
    if (c == 0) return QStringLiteral("S%1").arg(row, 6, 10, QLatin1Char('0'));
    switch (c % 4) {
    case 0:
        return QDateTime(QDate(2024, 1, 1).addDays(row % 365), QTime(8, c, 0));
    case 1:
        return QStringLiteral("学生%1-%2").arg(row).arg(c);
    case 2:
        return row * 31 + c;
    default:
        return row * 0.25 + c;
    }
}

// Each instance is a new SQLite file holding an empty bs_Bench.
struct Database {
    QTemporaryDir dir;
    std::unique_ptr<Connection> conn;
    Database() {
        ConnectionSpec spec;
        spec.kind = DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("bench.db"));
        conn = Connection::open(spec);
        QStringList cols;
        for (int c = 0; c < kColumns; ++c)
            cols << columnName(c) + QLatin1Char(' ') + columnType(conn->dialect(), c);
        conn->exec(QStringLiteral("create table bs_Bench (%1)").arg(cols.join(QStringLiteral(", "))));
    }
};

// The lambda in the static initializer runs on the first call only, so the kRows × kColumns values
// are built once and shared by every later caller.
const QVector<QVector<QVariant>>& sourceRows() {
    static const QVector<QVector<QVariant>> rows = [] {
        QVector<QVector<QVariant>> out(kRows);
        for (int r = 0; r < kRows; ++r) {
            out[r].resize(kColumns);
            for (int c = 0; c < kColumns; ++c)
                out[r][c] = cellValue(r, c);
        }
        return out;
    }();
    return rows;
}

// Plain prepared inserts of every row in one transaction; returns seconds.
double rawInsert(Connection& conn) {
    const auto& rows = sourceRows();
    QStringList cols, marks;
    for (int c = 0; c < kColumns; ++c) {
        cols << columnName(c);
        marks << QStringLiteral("?");
    }
    QElapsedTimer t;
    t.start();
    conn.begin();
    QSqlQuery q(conn.db());
    q.prepare(QStringLiteral("insert into bs_Bench (%1) values (%2)")
                  .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const auto& row : rows) {
        for (int c = 0; c < kColumns; ++c)
            q.bindValue(c, conn.dialect().toBindValue(row[c]));
        if (!q.exec()) throw DbError(q.lastError().text());
    }
    // Releases the statement before the commit.
    q.finish();
    conn.commit();
    return t.nsecsElapsed() / 1e9;
}

// The same rows appended to a data set (not timed) and applied as one batch; returns seconds.
double datasetApply(Connection& conn) {
    const auto& rows = sourceRows();
    DataSet ds(&conn);
    ds.setCommandText(QStringLiteral("select * from bs_Bench where 1=0"));
    ds.setUpdateTable(QStringLiteral("bs_Bench"), {QStringLiteral("StudentNO")});
    ds.open();
    for (const auto& row : rows) {
        ds.append();
        for (int c = 0; c < kColumns; ++c)
            ds.setValue(ds.rowCount() - 1, c, row[c]);
    }
    ds.post();
    QElapsedTimer t;
    t.start();
    ds.applyUpdates();
    return t.nsecsElapsed() / 1e9;
}

void BM_BatchApplyVsRawInsert(benchmark::State& state) {
    // Builds the source rows before the first iteration, so their cost falls into neither total.
    sourceRows();
    double rawTotal = 0, applyTotal = 0;
    for (auto _ : state) {
        double raw = 0, apply = 0;
        {
            Database db;
            raw = rawInsert(*db.conn);
        }
        {
            Database db;
            apply = datasetApply(*db.conn);
        }
        rawTotal += raw;
        applyTotal += apply;
        state.SetIterationTime(apply);
    }
    const double n = double(state.iterations());
    state.counters["raw_ms"] = rawTotal / n * 1000;
    state.counters["apply_ms"] = applyTotal / n * 1000;
    // speed of the batch apply relative to the plain inserts (1 = as fast)
    state.counters["speed_ratio"] = rawTotal / applyTotal;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_BatchApplyVsRawInsert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Fills its table with the source rows as soon as it is built.
struct FilledDatabase : Database {
    FilledDatabase() { rawInsert(*conn); }
};

Database& filledDatabase() {
    return tavu::bench::fixture<FilledDatabase>();
}

// ds and model are made once; each iteration opens the set, reads a first page of 40 rows × every
// column through the model, and closes the set again.
void BM_OpenIntoModel(benchmark::State& state) {
    Database& db = filledDatabase();
    DataSet ds(db.conn.get());
    ds.setCommandText(QStringLiteral("select * from bs_Bench order by StudentNO"));
    DataSetModel model(&ds);
    for (auto _ : state) {
        ds.open();
        // what a grid asks for its first page
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        benchmark::DoNotOptimize(model.rowCount());
        ds.close();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_OpenIntoModel)->Unit(benchmark::kMillisecond);

// The set is opened once, outside the loop, so only reading every cell through the model is timed.
void BM_ModelReadEveryCell(benchmark::State& state) {
    Database& db = filledDatabase();
    DataSet ds(db.conn.get());
    ds.setCommandText(QStringLiteral("select * from bs_Bench"));
    ds.open();
    DataSetModel model(&ds);
    const int rows = model.rowCount(), cols = model.columnCount();
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
    // kIsRate divides rows × columns × iterations by the time, giving cells read per second.
    state.counters["cells_per_s"] =
        benchmark::Counter(double(rows) * cols * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelReadEveryCell)->Unit(benchmark::kMillisecond);

// --- large sets --------------------------------------------------------------------------------------

// Fills bs_Bench with n rows made on the fly; returns seconds.
void fillRows(Connection& conn, int n) {
    QStringList cols, marks;
    for (int c = 0; c < kColumns; ++c) {
        cols << columnName(c);
        marks << QStringLiteral("?");
    }
    conn.begin();
    QSqlQuery q(conn.db());
    q.prepare(QStringLiteral("insert into bs_Bench (%1) values (%2)")
                  .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < kColumns; ++c)
            q.bindValue(c, conn.dialect().toBindValue(cellValue(r, c)));
        if (!q.exec()) throw DbError(q.lastError().text());
    }
    q.finish();
    conn.commit();
}

struct BigDatabase : Database {
    explicit BigDatabase(int n) { fillRows(*conn, n); }
};

Database& bigDatabase(int n) {
    return tavu::bench::keyedFixture<BigDatabase>(n, n);
}

// mallinfo2's uordblks is the number of bytes the glibc heap has in allocated blocks.
std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

QString studentNo(int row) {
    return QStringLiteral("S%1").arg(row, 6, 10, QLatin1Char('0'));
}

// Measures how much the heap grows when n rows are opened, then again after a sort on Col02. The
// measuring and the sort run with timing paused. ds is destroyed at the end of each loop body,
// while timing is running.
void BM_OpenRows(benchmark::State& state) {
    const int n = rowsAsked(state);
    Database& db = bigDatabase(n);
    double perRow = 0, perRowSorted = 0;
    for (auto _ : state) {
        // Trims the heap before the baseline is read.
        malloc_trim(0);
        const std::size_t before = heapInUse();
        DataSet ds(db.conn.get());
        ds.setCommandText(QStringLiteral("select * from bs_Bench"));
        ds.open();
        state.PauseTiming();
        perRow = double(heapInUse() - before) / ds.rowCount();
        ds.setSort(QStringLiteral("Col02 desc"));
        perRowSorted = double(heapInUse() - before) / ds.rowCount();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
    state.counters["bytes_per_row_sorted"] = perRowSorted;
    state.counters["columns"] = kColumns;
}
BENCHMARK(BM_OpenRows)->Arg(500000)->Unit(benchmark::kMillisecond);

// The data set of the save cases, opened once.
struct BigDataSet {
    DataSet ds;
    explicit BigDataSet(int n) : ds(bigDatabase(n).conn.get()) {
        ds.setCommandText(QStringLiteral("select * from bs_Bench order by StudentNO"));
        ds.setUpdateTable(QStringLiteral("bs_Bench"), {QStringLiteral("StudentNO")});
        ds.open();
    }
};

DataSet& bigDataSet(int n) {
    return tavu::bench::keyedFixture<BigDataSet>(n, n).ds;
}

// One edited row of a large set saved as a window saves it: the undo copy first, then the batch.
void BM_SaveOneEditedRow(benchmark::State& state) {
    const int n = rowsAsked(state);
    DataSet& ds = bigDataSet(n);
    QTemporaryDir dir;
    const QString undo = dir.filePath(QStringLiteral("Save.Dat"));
    const int row = n / 5, col = 1;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ds.setValue(row, col, QStringLiteral("改%1").arg(++round));
        ds.post();
        state.ResumeTiming();
        ds.saveToFile(undo);
        ds.applyUpdates();
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_SaveOneEditedRow)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same update of another row through a plain prepared statement in one transaction.
void BM_ApplyOneRowRaw(benchmark::State& state) {
    const int n = rowsAsked(state);
    Connection& conn = *bigDatabase(n).conn;
    const QString key = studentNo(n / 5 + 1);
    int round = 0;
    for (auto _ : state) {
        conn.begin();
        QSqlQuery q(conn.db());
        q.prepare(QStringLiteral("update bs_Bench set Col01 = ? where StudentNO = ?"));
        q.bindValue(0, QStringLiteral("改%1").arg(++round));
        q.bindValue(1, key);
        // An affected count other than 1 means the key was not found.
        if (!q.exec() || q.numRowsAffected() != 1) state.SkipWithError("update failed");
        q.finish();
        conn.commit();
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_ApplyOneRowRaw)->Arg(500000)->Unit(benchmark::kMillisecond);

// --- sort ------------------------------------------------------------------------------------------

struct SortData {
    Database db;
    std::vector<qint64> keys;
    std::unique_ptr<DataSet> ds;
    explicit SortData(int n) {
        db.conn->exec(QStringLiteral("create table bs_Sort (K integer)"));
        // The fixed seed gives the same keys on every run.
        std::mt19937 gen(20240901);
        std::uniform_int_distribution<int> dist(0, n);
        db.conn->begin();
        QSqlQuery q(db.conn->db());
        q.prepare(QStringLiteral("insert into bs_Sort values (?)"));
        for (int i = 0; i < n; ++i) {
            keys.push_back(dist(gen));
            q.bindValue(0, keys.back());
            q.exec();
        }
        q.finish();
        db.conn->commit();
        ds = std::make_unique<DataSet>(db.conn.get());
        ds->setCommandText(QStringLiteral("select K from bs_Sort"));
        ds->open();
    }
};

SortData& sortData(int n) {
    return tavu::bench::keyedFixture<SortData>(n, n);
}

// Clearing the sort runs paused, so each iteration times only the sort by K from unsorted order.
void BM_SortRows(benchmark::State& state) {
    DataSet& ds = *sortData(rowsAsked(state)).ds;
    for (auto _ : state) {
        state.PauseTiming();
        ds.setSort(QString());
        state.ResumeTiming();
        ds.setSort(QStringLiteral("K"));
    }
}
BENCHMARK(BM_SortRows)->Arg(500000)->Unit(benchmark::kMillisecond);

// Copying the keys runs paused; only std::stable_sort is timed, and DoNotOptimize keeps the result
// in use.
void BM_SortKeysArray(benchmark::State& state) {
    const std::vector<qint64>& keys = sortData(rowsAsked(state)).keys;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<qint64> a = keys;
        state.ResumeTiming();
        std::stable_sort(a.begin(), a.end());
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_SortKeysArray)->Arg(500000)->Unit(benchmark::kMillisecond);

// Removing every 50th row of a large set, one remove() at a time, as a user's multi-row delete does.
void BM_RemoveRows(benchmark::State& state) {
    const int n = rowsAsked(state);
    DataSet& ds = *sortData(n).ds;
    const int step = 50;
    for (auto _ : state) {
        state.PauseTiming();
        ds.setSort(QString());
        state.ResumeTiming();
        for (int r = ds.rowCount() - 1; r >= 0; r -= step) {
            ds.setRecNo(r);
            ds.remove();
        }
        state.PauseTiming();
        // cancelUpdates runs paused, outside the timing.
        ds.cancelUpdates();
        state.ResumeTiming();
    }
    state.counters["removed"] = n / step;
}
BENCHMARK(BM_RemoveRows)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

// --- PostgreSQL ------------------------------------------------------------------------------------

struct PgDatabase {
    ConnectionSpec spec;
    QString name;
    std::unique_ptr<Connection> conn;
    PgDatabase() {
        ConnectionSpec admin;
        admin.kind = DbKind::PostgreSQL;
        admin.host = qEnvironmentVariable("TAVU_TEST_PG_HOST");
        admin.port = qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT");
        admin.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
        admin.database = QStringLiteral("postgres");
        // A 32-bit random number written as eight hex digits with leading zeros.
        name = QStringLiteral("tavu_bench_%1")
                   .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        Connection::open(admin)->exec(QStringLiteral("create database %1").arg(name));
        spec = admin;
        spec.database = name;
        conn = Connection::open(spec);
        QStringList cols;
        for (int c = 0; c < kColumns; ++c)
            cols << columnName(c) + QLatin1Char(' ') + columnType(conn->dialect(), c);
        conn->exec(QStringLiteral("create extension if not exists citext"));
        conn->exec(QStringLiteral("create table bs_Bench (%1)").arg(cols.join(QStringLiteral(", "))));
    }
    // The database's own connection is closed first, because PostgreSQL will not drop a database
    // that still has sessions. Any exception is swallowed so the destructor never throws.
    ~PgDatabase() {
        conn.reset();
        ConnectionSpec admin = spec;
        admin.database = QStringLiteral("postgres");
        try {
            Connection::open(admin)->exec(QStringLiteral("drop database if exists %1").arg(name));
        } catch (...) {
        }
    }
    // An unset port, which is 0, becomes 5432, libpq's default. The rest comes from the same
    // settings the connection used.
    QByteArray conninfo() const {
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
            .arg(spec.host)
            .arg(spec.port ? spec.port : 5432)
            .arg(spec.user, name)
            .toUtf8();
    }
};

PgDatabase& pgDatabase() {
    return tavu::bench::fixture<PgDatabase>();
}

// Truncating and filling a new set run paused; only applyUpdates is timed. n must not exceed
// kRows, since rows[r] is read.
void BM_PgApplyNewRows(benchmark::State& state) {
    const int n = rowsAsked(state);
    PgDatabase& pg = pgDatabase();
    const auto& rows = sourceRows();
    for (auto _ : state) {
        state.PauseTiming();
        pg.conn->exec(QStringLiteral("truncate bs_Bench"));
        DataSet ds(pg.conn.get());
        ds.setCommandText(QStringLiteral("select * from bs_Bench where 1=0"));
        ds.setUpdateTable(QStringLiteral("bs_Bench"), {QStringLiteral("StudentNO")});
        ds.open();
        for (int r = 0; r < n; ++r) {
            ds.append();
            for (int c = 0; c < kColumns; ++c)
                ds.setValue(r, c, rows[r][c]);
        }
        ds.post();
        state.ResumeTiming();
        ds.applyUpdates();
    }
    state.counters["rows"] = n;
}

// One value in the text form of COPY.
void copyText(QByteArray& out, const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
        out += QByteArray::number(v.toInt());
        return;
    case QMetaType::Double:
        out += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    case QMetaType::QDateTime:
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    default:
        for (char ch : v.toString().toUtf8()) {
            if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') out += '\\';
            // A tab becomes a backslash followed by 't', and a backslash becomes two backslashes.
            out += ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
        }
    }
}

// Uses its own libpq connection. Each iteration truncates paused, then times begin, COPY, the row
// text sent in chunks, the end of the copy, the results and the commit.
void BM_PgCopyRows(benchmark::State& state) {
    const int n = rowsAsked(state);
    PgDatabase& pg = pgDatabase();
    const auto& rows = sourceRows();
    PGconn* c = PQconnectdb(pg.conninfo().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    QStringList cols;
    for (int i = 0; i < kColumns; ++i)
        cols << columnName(i);
    const QByteArray copy =
        QStringLiteral("copy bs_Bench (%1) from stdin").arg(cols.join(QLatin1Char(','))).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        PQclear(PQexec(c, "truncate bs_Bench"));
        state.ResumeTiming();
        PQclear(PQexec(c, "begin"));
        PQclear(PQexec(c, copy.constData()));
        QByteArray chunk;
        for (int r = 0; r < n; ++r) {
            for (int i = 0; i < kColumns; ++i) {
                if (i) chunk += '\t';
                copyText(chunk, rows[r][i]);
            }
            chunk += '\n';
            // Sends the buffer once it reaches 1 << 20 = 1,048,576 bytes, which bounds its size;
            // the call after the loop sends the rest.
            if (chunk.size() >= (1 << 20)) {
                PQputCopyData(c, chunk.constData(), int(chunk.size()));
                chunk.clear();
            }
        }
        PQputCopyData(c, chunk.constData(), int(chunk.size()));
        PQputCopyEnd(c, nullptr);
        // Reads results until PQgetResult returns null, which libpq requires before the connection
        // takes another command.
        while (PGresult* res = PQgetResult(c)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK) state.SkipWithError(PQresultErrorMessage(res));
            PQclear(res);
        }
        PQclear(PQexec(c, "commit"));
    }
    PQfinish(c);
    state.counters["rows"] = n;
}

// A second table of 50,000 rows that stays filled, for the reads.
Connection& pgFilledDatabase() {
    PgDatabase& pg = pgDatabase();
    static bool filled = false;
    if (!filled) {
        QStringList cols, names;
        for (int c = 0; c < kColumns; ++c) {
            cols << columnName(c) + QLatin1Char(' ') + columnType(pg.conn->dialect(), c);
            names << columnName(c);
        }
        pg.conn->exec(QStringLiteral("create table bs_Open (%1)").arg(cols.join(QStringLiteral(", "))));
        pg.conn->inTransactionScope([&] {
            pg.conn->dialect().copyIn(pg.conn->db(), QStringLiteral("bs_Open"), names, kRows,
                                      [](int r, int c) { return cellValue(r, c); });
        });
        pg.conn->exec(QStringLiteral("analyze bs_Open"));
        filled = true;
    }
    return *pg.conn;
}

// 50,000 rows of 30 columns opened into a data set on PostgreSQL.
void BM_PgOpenRows(benchmark::State& state) {
    Connection& conn = pgFilledDatabase();
    for (auto _ : state) {
        DataSet ds(&conn);
        ds.setCommandText(QStringLiteral("select * from bs_Open where Col02 >= :Low order by StudentNO"));
        ds.setParam(QStringLiteral("Low"), 0);
        ds.open();
        if (ds.rowCount() != rowsAsked(state)) state.SkipWithError("rows missing");
    }
    state.counters["rows"] = double(rowsAsked(state));
}

// The same rows, every value read through a command, as the windows' own loops read them.
void BM_PgReadRows(benchmark::State& state) {
    Connection& conn = pgFilledDatabase();
    for (auto _ : state) {
        Command c(conn, QStringLiteral("select * from bs_Open where Col02 >= :Low order by StudentNO"));
        c.bind(QStringLiteral("Low"), 0).exec();
        const int cols = kColumns;
        int rows = 0;
        while (c.next()) {
            for (int i = 0; i < cols; ++i)
                benchmark::DoNotOptimize(c.value(i));
            ++rows;
        }
        if (rows != rowsAsked(state)) state.SkipWithError("rows missing");
    }
}

// The same read as Qt's driver does it row by row (forward only): the path the commands took before
// they received a read's rows whole.
void BM_PgReadRows_Raw(benchmark::State& state) {
    Connection& conn = pgFilledDatabase();
    for (auto _ : state) {
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select * from bs_Open where Col02 >= ? order by StudentNO"));
        q.addBindValue(0);
        if (!q.exec()) state.SkipWithError("the statement failed");
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < kColumns; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != rowsAsked(state)) state.SkipWithError("rows missing");
    }
}

// Single-row updates by key, each through its own statement as a window's save runs them.
void BM_PgExecStatements(benchmark::State& state) {
    Connection& conn = pgFilledDatabase();
    const int n = rowsAsked(state);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < n; ++i)
            conn.exec(
                QStringLiteral("update bs_Open set Col01 = :V where StudentNO = :K"),
                {{QStringLiteral("V"), QStringLiteral("改%1").arg(round)},
                 {QStringLiteral("K"), QStringLiteral("S%1").arg(i * 37 % kRows, 6, 10, QLatin1Char('0'))}});
    }
    // kIsIterationInvariantRate multiplies n by the iterations and divides by the time, giving
    // statements per second.
    state.counters["statements/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// The same updates through one statement prepared once and executed again and again.
void BM_PgExecStatements_Raw(benchmark::State& state) {
    Connection& conn = pgFilledDatabase();
    const int n = rowsAsked(state);
    int round = 0;
    for (auto _ : state) {
        ++round;
        // The statement is prepared once per iteration and then bound and executed n times.
        QSqlQuery q(conn.db());
        q.prepare(QStringLiteral("update bs_Open set Col01 = ? where StudentNO = ?"));
        for (int i = 0; i < n; ++i) {
            q.bindValue(0, QStringLiteral("改%1").arg(round));
            q.bindValue(1, QStringLiteral("S%1").arg(i * 37 % kRows, 6, 10, QLatin1Char('0')));
            if (!q.exec()) state.SkipWithError("the statement failed");
        }
    }
    state.counters["statements/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The databases, connections and data sets of the runs go before the application object.
    tavu::bench::FixtureScope fixtures;
    // The PostgreSQL cases are registered only when TAVU_TEST_PG_HOST is set, and they are
    // registered before Initialize.
    if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) {
        benchmark::RegisterBenchmark("BM_PgApplyNewRows", BM_PgApplyNewRows)
            ->Arg(kRowsArg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgCopyRows", BM_PgCopyRows)
            ->Arg(kRowsArg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgOpenRows", BM_PgOpenRows)
            ->Arg(kRowsArg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgReadRows", BM_PgReadRows)
            ->Arg(kRowsArg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgReadRows_Raw", BM_PgReadRows_Raw)
            ->Arg(kRowsArg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgExecStatements", BM_PgExecStatements)
            ->Arg(1000)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgExecStatements_Raw", BM_PgExecStatements_Raw)
            ->Arg(1000)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tavu::bench::RatioReporter reporter;
    // Each pair names a case and its plain counterpart by full name, argument included.
    reporter.compare("BM_SaveOneEditedRow/500000", "BM_ApplyOneRowRaw/500000");
    reporter.compare("BM_PgApplyNewRows/50000", "BM_PgCopyRows/50000");
    reporter.compare("BM_SortRows/500000", "BM_SortKeysArray/500000");
    reporter.compare("BM_PgReadRows/50000", "BM_PgReadRows_Raw/50000");
    reporter.compare("BM_PgExecStatements/1000", "BM_PgExecStatements_Raw/1000");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
