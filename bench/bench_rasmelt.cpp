// The file database's backup and restore on a 200 MB database, beside a plain file copy. Both check
// the copy (checksum, integrity and tables) before it replaces the backup or the database, and most
// of their time is that check: BM_VerifiedBackup (the tool's backup as its window runs it, with its
// progress) is set beside BM_VerifiedBackup_Raw, SQLite's own online backup of the same file followed
// by its integrity check through the C interface, the least a verified backup can cost.
#include "bench/fixtures.h"
#include "bench/ratioreporter.h"
#include "platform/db/connection.h"
#include "schema/schema.h"
#include "tools/backup/rasmelt_core.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

struct Database {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("XueJi.DB"));
    Database() {
        {
            // An account database of the system, as the tool restores only those.
            tavu::db::ConnectionSpec spec;
            spec.kind = tavu::db::DbKind::SQLite;
            spec.database = file;
            tavu::schema::ensureSchema(*tavu::db::Connection::open(spec), tavu::schema::DbRole::Account);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(file);
            if (!db.open()) std::abort();
            QSqlQuery q(db);
            q.exec(QStringLiteral(
                "create table bench_Student (StudentNO text primary key, Name text, Photo blob)"));
            db.transaction();
            q.prepare(QStringLiteral("insert into bench_Student values (?, ?, ?)"));
            const QByteArray photo(2000, 'p');
            const qint64 size = tavu::bench::fixtureSize<qint64>(200LL * 1024 * 1024);
            for (int i = 0; QFile(file).size() < size || i % 1000 != 0; ++i) {
                q.addBindValue(QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("学生%1").arg(i));
                q.addBindValue(photo);
                if (!q.exec()) std::abort();
                if (i % 20000 == 0) {
                    db.commit();
                    db.transaction();
                }
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }
};

// One database for every benchmark of the program: made once, it takes a while.
Database& database() {
    static Database db;
    return db;
}

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

bool plainCopy(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The same copy made durable, as the tool makes its file before it replaces the target.
bool syncedCopy(const QString& from, const QString& to) {
    if (!plainCopy(from, to)) return false;
    QFile f(to);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}

void run(benchmark::State& state, bool backup) {
    Database& db = database();
    const QString plain = db.dir.filePath(QStringLiteral("plain.TAV"));
    const QString tool = db.dir.filePath(QStringLiteral("tool.TAV"));
    if (!backup && !plainCopy(db.file, tool)) std::abort();
    double plainTotal = 0, toolTotal = 0, syncedTotal = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!plainCopy(db.file, plain)) state.SkipWithError("copy failed");
        const double p = seconds(t);
        t.restart();
        if (!syncedCopy(db.file, plain)) state.SkipWithError("copy failed");
        syncedTotal += seconds(t);
        t.restart();
        const tavu::rasmelt::CopyResult r = backup ? tavu::rasmelt::backupDatabase(db.file, tool)
                                                   : tavu::rasmelt::restoreDatabase(tool, db.file);
        if (!r.ok) state.SkipWithError(r.error.toUtf8().constData());
        const double w = seconds(t);
        plainTotal += p;
        toolTotal += w;
        state.SetIterationTime(w);
    }
    const double n = double(state.iterations());
    state.counters["bytes"] = double(QFile(db.file).size());
    state.counters["copy_ms"] = plainTotal / n * 1000;
    state.counters["tool_ms"] = toolTotal / n * 1000;
    // speed of the tool relative to a plain file copy (1 = as fast); the tool also syncs its file to
    // disk before it replaces the target
    state.counters["speed_ratio"] = plainTotal / toolTotal;
    state.counters["synced_copy_ms"] = syncedTotal / n * 1000;
    state.counters["synced_ratio"] = syncedTotal / toolTotal;
}

void BM_BackupVsFileCopy(benchmark::State& state) {
    run(state, true);
}
void BM_RestoreVsFileCopy(benchmark::State& state) {
    run(state, false);
}

void BM_VerifiedBackup(benchmark::State& state) {
    Database& db = database();
    const QString target = db.dir.filePath(QStringLiteral("verified.TAV"));
    qint64 calls = 0;
    for (auto _ : state) {
        const tavu::rasmelt::CopyResult r = tavu::rasmelt::backupDatabase(
            db.file, target, [&](tavu::rasmelt::Stage, qint64, qint64) { ++calls; });
        if (!r.ok) state.SkipWithError(r.error.toUtf8().constData());
    }
    state.counters["progress_calls"] = double(calls) / double(state.iterations());
    state.counters["bytes"] = double(QFile(db.file).size());
}

// SQLite's online backup into a new file and its integrity check of that file, nothing else.
void BM_VerifiedBackup_Raw(benchmark::State& state) {
    Database& db = database();
    const QByteArray source = QFile::encodeName(db.file);
    const QByteArray target = QFile::encodeName(db.dir.filePath(QStringLiteral("raw.TAV")));
    for (auto _ : state) {
        QFile::remove(QString::fromLocal8Bit(target));
        sqlite3* src = nullptr;
        sqlite3* dst = nullptr;
        sqlite3_open_v2(source.constData(), &src, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(target.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        const int stepped = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        const int finished = b ? sqlite3_backup_finish(b) : SQLITE_ERROR;
        sqlite3_close(dst);
        sqlite3_close(src);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK) state.SkipWithError("backup failed");
        sqlite3* check = nullptr;
        sqlite3_open_v2(target.constData(), &check, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(check, "pragma integrity_check", -1, &st, nullptr) == SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_ROW &&
                  qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
        sqlite3_close(check);
        if (!ok) state.SkipWithError("integrity check failed");
    }
    state.counters["bytes"] = double(QFile(db.file).size());
}

BENCHMARK(BM_VerifiedBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifiedBackup_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupVsFileCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreVsFileCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tavu::bench::RatioReporter reporter;
    reporter.compare("BM_VerifiedBackup/iterations:3", "BM_VerifiedBackup_Raw/iterations:3");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
