// Speed of the students window's data on a generated school of 50,000 students (file database):
// opening the list of one class of 2,000 students and of the whole school through the window's own
// statement into the data set and grid model, beside plain queries reading the same rows; and
// saving 1,000 new students with the window's row checks and one batch, beside plain prepared
// inserts in one transaction.
//
// The window's rules live in the module library, which exports only its entry; they are compiled
// into this program directly.
#include "modules/base/basedata_common.cpp"
#include "modules/base/student/student_rules.cpp"

#include "bench/ratioreporter.h"
#include "bench/studentrows.h"
#include "common/depttree.h"
#include "common/globals.h"
#include "platform/db/command.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "platform/db/sqlparams.h"
#include "schema/demo_students.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tavu;

namespace {

// The list benchmark reads one class of 2,000 students.
constexpr int kBigClass = 2000;
constexpr int kSchool = 50000;
// The save benchmarks each insert 1,000 new students into kNewClassNo.
constexpr int kNew = 1000;
constexpr int kClassSize = 40;
const QString kBigClassNo = QStringLiteral("2024001BIG");
// A class kept empty except during the save benchmarks, which fill it and clear it again.
const QString kNewClassNo = QStringLiteral("2024001NEW");

// The generated school: ten departments, one class of 2,000 students and 1,200 classes of 40.
struct School {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> conn;
    QVector<schema::DemoStudent> fresh; // the 1,000 students of the save benchmarks

    School() {
        db::ConnectionSpec spec;
        spec.kind = db::DbKind::SQLite;
        spec.database = dir.filePath(QStringLiteral("school.db"));
        conn = db::Connection::open(spec);
        schema::ensureSchema(*conn, schema::DbRole::Account);
        gUserID = QStringLiteral("admin");
        // A fixed seed of 42 feeds every generated class.
        schema::DemoRandom rnd(42);
        conn->inTransactionScope([&] {
            bench::insertDepartments(*conn, 10);
            const auto addClass = [&](const QString& depart, const QString& cls) {
                conn->exec(
                    QStringLiteral("insert into bs_Class (DepartNO, ClassNO, ClassName, InYear, StudyYears, "
                                   "IsGraduated) values (:D, :C, :C, 2024, 3, 0)"),
                    {{QStringLiteral("D"), depart}, {QStringLiteral("C"), cls}});
            };
            // The big class and the new class both sit in department "001".
            addClass(QStringLiteral("001"), kBigClassNo);
            addClass(QStringLiteral("001"), kNewClassNo);
            QVector<schema::DemoStudent> big =
                schema::makeDemoClass(rnd, QStringLiteral("001"), kBigClassNo, 2024, kBigClass, {});
            // The generated numbers are replaced with the class number plus a four-digit sequence:
            // index 0 becomes "2024001BIG0001" and index 1999 becomes "2024001BIG2000".
            for (int i = 0; i < big.size(); ++i)
                big[i].studentNo = kBigClassNo + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            bench::insertStudents(*conn, big);
            // (50,000 - 2,000) / 40 = 1,200 classes of 40.
            const int classes = (kSchool - kBigClass) / kClassSize;
            for (int c = 0; c < classes; ++c) {
                const QString depart = QStringLiteral("%1").arg(c % 10 + 1, 3, 10, QLatin1Char('0'));
                // For c = 5 the department is "006" and the class number is "2024" + "006" +
                // "00005" = "202400600005".
                const QString cls = QStringLiteral("2024%1%2").arg(depart).arg(c, 5, 10, QLatin1Char('0'));
                addClass(depart, cls);
                bench::insertStudents(*conn, schema::makeDemoClass(rnd, depart, cls, 2024, kClassSize, {}));
            }
        });
        // Generated after the seed transaction but not inserted. The same four-digit renumbering
        // follows, giving "2024001NEW0001" to "2024001NEW1000".
        fresh = schema::makeDemoClass(rnd, QStringLiteral("001"), kNewClassNo, 2024, kNew, {});
        for (int i = 0; i < fresh.size(); ++i)
            fresh[i].studentNo = kNewClassNo + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
    }

