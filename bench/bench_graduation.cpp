// Speed of the graduation scores (file database): the rebuild of one class with 12 sheets of 15
// courses and 50 students (9,000 graduation rows, make-up scores for a tenth of them), beside the
// same work in plain statements (the delete, one insert-select per sheet and course with the column
// written out, one update of the make-up scores, in one transaction); and the page models of 300
// printed transcripts (20 courses each), beside placing the same texts on one page per student by
// hand. The ratios are printed at the end.
#include "common/globals.h"
#include "common/msg.h"
#include "common/report/pagemodel.h"
#include "modules/scores/graduation.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using tavu::bench::RatioReporter;

using namespace tavu;

namespace {

constexpr int kSheets = 12;
constexpr int kCourses = 15;
constexpr int kStudents = 50;
constexpr int kTranscripts = 300;
constexpr int kTranscriptCourses = 20;

// Answers every message silently, says yes to every question and returns 1 for every choice, so no
// dialog can stop a run; School installs it for the whole program.
class QuietPrompter final : public Prompter {
public:
    void show(const QString&, const QString&, MsgIcon) override {}
    bool ask(const QString&, const QString&, MsgIcon) override { return true; }
    int choose(const QString&, const QString&, const QStringList&) override { return 1; }
};

// Four-digit padded sheet number: s = 3 gives "KS0003".
QString sheetNo(int s) {
    return QStringLiteral("KS%1").arg(s, 4, 10, QLatin1Char('0'));
}
// Course numbers are unique across sheets because they count on from sheet to sheet: s = 2, k = 4
// gives 2 * 15 + 4 = 34, so "C034"; the largest, 11 * 15 + 14 = 179, still fits three digits.
QString courseNo(int s, int k) {
    return QStringLiteral("C%1").arg(s * kCourses + k, 3, 10, QLatin1Char('0'));
}
// Two sheets per school year, terms 1 and 2: s = 5 gives 2022, term 2; the last sheet (s = 11)
// falls in 2025, term 2, inside the 2020–2030 range the rebuild is given.
int yearOf(int s) {
    return 2020 + s / 2;
}
int termOf(int s) {
    return 1 + s % 2;
}

// One graduating class G1 of department 001, with 12 sheets, 15 courses per sheet, 50 students and
// the make-up list, written to a file database in a temporary folder in a single transaction.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("school.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        // The user and the prompter are process-wide settings; set here, they stay in force for
        // every benchmark that runs after the school is built.
        gUserID = QStringLiteral("admin");
        setPrompter(std::make_shared<QuietPrompter>());
        db::Connection& c = *conn;
        c.inTransactionScope([&] {
            c.exec(QStringLiteral(
                "insert into bs_Class (DepartNO, ClassNO, ClassName) values ('001', 'G1', '毕业班')"));
            // For each sheet, cols and vals collect ", Score1 … Score15" and ", :c0 … :c14", so
            // the sheet's main row puts each course number into its score column.
            for (int s = 0; s < kSheets; ++s) {
                QString cols, vals;
                QVariantMap p{{QStringLiteral("k"), sheetNo(s)},
                              {QStringLiteral("y"), yearOf(s)},
                              {QStringLiteral("t"), termOf(s)}};
                for (int k = 0; k < kCourses; ++k) {
                    cols += QStringLiteral(", Score%1").arg(k + 1);
                    vals += QStringLiteral(", :c%1").arg(k);
                    p.insert(QStringLiteral("c%1").arg(k), courseNo(s, k));
                    c.exec(QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:c, :n)"),
                           {{QStringLiteral("c"), courseNo(s, k)},
                            {QStringLiteral("n"), QStringLiteral("课程%1").arg(k)}});
                    // Every third course (k = 0, 3, 6, 9, 12) has a null pass mark; the others
                    // pass at 60.
                    c.exec(
                        QStringLiteral(
                            "insert into ks_CJNote (KSNO, ClassNO, TheYear, TheTerm, ExamTypeNO, CourseNO, "
                            "PassedScore, CourseTypeID) values (:k, 'G1', :y, :t, 'E1', :c, :p, 'A')"),
                        {{QStringLiteral("k"), sheetNo(s)},
                         {QStringLiteral("y"), yearOf(s)},
                         {QStringLiteral("t"), termOf(s)},
                         {QStringLiteral("c"), courseNo(s, k)},
                         {QStringLiteral("p"), k % 3 == 0 ? QVariant() : QVariant(60)}});
                }
                // Both lists are filled in with one arg call, so %1 and %2 are replaced together.
                c.exec(QStringLiteral(
                           "insert into ks_CJMain (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO%1) "
                           "values (:k, 'G1', '001', :y, :t, 'E1'%2)")
                           .arg(cols, vals),
                       p);
                for (int st = 0; st < kStudents; ++st) {
                    QString sc, sv;
                    QVariantMap q{
                        {QStringLiteral("k"), sheetNo(s)},
                        {QStringLiteral("s"), QStringLiteral("S%1").arg(st, 3, 10, QLatin1Char('0'))}};
                    for (int k = 0; k < kCourses; ++k) {
                        sc += QStringLiteral(", Score%1").arg(k + 1);
                        sv += QStringLiteral(", :v%1").arg(k);
                        // Marks run from 40 to 99: st = 1, k = 2, s = 0 gives 40 + (7 + 6) % 60 =
                        // 53.
                        q.insert(QStringLiteral("v%1").arg(k), 40 + (st * 7 + k * 3 + s) % 60);
                    }
                    c.exec(QStringLiteral(
                               "insert into ks_CJDetail (KSNO, DepartNO, ClassNO, StudentNO%1) values "
                               "(:k, '001', 'G1', :s%2)")
                               .arg(sc, sv),
                           q);
                    // Students 0, 10, 20, 30 and 40 each get one make-up score of 70 in course st
                    // % 15 of the sheet (student 10 in course 10): 5 per sheet, 60 in all.
                    if (st % 10 == 0)
                        c.exec(QStringLiteral(
                                   "insert into ks_BuKaoList (KSNO, CourseNO, StudentNO, ClassNO, BKScore) "
                                   "values (:k, :c, :s, 'G1', 70)"),
                               {{QStringLiteral("k"), sheetNo(s)},
                                {QStringLiteral("c"), courseNo(s, st % kCourses)},
                                {QStringLiteral("s"), q.value(QStringLiteral("s"))}});
                }
            }
        });
    }
};

