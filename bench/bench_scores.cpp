// Speed of the overall score sheet on a sheet of 1,000 students and 40 courses (file database):
// opening the sheet through the window's confirm (find the sheet, give planned courses their
// columns, read the course names and notes, open the grid) beside the plain statements reading the
// same rows; and saving 1,000 edited rows through the window's save (row checks, one batch with
// the note stamps in one transaction) beside plain prepared updates in one transaction. Each pair's
// ratio is printed at the end.
//
// The window is compiled into the module's object library, which this program links.
#include "common/globals.h"
#include "common/msg.h"
#include "modules/scores/zhscore_window.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/ratioreporter.h"

using tavu::bench::RatioReporter;

using namespace tavu;

namespace {

// Each student gets one ks_CJDetail row on the sheet, so the grid that the benchmarks open and
// save has 1,000 rows.
constexpr int kStudents = 1000;
// Each course k from 1 to 40 gets a course number, a class plan row, a ks_CJNote row and the
// column Score k of the main row. The grid therefore carries one score column per course.
constexpr int kCourses = 40;
// Student numbers are this class number followed by a four-digit sequence. For example, student 12
// becomes "2024001BIG0012".
const QString kClass = QStringLiteral("2024001BIG");
// The KSNO shared by the main row, all note rows and all detail rows. The raw benchmarks bind it
// directly instead of looking it up through the window.
const QString kSheet = QStringLiteral("KS001/26010001");

// Message boxes answer nothing and show nothing.
class QuietPrompter final : public Prompter {
public:
    // Does nothing, so no message blocks the offscreen run.
    void show(const QString&, const QString&, MsgIcon) override {}
    // Every question the window asks is answered with true, so actions that ask for confirmation
    // go ahead without a user.
    bool ask(const QString&, const QString&, MsgIcon) override { return true; }
    // Returns 1 whatever the choices offered.
    int choose(const QString&, const QString&, const QStringList&) override { return 1; }
};

// Built once through sheet() and shared by all four benchmarks. dir is declared first, so the
// database path exists when conn opens. Members are destroyed in reverse order, so the window goes
// before the connection and the directory goes last.
struct Sheet {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<ovelti::TfmCJ_ZHScore> window;

