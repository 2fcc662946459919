// Speed of the dormitory module's bulk work on a generated school of 2,000 rooms and 30,000
// residents (file database, and the PostgreSQL test server when TAVU_TEST_PG_HOST is set): the
// full free-bed analysis, the rebuild of the rooms' booking lists (one query per room) and the
// copy of the residents into the bed columns (one savepoint per resident, for its report line),
// each beside plain SQL doing the same work in one transaction. The ratios are printed at the end.
//
// The module's code is compiled into this program directly.
#include "modules/dormitory/bedcopy/bedcopy_ops.cpp"
#include "modules/dormitory/classbook/classbook_ops.cpp"
#include "modules/dormitory/dorm_rules.cpp"
#include "modules/dormitory/freebed/freebed_rules.cpp"
#include "modules/dormitory/residence_steps.cpp"

#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/ratioreporter.h"

using RatioReporter = tavu::bench::TimeCollector;

using namespace tavu;

namespace {

constexpr int kBuildings = 20;
constexpr int kRoomsPerBuilding = 100; // 2,000 rooms
constexpr int kResidentsPerRoom = 15;  // 30,000 residents, beds 1 … 15 of 16
constexpr int kBedsPerRoom = 16;
constexpr int kClasses = 750; // 40 residents a class

// Room number from building and room index, zero-padded to two and three digits: roomNo(3, 7)
// gives "R03007", so a room number is unique across buildings.
QString roomNo(int b, int r) {
    return QStringLiteral("R%1%2").arg(b, 2, 10, QLatin1Char('0')).arg(r, 3, 10, QLatin1Char('0'));
}

// One generated school per database kind, built in the constructor inside a single transaction
// and, for PostgreSQL, held in a database of its own that the destructor drops.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    explicit School(db::DbKind kind) {
        db::ConnectionSpec spec;
        spec.kind = kind;
        // SQLite writes into a file under the temporary directory, which goes away with the
        // School.
        if (kind == db::DbKind::SQLite) {
            spec.database = dir.filePath(QStringLiteral("dorm.db"));
        } else {
            // PostgreSQL settings come from the TAVU_TEST_PG_* environment; the admin connection
            // to the "postgres" database recreates a database named after this process id,
            // dropping any database of that name first.
            spec.host = qEnvironmentVariable("TAVU_TEST_PG_HOST");
            spec.port = qEnvironmentVariableIntValue("TAVU_TEST_PG_PORT");
            spec.user = qEnvironmentVariable("TAVU_TEST_PG_USER");
            db::ConnectionSpec admin = spec;
            admin.database = QStringLiteral("postgres");
            spec.database = QStringLiteral("tavu_bench_dorm_%1").arg(QCoreApplication::applicationPid());
            auto a = db::Connection::open(admin);
            a->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + spec.database);
            a->exec(QStringLiteral("CREATE DATABASE ") + spec.database);
        }
        conn = db::Connection::open(spec);
        // Tables exist before any insert; the three commands below are prepared once and rebound
        // for every row.
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // All 20 buildings, 2,000 rooms and 30,000 residents go in under this one transaction,
        // committed at the end.
        db::Transaction tx(*conn);
        db::Command build(
            *conn, QStringLiteral("insert into bs_RoomBuild (RoomBuildNO, RoomBuildName) values (:B, :N)"));
        db::Command room(
            *conn, QStringLiteral("insert into bs_Room (RoomBuildNO, RoomNO, RoomName, RoomSex, BedNum, "
                                  "BookedByClassesList) values (:B, :R, :R, :S, :N, :L)"));
        db::Command man(*conn,
                        QStringLiteral("insert into rm_RoomMan (RoomBuildNO, RoomNO, StudentNO, StudentName, "
                                       "BedNO, ClassNO) values (:B, :R, :S, :S, :Bed, :C)"));
        // Running resident index across all rooms; it gives both the student number (S000000 …
        // S029999) and the class.
        int student = 0;
        for (int b = 1; b <= kBuildings; ++b) {
            const QString bno = QStringLiteral("B%1").arg(b, 2, 10, QLatin1Char('0'));
            build.bind(QStringLiteral("B"), bno)
                .bind(QStringLiteral("N"), QStringLiteral("%1号楼").arg(b))
                .exec();
            for (int r = 1; r <= kRoomsPerBuilding; ++r) {
                const QString rno = roomNo(b, r);
                room.bind(QStringLiteral("B"), bno)
                    .bind(QStringLiteral("R"), rno)
                    .bind(QStringLiteral("S"), b % 2 ? QStringLiteral("男") : QStringLiteral("女"))
                    .bind(QStringLiteral("N"), kBedsPerRoom)
                    .bind(QStringLiteral("L"), QVariant(QMetaType::fromType<QString>()))
                    .exec();
                // Beds 1 … 15 get a resident; bed 16 of each room never does.
                for (int bed = 1; bed <= kResidentsPerRoom; ++bed) {
                    // The class index is student / 40, so a room's 15 residents can straddle two
                    // classes: the third room of building 1 holds students 30 … 44, in C0000 and
                    // C0001. With 30,000 residents the index tops out at 749, so the modulo by
                    // kClasses never wraps here.
                    const int cls = student / 40;
                    man.bind(QStringLiteral("B"), bno)
                        .bind(QStringLiteral("R"), rno)
                        .bind(QStringLiteral("S"),
                              QStringLiteral("S%1").arg(student, 6, 10, QLatin1Char('0')))
                        .bind(QStringLiteral("Bed"), bed)
                        .bind(QStringLiteral("C"),
                              QStringLiteral("C%1").arg(cls % kClasses, 4, 10, QLatin1Char('0')))
                        .exec();
                    ++student;
                }
            }
        }
        tx.commit();
    }

    ~School() {
        // Only the PostgreSQL school has a server database to drop; the SQLite file goes with the
        // temporary directory.
        if (conn && conn->kind() == db::DbKind::PostgreSQL) {
            db::ConnectionSpec admin = conn->spec();
            const QString name = admin.database;
            // The benchmark's own connection is closed before the drop, since PostgreSQL refuses
            // to drop a database that still has open sessions.
            conn.reset();
            admin.database = QStringLiteral("postgres");
            // A failed drop is swallowed, so the destructor never throws.
            try {
                auto a = db::Connection::open(admin);
                a->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
            } catch (...) {
            }
        }
    }
};

