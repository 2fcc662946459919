// Speed of the record card's data (file database): the standard printout's page model for a class of
// 60 students with family, education, status history and awards, beside the plain queries it reads;
// and moving through the cards of a class of 2,000 students one by one (the card rows, the history and
// the awards of each student), beside the plain look-ups of each move. The ratio of each pair is
// printed after the runs.
#include "modules/base/student/student_rules.h"
#include "modules/base/xjcard/xjcard_data.h"
#include "modules/base/xjcard/xjcard_report.h"

#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "schema/schema.h"

#include "bench/fixtures.h"
#include "bench/ratioreporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavu;

namespace {

// Size of the class whose cards are printed. The School constructor builds it with addStudents,
// and both print benchmarks read it through kPrintClassNo.
constexpr int kPrintClass = 60;
// Size of the class walked one card at a time. addStudents gives each student 2 xj_Unusal rows and
// 3 xj_Award_Punish rows, so this class holds 4,000 history rows and 6,000 award rows.
constexpr int kBigClass = 2000;
// Class numbers also prefix every student number. addStudents appends the index padded to four
// digits, so this class gets "P600001" to "P600060".
const QString kPrintClassNo = QStringLiteral("P60");
// With the same four-digit padding, the students here run from "B20000001" to "B20002000".
const QString kBigClassNo = QStringLiteral("B2000");

// A SQLite database in a temporary directory, holding the account schema, one department and the
// two classes. It is filled once and shared by every benchmark through school(). Because dir is
// declared before conn, members are destroyed in reverse order: the connection closes before its
// directory is removed.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        // The database file lives inside dir, so it goes away with the directory.
        spec.database = dir.filePath(QStringLiteral("cards.db"));
        conn = db::Connection::open(spec);
        // The tables must exist before the inserts below can run.
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // All inserts for both classes run inside one transaction scope, so SQLite does not commit
        // after each statement.
        conn->inTransactionScope([&] {
            conn->exec(QStringLiteral("insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', "
                                      "'信息技术系', 0)"));
            // Both classes are placed in department '001', with InYear 2024, StudyYears 3 and not
            // graduated.
            for (const auto& [cls, size] :
                 {std::pair{kPrintClassNo, kPrintClass}, std::pair{kBigClassNo, kBigClass}}) {
                // ClassName is the class number followed by "班", e.g. "P60班".
                conn->exec(
                    QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, "
                                   "IsGraduated) values ('001', :C, :N, 2024, 3, 0)"),
                    {{QStringLiteral("C"), cls}, {QStringLiteral("N"), cls + QStringLiteral("班")}});
                // Students are added inside the same transaction, right after their class row.
                addStudents(cls, size);
            }
        });
    }

    // Prepares six insert commands once and rebinds them for each student. Each student gets 9
    // rows: 1 student, 1 family, 1 education, 1 score, 2 history and 3 award rows. That makes 540
    // rows for the 60-student class and 18,000 for the 2,000-student class.
    void addStudents(const QString& cls, int size) {
        // SN_NO is the running index i, which the queries below use for ordering. All columns not
        // bound here are the same for every student.
        db::Command st(
            *conn, QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName, "
                                  "Sex, HuKou, BirthDay, Nation, Address) values (:S, '001', :C, :N, :M, "
                                  "'男', 'T', '2008-05-01', '汉族', '杭州市西湖区文三路')"));
        db::Command fam(*conn,
                        QStringLiteral("insert into bs_StdFamily (StudentNO, ParentName1, Relation1, "
                                       "WorkAddress1, TelNO1, ParentName2, Relation2) values (:S, '父亲名', "
                                       "'父亲', '某某公司', '0571-88886666', '母亲名', '母亲')"));
        db::Command edu(
            *conn, QStringLiteral("insert into xj_STDHistoryEdu (StudentNO, StartDate1, EndDate1, School1, "
                                  "Teacher1, XueLi1) values (:S, '2015-09-01', '2021-07-01', '实验小学', "
                                  "'王老师', '小学')"));
        db::Command sums(
            *conn, QStringLiteral("insert into xjCard_SumScore (StudentNO, Year11, MingCi11) values (:S, "
                                  "600, 5)"));
        db::Command his(
            *conn, QStringLiteral("insert into xj_Unusal (ClassNO, StudentNO, TheDate, ItemName, TheReason) "
                                  "values (:C, :S, :D, :I, '个人原因')"));
        db::Command aw(*conn,
                       QStringLiteral("insert into xj_Award_Punish (StudentNO, Award_Punish_ID, TheLevel, "
                                      "OrderDate, ShowItInStdDangAnID) values (:S, :K, :L, :D, 'T')"));
        // i runs from 1 to size inclusive. Four-digit padding keeps the numbers unique and sorted
        // up to 9,999 students.
        for (int i = 1; i <= size; ++i) {
            const QString no = cls + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            st.bind(QStringLiteral("S"), no)
                .bind(QStringLiteral("C"), cls)
                .bind(QStringLiteral("N"), i)
                .bind(QStringLiteral("M"), QStringLiteral("学生%1").arg(i));
            st.exec();
            // These three commands take only :S, so they share one loop.
            for (db::Command* c : {&fam, &edu, &sums}) {
                c->bind(QStringLiteral("S"), no);
                c->exec();
            }
            // Two status rows per student. 休学 is dated 2024-03-01 and 复学 is dated 2024-09-01, so
            // ordering by TheDate returns them in that order.
            for (const char* item : {"休学", "复学"}) {
                his.bind(QStringLiteral("C"), cls)
                    .bind(QStringLiteral("S"), no)
                    .bind(QStringLiteral("D"), QString::fromUtf8(item) == QStringLiteral("休学")
                                                   ? QStringLiteral("2024-03-01")
                                                   : QStringLiteral("2024-09-01"))
                    .bind(QStringLiteral("I"), QString::fromUtf8(item));
                his.exec();
            }
            // Two rows with Award_Punish_ID 'T' and one with 'F', all with ShowItInStdDangAnID
            // 'T'. The 'T' filter in the raw lookups therefore keeps all three.
            for (const auto& [kind, level] :
                 {std::pair{"T", "校级三好学生"}, std::pair{"T", "优秀团员"}, std::pair{"F", "警告"}}) {
                aw.bind(QStringLiteral("S"), no)
                    .bind(QStringLiteral("K"), QString::fromLatin1(kind))
                    .bind(QStringLiteral("L"), QString::fromUtf8(level))
                    .bind(QStringLiteral("D"), QStringLiteral("2024-05-04"));
                aw.exec();
            }
        }
    }
};

