// Speed of the education bureau's work on a file database:
//   - importing a school's report of 50,000 students: one delete of the school's row of each key (as
//     the import does, with the keys indexed) and the rows as one batch of the maintenance core, each
//     table in one transaction, beside a plain delete of the school's rows and an insert of the same
//     rows in one transaction;
//   - opening the root of the bureau's students window on 200,000 students of 20 schools through the
//     window's statement into the data set and grid model, beside the plain query reading the same
//     rows.
// The ratio of each pair is printed after the runs.
#include "common/depttree.h"
#include "common/globals.h"
#include "modules/base/student/student_rules.h"
#include "modules/bureau/schoolimport.h"
#include "modules/bureau/schoolreport.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "schema/demo_students.h"
#include "schema/schema.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/fixtures.h"
#include "bench/ratioreporter.h"

using namespace tavu;

namespace {

constexpr int kSchools = 20;
constexpr int kClassSize = 40;
// Whole classes of students (fewer of them in the test that runs every benchmark).
const int kReportStudents = tavu::bench::fixtureSize(50000 / kClassSize) * kClassSize;
const int kBrowsedStudents = tavu::bench::fixtureSize(200000 / kSchools / kClassSize) * kSchools * kClassSize;

std::unique_ptr<db::Connection> openFile(const QString& path) {
    db::ConnectionSpec spec;
    spec.kind = db::DbKind::SQLite;
    spec.database = path;
    return db::Connection::open(spec);
}

// Fills a student table of a school's shape (classes of 40, ten departments) from the demonstration
// generator: bs_Student with ClassNO, or the bureau's bs_EduStudent with a school code.
void fillStudents(db::Connection& conn, int students, const QString& schoolNo, int seed) {
    const bool bureau = !schoolNo.isEmpty();
    const QString table = bureau ? QStringLiteral("bs_EduStudent") : QStringLiteral("bs_Student");
    const QString cls = bureau ? QStringLiteral("ClassNO_L") : QStringLiteral("ClassNO");
    schema::DemoRandom rnd(seed);
    conn.inTransactionScope([&] {
        db::Command ins(conn,
                        QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                            (bureau ? QStringLiteral("SchoolNO, ") : QString()) +
                            QStringLiteral("StudentNO, DepartNO, ") + cls +
                            QStringLiteral(", SN_NO, StudentName, Sex, BirthDay, BodyID, Nation, JiGuan, "
                                           "Address, ZipCode, MobileNO, ParentName, FromSchool, "
                                           "InSumScore, IsDropOut) values (") +
                            (bureau ? QStringLiteral(":School, ") : QString()) +
                            QStringLiteral(":S, :D, :C, :N, :Name, :Sex, :B, :Id, :Nation, :J, :A, :Z, :M, "
                                           ":P, :F, :I, :Out)"));
        for (int c = 0; c < students / kClassSize; ++c) {
            const QString depart = QStringLiteral("%1").arg(c % 10 + 1, 3, 10, QLatin1Char('0'));
            const QString classNo = QStringLiteral("2024%1%2").arg(depart).arg(c, 5, 10, QLatin1Char('0'));
            for (const schema::DemoStudent& s :
                 schema::makeDemoClass(rnd, depart, classNo, 2024, kClassSize, {})) {
                if (bureau) ins.bind(QStringLiteral("School"), schoolNo);
                ins.bind(QStringLiteral("S"), s.studentNo)
                    .bind(QStringLiteral("D"), s.departNo)
                    .bind(QStringLiteral("C"), s.classNo)
                    .bind(QStringLiteral("N"), s.snNo)
                    .bind(QStringLiteral("Name"), s.name)
                    .bind(QStringLiteral("Sex"), s.sex)
                    .bind(QStringLiteral("B"), s.birthDay)
                    .bind(QStringLiteral("Id"), s.bodyId)
                    .bind(QStringLiteral("Nation"), s.nation)
                    .bind(QStringLiteral("J"), s.jiGuan)
                    .bind(QStringLiteral("A"), s.address)
                    .bind(QStringLiteral("Z"), s.zipCode)
                    .bind(QStringLiteral("M"), s.mobileNo)
                    .bind(QStringLiteral("P"), s.parentName)
                    .bind(QStringLiteral("F"), s.fromSchool)
                    .bind(QStringLiteral("I"), s.inSumScore)
                    .bind(QStringLiteral("Out"), s.isDropOut);
                ins.exec();
            }
        }
    });
}

// The school's report of 50,000 students and the bureau database it is imported into.
struct Import {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<db::Connection> bureau;
    std::unique_ptr<db::Connection> report;