    // Removes the new class's students, so each save round inserts the same 1,000 numbers into an
    // empty class.
    void clearNewClass() {
        conn->exec(QStringLiteral("delete from bs_Student where ClassNO=:C"),
                   {{QStringLiteral("C"), kNewClassNo}});
    }
};

School& school() {
    static School s;
    return s;
}

// The statement is built once, with default settings for the hide filter and rights from
// DepartRightsSQL(false). Each iteration opens a fresh data set and model over it.
void openList(benchmark::State& state, prandel::StudentNode node, const QString& code) {
    School& s = school();
    const prandel::StudentListQuery q =
        prandel::studentListQuery(prandel::schoolStudentNames(), node, code,
                                  prandel::hideFilterSql(prandel::StudentSettings{}), DepartRightsSQL(false));
    for (auto _ : state) {
        db::DataSet ds(s.conn.get());
        ds.setCommandText(q.sql);
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            ds.setParam(it.key(), it.value());
        ds.open();
        db::DataSetModel model(&ds);
        benchmark::DoNotOptimize(model.rowCount());
        state.counters["rows"] = ds.rowCount();
    }
}

// where is empty for the whole school. An invalid value skips binding, so the statement has no ?
// mark then.
void rawList(benchmark::State& state, const QString& where, const QVariant& value) {
    School& s = school();
    for (auto _ : state) {
        QSqlQuery q(s.conn->db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select * from bs_Student") + where +
                  QStringLiteral(" order by DepartNO,ClassNO,SN_NO,StudentNO"));
        if (value.isValid()) q.addBindValue(value);
        q.exec();
        int rows = 0;
        const int cols = q.record().count();
        while (q.next()) {
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

// The window's own statement read by a plain forward-only query: what the data set adds to the
// database's work.
void BM_OpenWholeSchool_RawSameStatement(benchmark::State& state) {
    // Builds the same whole-school statement as BM_OpenWholeSchool.
    School& s = school();
    const prandel::StudentListQuery q =
        prandel::studentListQuery(prandel::schoolStudentNames(), prandel::StudentNode::Root, {},
                                  prandel::hideFilterSql(prandel::StudentSettings{}), DepartRightsSQL(false));
    // Parsed once, outside the timing loop.
    const db::ParsedSql parsed = db::parseNamedParams(q.sql);
    for (auto _ : state) {
        QSqlQuery c(s.conn->db());
        c.setForwardOnly(true);
        c.prepare(parsed.sql);
        // For each name in parsed.names, in order, each parameter whose key equals it ignoring
        // case is added as the next positional value. Values are converted through the
        // connection's dialect.
        for (const QString& name : parsed.names)
            for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    c.addBindValue(s.conn->dialect().toBindValue(it.value()));
        // A failed statement marks the run as an error instead of timing an empty read.
        if (!c.exec()) state.SkipWithError("the statement failed");
        int rows = 0;
        const int cols = c.record().count();
        while (c.next()) {
            for (int i = 0; i < cols; ++i)
                benchmark::DoNotOptimize(c.value(i));
            ++rows;
        }
        state.counters["rows"] = rows;
    }
}

void BM_OpenClassOf2000(benchmark::State& state) {
    openList(state, prandel::StudentNode::Class, kBigClassNo);
}
void BM_OpenClassOf2000_Raw(benchmark::State& state) {
    rawList(state, QStringLiteral(" where ClassNO=?"), kBigClassNo);
}
void BM_OpenWholeSchool(benchmark::State& state) {
    openList(state, prandel::StudentNode::Root, {});
}
void BM_OpenWholeSchool_Raw(benchmark::State& state) {
    rawList(state, {}, {});
}

// Clearing the class, building the data set and rules, and appending the 1,000 rows are all
// untimed. Only the save is measured.
void BM_Save1000NewStudents(benchmark::State& state) {
    School& s = school();
    const prandel::StudentWindowNames names = prandel::schoolStudentNames();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearNewClass();
        db::DataSet ds(s.conn.get());
        // 1=2 is never true, so the data set opens with the bs_Student columns and no rows, ready
        // for appends.
        ds.setCommandText(QStringLiteral(" Select * from bs_Student where 1=2 "));
        // The maintenance object and its student rules are attached before the data set opens.
        core::Maintenance m(ds, &prandel::studentTableOf(names));
        prandel::applyStudentRules(m, names);
        ds.open();
        for (const schema::DemoStudent& st : s.fresh) {
            ds.append();
            ds.setValue(QStringLiteral("StudentNO"), st.studentNo);
            ds.setValue(QStringLiteral("DepartNO"), st.departNo);
            ds.setValue(QStringLiteral("ClassNO"), st.classNo);
            ds.setValue(QStringLiteral("SN_NO"), st.snNo);
            ds.setValue(QStringLiteral("StudentName"), st.name);
            ds.setValue(QStringLiteral("Sex"), st.sex);
            ds.setValue(QStringLiteral("BirthDay"), st.birthDay);
            ds.setValue(QStringLiteral("BodyID"), st.bodyId);
            ds.setValue(QStringLiteral("Nation"), st.nation);
            ds.setValue(QStringLiteral("JiGuan"), st.jiGuan);
            ds.setValue(QStringLiteral("Address"), st.address);
            ds.setValue(QStringLiteral("MobileNO"), st.mobileNo);
            ds.post();
        }
        state.ResumeTiming();
        // What the window's save does: check every pending row, then one transaction.
        if (!m.save().done()) state.SkipWithError("save refused");
    }
}

// Clears the class untimed, then times one transaction of plain inserts of the same 1,000
// students.
void BM_Save1000NewStudents_Raw(benchmark::State& state) {
    School& s = school();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearNewClass();
        state.ResumeTiming();
        s.conn->inTransactionScope([&] { bench::insertStudents(*s.conn, s.fresh); });
    }
}

} // namespace

BENCHMARK(BM_OpenClassOf2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenClassOf2000_Raw)->Unit(benchmark::kMillisecond);
// The whole school is read five times each: the ratio is taken from the fastest runs.
BENCHMARK(BM_OpenWholeSchool)->Unit(benchmark::kMillisecond)->Repetitions(5);
// The plain read of the whole table and the plain read of the window's own statement both run five
// times, like the window's open.
BENCHMARK(BM_OpenWholeSchool_Raw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_OpenWholeSchool_RawSameStatement)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Save1000NewStudents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save1000NewStudents_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tavu::bench::RatioReporter reporter;
    // Adds a comparison of the window's whole-school open against its own statement read plainly.
    // This separates the data set's cost from the database's cost.
    reporter.compare("BM_OpenWholeSchool", "BM_OpenWholeSchool_RawSameStatement");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