// The fixture is built on the first call. Each benchmark calls this before its timed loop, so
// building the database is never timed.
School& school() {
    return bench::fixture<School>();
}

// Each iteration reloads the class's card records and lays them out again, so both the database
// reads and the page building are timed.
void BM_PrintClassOf60_PageModel(benchmark::State& state) {
    School& s = school();
    // Only schoolName is set; every other option keeps its default.
    prandel::CardPrintOptions o;
    o.schoolName = QStringLiteral("青禾职业技术学校");
    int pages = 0;
    for (auto _ : state) {
        const auto records = prandel::loadCardPrintRecords(*s.conn, prandel::schoolStudentNames(),
                                                           kPrintClassNo, {}, false, o);
        const report::Document doc = prandel::buildStdCardDocument(records, o);
        // pages keeps the count from the last iteration, which becomes the "pages" counter.
        pages = doc.pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}

// Counterpart to the page model: the commands are built inside each iteration, so their
// preparation is timed too. Per student it runs 5 executions. The rows fetched are 1 family, 1
// education, 2 history, 2 'T' awards and 1 'F' punishment, so values reaches 420 for 60 students.
void BM_PrintClassOf60_RawQueries(benchmark::State& state) {
    School& s = school();
    for (auto _ : state) {
        int values = 0;
        db::Command students(
            *s.conn, QStringLiteral("select a.*, b.DepartName, c.ClassName from bs_Student a left join "
                                    "bs_Depart b on a.DepartNO=b.DepartNO left join bs_Class c on "
                                    "a.ClassNO=c.ClassNO where a.ClassNO=:C order by a.SN_NO"));
        students.bind(QStringLiteral("C"), kPrintClassNo);
        students.exec();
        QStringList numbers;
        // Only StudentNO is read from the joined rows; it drives the per-student loop below.
        while (students.next())
            numbers << students.value(QStringLiteral("StudentNO")).toString();
        db::Command fam(*s.conn, QStringLiteral("select * from bs_StdFamily where StudentNO=:S"));
        db::Command edu(*s.conn, QStringLiteral("select * from xj_STDHistoryEdu where StudentNO=:S"));
        db::Command his(*s.conn,
                        QStringLiteral("select TheDate, ItemName, TheReason, Lisence from xj_Unusal where "
                                       "StudentNO=:S order by TheDate"));
        db::Command aw(
            *s.conn, QStringLiteral("select OrderDate, TheLevel from xj_Award_Punish where StudentNO=:S and "
                                    "Award_Punish_ID=:K order by OrderDate"));
        for (const QString& no : numbers) {
            for (db::Command* c : {&fam, &edu, &his}) {
                c->bind(QStringLiteral("S"), no);
                c->exec();
                while (c->next())
                    ++values;
            }
            // Awards ('T') and punishments ('F') are queried separately with the same prepared
            // command.
            for (const char* k : {"T", "F"}) {
                aw.bind(QStringLiteral("S"), no).bind(QStringLiteral("K"), QString::fromLatin1(k));
                aw.exec();
                while (aw.next())
                    ++values;
            }
        }
        benchmark::DoNotOptimize(values);
    }
}

// The card data opens the big class once, outside the timed loop. Each iteration then walks
// adoMain from the first row to the last and reads the history and both award lists for every
// student.
void BM_MoveThroughClassOf2000(benchmark::State& state) {
    School& s = school();
    prandel::XJCardData card(s.conn.get(), prandel::schoolStudentNames());
    card.openClass(kBigClassNo);
    for (auto _ : state) {
        // Rewinding here makes every iteration visit all 2,000 rows, not only the first.
        card.adoMain->first();
        int lines = 0;
        // The body runs for the current row before next() is tried, so the first student is
        // counted too.
        do {
            // What a move shows: the card rows (re-read by the move itself), the history and the awards.
            const QString no = card.currentText(QStringLiteral("StudentNO"));
            lines += int(prandel::readHistoryLines(*s.conn, no).size());
            lines += int(prandel::readAwardEntries(*s.conn, no, true, true).size());
            lines += int(prandel::readAwardEntries(*s.conn, no, false, true).size());
        } while (card.adoMain->next());
        benchmark::DoNotOptimize(lines);
    }
    // Reports how many rows the walk covered.
    state.counters["students"] = card.adoMain->rowCount();
}

// Counterpart to the card walk. The student numbers and the prepared commands are made outside the
// timed loop. Each iteration runs 7 executions per student, 14,000 for the class. They fetch 8
// rows per student (1+1+1+0+2+2+1), so values reaches 16,000.
void BM_MoveThroughClassOf2000_RawLookups(benchmark::State& state) {
    School& s = school();
    QStringList numbers;
    {
        db::Command q(*s.conn,
                      QStringLiteral("select StudentNO from bs_Student where ClassNO=:C order by SN_NO"));
        q.bind(QStringLiteral("C"), kBigClassNo);
        q.exec();
        while (q.next())
            numbers << q.value(0).toString();
    }
    db::Command fam(*s.conn, QStringLiteral("select * from bs_StdFamily where StudentNO=:S"));
    db::Command edu(*s.conn, QStringLiteral("select * from xj_STDHistoryEdu where StudentNO=:S"));
    db::Command sums(*s.conn, QStringLiteral("select * from xjCard_SumScore where StudentNO=:S"));
    // The fixture inserts no rows into this table, so this lookup always returns nothing but still
    // costs an execution.
    db::Command zh(*s.conn, QStringLiteral("select * from xjCard_ZongHeCP where StudentNO=:S"));
    db::Command his(*s.conn,
                    QStringLiteral("select TheDate, ItemName, TheReason, Lisence from xj_Unusal where "
                                   "StudentNO=:S order by TheDate"));
    // Every fixture award row has ShowItInStdDangAnID 'T', so this filter drops none.
    db::Command aw(*s.conn,
                   QStringLiteral("select OrderDate, TheLevel from xj_Award_Punish where StudentNO=:S and "
                                  "Award_Punish_ID=:K and ShowItInStdDangAnID='T' order by OrderDate"));
    for (auto _ : state) {
        int values = 0;
        for (const QString& no : numbers) {
            for (db::Command* c : {&fam, &edu, &sums, &zh, &his}) {
                c->bind(QStringLiteral("S"), no);
                c->exec();
                while (c->next())
                    ++values;
            }
            for (const char* k : {"T", "F"}) {
                aw.bind(QStringLiteral("S"), no).bind(QStringLiteral("K"), QString::fromLatin1(k));
                aw.exec();
                while (aw.next())
                    ++values;
            }
        }
        benchmark::DoNotOptimize(values);
    }
}

} // namespace

// All four benchmarks report in milliseconds.
BENCHMARK(BM_PrintClassOf60_PageModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintClassOf60_RawQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveThroughClassOf2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveThroughClassOf2000_RawLookups)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Text measuring of the page model needs the font system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object sees argv first and may remove Qt's own options before Initialize
    // parses the benchmark flags.
    QGuiApplication app(argc, argv);
    bench::FixtureScope fixtures; // the school's database goes before the application object
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    // RatioReporter pairs names automatically only when they end in exactly "_Raw". "_RawQueries"
    // and "_RawLookups" do not match, so these pairs are named here.
    reporter.compare("BM_PrintClassOf60_PageModel", "BM_PrintClassOf60_RawQueries");
    reporter.compare("BM_MoveThroughClassOf2000", "BM_MoveThroughClassOf2000_RawLookups");
    // The reporter keeps each run's time and prints the two ratios in Finalize, after the table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
