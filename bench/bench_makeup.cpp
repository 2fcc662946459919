// Speed of the make-up list (file database): the rebuild of a class with 12 sheets of 15 courses
// and 50 students (one transaction: the failing students of every sheet course, the entries kept
// from before, the old entries deleted and the new ones written) beside the same work as plain
// prepared statements; and the page models of the grouped make-up lists for 5,000 entries beside
// the plain list of the same entries. Each pair's ratio is printed at the end.
#include "common/globals.h"
#include "modules/scores/makeup_list.h"
#include "modules/scores/makeup_reports.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using tavu::bench::RatioReporter;

using namespace tavu;
namespace makeup = tavu::ovelti::makeup;

namespace {

constexpr int kStudents = 50;
constexpr int kSheets = 12;
constexpr int kCourses = 15;
constexpr int kEntries = 5000;
// Every sheet, note and detail row is written under this one class number, so both rebuild
// benchmarks see all 12 sheets, which makes 180 sheet courses and 600 detail rows holding 9,000
// scores.
const QString kClass = QStringLiteral("2024001");

// Holds a SQLite file in a temporary directory; the file lives as long as this object, and
// school() keeps that object alive until the program exits.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("makeup.db"));
        conn = db::Connection::open(spec);
        // The schema has to exist before any insert below, since every statement here writes into
        // its tables.
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        db::Connection& c = *conn;
        // The fixed seed makes every run build the same scores, so the two rebuild benchmarks
        // always compare equal data.
        QRandomGenerator rnd(7);
        // All 987 statements (15 courses, then 81 per sheet) run inside one transaction scope, so
        // they commit once rather than one at a time.
        c.inTransactionScope([&] {
            // Course numbers are padded to two digits: k=3 gives "C03" and k=12 gives "C12"; the
            // raw benchmark gets the number back with mid(1).toInt().
            for (int k = 1; k <= kCourses; ++k)
                c.exec(QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:k, :n)"),
                       {{QStringLiteral("k"), QStringLiteral("C%1").arg(k, 2, 10, QLatin1Char('0'))},
                        {QStringLiteral("n"), QStringLiteral("课程%1").arg(k)}});
            for (int s = 0; s < kSheets; ++s) {
                // Sheet numbers are padded to three digits, so s=0 gives "KS000" and s=11 gives
                // "KS011".
                const QString ksno = QStringLiteral("KS%1").arg(s, 3, 10, QLatin1Char('0'));
                // Two sheets share each year and the terms alternate: s=0 is 2020 term 1, s=1 is
                // 2020 term 2, and s=11 is 2025 term 2.
                const int year = 2020 + s / 2;
                const int term = s % 2 + 1;
                c.exec(QStringLiteral("insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                      "ExamTypeNO) values (:k, :c, '001', :y, :t, 'E1')"),
                       {{QStringLiteral("k"), ksno},
                        {QStringLiteral("c"), kClass},
                        {QStringLiteral("y"), year},
                        {QStringLiteral("t"), term}});
                for (int k = 1; k <= kCourses; ++k) {
                    const QString course = QStringLiteral("C%1").arg(k, 2, 10, QLatin1Char('0'));
                    // The main row's ScoreN column holds the code of course N, so Score3 holds
                    // "C03", and each course also gets one note row.
                    c.exec(QStringLiteral("update ks_CJMain set Score%1=:k where KSNO=:s").arg(k),
                           {{QStringLiteral("k"), course}, {QStringLiteral("s"), ksno}});
                    // Every third course (k=3, 6, 9, 12, 15) gets a PassedScore of 0 and the rest
                    // get 60; the raw benchmark reads a non-positive mark as 60.
                    c.exec(QStringLiteral("insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                          "ExamTypeNO, CourseNO, PassedScore) values (:k, :c, '001', :y, :t, "
                                          "'E1', :course, :p)"),
                           {{QStringLiteral("k"), ksno},
                            {QStringLiteral("c"), kClass},
                            {QStringLiteral("y"), year},
                            {QStringLiteral("t"), term},
                            {QStringLiteral("course"), course},
                            {QStringLiteral("p"), k % 3 == 0 ? QVariant(0) : QVariant(60)}});
                }
                for (int st = 0; st < kStudents; ++st) {
                    QStringList cols, vals;
                    QVariantMap params{
                        {QStringLiteral("k"), ksno},
                        {QStringLiteral("s"), QStringLiteral("S%1").arg(st, 3, 10, QLatin1Char('0'))}};
                    // The column list and the placeholder list grow in the same order, so after
                    // the join Score1..Score15 line up with :v1..:v15.
                    for (int k = 1; k <= kCourses; ++k) {
                        cols << QStringLiteral("Score%1").arg(k);
                        vals << QStringLiteral(":v%1").arg(k);
                        const int v = int(rnd.bounded(40, 100)); // about a third fail
                        // bounded is half-open, so v runs from 40 to 99; only v == 40, one draw in
                        // 60, becomes -901, which is below the threshold of 60.
                        params.insert(QStringLiteral("v%1").arg(k), v == 40 ? -901 : v);
                    }
                    params.insert(QStringLiteral("cl"), kClass);
                    c.exec(QStringLiteral(
                               "insert into ks_CJDetail (KSNO, ClassNO, StudentNO, %1) values (:k, :cl, "
                               ":s, %2)")
                               .arg(cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))),
                           params);
                }
            }
        });
    }
};