    Sheet() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("scores.db"));
        conn = db::Connection::open(spec);
        // The inserts below rely on the account schema being in place on the fresh file.
        schema::ensureSchema(*conn, schema::DbRole::Account);
        // The raw save stamps Edit_UserID with the same 'admin'.
        gUserID = QStringLiteral("admin");
        // Installed before the window exists, so any message raised during setup or later is
        // silenced.
        setPrompter(std::make_shared<QuietPrompter>());
        db::Connection& c = *conn;
        // All seeding runs in one transaction. Tens of thousands of autocommitted single-row
        // statements on a file SQLite database would each pay a commit.
        c.inTransactionScope([&] {
            c.exec(QStringLiteral(
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '一系', 0)"));
            c.exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, IsGraduated) "
                                  "values ('001', :c, '大班', 2024, 0)"),
                   {{QStringLiteral("c"), kClass}});
            // Empties the exam types, so E1 is the only one the window can choose and its insert
            // cannot collide with an existing row.
            c.exec(QStringLiteral("delete from bs_ExamType"));
            c.exec(QStringLiteral(
                "insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex) values ('E1', '期中', 1)"));
            // The ks_CJMain insert is built column by column: six fixed columns first, then one
            // Score k per course. :k and :c stay as parameters and are bound at the final insert.
            QStringList cols{QStringLiteral("KSNO"),     QStringLiteral("ClassNO"),
                             QStringLiteral("DepartNO"), QStringLiteral("TheYear"),
                             QStringLiteral("TheTerm"),  QStringLiteral("ExamTypeNO")};
            QStringList vals{QStringLiteral(":k"),   QStringLiteral(":c"), QStringLiteral("'001'"),
                             QStringLiteral("2026"), QStringLiteral("1"),  QStringLiteral("'E1'")};
            for (int k = 1; k <= kCourses; ++k) {
                // Zero-padded to three digits: k = 7 gives "C007" and k = 40 gives "C040".
                const QString course = QStringLiteral("C%1").arg(k, 3, 10, QLatin1Char('0'));
                c.exec(
                    QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:k, :n)"),
                    {{QStringLiteral("k"), course}, {QStringLiteral("n"), QStringLiteral("课程%1").arg(k)}});
                c.exec(QStringLiteral(
                           "insert into bs_ClassCourse (DepartNO, ClassNO, TheYear, TheTerm, CourseNO) "
                           "values ('001', :c, 2026, 1, :k)"),
                       {{QStringLiteral("c"), kClass}, {QStringLiteral("k"), course}});
                // Every course gets a note row for the sheet. As a result, the raw open's
                // "planned" query, which excludes noted courses, returns no rows here.
                c.exec(QStringLiteral(
                           "insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, ExamTypeNO, "
                           "CourseNO, KHFS_ID, JiFenZhi_ID, CHK_ID) values (:s, :c, '001', 2026, 1, 'E1', "
                           ":k, 'T', 'A', 'F')"),
                       {{QStringLiteral("s"), kSheet},
                        {QStringLiteral("c"), kClass},
                        {QStringLiteral("k"), course}});
                cols << QStringLiteral("Score%1").arg(k);
                // Score k of the main row holds the quoted course number, such as 'C007' in
                // Score7. The raw open treats each non-empty Score column as one of the sheet's
                // course columns.
                vals << QLatin1Char('\'') + course + QLatin1Char('\'');
            }
            // The result reads like insert into ks_CJMain (KSNO, ..., ExamTypeNO, Score1, ...,
            // Score40) values (:k, :c, '001', 2026, 1, 'E1', 'C001', ..., 'C040').
            c.exec(
                QStringLiteral("insert into ks_CJMain (%1) values (%2)").arg(cols.join(','), vals.join(',')),
                {{QStringLiteral("k"), kSheet}, {QStringLiteral("c"), kClass}});
            // The three commands are prepared once and bound again for every student, so the loop
            // does not re-prepare 3,000 statements.
            db::Command st(
                c, QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, StudentName) "
                                  "values (:s, '001', :c, :n, :m)"));
            // Builds "Score1=:v1, Score2=:v2, ..., Score40=:v40" for the update that fills a
            // student's row.
            QStringList sets;
            for (int k = 1; k <= kCourses; ++k)
                sets << QStringLiteral("Score%1=:v%1").arg(k);
            // Detail rows are inserted with IsEditID 'T' and no scores; the update right after
            // fills all 40 score columns.
            db::Command row(
                c, QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                  "StudentName, IsEditID) values (:k, '001', :c, :n, :s, :m, 'T')"));
            db::Command scores(c, QStringLiteral("update ks_CJDetail set %1 where KSNO=:k and StudentNO=:s")
                                      .arg(sets.join(QStringLiteral(", "))));
            for (int i = 1; i <= kStudents; ++i) {
                const QString s = kClass + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
                st.bind(QStringLiteral("s"), s)
                    .bind(QStringLiteral("c"), kClass)
                    .bind(QStringLiteral("n"), i);
                st.bind(QStringLiteral("m"), QStringLiteral("学生%1").arg(i));
                st.exec();
                row.bind(QStringLiteral("k"), kSheet)
                    .bind(QStringLiteral("c"), kClass)
                    .bind(QStringLiteral("n"), i);
                row.bind(QStringLiteral("s"), s).bind(QStringLiteral("m"), QStringLiteral("学生%1").arg(i));
                row.exec();
                // The score is 50 + (i*7 + k*13) % 50, which always falls in 50..99. For i = 1 and
                // k = 1: 7 + 13 = 20, giving 70. For i = 2 and k = 3: 14 + 39 = 53, and 53 % 50 =
                // 3, giving 53.
                for (int k = 1; k <= kCourses; ++k)
                    scores.bind(QStringLiteral("v%1").arg(k), 50 + (i * 7 + k * 13) % 50);
                scores.bind(QStringLiteral("k"), kSheet).bind(QStringLiteral("s"), s);
                scores.exec();
            }
        });
        // The window is built only after the seed transaction, so it sees every row. Its
        // connection is set before initSet.
        window = std::make_unique<ovelti::TfmCJ_ZHScore>();
        window->setConnection(conn.get());
        window->initSet();
        // Picks the department, class, year 2026, the first entry of the term list and exam E1,
        // then clicks filter. This selection is made once; the benchmarks only click confirm
        // afterwards.
        window->chooseDepart(QStringLiteral("001"));
        window->chooseClass(kClass);
        window->edtTheYear->setValue(2026);
        window->edtTheTerm->setCurrentIndex(0);
        window->chooseExamType(QStringLiteral("E1"));
        window->btnFilter->click();
    }
};

