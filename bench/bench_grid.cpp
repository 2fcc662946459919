// The data grid and the shared save against the plain statements: opening 50,000 rows into the
// grid, saving 5,000 edited rows through SaveDS beside one prepared UPDATE per row, and appending
// 40,000 rows to a data set shown in a grid beside the same appends with no view.
#include "bench/ratioreporter.h"
#include "common/dbfuncs.h"
#include "common/globals.h"
#include "common/grid/datagrid.h"
#include "common/msg.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavu;

namespace {

// The first 5,000 students (S000000 to S004999) are exactly those that the filter StudentNO <
// 'S005000' selects.
constexpr int kRows = 50000;
constexpr int kEdited = 5000;

class SilentPrompter : public Prompter {
public:
    void show(const QString&, const QString&, MsgIcon) override {}
    bool ask(const QString&, const QString&, MsgIcon) override { return true; }
    // Picks the last button offered; for an empty list this is −1.
    int choose(const QString&, const QString&, const QStringList& buttons) override {
        return int(buttons.size()) - 1;
    }
};

// A lone student table made directly, not from the schema: 50,000 rows, 50 per class (i / 50 gives
// C0000 to C0999), scores 0 to 99, remarks empty, inserted through one prepared statement in one
// transaction.
struct Db {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    Db() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("bench.db"));
        conn = db::Connection::open(spec);
        conn->exec(
            QStringLiteral("create table bs_Student (StudentNO varchar(20) primary key, "
                           "StudentName varchar(20), ClassNO varchar(15), Sex varchar(2), Score integer, "
                           "Remark varchar(50))"));
        conn->begin();
        QSqlQuery q(conn->db());
        q.prepare(QStringLiteral("insert into bs_Student values (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("学生%1").arg(i));
            q.bindValue(2, QStringLiteral("C%1").arg(i / 50, 4, 10, QLatin1Char('0')));
            q.bindValue(3, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
            q.bindValue(4, i % 100);
            q.bindValue(5, QString());
            q.exec();
        }
        conn->commit();
        // The user folder is placed inside the temporary directory, which is removed along with
        // its contents.
        gUserPath = dir.filePath(QStringLiteral("user"));
    }
};

Db& database() {
    static Db d;
    return d;
}

// Timed: opening the 50,000 rows, attaching them to a grid, a sum footer on Score and a count
// footer on StudentNO, showing the grid and handling its pending events.
void BM_OpenIntoGrid(benchmark::State& state) {
    Db& d = database();
    for (auto _ : state) {
        db::DataSet ds(d.conn.get());
        ds.setCommandText(QStringLiteral("select * from bs_Student order by StudentNO"));
        ds.open();
        DataGrid grid;
        grid.resize(1000, 700);
        grid.setDataSet(&ds);
        grid.setFooter(QStringLiteral("Score"), DataGrid::FooterKind::Sum);
        grid.setFooter(QStringLiteral("StudentNO"), DataGrid::FooterKind::Count);
        grid.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(grid.footerText(0));
        benchmark::DoNotOptimize(grid.model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The baseline reads the same select forward only and copies all six values of every row into
// vectors.
void BM_OpenRawSelect(benchmark::State& state) {
    Db& d = database();
    for (auto _ : state) {
        QSqlQuery q(d.conn->db());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from bs_Student order by StudentNO"));
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> r(6);
            for (int i = 0; i < 6; ++i)
                r[i] = q.value(i);
            rows.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The data set is opened once. Each round writes a new text ("第N次") into all 5,000 remarks, so
// every row really changes. The edits and post are not timed; only SaveDS is.
void BM_SaveDS5000Edited(benchmark::State& state) {
    Db& d = database();
    setPrompter(std::make_shared<SilentPrompter>());
    db::DataSet ds(d.conn.get());
    ds.setCommandText(
        QStringLiteral("select * from bs_Student where StudentNO < 'S005000' order by StudentNO"));
    ds.setUpdateTable(QStringLiteral("bs_Student"), {QStringLiteral("StudentNO")});
    ds.open();
    const int remark = ds.fieldIndex(QStringLiteral("Remark"));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int r = 0; r < kEdited; ++r)
            ds.setValue(r, remark, QStringLiteral("第%1次").arg(round));
        ds.post();
        state.ResumeTiming();
        if (!SaveDS(&ds)) state.SkipWithError("SaveDS failed");
    }
    // Removes the silent prompter so later benchmarks run without it.
    setPrompter(nullptr);
    state.SetItemsProcessed(state.iterations() * kEdited);
}

// The same 5,000 rows with the same texts, through one prepared UPDATE per row in one transaction;
// preparing it each round is part of the time.
void BM_Raw5000Updates(benchmark::State& state) {
    Db& d = database();
    int round = 0;
    for (auto _ : state) {
        ++round;
        d.conn->begin();
        QSqlQuery q(d.conn->db());
        q.prepare(QStringLiteral("update bs_Student set Remark = ? where StudentNO = ?"));
        for (int r = 0; r < kEdited; ++r) {
            q.bindValue(0, QStringLiteral("第%1次").arg(round));
            q.bindValue(1, QStringLiteral("S%1").arg(r, 6, 10, QLatin1Char('0')));
            q.exec();
        }
        d.conn->commit();
    }
    state.SetItemsProcessed(state.iterations() * kEdited);
}

// Appends n rows (six values each) to a data set opened on the empty student table.
void appendRows(db::DataSet& ds, int n) {
    // All rows are appended first and then posted once.
    for (int i = 0; i < n; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("StudentNO"), QStringLiteral("N%1").arg(i, 6, 10, QLatin1Char('0')));
        ds.setValue(QStringLiteral("StudentName"), QStringLiteral("新生%1").arg(i));
        ds.setValue(QStringLiteral("ClassNO"), QStringLiteral("C0001"));
        ds.setValue(QStringLiteral("Sex"), QStringLiteral("男"));
        ds.setValue(QStringLiteral("Score"), i % 100);
        ds.setValue(QStringLiteral("Remark"), QString());
    }
    ds.post();
}

// The empty data set and the shown grid are set up with timing paused. Timed are the appends and
// the events that let the grid catch up; the grid's detaching from the data set is not timed.
void BM_AppendShownGrid(benchmark::State& state) {
    Db& d = database();
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        db::DataSet ds(d.conn.get());
        // "where 1=0" opens the table's columns with no rows.
        ds.setCommandText(QStringLiteral("select * from bs_Student where 1=0"));
        ds.open();
        DataGrid grid;
        grid.resize(1000, 700);
        grid.setDataSet(&ds);
        grid.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        appendRows(ds, n);
        QCoreApplication::processEvents(); // the grid catches up
        state.PauseTiming();
        grid.setDataSet(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same appends on a data set no view is watching, with no events to handle.
void BM_AppendNoView(benchmark::State& state) {
    Db& d = database();
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        db::DataSet ds(d.conn.get());
        ds.setCommandText(QStringLiteral("select * from bs_Student where 1=0"));
        ds.open();
        state.ResumeTiming();
        appendRows(ds, n);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

// The argument is the row count read by state.range(0), and it appears in the names "/40000" that
// the reporter compares.
BENCHMARK(BM_AppendShownGrid)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendNoView)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenIntoGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRawSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDS5000Edited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw5000Updates)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The offscreen platform lets the grids be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tavu::bench::RatioReporter reporter;
    reporter.compare("BM_AppendShownGrid/40000", "BM_AppendNoView/40000");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
