// Speed of the whole-school ranking over 40 sheets of 50 students with 10 common courses (file
// database): the sums of the ticked courses and the ranks over all 2,000 students through the
// window's buttons ("下一步>>" writes the sums and opens the grid, "排名" writes the ranks and
// reopens it), beside the same work in plain statements (one update per sheet with the sum written
// out, the rows read, ranked in memory and written back by one prepared update in one transaction,
// the grid rows read twice). The ratio is printed at the end.
//
// The window is compiled into the module's object library, which this program links.
#include "common/globals.h"
#include "common/msg.h"
#include "modules/scores/schoolsort_window.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>

#include "bench/ratioreporter.h"

using tavu::bench::RatioReporter;

using namespace tavu;

namespace {

// 40 sheets of 50 students give the 2,000 ks_CJDetail rows that are summed and ranked together.
constexpr int kSheets = 40;
constexpr int kStudents = 50;
constexpr int kCommon = 10;
constexpr int kColumns = 14; // the common courses plus four of each sheet's own

// Message boxes answer nothing and show nothing.
class QuietPrompter final : public Prompter {
public:
    void show(const QString&, const QString&, MsgIcon) override {}
    // Any confirmation the window asks for is accepted, so a click never stops at a question.
    bool ask(const QString&, const QString&, MsgIcon) override { return true; }
    // The choice numbered 1 is always returned.
    int choose(const QString&, const QString&, const QStringList&) override { return 1; }
};

// For example, s = 7 gives "KS001/26010007".
QString sheetNo(int s) {
    return QStringLiteral("KS001/2601%1").arg(s, 4, 10, QLatin1Char('0'));
}
// For example, s = 7 gives "2024C007".
QString classNo(int s) {
    return QStringLiteral("2024C%1").arg(s, 3, 10, QLatin1Char('0'));
}
// Sheet s carries common course k (0-based) in column 1 + (k + s) % kColumns: each sheet its own
// order; the remaining columns hold courses of its own.
int columnOf(int s, int k) {
    // For example, sheet 0 holds the common courses in columns 1 to 10. Sheet 5 holds k = 0..8 in
    // columns 6 to 14 and k = 9 in column 1, which leaves columns 2 to 5 for its own courses.
    return 1 + (k + s) % kColumns;
}

// Built once and shared by both benchmarks: the seeded database, plus a window already driven to
// the point where only the sum and rank buttons remain to be pressed.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<ovelti::TfmCJ_SchoolSort> window;
    // per sheet: the columns of the common courses
    std::vector<QStringList> commonColumns;

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("school.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // Installed before the window is made, so no message box can show or wait for input.
        setPrompter(std::make_shared<QuietPrompter>());
        db::Connection& c = *conn;
        // All the seeding runs in one transaction.
        c.inTransactionScope([&] {
            // Cleared first, so that '001' and 'E1' are the only department and exam-type rows.
            c.exec(QStringLiteral("delete from bs_Depart"));
            c.exec(QStringLiteral(
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '一系', 0)"));
            c.exec(QStringLiteral("delete from bs_ExamType"));
            c.exec(QStringLiteral(
                "insert into bs_ExamType (ExamTypeNO, ExamName, SortIndex) values ('E1', '期中', 1)"));
            // 10 + 40 × 4 = 170 courses, C001 to C170. C001 to C010 are the common ones; the rest
            // are handed out four per sheet.
            for (int k = 1; k <= kCommon + kSheets * (kColumns - kCommon); ++k)
                c.exec(QStringLiteral("insert into bs_Course (CourseNO, CourseName) values (:k, :n)"),
                       {{QStringLiteral("k"), QStringLiteral("C%1").arg(k, 3, 10, QLatin1Char('0'))},
                        {QStringLiteral("n"), QStringLiteral("课程%1").arg(k)}});
            db::Command note(
                c, QStringLiteral("insert into ks_CJNote (KSNO, ClassNO, DepartNO, TheYear, TheTerm, "
                                  "ExamTypeNO, CourseNO, CHK_ID) values (:s, :c, '001', 2026, 1, "
                                  "'E1', :k, 'F')"));
            db::Command st(c, QStringLiteral("insert into bs_Student (StudentNO, DepartNO, ClassNO, SN_NO, "
                                             "StudentName) values (:s, '001', :c, :n, :m)"));
            db::Command row(
                c, QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                  "StudentName, IsEditID) values (:k, '001', :c, :n, :s, :m, 'T')"));
            // This builds one statement that sets all 14 columns, "Score1=:v1, …, Score14=:v14".
            QStringList sets;
            for (int k = 1; k <= kColumns; ++k)
                sets << QStringLiteral("Score%1=:v%1").arg(k);
            db::Command scores(c, QStringLiteral("update ks_CJDetail set %1 where KSNO=:k and StudentNO=:s")
                                      .arg(sets.join(QStringLiteral(", "))));
            // Counts up from kCommon, so sheet 0's own courses are C011 to C014 and the last
            // sheet's end at C170.
            int own = kCommon;
            for (int s = 0; s < kSheets; ++s) {
                const QString ksno = sheetNo(s);
                const QString cls = classNo(s);
                c.exec(
                    QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, IsGraduated) "
                                   "values ('001', :c, :n, 2024, 0)"),
                    {{QStringLiteral("c"), cls}, {QStringLiteral("n"), QStringLiteral("班级%1").arg(s)}});
                // Indexed by column number 1 to kColumns; slot 0 stays unused.
                QVector<QString> course(kColumns + 1);
                QStringList common;
                for (int k = 0; k < kCommon; ++k) {
                    // Common course k is C001 for k = 0 up to C010 for k = 9.
                    course[columnOf(s, k)] = QStringLiteral("C%1").arg(k + 1, 3, 10, QLatin1Char('0'));
                    common << QStringLiteral("Score%1").arg(columnOf(s, k));
                }
                commonColumns.push_back(common);
                for (int col = 1; col <= kColumns; ++col)
                    if (course[col].isEmpty())
                        course[col] = QStringLiteral("C%1").arg(++own, 3, 10, QLatin1Char('0'));
                // One ks_CJMain row per sheet. Its Score columns hold the course numbers, written
                // as quoted literals built only from the format above.
                QStringList cols{QStringLiteral("KSNO"),     QStringLiteral("ClassNO"),
                                 QStringLiteral("DepartNO"), QStringLiteral("TheYear"),
                                 QStringLiteral("TheTerm"),  QStringLiteral("ExamTypeNO")};
                QStringList vals{QStringLiteral(":k"),   QStringLiteral(":c"), QStringLiteral("'001'"),
                                 QStringLiteral("2026"), QStringLiteral("1"),  QStringLiteral("'E1'")};
                for (int col = 1; col <= kColumns; ++col) {
                    cols << QStringLiteral("Score%1").arg(col);
                    vals << QLatin1Char('\'') + course[col] + QLatin1Char('\'');
                    // Adds one ks_CJNote row per sheet and column, 40 × 14 = 560 in all.
                    note.bind(QStringLiteral("s"), ksno).bind(QStringLiteral("c"), cls);
                    note.bind(QStringLiteral("k"), course[col]);
                    note.exec();
                }
                c.exec(QStringLiteral("insert into ks_CJMain (%1) values (%2)")
                           .arg(cols.join(','), vals.join(',')),
                       {{QStringLiteral("k"), ksno}, {QStringLiteral("c"), cls}});
                for (int i = 1; i <= kStudents; ++i) {
                    // For example, student 7 of class 2024C003 becomes "2024C00307".
                    const QString student = cls + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
                    st.bind(QStringLiteral("s"), student)
                        .bind(QStringLiteral("c"), cls)
                        .bind(QStringLiteral("n"), i);
                    st.bind(QStringLiteral("m"), QStringLiteral("学生%1").arg(i));
                    st.exec();
                    row.bind(QStringLiteral("k"), ksno)
                        .bind(QStringLiteral("c"), cls)
                        .bind(QStringLiteral("n"), i);
                    row.bind(QStringLiteral("s"), student)
                        .bind(QStringLiteral("m"), QStringLiteral("学生%1").arg(i));
                    row.exec();
                    for (int col = 1; col <= kColumns; ++col) {
                        // A v of 1 to 59 gives a score of 41 to 99, and a v of 0 stores -901. The
                        // raw sums count -901 as 0.
                        const int v = (i * 7 + col * 13 + s * 3) % 60;
                        // now and then absent
                        scores.bind(QStringLiteral("v%1").arg(col),
                                    v == 0 ? QVariant(-901) : QVariant(40 + v));
                    }
                    scores.bind(QStringLiteral("k"), ksno).bind(QStringLiteral("s"), student);
                    scores.exec();
                }
            }
        });
        window = std::make_unique<ovelti::TfmCJ_SchoolSort>();
        window->setConnection(conn.get());
        window->initSet();
        window->edtDepartNO->setCurrentIndex(0);
        window->edtExamTypeNO->setCurrentIndex(0);
        window->edtTheYear->setValue(2026);
        window->edtTheTerm->setCurrentIndex(0);
        // These clicks run once here and are not timed, so each iteration only presses btnSortNext
        // and btnPaiMing. BM_SumsAndRanks40Sheets then checks that lvKSNO lists 40 sheets and
        // lvCourse lists 10 courses.
        window->btnYes->click();
        window->SpeedButton5->click();
        window->btnShowPublicCourse->click();
        window->btnSelectAll->click();
    }
};