// The function-local static is built on the first call. That call comes before the timing loop of
// whichever benchmark runs first, so setup time is never measured.
Sheet& sheet() {
    static Sheet s;
    return s;
}

// Each iteration clicks confirm, which reopens the grid. The counters record the rows and columns
// of adoMain as last opened.
void BM_OpenSheet(benchmark::State& state) {
    Sheet& s = sheet();
    for (auto _ : state) {
        s.window->btnYes->click();
        benchmark::DoNotOptimize(s.window->adoMain->rowCount());
        state.counters["rows"] = s.window->adoMain->rowCount();
        state.counters["columns"] = s.window->adoMain->fieldCount();
    }
    // After the loop, fewer than 40 courses means confirm did not load the sheet. The run is then
    // reported as an error instead of a misleadingly fast time.
    if (s.window->courses().size() != kCourses) state.SkipWithError("the sheet did not open");
}

// The statements of the confirm, read by plain queries.
void BM_OpenSheet_Raw(benchmark::State& state) {
    Sheet& s = sheet();
    db::Connection& c = *s.conn;
    for (auto _ : state) {
        // Looks up the sheet by the same class, year, term and exam type that the window's filter
        // selected.
        db::Command find(
            c, QStringLiteral("select KSNO from ks_CJMain where ClassNO=:c and TheYear=2026 and TheTerm=1 "
                              "and ExamTypeNO='E1'"));
        find.bind(QStringLiteral("c"), kClass);
        const QString ksno = find.scalar().toString();
        // Finds planned courses that have no note row yet. With every course noted, this is empty
        // here, but the rows are still stepped through.
        db::Command planned(
            c, QStringLiteral("select CourseNO from bs_ClassCourse where ClassNO=:c and TheYear=2026 and "
                              "TheTerm=1 and CourseNO not in (select CourseNO from ks_CJNote where "
                              "KSNO=:k)"));
        planned.bind(QStringLiteral("c"), kClass).bind(QStringLiteral("k"), ksno);
        planned.exec();
        while (planned.next()) {
        }
        // Reads the main row and collects "a.ScoreN" for each field whose name starts with Score,
        // ignoring case, and whose value is non-empty. Here that is all 40, giving "a.Score1, ...,
        // a.Score40" for the grid statement.
        db::Command main(c, QStringLiteral("select * from ks_CJMain where KSNO=:k"));
        main.bind(QStringLiteral("k"), ksno);
        main.exec();
        QStringList cols;
        if (main.next())
            for (int i = 0; i < main.record().count(); ++i)
                if (main.record().fieldName(i).startsWith(QLatin1String("Score"),
                                                                  Qt::CaseInsensitive) &&
                    !main.value(i).toString().isEmpty())
                    cols << QStringLiteral("a.") + main.record().fieldName(i);
        // All course names and the class's note rows are read and drained, as part of the work
        // being compared.
        db::Command names(c, QStringLiteral("select CourseNO, CourseName from bs_Course"));
        names.exec();
        while (names.next()) {
        }
        db::Command notes(
            c, QStringLiteral("select CourseNO, JiFenZhi_ID, KSNO, CHK_ID from ks_CJNote where ClassNO=:c"));
        notes.bind(QStringLiteral("c"), kClass);
        notes.exec();
        while (notes.next()) {
        }
        // Joins each detail row to its student and orders by SN_NO, then StudentNO. Here SN_NO i
        // belongs to the number ending in i, so both keys give the same order.
        db::Command grid(
            c,
            QStringLiteral("select a.KSNO, b.SN_NO, a.StudentNO, b.StudentName, %1, a.SumScore, a.ZMingCi, "
                           "a.FailedNums, a.ZongHeCPScore, a.MingCiZongHeCP from ks_CJDetail a left "
                           "join bs_Student b on a.StudentNO=b.StudentNO where a.KSNO=:k order by "
                           "b.SN_NO, a.StudentNO")
                .arg(cols.join(QStringLiteral(", "))));
        grid.bind(QStringLiteral("k"), ksno);
        grid.exec();
        int rows = 0;
        // The field count is taken once. Every value of every row is then touched, so the time
        // includes fetching all columns, not only stepping rows.
        const int n = grid.record().count();
        while (grid.next()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(grid.value(i));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

// Everything except the save click is untimed: reopening the sheet, entering edit mode and setting
// Score7 on every row.
void BM_Save1000EditedRows(benchmark::State& state) {
    Sheet& s = sheet();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Confirm reopens the sheet, so each round edits the grid as it was loaded from the
        // database.
        s.window->btnYes->click();
        db::DataSet& ds = *s.window->adoMain;
        s.window->btnEdit->click();
        const int col = ds.fieldIndex(QStringLiteral("Score7"));
        // round shifts the values, so each round writes values that differ from the previous
        // round's. For r = 0, round 1 writes 41 and round 2 writes 42. Values range over 40..99.
        ++round;
        for (int r = 0; r < ds.rowCount(); ++r) {
            ds.setValue(r, col, 40 + (r + round) % 60);
            // Posting after each row puts the edit among the pending changes that save writes.
            ds.post();
        }
        state.ResumeTiming();
        s.window->btnSave->click();
        // Changes still pending after the save click mean the save did not write them.
        if (ds.hasPendingChanges()) state.SkipWithError("save refused");
    }
}

// Student numbers are read once, untimed, in StudentNO order. Each round then writes the same
// values per row index as the window benchmark, in one transaction with the note stamp.
void BM_Save1000EditedRows_Raw(benchmark::State& state) {
    Sheet& s = sheet();
    db::Connection& c = *s.conn;
    QStringList students;
    {
        db::Command q(c,
                      QStringLiteral("select StudentNO from ks_CJDetail where KSNO=:k order by StudentNO"));
        q.bind(QStringLiteral("k"), kSheet);
        q.exec();
        while (q.next())
            students << q.value(0).toString();
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        db::Transaction tx(c);
        // Prepared once per round inside the timed loop and rebound for each of the 1,000 rows.
        db::Command upd(c, QStringLiteral("update ks_CJDetail set Score7=:v where KSNO=:k and StudentNO=:s"));
        for (int r = 0; r < students.size(); ++r) {
            upd.bind(QStringLiteral("v"), 40 + (r + round) % 60).bind(QStringLiteral("k"), kSheet);
            upd.bind(QStringLiteral("s"), students[r]);
            upd.exec();
        }
        // Stamps all 40 ks_CJNote rows of the sheet in the same transaction, before the commit.
        db::Command stamp(
            c, QStringLiteral("update ks_CJNote set Edit_UserID='admin', Edit_DateTime=:t where KSNO=:k"));
        stamp.bind(QStringLiteral("t"), QDateTime::currentDateTime()).bind(QStringLiteral("k"), kSheet);
        stamp.exec();
        tx.commit();
    }
}

} // namespace

BENCHMARK(BM_OpenSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSheet_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save1000EditedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save1000EditedRows_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, since the platform plugin is chosen
    // then. It lets the widget window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The window is destroyed here, while the QApplication still exists. Otherwise the static
    // Sheet would destroy its widgets after main returns, once the application object is gone.
    sheet().window.reset();
    benchmark::Shutdown();
    return 0;
}