// Function-local static map holding at most one School per kind, emptied by main before
// benchmark::Shutdown so the PostgreSQL database is dropped while the program is still running.
std::map<db::DbKind, std::unique_ptr<School>>& schools() {
    static std::map<db::DbKind, std::unique_ptr<School>> s;
    return s;
}

// Builds a kind's school on first request only; later benchmarks of that kind reuse the same data,
// and because this runs before the state loop, the setup is never timed.
School& school(db::DbKind kind) {
    auto& s = schools()[kind];
    if (!s) s = std::make_unique<School>(kind);
    return *s;
}

// Benchmark argument 0 selects the file database; any other argument selects PostgreSQL.
db::DbKind kindOf(const benchmark::State& state) {
    return state.range(0) == 0 ? db::DbKind::SQLite : db::DbKind::PostgreSQL;
}

// --- the full free-bed analysis

void BM_FreeBedAnalysis(benchmark::State& state) {
    School& s = school(kindOf(state));
    size_t rows = 0;
    for (auto _ : state) {
        // Every room is analysed with the All criterion and no further filter; only the last
        // iteration's row count is kept for the counter.
        const hulvane::FreeBedResult r =
            hulvane::analyseFreeBeds(*s.conn, hulvane::FreeBedCriterion::All, {});
        rows = r.rows.size();
    }
    state.counters["rooms"] = double(rows);
}

