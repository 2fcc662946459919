// Speed of the exam scores library on a file database: totals and ranks of a sheet of 1,000 students
// with 40 courses, beside the raw statements that total and rank the same rows in SQL and beside
// the same row-by-row steps written with plain Qt queries; and the
// pre-read of 20,000-row .xlsx and .xls files (reading the first sheet and staging its rows), beside
// the first-sheet reader alone and a raw read (unpacking and walking the XML, or FreeXL's cells).
#include "common/globals.h"
#include "libs/examscores/importcore.h"
#include "libs/examscores/sumscore.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/spreadsheet/firstsheet.h"
#include "schema/schema.h"
#include "tests/support/sheetfiles.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <freexl.h>
#include <memory>
#include <random>
#include <zip.h>

using namespace tavu;

namespace {

// 1,000 students with 40 courses give 40,000 score cells on one sheet; each spreadsheet holds
// kFileRows data rows below three heading rows.
constexpr int kStudents = 1000;
constexpr int kCourses = 40;
constexpr int kFileRows = 20000;
// The one sheet number used for the main row, every detail row and the pre-read target.
const QString kSheet = QStringLiteral("KSBENCH");

// Holds the database and the two spreadsheet files in one temporary directory; fixture() builds it
// once.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QString xlsx, xls;

    Fixture() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("scores.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // The fixed seed feeds both the database marks and the file marks, so the file contents
        // also depend on how many draws come before them.
        std::mt19937 rnd(42);
        // The range is inclusive, from -3 to 100: -3 becomes -901, -2 and -1 become empty cells,
        // and 0..100 are stored as marks.
        std::uniform_int_distribution<int> mark(-3, 100);
        conn->inTransactionScope([&] {
            conn->exec(QStringLiteral(
                "insert into bs_Depart (DepartNO, DepartName, HasMajor) values ('001', '信息技术系', 0)"));
            QStringList cols, vals;
            QVariantMap params{{QStringLiteral("K"), kSheet}};
            for (int c = 1; c <= kCourses; ++c) {
                cols << QStringLiteral("Score%1").arg(c);
                vals << QStringLiteral(":C%1").arg(c);
                // Course c's code is "K" plus three digits, so c=7 gives "K007", which is stored
                // in Score7 of the main row.
                params.insert(QStringLiteral("C%1").arg(c),
                              QStringLiteral("K%1").arg(c, 3, 10, QLatin1Char('0')));
            }
            conn->exec(
                QStringLiteral("insert into ks_CJMain (KSNO, DepartNO, ClassNO, TheYear, TheTerm, %1) values "
                               "(:K, '001', 'C1', 2026, 1, %2)")
                    .arg(cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))),
                params);
            // The insert is prepared once with the same column list as the main row, then bound
            // and run once per student.
            db::Command ins(
                *conn, QStringLiteral("insert into ks_CJDetail (KSNO, DepartNO, ClassNO, SN_NO, StudentNO, "
                                      "StudentName, %1) values (:K, '001', 'C1', :N, :S, :Name, %2)")
                           .arg(cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))));
            for (int s = 1; s <= kStudents; ++s) {
                ins.bind(QStringLiteral("K"), kSheet);
                ins.bind(QStringLiteral("N"), s);
                ins.bind(QStringLiteral("S"), QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')));
                ins.bind(QStringLiteral("Name"), QStringLiteral("学生%1").arg(s));
                for (int c = 1; c <= kCourses; ++c) {
                    const int m = mark(rnd);
                    // A few absent students, a few empty cells.
                    ins.bind(QStringLiteral("C%1").arg(c), m == -3 ? QVariant(-901)
                                                           : m < 0 ? QVariant()
                                                                   : QVariant(m + 0.5 * (m % 2)));
                }
                ins.exec();
            }
        });

        // A title row, an empty row and a heading row come before the data, so the sheet holds
        // kFileRows + 3 rows, which readOnly checks.
        test::XRows rows{{test::XCell::t(QStringLiteral("成绩单"))},
                         {},
                         {test::XCell::t(QStringLiteral("学号")), test::XCell::t(QStringLiteral("姓名")),
                          test::XCell::t(QStringLiteral("成绩")),
                          test::XCell::t(QStringLiteral("不及格门数")),
                          test::XCell::t(QStringLiteral("综合测评"))}};
        for (int r = 0; r < kFileRows; ++r) {
            // m runs from 0 to 109; when m is 100 or more (10 values in 110) the score is a text
            // cell. Otherwise, for m=42, the cells are 42.5, 2 and 62.
            const int m = static_cast<int>(rnd() % 110);
            rows.append({test::XCell::t(QStringLiteral("S%1").arg(r + 1, 5, 10, QLatin1Char('0'))),
                         test::XCell::t(QStringLiteral("学生%1").arg(r + 1)),
                         m >= 100 ? test::XCell::t(QStringLiteral("缺考")) : test::XCell::n(m + 0.5),
                         test::XCell::n(m % 4), test::XCell::n(60 + m % 40)});
        }
        xlsx = dir.filePath(QStringLiteral("scores.xlsx"));
        xls = dir.filePath(QStringLiteral("scores.xls"));
        // The program stops here if either file cannot be written, so no benchmark runs on a
        // missing file.
        if (!test::writeXlsx(xlsx, rows) || !test::writeXls(xls, rows)) qFatal("cannot write the test files");
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CountSumScoreWithRanks(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        if (!examscores::myCountSumScore(kSheet, 128, 11, true, f.conn.get())) state.SkipWithError("failed");
}