School& school() {
    // Built on the first call inside a benchmark, before its timed loop, so the seeding is never
    // measured.
    static School s;
    return s;
}

void BM_SumsAndRanks40Sheets(benchmark::State& state) {
    School& s = school();
    if (s.window->lvKSNO->topLevelItemCount() != kSheets ||
        s.window->lvCourse->topLevelItemCount() != kCommon) {
        state.SkipWithError("the sheets or their common courses are not listed");
        return;
    }
    for (auto _ : state) {
        s.window->btnSortNext->click();
        s.window->btnPaiMing->click();
        // DoNotOptimize keeps the read of the grid's row count in each timed run.
        benchmark::DoNotOptimize(s.window->adoMain->rowCount());
    }
    state.counters["rows"] = s.window->adoMain->rowCount();
    // Run after the loop: at least one row ranked first shows that the ranks were written.
    db::Command check(*s.conn, QStringLiteral("select count(*) from ks_CJDetail where TempMingCi = 1"));
    if (check.scalar().toInt() < 1) state.SkipWithError("nothing ranked");
}

// The same work in plain statements.
void BM_SumsAndRanks40Sheets_Raw(benchmark::State& state) {
    School& s = school();
    db::Connection& c = *s.conn;
    // Builds the list ":k0, …, :k39" and binds it by name from params, so the order of the map
    // does not matter.
    QStringList marks;
    QVariantMap params;
    for (int i = 0; i < kSheets; ++i) {
        marks << QStringLiteral(":k%1").arg(i);
        params.insert(QStringLiteral("k%1").arg(i), sheetNo(i));
    }
    const QString in = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Reads the seven grid columns for all 40 sheets and counts the rows. It is called after the
    // sums and again after the ranks, once for each time the window opens its grid.
    const auto readGrid = [&] {
        db::Command grid(
            c, QStringLiteral("select ClassNO, SN_NO, StudentNO, StudentName, TempSumScore, TempMingCi, "
                              "KSNO from ks_CJDetail where KSNO in ") +
                   in + QStringLiteral(" order by KSNO, StudentNO"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            grid.bind(it.key(), it.value());
        grid.exec();
        int rows = 0;
        while (grid.next()) {
            for (int i = 0; i < 7; ++i)
                benchmark::DoNotOptimize(grid.value(i));
            ++rows;
        }
        return rows;
    };
    for (auto _ : state) {
        {
            db::Transaction tx(c);
            // Each sheet needs its own update, because its common courses sit in different
            // columns; for sheet 0 the sum is built from Score1 to Score10.
            for (int i = 0; i < kSheets; ++i) {
                QStringList terms;
                for (const QString& col : s.commonColumns[i])
                    terms << QStringLiteral("(CASE WHEN %1 > 0 THEN %1 ELSE 0 END)").arg(col);
                db::Command upd(c, QStringLiteral("update ks_CJDetail set TempSumScore=") +
                                       terms.join(QStringLiteral(" + ")) + QStringLiteral(" where KSNO=:k"));
                upd.bind(QStringLiteral("k"), sheetNo(i));
                upd.exec();
            }
            tx.commit();
        }
        readGrid();
        {
            db::Transaction tx(c);
            db::Command read(
                c,
                QStringLiteral("select KSNO, StudentNO, TempSumScore from ks_CJDetail where KSNO in ") + in);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                read.bind(it.key(), it.value());
            read.exec();
            struct Row {
                QString ksno, student;
                qint64 sum;
            };
            std::vector<Row> rows;
            while (read.next())
                rows.push_back({read.value(0).toString(), read.value(1).toString(),
                                std::llround(read.value(2).toDouble() * 100.0)});
            // Sorted by sum from highest to lowest; rows with equal sums keep the order in which
            // they were read.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const Row& a, const Row& b) { return a.sum > b.sum; });
            db::Command write(
                c, QStringLiteral("update ks_CJDetail set TempMingCi=:r where KSNO=:k and StudentNO=:s"));
            int rank = 1;
            for (size_t i = 0; i < rows.size(); ++i) {
                // Equal sums share a rank and the next sum skips ahead: sums of 900, 900 and 880
                // give ranks 1, 1 and 3.
                if (i > 0 && rows[i].sum != rows[i - 1].sum) rank = int(i) + 1;
                write.bind(QStringLiteral("r"), rank).bind(QStringLiteral("k"), rows[i].ksno);
                write.bind(QStringLiteral("s"), rows[i].student);
                write.exec();
            }
            tx.commit();
        }
        // The second read counts all 2,000 rows.
        state.counters["rows"] = readGrid();
    }
}

} // namespace

BENCHMARK(BM_SumsAndRanks40Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumsAndRanks40Sheets_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before QApplication is made, so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The window must go while app still exists, since the static School outlives main's local
    // variables.
    school().window.reset();
    benchmark::Shutdown();
    return 0;
}