    Import() {
        {
            auto school = openFile(dir.filePath(QStringLiteral("school.db")));
            schema::ensureSchema(*school, schema::DbRole::Account);
            fillStudents(*school, kReportStudents, {}, 11);
            school->exec(QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName) select distinct "
                                        "DepartNO, ClassNO, ClassNO from bs_Student"));
            file = dir.filePath(QStringLiteral("report.dat"));
            zentaro::writeReportFile(*school, file, zentaro::reportTables(*school, {}),
                                     QStringLiteral("学校名：一中"), {});
        }
        bureau = openFile(dir.filePath(QStringLiteral("bureau.db")));
        schema::ensureSchema(*bureau, schema::DbRole::Account, db::ColumnNames::Bureau);
        bureau->exec(
            QStringLiteral("insert into bs_EduSchool (SchoolNO, SchoolName) values ('A01', '一中')"));
        report = openFile(file);
    }
    const zentaro::ImportTable& students() const { return zentaro::importTables()[3]; }
};

Import& import() {
    return tavu::bench::fixture<Import>();
}

// Each run replaces the school's 50,000 students of the run before.
void BM_ImportStudents(benchmark::State& state) {
    Import& im = import();
    zentaro::importTable(*im.bureau, *im.report, im.students(), QStringLiteral("A01"), {});
    for (auto _ : state) {
        const zentaro::ImportOutcome o =
            zentaro::importTable(*im.bureau, *im.report, im.students(), QStringLiteral("A01"), {});
        if (o.failed || o.written != kReportStudents) state.SkipWithError("import failed");
    }
    state.counters["rows"] = kReportStudents;
}

void BM_ImportStudents_Raw(benchmark::State& state) {
    Import& im = import();
    for (auto _ : state) {
        QSqlQuery read(im.report->db());
        read.setForwardOnly(true);
        read.exec(QStringLiteral("select * from bs_Student"));
        const QSqlRecord rec = read.record();
        QStringList columns, marks;
        for (int i = 0; i < rec.count(); ++i) {
            columns << rec.fieldName(i);
            marks << QStringLiteral("?");
        }
        im.bureau->db().transaction();
        QSqlQuery del(im.bureau->db());
        del.prepare(QStringLiteral("delete from bs_EduStudent where SchoolNO=?"));
        del.addBindValue(QStringLiteral("A01"));
        del.exec();
        QSqlQuery ins(im.bureau->db());
        ins.prepare(QStringLiteral("insert into bs_EduStudent (SchoolNO, ") + columns.join(QLatin1Char(',')) +
                    QStringLiteral(") values (?, ") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        int rows = 0;
        while (read.next()) {
            ins.addBindValue(QStringLiteral("A01"));
            for (int i = 0; i < rec.count(); ++i)
                ins.addBindValue(read.value(i));
            if (!ins.exec()) state.SkipWithError("insert failed");
            ++rows;
        }
        im.bureau->db().commit();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = kReportStudents;
}

// 200,000 students of 20 schools, as imported.
struct Browse {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> bureau;
    prandel::StudentListQuery root;

    Browse() {
        bureau = openFile(dir.filePath(QStringLiteral("bureau.db")));
        schema::ensureSchema(*bureau, schema::DbRole::Account, db::ColumnNames::Bureau);
        for (int s = 1; s <= kSchools; ++s)
            fillStudents(*bureau, kBrowsedStudents / kSchools,
                         QStringLiteral("S%1").arg(s, 2, 10, QLatin1Char('0')), 100 + s);
        // The window's root: every student its default settings let through.
        root = prandel::studentNodeQuery(prandel::bureauStudentNames(), prandel::StudentNode::Root,
                                         prandel::StudentNodeCodes{}, prandel::hideFilterSql({}), {});
    }
};

Browse& browse() {
    return tavu::bench::fixture<Browse>();
}

void BM_OpenBrowserRoot(benchmark::State& state) {
    Browse& b = browse();
    for (auto _ : state) {
        db::DataSet ds(b.bureau.get());
        ds.setCommandText(b.root.sql);
        for (auto it = b.root.params.constBegin(); it != b.root.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        db::DataSetModel model(&ds);
        benchmark::DoNotOptimize(model.rowCount());
        state.counters["rows"] = ds.rowCount();
    }
}

void BM_OpenBrowserRoot_Raw(benchmark::State& state) {
    Browse& b = browse();
    for (auto _ : state) {
        QSqlQuery q(b.bureau->db());
        q.setForwardOnly(true);
        q.exec(b.root.sql);
        const int cols = q.record().count();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

} // namespace

BENCHMARK(BM_ImportStudents)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportStudents_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenBrowserRoot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenBrowserRoot_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavu::bench::FixtureScope fixtures; // the databases go before the application object
    gUserID = QStringLiteral("admin");
    benchmark::Initialize(&argc, argv);
    tavu::bench::TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each benchmark beside its plain counterpart (names carry their iteration count).
    const auto ratio = [&](const std::string& module) {
        double t = 0, raw = 0;
        for (const auto& [name, v] : reporter.times) {
            if (name.rfind(module + "_Raw", 0) == 0)
                raw = v;
            else if (name.rfind(module + "/", 0) == 0)
                t = v;
        }
        if (t > 0 && raw > 0)
            std::printf("%-22s %10.1f ms  plain %10.1f ms  ratio %.2f\n", module.c_str(), t, raw, t / raw);
    };
    ratio("BM_ImportStudents");
    ratio("BM_OpenBrowserRoot");
    benchmark::Shutdown();
    return 0;
}
