// Speed of the client-side data set on a file database: a batch of 50,000 new rows of a 30-column
// table applied through the data set, beside the same rows written by plain prepared inserts in one
// transaction; and 50,000 rows opened into the grid model.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavu::db;

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 30;

QString columnName(int c) {
    return c == 0 ? QStringLiteral("StudentNO") : QStringLiteral("Col%1").arg(c, 2, 10, QLatin1Char('0'));
}

// Column c: 0 key code, then texts, integers, numbers and dates in turn.
QString columnType(const Dialect& d, int c) {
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

Database& filledDatabase() {
    static Database db;
    static bool filled = false;
    if (!filled) {
        rawInsert(*db.conn);
        filled = true;
    }
    return db;
}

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
    state.counters["cells_per_s"] =
        benchmark::Counter(double(rows) * cols * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelReadEveryCell)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