// One statement naming its columns, read by position, free beds listed in a tight loop.
void BM_FreeBedAnalysis_Raw(benchmark::State& state) {
    School& s = school(kindOf(state));
    size_t rows = 0;
    for (auto _ : state) {
        // The read is wrapped in a transaction committed at the end of each iteration.
        db::Transaction tx(*s.conn);
        QString cols;
        // Bed columns NO1 … NO20 are appended after the four fixed columns, so bed k sits at
        // position 3 + k: NO1 is value(4).
        for (int k = 1; k <= 20; ++k)
            cols += QStringLiteral(",NO%1").arg(k);
        QSqlQuery q(s.conn->db());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select RoomBuildNO, RoomNO, BedNum, BookedByClassesList") + cols +
               QStringLiteral(" from bs_Room order by RoomBuildNO, RoomNO"));
        std::vector<hulvane::FreeBedRow> out;
        while (q.next()) {
            const int beds = q.value(2).toInt();
            QStringList free;
            // Only the first BedNum columns count, capped at 20; a column that is empty after
            // trimming, or holds "N", is a free bed. A room with BedNum 16 whose only empty column
            // is NO16 yields the list "NO16".
            for (int k = 1; k <= 20 && k <= beds; ++k) {
                const QString v = q.value(3 + k).toString().trimmed();
                if (v.isEmpty() || v == QLatin1String("N")) free << QStringLiteral("NO%1").arg(k);
            }
            // Rooms without a free bed give no row.
            if (free.isEmpty()) continue;
            // Row fields in order: building, room, bed count, free count, the comma-joined free
            // columns and the room's booked classes.
            out.push_back({q.value(0).toString(), q.value(1).toString(), beds, int(free.size()),
                           free.join(QLatin1Char(',')), q.value(3).toString()});
        }
        rows = out.size();
        tx.commit();
    }
    state.counters["rooms"] = double(rows);
}

// --- the booking rebuild

void BM_BookingRebuild(benchmark::State& state) {
    School& s = school(kindOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing every room's list is untimed, so each iteration rebuilds from the same empty
        // state.
        s.conn->exec(QStringLiteral("update bs_Room set BookedByClassesList=NULL"));
        state.ResumeTiming();
        hulvane::rebuildBookings(*s.conn);
    }
}

// One query for every room's classes, one prepared update per room, one transaction.
void BM_BookingRebuild_Raw(benchmark::State& state) {
    School& s = school(kindOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        s.conn->exec(QStringLiteral("update bs_Room set BookedByClassesList=NULL"));
        state.ResumeTiming();
        db::Transaction tx(*s.conn);
        QSqlQuery q(s.conn->db());
        q.setForwardOnly(true);
        // Grouping gives each room's classes once each, in order, skipping residents with no
        // student or class number.
        q.exec(QStringLiteral(
            "select RoomBuildNO, RoomNO, ClassNO from rm_RoomMan where StudentNO is not null and "
            "StudentNO <> '' and ClassNO is not null and ClassNO <> '' group by RoomBuildNO, "
            "RoomNO, ClassNO order by RoomBuildNO, RoomNO, ClassNO"));
        // Lists are keyed by RoomNO alone, which roomNo() makes unique across buildings; rows
        // arrive ordered, so each list is already sorted.
        QHash<QString, QStringList> lists;
        while (q.next())
            lists[q.value(1).toString()] << q.value(2).toString();
        QSqlQuery u(s.conn->db());
        u.prepare(QStringLiteral("update bs_Room set BookedByClassesList=? where RoomNO=?"));
        for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
            // Classes are joined by ';': a room holding C0000 and C0001 gets "C0000;C0001". Only
            // rooms with at least one class are updated; the others keep the NULL set above.
            u.addBindValue(it.value().join(QLatin1Char(';')));
            u.addBindValue(it.key());
            u.exec();
        }
        tx.commit();
    }
}

// --- the copy into the bed columns