// Built on the first call and kept until the program ends, so all four benchmarks share one
// school.
School& school() {
    static School s;
    return s;
}

// Only the row count of the last rebuild is checked: 12 sheets × 15 courses × 50 students = 9,000.
void BM_GraduationRebuild(benchmark::State& state) {
    db::Connection& c = *school().conn;
    int rows = 0;
    for (auto _ : state)
        rows = ovelti::grad::rebuild(c, QStringLiteral("G1"), {2020, 1, 2030, 2}, QStringLiteral("E1")).rows;
    if (rows != kSheets * kCourses * kStudents) state.SkipWithError("wrong row count");
}

// The plain side of the rebuild: one delete, 180 insert-selects (one per sheet and course) and one
// make-up update, committed together. Its pass mark is a fixed 60, not read from ks_CJNote.
void BM_GraduationRebuild_Raw(benchmark::State& state) {
    db::Connection& c = *school().conn;
    for (auto _ : state) {
        db::Transaction tx(c);
        c.exec(QStringLiteral("delete from ks_BiYeCJ where ClassNO = 'G1'"));
        for (int s = 0; s < kSheets; ++s)
            for (int k = 0; k < kCourses; ++k) {
                // The year, term, course and score column are written into the statement text, so
                // each of the 180 commands has its own text.
                db::Command ins(
                    c,
                    QStringLiteral("insert into ks_BiYeCJ (KSNO, DepartNO, ClassNO, StudentNO, TheYear, "
                                   "TheTerm, ExamTypeNO, CourseNO, FirstScore, PassedScore, CourseTypeID) "
                                   "select KSNO, DepartNO, ClassNO, StudentNO, %1, %2, 'E1', '%3', Score%4, "
                                   "60, 'A' from ks_CJDetail where KSNO = '%5'")
                        .arg(yearOf(s))
                        .arg(termOf(s))
                        .arg(courseNo(s, k))
                        .arg(k + 1)
                        .arg(sheetNo(s)));
                ins.exec();
            }
        // The correlated subquery gives null when a student has no positive make-up score, so
        // every other row's BKScore is set to null.
        c.exec(QStringLiteral(
            "update ks_BiYeCJ set BKScore = (select k.BKScore from ks_BuKaoList k where k.KSNO = "
            "ks_BiYeCJ.KSNO and k.CourseNO = ks_BiYeCJ.CourseNO and k.StudentNO = ks_BiYeCJ.StudentNO "
            "and k.BKScore > 0) where ClassNO = 'G1'"));
        tx.commit();
    }
}

