// The first save after the login on a large school (file database of 400,000 students and 1.2 million
// score rows): the login opens the database and starts the integrity check that follows it on a file
// installation (TDamageCheck), and at once a changed student of one class is saved through the
// students window's save path (its list, its rules, the maintenance core's save). Beside it the same
// save with the check off: the check gives way to writers, so the save should hardly wait for it.
//
// The school is built once per run of the program, in a temporary folder; its setup time is printed.
#include "bench/fixtures.h"
#include "bench/ratioreporter.h"
#include "bench/studentrows.h"
#include "common/core/maintenance.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "main/damagecheck.h"
#include "modules/base/student/student_rules.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/demo_students.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace tavu;

namespace {

const int kClasses = bench::fixtureSize(10000, 10);
constexpr int kClassSize = 40; // 400,000 students
constexpr int kSheets = 3;     // a score row per student and sheet: 1.2 million

QString classNo(int c) {
    return QStringLiteral("2024%1").arg(c, 6, 10, QLatin1Char('0'));
}

struct School {
    QTemporaryDir dir;
    db::ConnectionSpec spec;

    School() {
        QElapsedTimer t;
        t.start();
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("XueJi.DB"));
        auto conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        conn->exec(QStringLiteral("pragma cache_size = -200000"));
        schema::DemoRandom rnd(7);
        conn->inTransactionScope([&] {
            bench::insertDepartments(*conn, 10);
            db::Command cls(*conn,
                            QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, "
                                           "StudyYears, IsGraduated) values (:D, :C, :C, 2024, 3, 0)"));
            for (int c = 0; c < kClasses; ++c) {
                const QString depart = QStringLiteral("%1").arg(c % 10 + 1, 3, 10, QLatin1Char('0'));
                cls.bind(QStringLiteral("D"), depart).bind(QStringLiteral("C"), classNo(c)).exec();
                bench::insertStudents(*conn,
                                      schema::makeDemoClass(rnd, depart, classNo(c), 2024, kClassSize, {}));
            }
            // Every student's row on each score sheet, with marks in the first courses.
            for (int k = 1; k <= kSheets; ++k)
                conn->exec(
                    QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                   "StudentName, Score1, Score2, Score3) select :K, DepartNO, ClassNO, "
                                   "SN_NO, StudentNO, StudentName, 60 + SN_NO % 40, 55 + SN_NO % 45, "
                                   "70 + SN_NO % 30 from bs_Student"),
                    {{QStringLiteral("K"), QStringLiteral("KS%1").arg(k)}});
        });
        const int students = conn->scalar(QStringLiteral("select count(*) from bs_Student")).toInt();
        const int scores = conn->scalar(QStringLiteral("select count(*) from ks_CJDetail")).toInt();
        std::fprintf(stderr, "school of %d students and %d score rows built in %.1f s\n", students, scores,
                     t.elapsed() / 1000.0);
    }
};

School& school() {
    return bench::fixture<School>();
}

// Counts the saves of the whole program: the library runs each benchmark more than once, and a save
// that wrote the address an earlier run wrote would change nothing and write nothing.
int g_saves = 0;

// The login, then a changed student of one class saved as the students window saves it. The save
// comes a moment after the login (the clerk opens the window), when the check is well inside the
// students' table, which takes it seconds; the time is that of opening the class, changing the
// student and saving.
void firstSave(benchmark::State& state, bool withCheck) {
    School& s = school();
    gUserID = QStringLiteral("admin");
    const prandel::StudentWindowNames names = prandel::schoolStudentNames();
    int gaveWay = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++g_saves;
        TDamageCheck check;
        auto conn = db::Connection::open(s.spec);
        if (withCheck) check.start(s.spec.database);
        QThread::msleep(100);
        state.ResumeTiming();
        const prandel::StudentListQuery q = prandel::studentListQuery(
            names, prandel::StudentNode::Class, classNo(round % kClasses),
            prandel::hideFilterSql(prandel::StudentSettings{}), DepartRightsSQL(false));
        db::DataSet ds(conn.get());
        ds.setCommandText(q.sql);
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        core::Maintenance m(ds, &prandel::studentTableOf(names));
        prandel::applyStudentRules(m, names);
        ds.open();
        ds.setValue(0, ds.fieldIndex(QStringLiteral("Address")),
                    QStringLiteral("第%1次修改的地址").arg(round));
        ds.post();
        const core::Result saved = m.save();
        state.PauseTiming();
        if (!saved.done()) state.SkipWithError(qPrintable(QStringLiteral("save refused: ") + saved.error));
        const QString written =
            conn->scalar(QStringLiteral("select Address from bs_Student where StudentNO = :S"),
                         {{QStringLiteral("S"), ds.value(0, ds.fieldIndex(QStringLiteral("StudentNO")))}})
                .toString();
        if (written != QStringLiteral("第%1次修改的地址").arg(round))
            state.SkipWithError("the save wrote nothing");
        check.cancel();
        if (check.result().gaveWay > 0) ++gaveWay;
        state.ResumeTiming();
    }
    // How often the save came while the check read a table (it then gave way): every time.
    state.counters["gave_way"] = benchmark::Counter(gaveWay, benchmark::Counter::kAvgIterations);
}

void BM_FirstSaveWhileChecking(benchmark::State& state) {
    firstSave(state, true);
}

void BM_FirstSaveWhileChecking_NoCheck(benchmark::State& state) {
    firstSave(state, false);
}

} // namespace

BENCHMARK(BM_FirstSaveWhileChecking)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_FirstSaveWhileChecking_NoCheck)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::FixtureScope fixtures;
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    reporter.compare("BM_FirstSaveWhileChecking", "BM_FirstSaveWhileChecking_NoCheck");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