void BM_CopyIntoBedColumns(benchmark::State& state) {
    School& s = school(kindOf(state));
    int written = 0;
    for (auto _ : state) {
        // Copy with no options; the written count of the last iteration is reported.
        const hulvane::BedCopyResult r = hulvane::copyResidentsToBedColumns(*s.conn, {});
        written = r.written;
    }
    state.counters["written"] = written;
}

// The same updates, prepared once per bed column, one transaction, no savepoints and no report.
void BM_CopyIntoBedColumns_Raw(benchmark::State& state) {
    School& s = school(kindOf(state));
    for (auto _ : state) {
        db::Transaction tx(*s.conn);
        QSqlQuery q(s.conn->db());
        q.setForwardOnly(true);
        // All resident rows are read into memory first, and finish() releases the select before
        // any update runs on the same connection.
        q.exec(QStringLiteral("select RoomBuildNO, RoomNO, StudentNO, BedNO from rm_RoomMan"));
        struct Row {
            QVariant build, room, student;
            int bed;
        };
        std::vector<Row> rows;
        while (q.next())
            rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3).toInt()});
        q.finish();
        // One prepared update per bed column, indexed by bed number directly: slot 0 stays empty
        // and slots 1 … 20 hold NO1 … NO20.
        std::vector<std::unique_ptr<QSqlQuery>> upd(21);
        for (const Row& r : rows) {
            // Bed numbers outside 1 … 20 have no column and are skipped.
            if (r.bed < 1 || r.bed > 20) continue;
            auto& u = upd[size_t(r.bed)];
            // A column name cannot be a bound value, so each column's statement is prepared the
            // first time a resident in that bed appears.
            if (!u) {
                u = std::make_unique<QSqlQuery>(s.conn->db());
                u->prepare(
                    QStringLiteral("update bs_Room set NO%1=? where RoomBuildNO=? and RoomNO=?").arg(r.bed));
            }
            // Bind order follows the placeholders: student, then building, then room.
            u->addBindValue(r.student);
            u->addBindValue(r.build);
            u->addBindValue(r.room);
            u->exec();
        }
        // The prepared statements are destroyed before the commit.
        upd.clear();
        tx.commit();
    }
}

// Every benchmark runs on the file database; the PostgreSQL run is added only when
// TAVU_TEST_PG_HOST is non-empty.
void kinds(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (!qEnvironmentVariableIsEmpty("TAVU_TEST_PG_HOST")) b->Arg(1);
}

} // namespace

BENCHMARK(BM_FreeBedAnalysis)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeBedAnalysis_Raw)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookingRebuild)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookingRebuild_Raw)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIntoBedColumns)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIntoBedColumns_Raw)->Apply(kinds)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The reporter keeps each run's time under its full name, such as BM_BookingRebuild/0.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nModule against plain SQL (time ratio; 1.0 = as fast):\n");
    for (const auto& [name, t] : reporter.times) {
        // A name splits at its first '/' into base and argument: "BM_BookingRebuild/1" gives
        // "BM_BookingRebuild" and "/1", paired with "BM_BookingRebuild_Raw/1".
        const size_t slash = name.find('/');
        const std::string base = name.substr(0, slash);
        const std::string arg = slash == std::string::npos ? std::string() : name.substr(slash);
        // Raw runs serve only as denominators and get no line of their own; a missing or zero raw
        // time gives no line either.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, "_Raw") == 0) continue;
        const auto raw = reporter.times.find(base + "_Raw" + arg);
        if (raw == reporter.times.end() || raw->second <= 0) continue;
        // The ratio is module time over raw time, labelled pg for argument 1 and file otherwise;
        // 2.00 means the module took twice as long.
        std::printf("  %-28s %-4s %6.2f\n", base.c_str(), arg == "/1" ? "pg" : "file", t / raw->second);
    }
    // Clearing the schools closes their connections and drops the PostgreSQL database before the
    // benchmark library and Qt shut down.
    schools().clear();
    benchmark::Shutdown();
    return 0;
}