// A function-local static, so the database is built on the first call, before the timed loop of
// whichever rebuild benchmark runs first, and is then shared.
School& school() {
    static School s;
    return s;
}

void BM_MakeupRebuild(benchmark::State& state) {
    db::Connection& c = *school().conn;
    for (auto _ : state) {
        // The sheet courses are listed again on every iteration, so that lookup is part of the
        // measured time, just as the raw version reads the notes each time.
        const QVector<makeup::SheetCourse> courses = makeup::sheetCoursesOfClass(c, kClass);
        const makeup::RebuildOutcome out = makeup::rebuildList(c, courses);
        // A result other than Done marks the benchmark as failed instead of reporting a time for
        // incomplete work.
        if (out.end != makeup::RebuildOutcome::End::Done) state.SkipWithError("rebuild failed");
        benchmark::DoNotOptimize(out.entries);
    }
}

// The same work as plain statements: course notes, then per sheet course the failing students, the
// make-up scores listed before, the delete and the prepared inserts, in one transaction.
void BM_MakeupRebuild_Raw(benchmark::State& state) {
    db::Connection& c = *school().conn;
    for (auto _ : state) {
        // Each iteration opens a transaction and commits it at the end, so the whole rebuild
        // becomes visible at once.
        db::Transaction tx(c);
        // Returns one row per sheet course (180 here), ordered by sheet; the year, term and exam
        // type of each row are bound into every insert for that course.
        db::Command notes(c,
                          QStringLiteral("select n.KSNO, n.TheYear, n.TheTerm, n.CourseNO, n.PassedScore, "
                                         "n.ExamTypeNO from ks_CJNote n where n.ClassNO=:c order by n.KSNO"));
        notes.bind(QStringLiteral("c"), kClass);
        notes.exec();
        // The read, delete and insert statements are prepared once and bound again for each
        // course; only the failing-students query is built inside the loop, because its column
        // name changes.
        db::Command old(
            c, QStringLiteral("select StudentNO, BKScore, BKPassedID from ks_BuKaoList where KSNO=:k and "
                              "CourseNO=:c"));
        db::Command del(c, QStringLiteral("delete from ks_BuKaoList where KSNO=:k and CourseNO=:c"));
        db::Command ins(
            c, QStringLiteral("insert into ks_BuKaoList (KSNO, ClassNO, TheYear, TheTerm, StudentNO, "
                              "CourseNO, ExamTypeNO, FirstScore, PassedScore, BKScore, BKPassedID) "
                              "values (:k, :cl, :y, :t, :s, :c, :e, :f, :p, :b, :bp)"));
        int n = 0;
        while (notes.next()) {
            const QString ksno = notes.value(0).toString();
            const QString course = notes.value(3).toString();
            // A non-positive pass mark falls back to 60, so course C03, whose note stores 0, is
            // also tested against 60.
            const double mark = notes.value(4).toDouble() > 0 ? notes.value(4).toDouble() : 60;
            // "C03".mid(1) is "03", which converts to 3 and gives Score3, the column where the
            // fixture keeps course 3's marks.
            const QString column = QStringLiteral("Score%1").arg(course.mid(1).toInt());
            // A null score or a score under the mark counts as failing; the column name is spliced
            // into the text because a placeholder cannot name a column.
            db::Command failing(
                c, QStringLiteral("select StudentNO, %1 from ks_CJDetail where KSNO=:k and (%1 is "
                                  "null or %1 < :p)")
                       .arg(column));
            failing.bind(QStringLiteral("k"), ksno).bind(QStringLiteral("p"), mark);
            failing.exec();
            // Earlier make-up results are read into kept, keyed by student, before the delete;
            // reversing these steps would leave kept empty.
            old.bind(QStringLiteral("k"), ksno).bind(QStringLiteral("c"), course);
            old.exec();
            QHash<QString, std::pair<QVariant, QVariant>> kept;
            while (old.next())
                kept.insert(old.value(0).toString(), {old.value(1), old.value(2)});
            del.bind(QStringLiteral("k"), ksno).bind(QStringLiteral("c"), course);
            del.exec();
            while (failing.next()) {
                // A student with no earlier entry gets a default pair of empty QVariants for
                // BKScore and BKPassedID.
                const auto prior = kept.value(failing.value(0).toString());
                ins.bind(QStringLiteral("k"), ksno)
                    .bind(QStringLiteral("cl"), kClass)
                    .bind(QStringLiteral("y"), notes.value(1))
                    .bind(QStringLiteral("t"), notes.value(2))
                    .bind(QStringLiteral("s"), failing.value(0))
                    .bind(QStringLiteral("c"), course)
                    .bind(QStringLiteral("e"), notes.value(5))
                    .bind(QStringLiteral("f"), failing.value(1))
                    .bind(QStringLiteral("p"), mark)
                    .bind(QStringLiteral("b"), prior.first)
                    .bind(QStringLiteral("bp"), prior.second);
                ins.exec();
                // n counts the inserted rows and is passed to DoNotOptimize, so the loop's work
                // stays observable.
                ++n;
            }
        }
        tx.commit();
        benchmark::DoNotOptimize(n);
    }
}