// 6,000 rows (300 students × 20 courses), kept in student order. Five courses share a sheet (k / 5
// gives sheets 0 to 3). Courses 0 and 9 carry a make-up score of 65 (k % 9 == 0); the others carry
// none.
std::vector<QVariantMap> transcriptRows() {
    std::vector<QVariantMap> rows;
    rows.reserve(kTranscripts * kTranscriptCourses);
    for (int st = 0; st < kTranscripts; ++st)
        for (int k = 0; k < kTranscriptCourses; ++k)
            rows.push_back(
                {{QStringLiteral("StudentNO"), QStringLiteral("S%1").arg(st, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral("StudentName"), QStringLiteral("学生%1").arg(st)},
                 {QStringLiteral("ClassNO"), QStringLiteral("G1")},
                 {QStringLiteral("KSNO"), sheetNo(k / 5)},
                 {QStringLiteral("TheYear"), yearOf(k / 5)},
                 {QStringLiteral("TheTerm"), termOf(k / 5)},
                 {QStringLiteral("CourseName"), QStringLiteral("课程%1").arg(k)},
                 {QStringLiteral("FirstScore"), 40 + (st + k * 7) % 60},
                 {QStringLiteral("BKScore"), k % 9 == 0 ? QVariant(65) : QVariant()}});
    return rows;
}

// buildTranscripts must give one page per student, 300 in all.
void BM_Transcripts300(benchmark::State& state) {
    const auto rows = transcriptRows();
    ovelti::grad::TranscriptInfo info;
    info.schoolName = QStringLiteral("测试学校");
    info.departNo = QStringLiteral("001");
    info.departName = QStringLiteral("一系");
    info.className = QStringLiteral("毕业班");
    int pages = 0;
    for (auto _ : state)
        pages = ovelti::grad::buildTranscripts(info, rows).pageCount();
    if (pages != kTranscripts) state.SkipWithError("wrong page count");
}

// The same texts placed by hand: one page per student, the headings and one line per course.
void BM_Transcripts300_Raw(benchmark::State& state) {
    const auto rows = transcriptRows();
    for (auto _ : state) {
        report::Document doc;
        QString student;
        double y = 0;
        for (const QVariantMap& r : rows) {
            const QString s = r.value(QStringLiteral("StudentNO")).toString();
            // A new page starts each time the student number changes. This relies on the rows
            // being in student order: a student whose rows were split up would get a second page.
            if (s != student) {
                student = s;
                doc.pages.emplace_back();
                y = 60;
                for (const QString& t :
                     {QStringLiteral("学生毕业成绩单"), QStringLiteral("学号：") + s,
                      QStringLiteral("姓名：") + r.value(QStringLiteral("StudentName")).toString()}) {
                    report::TextItem item;
                    item.box = {10, y - 50, 100, 6};
                    item.text = t;
                    report::layoutText(item);
                    doc.pages.back().items.emplace_back(std::move(item));
                }
            }
            report::TextItem name;
            name.box = {10, y, 60, 7};
            name.text = r.value(QStringLiteral("CourseName")).toString();
            report::layoutText(name);
            report::TextItem score;
            score.box = {70, y, 25, 7};
            score.text = ovelti::grad::scoreText(r.value(QStringLiteral("FirstScore")),
                                                 r.value(QStringLiteral("BKScore")), true);
            report::layoutText(score);
            doc.pages.back().items.emplace_back(std::move(name));
            doc.pages.back().items.emplace_back(std::move(score));
            y += 7;
        }
        // Keeps the built document from being optimized away.
        benchmark::DoNotOptimize(doc.pages.size());
    }
}

} // namespace

BENCHMARK(BM_GraduationRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraduationRebuild_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transcripts300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transcripts300_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The offscreen platform lets the full QApplication that the report layout runs under start
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