// The same totals and competition ranks in two plain statements.
void BM_CountSumScoreWithRanks_Raw(benchmark::State& state) {
    Fixture& f = fixture();
    QStringList terms;
    for (int c = 1; c <= kCourses; ++c)
        terms << QStringLiteral("case when Score%1 > 0 then Score%1 else 0 end").arg(c);
    const QString sum = QStringLiteral("update ks_CJDetail set SumScore = %1 where KSNO = :K")
                            .arg(terms.join(QStringLiteral(" + ")));
    // Rank is 1 plus the number of rows on the sheet with a strictly greater total, so ties share
    // a rank and the next rank is skipped: totals 90, 90 and 80 rank 1, 1 and 3.
    const QString rank =
        QStringLiteral("update ks_CJDetail set ZMingCi = 1 + (select count(*) from ks_CJDetail b where "
                       "b.KSNO = ks_CJDetail.KSNO and b.SumScore > ks_CJDetail.SumScore) where KSNO = :K");
    for (auto _ : state) {
        // The rank update has to follow the sum, because it reads the freshly written SumScore;
        // both run in one transaction.
        f.conn->inTransactionScope([&] {
            f.conn->exec(sum, {{QStringLiteral("K"), kSheet}});
            f.conn->exec(rank, {{QStringLiteral("K"), kSheet}});
        });
    }
}

// The library's own steps written with plain Qt queries: read the rows, total and rank them here,
// write each row back, in one transaction.
void BM_CountSumScoreWithRanks_RawRows(benchmark::State& state) {
    Fixture& f = fixture();
    // Works on the underlying QSqlDatabase, going around db::Command entirely.
    QSqlDatabase& db = f.conn->db();
    QStringList cols;
    for (int c = 1; c <= kCourses; ++c)
        cols << QStringLiteral("Score%1").arg(c);
    for (auto _ : state) {
        db.transaction();
        QSqlQuery read(db);
        read.prepare(QStringLiteral("select StudentNO, %1 from ks_CJDetail where KSNO = ?")
                         .arg(cols.join(QLatin1Char(','))));
        read.addBindValue(kSheet);
        read.exec();
        QVector<QPair<QString, qint64>> rows;
        while (read.next()) {
            // Totals are kept as whole hundredths: 7.5 adds 750; max clamps negatives to 0, and a
            // null value converts to 0.0.
            qint64 cents = 0;
            for (int c = 1; c <= kCourses; ++c)
                cents += std::max<qint64>(0, std::llround(read.value(c).toDouble() * 100));
            rows.append({read.value(0).toString(), cents});
        }
        QVector<qint64> sorted;
        for (const auto& r : rows)
            sorted << r.second;
        // Sorting a descending copy lets lower_bound with greater find the first total not above
        // this row's, which is the count of strictly greater totals: in 9000, 9000, 8000 the 8000
        // row finds index 2 and gets rank 3.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QSqlQuery write(db);
        write.prepare(QStringLiteral(
            "update ks_CJDetail set SumScore = ?, ZMingCi = ? where KSNO = ? and StudentNO = ?"));
        for (const auto& r : rows) {
            const auto rank = std::lower_bound(sorted.begin(), sorted.end(), r.second, std::greater<>()) -
                              sorted.begin() + 1;
            // Bind values are positional, so these four calls follow the order of the ? marks; the
            // total is turned back from hundredths.
            write.addBindValue(static_cast<double>(r.second) / 100.0);
            write.addBindValue(static_cast<int>(rank));
            write.addBindValue(kSheet);
            write.addBindValue(r.first);
            write.exec();
        }
        db.commit();
    }
}