// The 5,000 records are built on the first call and the same object is returned on every later
// call.
const report::MapRecordSource& entries() {
    static const report::MapRecordSource rows = [] {
        report::MapRecordSource r;
        for (int i = 0; i < kEntries; ++i) {
            // i/250 gives classes 0..19 and i/3 gives students; each student has three consecutive
            // entries, one each for C0, C1 and C2. For example, i=7 is class CL000, student
            // S00002, course C1.
            const int cls = i / 250;
            const int student = i / 3;
            r.append(
                {{QStringLiteral("ClassNO"), QStringLiteral("CL%1").arg(cls, 3, 10, QLatin1Char('0'))},
                 {QStringLiteral("ClassName"), QStringLiteral("班级%1").arg(cls)},
                 {QStringLiteral("StudentNO"), QStringLiteral("S%1").arg(student, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("StudentName"), QStringLiteral("学生%1").arg(student)},
                 {QStringLiteral("CourseNO"), QStringLiteral("C%1").arg(i % 3)},
                 {QStringLiteral("CourseName"), QStringLiteral("课程%1").arg(i % 3)},
                 {QStringLiteral("FirstScore"), i % 17 == 0 ? QVariant(-901) : QVariant(30 + i % 29)}});
        }
        return r;
    }();
    return rows;
}

// One header record is shared by every layout, so the pages differ only in their layout kind.
const makeup::ReportInfo kInfo{QStringLiteral("实验学校"), QStringLiteral("计算机系"), QStringLiteral("001"),
                               QStringLiteral("期末考试"), QStringLiteral("2025年第1学期--2026年第2学期")};

// Each iteration builds the whole page model again; the page count is recorded as a counter, so
// the output shows how many pages each layout produced.
void layout(benchmark::State& state, makeup::ReportLayout kind) {
    for (auto _ : state) {
        const report::Document doc = makeup::buildListReport(kind, entries(), kInfo);
        benchmark::DoNotOptimize(doc.pageCount());
        state.counters["pages"] = doc.pageCount();
    }
}

void BM_ClassGroupedList5000(benchmark::State& state) {
    layout(state, makeup::ReportLayout::ByClass);
}
// The plain layout of the same entries is the baseline that each grouped layout is compared
// against.
void BM_ClassGroupedList5000_Raw(benchmark::State& state) {
    layout(state, makeup::ReportLayout::Plain);
}
void BM_CourseGroupedList5000(benchmark::State& state) {
    layout(state, makeup::ReportLayout::ByCourse);
}
void BM_CourseGroupedList5000_Raw(benchmark::State& state) {
    layout(state, makeup::ReportLayout::Plain);
}

} // namespace

BENCHMARK(BM_MakeupRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeupRebuild_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassGroupedList5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassGroupedList5000_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseGroupedList5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseGroupedList5000_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The platform has to be chosen before QApplication is constructed; offscreen lets the
    // benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Passing this reporter to RunSpecifiedBenchmarks takes the place of the default console
    // reporter.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