// Runs the library pre-read into kSheet with a default ImportLayout; the run counts as failed
// unless it reports ok and exactly kFileRows rows.
void preRead(benchmark::State& state, const QString& file) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto r =
            examscores::preRead(*f.conn, QStringLiteral("admin"), kSheet, file, examscores::ImportLayout{});
        if (!r.ok || r.rows != kFileRows) state.SkipWithError("pre-read failed");
    }
}

// Times only the first-sheet reader, with no database work, and expects all kFileRows + 3 rows of
// the sheet.
void readOnly(benchmark::State& state, const QString& file) {
    for (auto _ : state) {
        const auto r = sheet::readFirstSheet(file);
        if (!r.ok() || r.sheet->rowCount() != kFileRows + 3) state.SkipWithError("read failed");
    }
}

void BM_PreReadXlsx(benchmark::State& state) {
    preRead(state, fixture().xlsx);
}
void BM_PreReadXls(benchmark::State& state) {
    preRead(state, fixture().xls);
}
void BM_ReadFirstSheetXlsx(benchmark::State& state) {
    readOnly(state, fixture().xlsx);
}
void BM_ReadFirstSheetXls(benchmark::State& state) {
    readOnly(state, fixture().xls);
}

// Unpacking the parts and walking their XML tokens: what any reader of the file has to do.
void BM_ReadXlsx_Raw(benchmark::State& state) {
    const QByteArray path = fixture().xlsx.toLocal8Bit();
    for (auto _ : state) {
        int err = 0;
        zip_t* z = zip_open(path.constData(), ZIP_RDONLY, &err);
        qint64 tokens = 0;
        // Only the shared strings and the first worksheet are read; zip_stat gives each part's
        // size, so the buffer is allocated once at that size.
        for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            zip_stat_t st;
            zip_stat(z, part, 0, &st);
            QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
            zip_file_t* zf = zip_fopen(z, part, 0);
            zip_fread(zf, data.data(), st.size);
            zip_fclose(zf);
            // Every token is counted, including start, end and character tokens, so the whole XML
            // is walked; the count keeps the work observable.
            QXmlStreamReader x(data);
            while (!x.atEnd()) {
                x.readNext();
                ++tokens;
            }
        }
        // zip_discard closes the archive without writing anything back.
        zip_discard(z);
        benchmark::DoNotOptimize(tokens);
    }
}

// FreeXL opening the file and handing out every cell.
void BM_ReadXls_Raw(benchmark::State& state) {
    const QByteArray path = fixture().xls.toLocal8Bit();
    for (auto _ : state) {
        const void* h = nullptr;
        freexl_open(path.constData(), &h);
        freexl_select_active_worksheet(h, 0);
        unsigned int rows = 0;
        unsigned short cols = 0;
        // Selecting worksheet 0 comes first, since the dimensions and cells are read from the
        // active worksheet.
        freexl_worksheet_dimensions(h, &rows, &cols);
        qint64 cells = 0;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                // Only cells whose type is not null add to the count.
                cells += v.type != FREEXL_CELL_NULL;
            }
        freexl_close(h);
        benchmark::DoNotOptimize(cells);
    }
}

} // namespace

BENCHMARK(BM_CountSumScoreWithRanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSumScoreWithRanks_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountSumScoreWithRanks_RawRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFirstSheetXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsx_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreReadXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFirstSheetXls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXls_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // No reporter is passed, so the default console reporter prints the results.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
